// What a project folder received from someone else may hold, and the files
// around a run that a neighbour or a kill leaves: a crafted journal, links in
// place of the program's own files, temporaries of live and dead writers, and
// pages built to be slow.
#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/html/htmllinks.h"
#include "core/html/htmltext.h"
#include "core/project/journal.h"
#include "core/project/pagefilecommands.h"
#include "core/project/project.h"
#include "core/project/projectfile.h"
#include "core/project/projectlock.h"
#include "core/publish/batchstate.h"
#include "core/text/sjis.h"
#include "support/lockholder.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

// dir/Book.shf3 (any bytes: recovery never reads it) with dir/Book and dir/html.
std::string projectIn(const TempDir& dir)
{
    writeBytes(dir.file("Book.shf3"), "SHF3 as it was");
    stdfs::create_directories(dir.file("Book"));
    stdfs::create_directories(dir.file("html"));
    return dir.file("Book.shf3");
}

} // namespace

// A journal names the files it moves and the file it writes: one that names
// anything outside the project's folders, or files that are not pages, is
// refused as a whole and kept, and nothing is touched.
TEST(JournalConfinement, aJournalReachingOutOfTheProjectChangesNothing)
{
    struct Case {
        const char* name;
        // Builds the journal from the project's folder d and a folder o outside it.
        std::function<project::ChangeJournal(const std::string& d, const std::string& o)> journal;
    };
    const auto move = [](std::string from, std::string to, project::ChangeJournal::Direction dir) {
        project::ChangeJournal j;
        j.direction = dir;
        j.entries.push_back({ std::move(from), {}, std::move(to) });
        return j;
    };
    const auto forward = project::ChangeJournal::Direction::RollForward;
    const auto back = project::ChangeJournal::Direction::RollBack;
    const Case cases[] = {
        { "moves a file from outside in",
            [&](auto d, auto o) { return move(o + "/secret", d + "/Book/s.txt", forward); } },
        { "moves a page out", [&](auto d, auto o) { return move(d + "/Book/a.txt", o + "/a.txt", forward); } },
        { "rolls a file back to outside", [&](auto d, auto o) { return move(o + "/gone", d + "/Book/a.txt", back); } },
        { "climbs out with ..",
            [&](auto d, auto o) {
                return move(
                    d + "/Book/../../" + stdfs::path(o).filename().string() + "/secret", d + "/Book/s.txt", forward);
            } },
        { "goes through a temporary outside",
            [&](auto d, auto o) {
                project::ChangeJournal j;
                j.direction = forward;
                j.entries.push_back({ d + "/Book/a.txt", o + "/tmp", d + "/Book/b.txt" });
                return j;
            } },
        { "writes another file as the project",
            [&](auto d, auto o) {
                project::ChangeJournal j;
                j.projectFile = o + "/victim";
                j.projectBytes = "owned";
                j.direction = forward;
                return j;
            } },
        { "removes another file as the legacy project",
            [&](auto d, auto o) {
                project::ChangeJournal j;
                j.projectFile = d + "/Book.shf3";
                j.projectBytes = "SHF3 as it was"; // "done": only the removal would act
                j.legacyToRemove = o + "/victim";
                return j;
            } },
        { "moves the project file itself",
            [&](auto d, auto) { return move(d + "/Book.shf3", d + "/Book/x.txt", forward); } },
        { "moves a folder", [&](auto d, auto) { return move(d + "/html", d + "/Book/html", forward); } },
    };
    for (const Case& c : cases) {
        TempDir dir, outside;
        const std::string path = projectIn(dir);
        writeBytes(outside.file("secret"), "private");
        writeBytes(outside.file("victim"), "the user's file");
        writeBytes(outside.file("tmp"), "parked");
        writeBytes(dir.file("Book/a.txt"), "page a");
        c.journal(dir.path(), outside.path()).write(path);
        const std::string journalBytes = readBytes(project::ChangeJournal::pathFor(path));

        const project::Recovery r = project::recoverInterruptedChange(path);
        EXPECT_TRUE(r.found) << c.name;
        EXPECT_FALSE(r.done) << c.name;
        EXPECT_NE(r.message.find(sjis::sj("何も変更せずに")), std::string::npos) << c.name << "\n"
                                                                                 << sjis::toUtf8(r.message);
        EXPECT_EQ(readBytes(project::ChangeJournal::pathFor(path)), journalBytes) << c.name << ": the journal is kept";
        EXPECT_EQ(readBytes(outside.file("secret")), "private") << c.name;
        EXPECT_EQ(readBytes(outside.file("victim")), "the user's file") << c.name;
        EXPECT_EQ(readBytes(outside.file("tmp")), "parked") << c.name;
        EXPECT_EQ(readBytes(dir.file("Book/a.txt")), "page a") << c.name;
        EXPECT_EQ(readBytes(dir.file("Book.shf3")), "SHF3 as it was") << c.name;
        EXPECT_FALSE(stdfs::exists(dir.file("Book/s.txt"))) << c.name;
        EXPECT_FALSE(stdfs::exists(dir.file("Book/x.txt"))) << c.name;
        EXPECT_TRUE(stdfs::is_directory(dir.file("html"))) << c.name;
    }
}

