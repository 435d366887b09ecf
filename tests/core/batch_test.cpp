/*
 * Tests the batch conversion of a project's pages to HTML on small projects built in a temporary
 * folder. BatchFixture makes the items and their outline, writes the page files it is given, and
 * runs convertAll with a handler whose callbacks record each question asked, the total announced
 * and each progress step. The tests then check the BatchResult counts and what the HTML folder
 * holds. Later tests age the page files, run twice, and change pages, HTML files, settings or the
 * state file between runs to pin down which pages a rerun takes as up to date. One test compares
 * serial output with four-thread output byte for byte.
 */
#include "core/project/outline.h"
#include "core/project/project.h"
#include "core/project/treebuilder.h"
#include "core/publish/batch.h"
#include "core/text/sjis.h"
#include "support/projectbuilder.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

using namespace sheaf;
using namespace sheaf::publish;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

struct BatchFixture {
    // Declared before paths, which is initialised from it. Members initialise in declaration
    // order, so moving this below paths would build the paths from a folder not yet constructed.
    TempDir dir;
    project::ProjectPaths paths = project::setProjectPaths(dir.file("m.shf3"));
    project::ItemList items;
    project::Outline outline;
    // Each question in the order it was asked: "settings" for the missing settings file, then the
    // file name of each missing page. Runs add to it; nothing clears it but the test.
    std::vector<std::string> asked;
    // The count passed to start. The tests expect it to cover every node, tagged and missing ones
    // included.
    std::size_t total = 0;
    // Counts step calls and is never reset, so a second run on one fixture adds to it; the rerun
    // test expects 3 + 3 = 6.
    std::size_t steps = 0;

    BatchFixture(const std::vector<ItemShape>& shapes, const std::vector<std::string>& pages)
    {
        // An empty string in pages leaves that item without a page file, and the conversion then
        // reports it as missing. Items past the end of pages get no file either.
        items = makeItems(shapes, paths.pageFolder);
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (!pages[i].empty())
                writeBytes(items[i]->sFileName, pages[i]);
        // The outline is built once, here. A test that changes an item's file name afterwards must
        // build its own outline, as the shared-HTML test does.
        project::TreeBuilder(outline).execute(items);
    }

    publish::BatchResult run(bool continueWithoutSettings, bool ignoreMissing)
    {
        publish::BatchHandler h;
        // Captures the flag by value and the fixture by reference. Returning false cancels the run
        // before any page is written.
        h.continueWithoutSettings = [&, continueWithoutSettings] {
            asked.push_back("settings");
            return continueWithoutSettings;
        };
        // Returning false aborts at the first missing page; the pages before it are already
        // written.
        h.ignoreMissingPage = [&, ignoreMissing](const std::string& name) {
            asked.push_back(name);
            return ignoreMissing;
        };
        h.start = [&](std::size_t n) { total = n; };
        h.step = [&] { ++steps; };
        return convertAll(outline, paths, h);
    }
    // Looks for the HTML file under the item's title, because makeItems names each page after its
    // title (title b asks for b.txt, title a writes a.htm).
    bool html(const std::string& title) const { return stdfs::exists(paths.htmlFolder + "/" + title + ".htm"); }
};

} // namespace

TEST(BatchConversion, missingSettingsAreAskedFirst)
{
    BatchFixture f({ { 0, "a" } }, { "A\r\n" });
    // Declining the settings question cancels the run: nothing is converted, and no page question
    // follows.
    publish::BatchResult r = f.run(false, true);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(f.html("a"));
    EXPECT_EQ(f.asked, std::vector<std::string> { "settings" });

    // Accepting the question converts with the defaults, and the page still declares Shift-JIS.
    r = f.run(true, true);
    EXPECT_EQ(r.converted, 1u);
    EXPECT_NE(readBytes(f.paths.htmlFolder + "/a.htm").find("charset=shift_jis"), std::string::npos);

    // With a settings file present the handler is never consulted, so passing false no longer
    // cancels. The page then carries its title line as <h1>A</h1>.
    writeBytes(f.paths.htmlIniPath, "[HtmlFontSize]\r\nFirstLineSize=1\r\n");
    f.asked.clear();
    r = f.run(false, true);
    EXPECT_TRUE(f.asked.empty()) << "no question when the file exists";
    EXPECT_NE(readBytes(f.paths.htmlFolder + "/a.htm").find("<h1>A</h1>"), std::string::npos);
}

