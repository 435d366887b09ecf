// The maintenance utility's operations: renumbering, splitting, moving
// unused files away and tag 2.
#include "core/fs/paths.h"
#include "core/project/pagefiles.h"
#include "core/project/project.h"
#include "core/project/projectfile.h"
#include "core/text/sjis.h"
#include "core/utility/itemlisting.h"
#include "core/utility/maintenance.h"
#include "support/projectbuilder.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace sheaf;
using namespace sheaf::test;
using sheaf::sjis::sj;
namespace stdfs = std::filesystem;

namespace {

// A project at dir/name.shf3 whose items' pages are the given paths (created
// with their title as content unless the path is empty or already exists).
std::string writeUtilityProject(const TempDir& dir, const std::string& name, const std::vector<std::string>& pages)
{
    project::ItemList items;
    int serial = 10;
    for (const auto& page : pages) {
        auto item = std::make_unique<project::FILEDATA>();
        // Serials start at 10, so renumbering from 1 changes every one of them.
        item->nSerial = serial++;
        item->sFileName = page;
        // Each page's content is its title, for example "P0000001", so a test can tell after
        // renaming which item's page a file really is.
        item->sTitle = stdfs::path(page).stem().string();
        // Empty paths and existing files are left alone, which lets a test point items at folders,
        // missing pages or pages it wrote itself.
        if (!page.empty() && !stdfs::exists(page)) {
            stdfs::create_directories(stdfs::path(page).parent_path());
            writeBytes(page, item->sTitle);
        }
        items.push_back(std::move(item));
    }
    const std::string path = dir.file(name + ".shf3");
    // The header is "SHF3", 24 zero bytes and the item count as a host-order 32-bit integer at
    // byte 28, zero-filled up to kHeaderSize.
    std::string data = std::string("SHF3") + std::string(24, '\0');
    const std::int32_t count = static_cast<std::int32_t>(items.size());
    data.append(reinterpret_cast<const char*>(&count), 4);
    data.resize(project::kHeaderSize, '\0');
    for (const auto& item : items)
        data += project::encodeRecord(*item, 0);
    writeBytes(path, data);
    return path;
}

project::ItemList read(const std::string& path)
{
    project::ItemList items;
    // The record layout is chosen from the path through isCurrentLayoutPath, so the same helper
    // reads both .shf and .shf3 files.
    project::ProjectReader(items, path).readAllRecords(project::isCurrentLayoutPath(path));
    return items;
}

} // namespace

TEST(Renumber, inputChecksInTheirOrder)
{
    using utility::InputField;
    // The count and the start are error boxes; the prefix checks are warnings.
    struct Case {
        const char* name;
        const char* count;
        const char* start;
        std::string prefix;
        std::string message; // empty: accepted
        InputField field = InputField::None;
        Severity severity = Severity::Error;
    };
    // The cases follow the order of the checks: the count first, then the start, then the prefix.
    // Each refused case has only one bad field.
    const Case cases[] = {
        { "nominal", "50", "1", "VA", "" },
        { "nominal: pa is no P", "5", "1", "pa", "" },
        { "nominal: one full-width character", "5", "1", sj("表"), "" },
        { "too many files", "1000000", "1", "VA", sj("ファイル数が異常に多いようです\n処理を中止します"),
            InputField::FileCount },
        { "count not digits", "5x", "1", "VA", sj("数字以外の文字が含まれています"), InputField::FileCount },
        { "start 0", "5", "0", "VA", sj("シリアルの開始番号として入力可能な数値は 1 ～ 999,999 の範囲です"),
            InputField::StartSerial },
        { "start 1000000", "5", "1000000", "VA", sj("シリアルの開始番号として入力可能な数値は 1 ～ 999,999 の範囲です"),
            InputField::StartSerial },
        { "start not digits", "5", "12a", "VA", sj("数字以外の文字が含まれています"), InputField::StartSerial },
        { "empty prefix", "5", "1", "", sj("ファイル名のプリフィックスを入力してください"), InputField::Prefix,
            Severity::Warning },
        { "prefix p", "5", "1", "p", sj("プリフィックスとして、\"P\" または \"p\" は使えません"), InputField::Prefix,
            Severity::Warning },
        { "two full-width characters", "5", "1", sj("表示"), sj("プリフィックスは、半角 3 文字以内です"),
            InputField::Prefix, Severity::Warning },
    };
    for (const auto& c : cases) {
        const auto refused = utility::checkRenumberInput(c.count, c.start, c.prefix);
        // An accepted input compares an empty message, and only refusals have their field and
        // severity checked.
        EXPECT_EQ(refused ? refused->message : std::string(), c.message) << c.name;
        if (refused) {
            EXPECT_EQ(refused->field, c.field) << c.name;
            EXPECT_EQ(refused->severity, c.severity) << c.name;
        }
    }
    // The number is zero-padded so that prefix and digits fill eight characters: "ABC" takes 5
    // digits and "A" takes 7. 1000000 needs 7 digits, so "AB1000000" is nine characters long.
    EXPECT_EQ(utility::renumberedName("ABC", 1), "ABC00001.txt");
    EXPECT_EQ(utility::renumberedName("A", 1), "A0000001.txt");
    EXPECT_EQ(utility::renumberedName("AB", 1000000), "AB1000000.txt") << "the number grows past its width";
}