// A page folder that is a link may lead anywhere: a journal's moves in it
// are refused; the same journal in a real page folder is acted on.
TEST(JournalConfinement, aPageFolderThatIsALinkConfinesNothing)
{
    TempDir dir, outside;
    writeBytes(dir.file("Book.shf3"), "SHF3");
    writeBytes(outside.file("id_rsa"), "key");
    stdfs::create_directory_symlink(outside.path(), dir.file("Book"));
    project::ChangeJournal j;
    j.direction = project::ChangeJournal::Direction::RollForward;
    j.entries.push_back({ dir.file("Book/id_rsa"), {}, dir.file("stolen") });
    j.write(dir.file("Book.shf3"));
    EXPECT_FALSE(project::recoverInterruptedChange(dir.file("Book.shf3")).done);
    EXPECT_EQ(readBytes(outside.file("id_rsa")), "key");
    EXPECT_FALSE(stdfs::exists(dir.file("stolen")));

    stdfs::remove(dir.file("Book"));
    writeBytes(dir.file("Book/a.txt"), "page");
    j.entries = { { dir.file("Book/a.txt"), {}, dir.file("Book/Backup/a.txt") } };
    stdfs::create_directories(dir.file("Book/Backup"));
    j.write(dir.file("Book.shf3"));
    const project::Recovery r = project::recoverInterruptedChange(dir.file("Book.shf3"));
    EXPECT_TRUE(r.done) << sjis::toUtf8(r.message);
    EXPECT_EQ(readBytes(dir.file("Book/Backup/a.txt")), "page");
}

// With a journal there and no lock file to be had, the message names the
// lock file and why, not another program; a FIFO is called one.
TEST(JournalConfinement, aLockFileThatCannotBeMadeIsSaidSo)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& lockFile)> block;
        const char* reason;
    };
    const Case cases[] = {
        { "a folder", [](const std::string& f) { stdfs::create_directory(f); }, "ディレクトリです" },
        { "a FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); },
            "名前付きパイプ (FIFO) です" },
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = projectIn(dir);
        project::ChangeJournal j;
        j.entries.push_back({ dir.file("Book/a.txt"), {}, dir.file("Book/b.txt") });
        j.write(path);
        c.block(project::ProjectLock::lockPath(path));
        const project::Recovery r = project::recoverInterruptedChange(path);
        EXPECT_FALSE(r.done) << c.name;
        const std::string message = sjis::toUtf8(r.message);
        EXPECT_NE(message.find("ロックファイルを作成できませんでした"), std::string::npos) << c.name << "\n" << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.name << "\n" << message;
        EXPECT_EQ(message.find("別のプログラム"), std::string::npos) << c.name << "\n" << message;
        EXPECT_EQ(message.find("Invalid argument"), std::string::npos) << c.name << "\n" << message;
    }
}

// The program's own files are replaced, never written through a link that a
// project folder from elsewhere holds in their place: the link's target,
// a file of the user's, stays as it was.
TEST(BookkeepingLinks, aLinkInPlaceOfTheProgramsOwnFileIsReplacedNotFollowed)
{
    struct Case {
        const char* name;
        const char* file; // in the project's folder
        std::function<void(const std::string& project)> write;
    };
    const Case cases[] = {
        { "the html state", "html/.sheaf-html-state",
            [](const std::string& project) {
                publish::BatchState state("fp");
                state.write(project::projectPathsFor(project).htmlFolder, publish::BatchState("other"));
            } },
        { "the journal", "Book.shf3.journal",
            [](const std::string& project) {
                project::ChangeJournal j;
                j.write(project);
            } },
        { "the project's lock", "Book.shf3.lock",
            [](const std::string& project) {
                project::ProjectLock lock;
                ASSERT_EQ(lock.take(project, false), project::ProjectLock::Outcome::Taken);
                EXPECT_NE(readBytes(project::ProjectLock::lockPath(project)).find(std::to_string(::getpid())),
                    std::string::npos);
            } },
    };
    for (const Case& c : cases) {
        TempDir dir, home;
        const std::string project = projectIn(dir);
        writeBytes(home.file(".bashrc"), "the user's own");
        stdfs::create_symlink(home.file(".bashrc"), dir.file(c.file));
        c.write(project);
        EXPECT_EQ(readBytes(home.file(".bashrc")), "the user's own") << c.name;
        EXPECT_FALSE(stdfs::is_symlink(dir.file(c.file)) && stdfs::exists(dir.file(c.file))
            && stdfs::equivalent(dir.file(c.file), home.file(".bashrc")))
            << c.name;
    }
}