TEST(BatchConversion, missingPagesTag1AndProgress)
{
    // a and d are at level 0, with b and c under a. b gets no page file, so it is the one missing
    // page.
    BatchFixture f({ { 0, "a" }, { 1, "b" }, { 1, "c" }, { 0, "d" } }, { "A", "", "C", "D" });
    // With c tagged, only a and d of the four nodes convert: 1 missing, 1 skipped, 2 converted and
    // 2 steps, while start still receives 4.
    f.items[2]->bTag1 = 1;
    publish::BatchResult r = f.run(true, true);
    EXPECT_EQ(f.asked, (std::vector<std::string> { "settings", "b.txt" }));
    EXPECT_EQ(r.converted, 2u);
    EXPECT_EQ(r.missing, 1u);
    EXPECT_EQ(r.skippedTag1, 1u);
    EXPECT_EQ(f.total, 4u) << "the range counts every node";
    EXPECT_EQ(f.steps, 2u) << "only converted pages step";
    EXPECT_TRUE(f.html("a") && f.html("d"));
    EXPECT_FALSE(f.html("c"));

    // A flat outline whose middle page is missing, and ignoring it is refused: the run stops at b,
    // after a is written and before c.
    BatchFixture g({ { 0, "a" }, { 0, "b" }, { 0, "c" } }, { "A", "", "C" });
    r = g.run(true, false);
    EXPECT_TRUE(r.aborted);
    EXPECT_TRUE(g.html("a"));
    EXPECT_FALSE(g.html("c"));
}

TEST(BatchConversion, allTag1ConvertsNothing)
{
    BatchFixture f({ { 0, "a" }, { 0, "b" } }, { "A", "B" });
    f.items[0]->bTag1 = f.items[1]->bTag1 = 1;
    const publish::BatchResult r = f.run(true, true);
    EXPECT_EQ(r.converted, 0u);
    // std::filesystem::is_empty throws when the path is absent, so this also requires the images
    // folder to exist after a run that converted nothing.
    EXPECT_TRUE(stdfs::is_empty(f.paths.htmlFolder + "/images") && !f.html("a") && !f.html("b"));
}

TEST(BatchConversion, aFailureEndsTheRunAndNamesTheLastConvertedNode)
{
    // c opens <pre> without closing it, so the third page fails after a and b are written.
    BatchFixture f({ { 0, "a" }, { 0, "b" }, { 0, "c" }, { 0, "d" } }, { "A", "B", "C\r\n<pre>\r\n", "D" });
    const publish::BatchResult r = f.run(true, true);
    ASSERT_TRUE(r.failure.has_value());
    // The number is the index of the last converted node (b, index 1); the name is the failing
    // page's file.
    EXPECT_EQ(*r.failure, "1 : c.txt" + sjis::sj(" まで処理したところでエラーが発生しました"));
    EXPECT_EQ(r.failureDetail, sjis::sj("<pre> と </pre> との対応関係が一致しません。"));
    EXPECT_TRUE(f.html("a") && f.html("b"));
    EXPECT_FALSE(f.html("c"));
    EXPECT_FALSE(f.html("d"));

    // Only the part after the last backslash is kept, so a Windows path gives just P0000009.txt.
    EXPECT_EQ(publish::batchFailureMessage(0, "C:\\x\\P0000009.txt"),
        "0 : P0000009.txt" + sjis::sj(" まで処理したところでエラーが発生しました"));
}