TEST(Renumber, renamesPagesSetsSerialsAndBacksUp)
{
    TempDir dir;
    std::vector<std::string> pages;
    for (int i = 0; i < 50; ++i)
        pages.push_back(dir.file("M/" + project::pageFileName(i + 1)));
    // Item 7's page stays in its own folder after renaming.
    pages[7] = dir.file("elsewhere/" + project::pageFileName(8)); // keeps its folder
    const std::string path = writeUtilityProject(dir, "M", pages);
    const std::string before = readBytes(path);
    const auto r = utility::renumber(path, "VA", 1);
    EXPECT_EQ(r.renamed.size(), 50u);
    // The backup beside the project holds the file's bytes from before the run.
    EXPECT_EQ(readBytes(dir.file("M_shf.bak")), before);
    std::int32_t next = 0;
    const project::ItemList items = utility::readProject(path, &next);
    // The next serial is the start plus the item count: 1 + 50 = 51.
    EXPECT_EQ(next, 51);
    EXPECT_EQ(items[0]->nSerial, 1);
    EXPECT_EQ(items[0]->sFileName, dir.file("M/VA000001.txt"));
    EXPECT_EQ(readBytes(dir.file("M/VA000001.txt")), "P0000001");
    EXPECT_EQ(items[7]->sFileName, dir.file("elsewhere/VA000008.txt"));
    EXPECT_EQ(readBytes(dir.file("elsewhere/VA000008.txt")), "P0000008");

    // Renumbering again with names that are each other's: two steps make it safe.
    const auto again = utility::renumber(path, "VA", 2);
    const project::ItemList shifted = utility::readProject(path);
    // Item i's page still holds "P" and i + 1 padded to seven digits, for example "P0000001" for
    // item 0.
    for (std::size_t i = 0; i < shifted.size(); ++i)
        EXPECT_EQ(readBytes(shifted[i]->sFileName),
            "P" + std::string(7 - std::to_string(i + 1).size(), '0') + std::to_string(i + 1))
            << "item " << i << " still has its own page";
}