// Whoever cleans temporaries removes those of ended writers only: a
// replacement taking the project's lock must not pull the file from under a
// conversion that holds the html folder.
TEST(Temporaries, onlyThoseOfEndedWritersAreRemoved)
{
    TempDir dir;
    const std::string project = projectIn(dir);
    LockHolder running(dir.file("elsewhere.shf3")); // a live process
    const std::string live = dir.file("html/.sheaf~Abc123~@" + std::to_string(running.pid()) + "~P1.htm");
    const std::string dead = dir.file("html/.sheaf~Abc124~@" + std::to_string(deadPid()) + "~P2.htm");
    const std::string unnamed = dir.file("Book/.sheaf~Abc125~a.txt"); // written before writers were named
    const std::string mine = dir.file("Book/.sheaf~Abc126~@" + std::to_string(::getpid()) + "~b.txt");
    for (const auto* f : { &live, &dead, &unnamed, &mine })
        writeBytes(*f, "half written");
    EXPECT_EQ(project::removeProjectTemporaries(project), 2u);
    EXPECT_TRUE(stdfs::exists(live));
    EXPECT_FALSE(stdfs::exists(dead));
    EXPECT_FALSE(stdfs::exists(unnamed));
    EXPECT_TRUE(stdfs::exists(mine));
    running.stop();
    EXPECT_EQ(project::removeProjectTemporaries(project), 1u);
    EXPECT_FALSE(stdfs::exists(live));

    // The names this program gives carry its process.
    const fs::StagedFile staged = fs::stageFile(dir.file("Book/d.txt"), "y", "w");
    EXPECT_NE(staged.temporary.find("~@" + std::to_string(::getpid()) + "~d.txt"), std::string::npos)
        << staged.temporary;
    EXPECT_EQ(fs::removeTemporaries(dir.file("Book")), 0u) << "its own write in progress stays";
    fs::discardStaged(staged);
}

// Pages built to be slow still give the right answers (their time is
// bench/pathological_bench.cpp's to measure).
TEST(PathologicalPages, scansOfRepeatedMarkupGiveTheRightAnswer)
{
    const auto repeat = [](const std::string& piece, std::size_t bytes) {
        std::string out;
        while (out.size() < bytes)
            out += piece;
        return out;
    };
    const std::string amps = repeat("&", 1 << 20);
    EXPECT_EQ(html::extractText(amps).text.size(), amps.size());
    EXPECT_EQ(html::decodeEntities(u"&&amp;&#65;&#x42;&unknown;&amp"), u"&&AB&unknown;&amp");
    EXPECT_EQ(html::decodeEntities(u"&verylongname;&lt;"), u"&verylongname;<") << "a ';' past the limit ends nothing";

    const std::string scripts = repeat("<script></script>", 100000 * 17) + "<a href=\"P2.htm\">x</a>";
    EXPECT_EQ(html::scanLinks(scripts).targets, std::vector<std::string> { "P2.htm" });
    const std::string open = "<script>var a = '<a href=\"no.htm\">';</SCRIPT ><a href=\"yes.htm\"><style>a{}</STYLE>";
    EXPECT_EQ(html::scanLinks(open).targets, std::vector<std::string> { "yes.htm" });
    EXPECT_TRUE(html::scanLinks(repeat("<script>", 1 << 20)).targets.empty());
    EXPECT_TRUE(html::scanLinks(repeat("<!--", 1 << 20)).targets.empty());
    EXPECT_EQ(html::extractText(repeat("<", 1 << 20)).text, u"");
    EXPECT_EQ(html::extractText(repeat("<!--", 1 << 20) + "x").text, u"");
}

// Moving a branch's pages into the folder they are in, spelt otherwise or
// reached through a link, moves nothing and loses nothing.
TEST(FolderIdentity, aBranchMovedIntoItsOwnFolderSpeltOtherwiseStays)
{
    for (const std::string spelling : { "Book/.", "./Book/", "alias" }) {
        TempDir dir;
        std::string data = std::string("SHF3") + std::string(24, '\0');
        const std::int32_t count = 2;
        data.append(reinterpret_cast<const char*>(&count), 4);
        data.resize(project::kHeaderSize, '\0');
        for (int i = 0; i < 2; ++i) {
            project::FILEDATA item;
            item.nLevel = i;
            item.nSerial = i + 1;
            item.sTitle = "t" + std::to_string(i);
            item.sFileName = dir.file("Book/P" + std::to_string(i) + ".txt");
            writeBytes(item.sFileName, item.sTitle);
            data += project::encodeRecord(item, item.nLevel);
        }
        writeBytes(dir.file("Book.shf3"), data);
        stdfs::create_directory_symlink(dir.file("Book"), dir.file("alias"));
        project::Project project;
        project.open(dir.file("Book.shf3"));
        const project::BranchMove r
            = project::movePageFilesOfBranch(project, project.outline.nodeAt(0), dir.path() + "/" + spelling);
        EXPECT_EQ(r.moved, 0u) << spelling;
        EXPECT_TRUE(r.failed.empty()) << spelling;
        EXPECT_EQ(readBytes(dir.file("Book/P0.txt")), "t0") << spelling;
        EXPECT_EQ(readBytes(dir.file("Book/P1.txt")), "t1") << spelling;
        EXPECT_FALSE(stdfs::exists(project::ChangeJournal::pathFor(dir.file("Book.shf3")))) << spelling;
    }
}