TEST(LinkInsertion, firstTitleInTreeOrderWithoutRegardToCase)
{
    project::ItemList items = makeItems({ { 0, "Intro" }, { 0, "Setup" }, { 1, "setup" } }, "/p");
    // Setup comes before its child setup in tree order. Giving it a backslash path shows that the
    // link uses only the file's stem with .htm.
    items[1]->sFileName = "C:\\doc\\m\\P0000007.txt";
    project::Outline outline;
    project::TreeBuilder(outline).execute(items);
    // The match ignores case and picks Setup, the first in tree order; the link text keeps the
    // word as it was asked.
    EXPECT_EQ(publish::makePageLink(outline, "setup"), "<a href=\"P0000007.htm\">setup</a>");
    EXPECT_FALSE(publish::makePageLink(outline, "Nothing").has_value());
}

TEST(BatchConversion, parallelOutputIsByteIdenticalAndStopsInOrder)
{
    // A generated project of mixed markup; page 30 fails (an unpaired <pre>).
    std::vector<ItemShape> shapes;
    std::vector<std::string> pages;
    // Every third page (i % 3 == 2) is a child, and page i repeats the markup block i % 7 + 1
    // times, so the pages differ in size and nesting.
    for (int i = 0; i < 60; ++i) {
        shapes.push_back({ i % 3 == 2 ? 1 : 0, "p" + std::to_string(i) });
        std::string page = "Page " + std::to_string(i) + "\r\n";
        for (int k = 0; k <= i % 7; ++k)
            page += sjis::sj(
                "・項目 <b>太字</b> & <a href=\"p1.htm\">link</a>\r\n1. 手順\r\n名前\t値\r\n注：メモ\r\n\r\n");
        pages.push_back(page);
    }
    BatchFixture serial(shapes, pages);
    publish::BatchHandler one;
    // No page is missing, so only the settings question needs an answer.
    one.continueWithoutSettings = [] { return true; };
    one.threads = 1;
    ASSERT_EQ(convertAll(serial.outline, serial.paths, one).converted, 60u);
    BatchFixture parallel(shapes, pages);
    // The copy keeps the settings answer and changes only the thread count.
    publish::BatchHandler four = one;
    four.threads = 4;
    ASSERT_EQ(convertAll(parallel.outline, parallel.paths, four).converted, 60u);
    for (int i = 0; i < 60; ++i) {
        const std::string name = "/p" + std::to_string(i) + ".htm";
        EXPECT_EQ(readBytes(serial.paths.htmlFolder + name), readBytes(parallel.paths.htmlFolder + name)) << name;
    }

    // Page 30 opens <pre> without closing it.
    pages[30] = "Broken\r\n<pre>\r\nno end\r\n";
    BatchFixture failing(shapes, pages);
    std::vector<std::size_t> stepsSeen;
    publish::BatchHandler h = four;
    h.step = [&] { stepsSeen.push_back(stepsSeen.size()); };
    const publish::BatchResult r = convertAll(failing.outline, failing.paths, h);
    ASSERT_TRUE(r.failure.has_value());
    // With four threads the failure still names index 29 as the last converted node and p30.txt as
    // the failing page, as a serial run would; nothing after page 30 is written.
    EXPECT_EQ(*r.failure, publish::batchFailureMessage(29, "p30.txt"));
    EXPECT_EQ(r.converted, 30u);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(failing.html("p" + std::to_string(i)), i < 30) << i << ": the pages before written, none after";
    for (const auto& e : stdfs::directory_iterator(failing.paths.htmlFolder))
        EXPECT_FALSE(e.path().filename().string().rfind(".sheaf~", 0) == 0) << "no temporary file is left";

    BatchFixture going(shapes, pages);
    publish::BatchHandler keep = four;
    // keepGoing records the failure in failures instead of ending the run, so the other 59 pages
    // convert and failure stays empty.
    keep.keepGoing = true;
    const publish::BatchResult k = convertAll(going.outline, going.paths, keep);
    EXPECT_FALSE(k.failure.has_value());
    ASSERT_EQ(k.failures.size(), 1u);
    // The failure is keyed by the full page path, not by index.
    EXPECT_EQ(k.failures[0].first, going.items[30]->sFileName);
    EXPECT_EQ(k.converted, 59u);
    EXPECT_TRUE(going.html("p59"));
}