TEST(Renumber, aTakenNameOrAFailedRenameChangesNothing)
{
    TempDir dir;
    const std::string path = writeUtilityProject(dir, "M", { dir.file("M/a.txt"), dir.file("M/b.txt") });
    // XY000002.txt is the name item 1 would get, so the run is refused before anything is renamed.
    writeBytes(dir.file("M/XY000002.txt"), "a file of nobody");
    const std::string before = readBytes(path);
    EXPECT_THROW(utility::renumber(path, "XY", 1), SheafError);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_TRUE(stdfs::exists(dir.file("M/a.txt")));
    EXPECT_FALSE(stdfs::exists(dir.file("M_shf.bak"))) << "refused before anything changed";
    EXPECT_EQ(readBytes(dir.file("M/XY000002.txt")), "a file of nobody");

    // Item 1's "page" is a folder that holds files: the second step of item
    // 0's rename fails half way, and everything goes back.
    stdfs::remove(dir.file("M/XY000002.txt"));
    const std::string broken
        = writeUtilityProject(dir, "N", { dir.file("N/x.txt"), dir.file("N/ZZ000001.txt"), dir.file("N/y.txt") });
    stdfs::remove(dir.file("N/ZZ000001.txt"));
    stdfs::create_directories(dir.file("N/ZZ000001.txt/inside"));
    const std::string brokenBefore = readBytes(broken);
    EXPECT_THROW(utility::renumber(broken, "ZZ", 1), SheafError);
    EXPECT_EQ(readBytes(broken), brokenBefore);
    EXPECT_EQ(readBytes(dir.file("N/x.txt")), "x");
    EXPECT_EQ(readBytes(dir.file("N/y.txt")), "y");
    // Item 2 would have become ZZ000003.txt, and it must not exist after the rollback.
    EXPECT_FALSE(stdfs::exists(dir.file("N/ZZ000003.txt")));
    // No file whose name starts with ".sheafrenum" is left behind in the folder.
    for (const auto& e : stdfs::directory_iterator(dir.file("N")))
        EXPECT_NE(e.path().filename().string().rfind(".sheafrenum", 0), 0u) << e.path();
}

TEST(Renumber, twoItemsOnOnePageFileAreNamedAndNothingChanges)
{
    TempDir dir;
    const std::string path
        = writeUtilityProject(dir, "M", { dir.file("M/a.txt"), dir.file("M/b.txt"), dir.file("M/c.txt") });
    project::ItemList items = read(path);
    // A.TXT differs from a.txt only in letter case, and it counts as the same page file as item
    // 0's.
    items[2]->sFileName = dir.file("M/A.TXT");
    project::rewriteKeepingHeader(path, items);
    const std::string before = readBytes(path);
    try {
        utility::renumber(path, "VA", 1);
        ADD_FAILURE() << "renumbered";
    } catch (const SheafError& e) {
        const std::string text = e.what();
        // The message opens with the fixed text, names the shared path and lists both items by
        // index and title.
        EXPECT_EQ(text.rfind(sj("2 つの項目が同じページファイルを使っているため"), 0), 0u) << text;
        EXPECT_NE(text.find(dir.file("M/A.TXT")), std::string::npos) << text;
        EXPECT_NE(text.find(sj("\n番号 0 ") + items[0]->sTitle), std::string::npos) << text;
        EXPECT_NE(text.find(sj("\n番号 2 ") + items[2]->sTitle), std::string::npos) << text;
    }
    EXPECT_EQ(readBytes(path), before);
    EXPECT_TRUE(stdfs::exists(dir.file("M/a.txt")));
    EXPECT_FALSE(stdfs::exists(dir.file("M_shf.bak")));

    // Without the shared file the run reports one step per item, a missing
    // page and a page already named so included.
    items[2]->sFileName = dir.file("M/missing.txt");
    items[1]->sFileName = dir.file("M/VA000002.txt");
    stdfs::rename(dir.file("M/b.txt"), dir.file("M/VA000002.txt"));
    project::rewriteKeepingHeader(path, items);
    int steps = 0;
    utility::renumber(path, "VA", 1, [&steps] { ++steps; });
    // One step is reported per item, three in all, including the missing page and the page already
    // named.
    EXPECT_EQ(steps, 3);
}