TEST(BatchConversion, aSecondRunRewritesOnlyThePagesWhoseHtmlChanged)
{
    BatchFixture f({ { 0, "a" }, { 0, "b" } }, { "A\r\ntext\r\n", "B\r\ntext\r\n" });
    // After the first run both HTML files are set an hour back, so a rewrite shows as a changed
    // time.
    ASSERT_EQ(f.run(true, true).converted, 2u);
    const std::string a = f.paths.htmlFolder + "/a.htm", b = f.paths.htmlFolder + "/b.htm";
    const auto old = stdfs::last_write_time(a) - std::chrono::hours(1);
    stdfs::last_write_time(a, old);
    stdfs::last_write_time(b, old);
    const std::string bBefore = readBytes(b);
    // Only b's page text changes; a's stays as it was.
    writeBytes(f.items[1]->sFileName, "B\r\nother text\r\n");

    const publish::BatchResult r = f.run(true, true);
    EXPECT_EQ(r.converted, 2u) << "an unchanged page still counts as converted";
    // a's HTML comes out identical, so its file is not rewritten and keeps the old time.
    EXPECT_EQ(stdfs::last_write_time(a), old);
    EXPECT_NE(stdfs::last_write_time(b), old);
    EXPECT_NE(readBytes(b), bBefore);
    EXPECT_NE(readBytes(b).find("other text"), std::string::npos);
}

namespace {

// Every page's HTML as the folder holds it.
std::map<std::string, std::string> htmlFiles(const BatchFixture& f)
{
    // Collects only .htm files, so the .sheaf-html-state file is kept out of the comparison.
    std::map<std::string, std::string> files;
    for (const auto& e : stdfs::directory_iterator(f.paths.htmlFolder))
        if (e.path().extension() == ".htm")
            files[e.path().filename().string()] = readBytes(e.path().string());
    return files;
}

// Pages and HTML files written an hour ago, as a later run finds them.
void age(const BatchFixture& f)
{
    // Ages only the page files, skipping items without one. The first run's record stays usable
    // because a page written this moment is never taken as up to date.
    const auto old = stdfs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& item : f.items)
        if (stdfs::exists(item->sFileName))
            stdfs::last_write_time(item->sFileName, old);
}

} // namespace