TEST(Renumber, aLegacyProjectIsWrittenAsShf3)
{
    TempDir dir;
    const std::string shf3 = writeUtilityProject(dir, "L", { dir.file("L/a.txt") });
    project::ItemList items = read(shf3);
    // The legacy layout: records from 160, tags in one byte, no keywords.
    std::string data = readBytes(shf3).substr(0, 160);
    data += std::string("\x01\x00\x00", 3);
    // Level and serial follow as host-order 32-bit integers.
    const std::int32_t level = 0, serial = 5;
    data.append(reinterpret_cast<const char*>(&level), 4);
    data.append(reinterpret_cast<const char*>(&serial), 4);
    // The file name and the title are each written as a 32-bit length followed by their bytes.
    for (const std::string& s : { items[0]->sFileName, items[0]->sTitle }) {
        const std::int32_t n = static_cast<std::int32_t>(s.size());
        data.append(reinterpret_cast<const char*>(&n), 4);
        data += s;
    }
    stdfs::remove(shf3);
    writeBytes(dir.file("L.shf"), data);
    utility::renumber(dir.file("L.shf"), "LG", 1);
    // The legacy file is replaced by L.shf3, and its backup is still written.
    EXPECT_FALSE(stdfs::exists(dir.file("L.shf")));
    EXPECT_EQ(read(dir.file("L.shf3"))[0]->sFileName, dir.file("L/LG000001.txt"));
    EXPECT_TRUE(stdfs::exists(dir.file("L_shf.bak")));
}