TEST(BatchConversion, aRerunSkipsPagesAsTheLastRunLeftThemAndConvertsAnyChange)
{
    const std::vector<ItemShape> shapes { { 0, "a" }, { 0, "b" }, { 0, "c" } };
    const std::vector<std::string> pages { "A\r\n<b>x</b>\r\n", "B\r\nsearch me\r\n", "C\r\n" };
    struct Case {
        const char* change;
        std::function<void(BatchFixture&)> apply;
        std::size_t upToDate;
    };
    // Moves a file's time one second forward without touching its bytes.
    const auto later = [](const std::string& path) {
        stdfs::last_write_time(path, stdfs::last_write_time(path) + std::chrono::seconds(1));
    };
    const std::vector<Case> cases {
        { "nothing", [](BatchFixture&) {}, 3 },
        { "a page rewritten, same size",
            [&](BatchFixture& f) {
                // The same 13 bytes as the original A\r\n<b>x</b>\r\n, so the size alone cannot
                // tell the change.
                writeBytes(f.items[0]->sFileName, "A\r\n<i>y</i>\r\n");
                // Five minutes back: later than the aged hour, but still in the past.
                stdfs::last_write_time(
                    f.items[0]->sFileName, stdfs::file_time_type::clock::now() - std::chrono::minutes(5));
            },
            2 },
        { "a page's time only", [&](BatchFixture& f) { later(f.items[1]->sFileName); }, 2 },
        { "an HTML file edited by hand",
            [&](BatchFixture& f) {
                const std::string path = f.paths.htmlFolder + "/c.htm";
                const auto time = stdfs::last_write_time(path);
                std::string html = readBytes(path);
                // The first byte is changed and the old time put back, so only the content differs
                // from what the last run wrote; that page alone is converted again.
                html[0] = 'X';
                writeBytes(path, html);
                stdfs::last_write_time(path, time);
            },
            2 },
        { "an HTML file removed", [](BatchFixture& f) { stdfs::remove(f.paths.htmlFolder + "/a.htm"); }, 2 },
        { "the settings changed",
            [](BatchFixture& f) {
                // Changing the settings makes every page stale: 0 up to date.
                writeBytes(f.paths.htmlIniPath, "[Search]\r\n1=search\r\n[Replace]\r\n1=found\r\n");
            },
            0 },
        { "the state cut short",
            [](BatchFixture& f) {
                const std::string path = f.paths.htmlFolder + "/.sheaf-html-state";
                // A state file cut to 20 bytes is discarded as a whole, so no page counts as up to
                // date.
                writeBytes(path, readBytes(path).substr(0, 20));
            },
            0 },
        { "the state of another page",
            [](BatchFixture& f) {
                const std::string path = f.paths.htmlFolder + "/.sheaf-html-state";
                std::string state = readBytes(path);
                // Renaming b.htm's record leaves b without a record of its own, and the x.htm
                // record matches no page; a and c stay current.
                state.replace(state.find("b.htm"), 5, "x.htm");
                writeBytes(path, state);
            },
            2 },
    };
    for (const Case& c : cases) {
        // Each case gets a fresh fixture, so no case sees another case's state.
        BatchFixture f(shapes, pages);
        age(f);
        ASSERT_EQ(f.run(true, true).upToDate, 0u) << "a first run converts every page";
        c.apply(f);
        const publish::BatchResult r = f.run(true, true);
        EXPECT_EQ(r.converted, 3u) << c.change;
        EXPECT_EQ(r.upToDate, c.upToDate) << c.change;
        // Steps add up over the two runs, 3 + 3, because pages found up to date still step.
        EXPECT_EQ(f.steps, 6u) << c.change;
        const auto rerun = htmlFiles(f);
        // Removing the state and every HTML file forces a full conversion. Its bytes must equal
        // the rerun's, and a further run then finds all three up to date.
        stdfs::remove(f.paths.htmlFolder + "/.sheaf-html-state");
        for (const auto& [name, bytes] : rerun)
            stdfs::remove(f.paths.htmlFolder + "/" + name);
        EXPECT_EQ(f.run(true, true).upToDate, 0u);
        EXPECT_EQ(rerun, htmlFiles(f)) << c.change << ": the same bytes as a full run";
        EXPECT_EQ(f.run(true, true).upToDate, 3u) << c.change << ": the next run finds them all up to date";
    }
}

TEST(BatchConversion, pagesJustWrittenOrSharingAnHtmlFileAreNeverTakenAsUpToDate)
{
    // Written this very moment: another write within the file system's time
    // resolution could keep the stamp.
    BatchFixture fresh({ { 0, "a" } }, { "A\r\n" });
    fresh.run(true, true);
    // The page was never aged, so its time is too recent for the second run to trust.
    EXPECT_EQ(fresh.run(true, true).upToDate, 0u);

    // Two folders' pages of one name write one HTML file: the last decides.
    BatchFixture twice({ { 0, "a" }, { 0, "b" } }, { "A\r\n", "" });
    stdfs::create_directories(twice.paths.pageFolder + "/other");
    // b's page moves to another folder under the name a.txt, so both items write a.htm.
    twice.items[1]->sFileName = twice.paths.pageFolder + "/other/a.txt";
    writeBytes(twice.items[1]->sFileName, "Other\r\n");
    project::Outline outline;
    // The fixture's outline was built from the old file name, so a new one is built here.
    project::TreeBuilder(outline).execute(twice.items);
    age(twice);
    publish::BatchHandler h;
    h.continueWithoutSettings = [] { return true; };
    convertAll(outline, twice.paths, h);
    // The second run converts both again: a page that shares its HTML file with another is never
    // up to date. The later node in the outline leaves its title in a.htm.
    const publish::BatchResult r = convertAll(outline, twice.paths, h);
    EXPECT_EQ(r.converted, 2u);
    EXPECT_EQ(r.upToDate, 0u);
    EXPECT_NE(readBytes(twice.paths.htmlFolder + "/a.htm").find("<title>Other</title>"), std::string::npos);
}