TEST(Split, piecesAtKeywordLines)
{
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> existing;
        std::vector<std::pair<std::string, std::string>> pieces; // file, content
    };
    // In these cases every piece ends its lines in CR LF, whether the input used CR LF, LF or a
    // lone CR. Names are numbered from 1, and names that already exist are skipped.
    const Case cases[] = {
        { "nominal", "a\r\n@@\r\nb\r\nc\r\n@@\r\nd\r\n", {},
            { { "VA000001.txt", "a\r\n" }, { "VA000002.txt", "b\r\nc\r\n" }, { "VA000003.txt", "d\r\n" } } },
        { "a keyword line first gives an empty piece", "@@\nx\n", {},
            { { "VA000001.txt", "" }, { "VA000002.txt", "x\r\n" } } },
        { "a keyword line last stays in the last piece", "x\r@@", {},
            { { "VA000001.txt", "x\r\n" }, { "VA000002.txt", "@@\r\n" } } },
        { "two keyword lines in a row", "a\n@@\n@@ more\nb\n", {},
            { { "VA000001.txt", "a\r\n" }, { "VA000002.txt", "@@ more\r\nb\r\n" } } },
        { "existing files are skipped", "a\n@@\nb\n@@\nc\n", { "VA000001.txt", "VA000003.txt" },
            { { "VA000002.txt", "a\r\n" }, { "VA000004.txt", "b\r\n" }, { "VA000005.txt", "c\r\n" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeBytes(dir.file("in.txt"), c.input);
        for (const auto& e : c.existing)
            writeBytes(dir.file(e), "old");
        // The pieces are returned as paths, in the order they were written.
        const auto written = utility::splitFile(dir.file("in.txt"), "@@", "VA");
        ASSERT_EQ(written.size(), c.pieces.size());
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(written[i], dir.file(c.pieces[i].first));
            EXPECT_EQ(readBytes(written[i]), c.pieces[i].second);
        }
        for (const auto& e : c.existing)
            EXPECT_EQ(readBytes(dir.file(e)), "old");
    }
    TempDir dir;
    writeBytes(dir.file("in.txt"), "x");
    // A four-character prefix leaves room for four digits, giving ABCD0001.
    EXPECT_EQ(utility::splitFile(dir.file("in.txt"), "@@", "ABCD")[0], dir.file("ABCD0001.txt"));
    using utility::InputField;
    struct Check {
        std::string file, keyword, prefix;
        InputField field;
    };
    // The refusals are, in order: a missing file, an empty keyword, an empty prefix, a prefix of
    // five characters and "p".
    const Check checks[] = { { dir.file("none.txt"), "@@", "VA", InputField::SplitFile },
        { dir.file("in.txt"), "", "VA", InputField::SplitKeyword },
        { dir.file("in.txt"), "@@", "", InputField::SplitPrefix },
        { dir.file("in.txt"), "@@", "ABCDE", InputField::SplitPrefix },
        { dir.file("in.txt"), "@@", "p", InputField::SplitPrefix } };
    for (const auto& c : checks) {
        const auto refused = utility::checkSplitInput(c.file, c.keyword, c.prefix);
        ASSERT_TRUE(refused.has_value()) << c.prefix;
        EXPECT_EQ(refused->field, c.field) << c.prefix;
        EXPECT_EQ(refused->severity, Severity::Information) << "plain boxes";
    }
    // "pa" is accepted, since only "P" or "p" alone is refused.
    EXPECT_FALSE(utility::checkSplitInput(dir.file("in.txt"), "@@", "pa").has_value());
}

TEST(Clean, unusedFilesMoveToTheBackupFolder)
{
    TempDir dir;
    const std::string path = writeUtilityProject(dir, "M", { dir.file("M/P0000001.txt"), dir.file("M/P0000004.txt") });
    // Pages 2, 3 and 5 sit in the folder, but the project does not use them.
    for (int n : { 2, 3, 5 })
        writeBytes(dir.file("M/" + project::pageFileName(n)), "x");
    writeBytes(dir.file("M/.hidden"), "h");
    stdfs::create_directories(dir.file("M/Backup"));
    // Because Backup already holds a P0000005.txt, page 5 must stay where it is.
    writeBytes(dir.file("M/Backup/P0000005.txt"), "older backup");

    const auto r = utility::moveUnneededFiles(path, dir.file("M"));
    // The files are moved in name order, and the hidden file is left alone.
    EXPECT_EQ(r.moved, (std::vector<std::string> { dir.file("M/P0000002.txt"), dir.file("M/P0000003.txt") }));
    EXPECT_EQ(r.kept, std::vector<std::string> { dir.file("M/P0000005.txt") }) << "never replaces a backup";
    EXPECT_EQ(readBytes(dir.file("M/Backup/P0000005.txt")), "older backup");
    EXPECT_TRUE(stdfs::exists(dir.file("M/P0000001.txt")));
    EXPECT_TRUE(stdfs::exists(dir.file("M/.hidden")));
    EXPECT_TRUE(stdfs::exists(dir.file("M/Backup/P0000003.txt")));

    // The used test ignores letter case.
    writeBytes(dir.file("M/P0000009.txt"), "y");
    // Project U names the page p0000009.TXT, which differs only in case from P0000009.txt.
    const std::string upper = writeUtilityProject(dir, "U", { dir.file("M/p0000009.TXT") });
    const auto r2 = utility::moveUnneededFiles(upper, dir.file("M"));
    EXPECT_EQ(std::count(r2.moved.begin(), r2.moved.end(), dir.file("M/P0000009.txt")), 0);
}

TEST(Tag2, itemsUsedByTheReferenceAreTagged)
{
    TempDir dir;
    std::vector<std::string> pages;
    for (int n = 1; n <= 10; ++n)
        pages.push_back(dir.file("M/" + project::pageFileName(n)));
    const std::string first = writeUtilityProject(dir, "M", pages);
    project::ItemList items = read(first);
    // Item 0 is not in the reference, so the run must clear this tag.
    items[0]->bTag2 = 1; // cleared by the run
    project::rewriteKeepingHeader(first, items);
    // The first 300 bytes are kept to show the run leaves the header alone.
    const std::string header = readBytes(first).substr(0, 300);
    std::vector<std::string> used { pages[2], pages[3], pages[5], pages[9] };
    // This path differs from pages[3] in letter case only, and it still counts as used, so four
    // items are tagged.
    used[1] = dir.file("m/P0000004.TXT");
    const std::string second = writeUtilityProject(dir, "R", used);
    EXPECT_EQ(utility::adjustTag2(first, second), 4u);
    const project::ItemList after = read(first);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(after[static_cast<std::size_t>(i)]->bTag2, (i == 2 || i == 3 || i == 5 || i == 9) ? 1 : 0) << i;
    EXPECT_EQ(readBytes(first).substr(0, 300), header);

    // The reference S lists exactly the same pages as the project, and adjustTag2 refuses it.
    const std::string same = writeUtilityProject(dir, "S", pages);
    EXPECT_THROW(utility::adjustTag2(first, same), utility::InputRefused);
}

// The bundled sample stores its pages as C:\doc\Sheaf3Manual\P0000001.txt, as
// a project written on another machine does: every operation finds the pages
// in the project's page folder, and what it writes are those paths.
TEST(StoredWindowsPaths, everyOperationFindsThePagesInThePageFolder)
{
    TempDir dir;
    // The sample is copied recursively so that the test changes only the copy.
    stdfs::copy(std::string(SHEAF_EXAMPLES) + "/sample", dir.path(), stdfs::copy_options::recursive);
    const std::string path = dir.file("Sheaf3Manual.shf3");
    ASSERT_NE(read(path).front()->sFileName.find('\\'), std::string::npos) << "the sample stores Windows paths";

    const project::ItemList items = utility::readProject(path);
    for (const auto& row : utility::listItems(items))
        EXPECT_FALSE(row.fileMissing) << row.columns[0];

    EXPECT_TRUE(utility::moveUnneededFiles(path, dir.file("Sheaf3Manual")).moved.empty());

    // The text is keyed by title before renaming, so each item's page can be checked after
    // renumbering.
    std::map<std::string, std::string> textByTitle;
    for (const auto& item : items)
        textByTitle[item->sTitle] = readBytes(item->sFileName);
    // With prefix "Q" the names become Q plus seven digits, such as Q0000002.txt.
    utility::renumber(path, "Q", 1);
    for (const auto& item : read(path)) {
        EXPECT_EQ(fs::folderPart(item->sFileName), dir.file("Sheaf3Manual"));
        EXPECT_EQ(readBytes(item->sFileName), textByTitle[item->sTitle]) << item->sTitle;
    }

    // The reference uses one renamed page, so exactly one item is tagged.
    const std::string reference = writeUtilityProject(dir, "R", { dir.file("Sheaf3Manual/Q0000002.txt") });
    EXPECT_EQ(utility::adjustTag2(path, reference), 1u);
}

TEST(Maintenance, namesThatLeaveTheirFolderAreRefused)
{
    TempDir dir;
    writeBytes(dir.file("in.txt"), "x");
    for (const std::string prefix : { "../", "..", "a/", "/a", "\\a", "x\\" }) {
        // An accepted input yields a default InputError, whose field differs from Prefix, so an
        // accepted prefix fails the check.
        EXPECT_EQ(utility::checkRenumberInput("1", "1", prefix).value_or(utility::InputError {}).field,
            utility::InputField::Prefix)
            << prefix;
        EXPECT_EQ(utility::checkSplitInput(dir.file("in.txt"), "@@", prefix).value_or(utility::InputError {}).field,
            utility::InputField::SplitPrefix)
            << prefix;
    }
    // A trail byte 5C (ソ is 83 5C) is part of a character, not a separator.
    EXPECT_FALSE(utility::checkSplitInput(dir.file("in.txt"), "@@", sj("ソ")).has_value());
}

TEST(Clean, anEmptyFolderAndTheProjectsOwnFilesAreRefused)
{
    TempDir dir;
    const std::string path = writeUtilityProject(dir, "M", { dir.file("M/P0000001.txt") });
    // An empty folder name is refused.
    EXPECT_THROW(utility::moveUnneededFiles(path, ""), utility::InputRefused);

    for (const char* own : { "M.ini", "M.shf3.lock", "M_shf.bak" })
        writeBytes(dir.file(own), own);
    writeBytes(dir.file("stray.txt"), "stray");
    // "/./" names the project's own folder in another spelling. Only stray.txt is moved, and the
    // project's file, its .ini, its lock and its backup stay.
    const auto r = utility::moveUnneededFiles(path, dir.path() + "/./");
    EXPECT_EQ(r.moved.size(), 1u);
    for (const char* own : { "M.shf3", "M.ini", "M.shf3.lock", "M_shf.bak" })
        EXPECT_TRUE(stdfs::exists(dir.file(own))) << own;
    EXPECT_TRUE(stdfs::exists(dir.file("M/Backup/stray.txt")));
}
