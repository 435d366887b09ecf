// The size report and the three text outputs, byte for byte.
#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/project/treebuilder.h"
#include "core/reports/outputs.h"
#include "core/text/sjis.h"
#include "core/tools/toolsettings.h"
#include "support/projectbuilder.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace sheaf;
using namespace sheaf::test;
using sheaf::sjis::sj;

// Only top-level items get a row, and each row's size is the sum of the page files in its branch:
// はじめに adds 12000 + 300 + 45 = 12,345, and the total is 12,345 + 6,789 = 19,134. Titles are padded
// with blanks to one width. はじめに is 8 Shift-JIS bytes plus 4 blanks and 使い方 is 6 plus 6, so both
// reach 12. The numbers are right-aligned in ten columns.
TEST(Reports, sizeReportPadsToTheLongestTopLevelTitle)
{
    TempDir dir;
    project::ItemList items
        = makeItems({ { 0, sj("はじめに") }, { 1, "child1" }, { 1, "child2" }, { 0, sj("使い方") } }, dir.path());
    items[0]->sFileName = dir.file("p1.txt");
    items[3]->sFileName = dir.file("p4.txt");
    project::Outline outline;
    project::TreeBuilder(outline).execute(items);
    // The page files are written after the outline is built because the report reads their sizes
    // when it runs. For the same reason, removing one below changes the next report.
    writeBytes(items[0]->sFileName, std::string(12000, 'a'));
    writeBytes(items[1]->sFileName, std::string(300, 'b'));
    writeBytes(items[2]->sFileName, std::string(45, 'c')); // one branch: the sum of three files
    writeBytes(items[3]->sFileName, std::string(6789, 'd'));
    const auto lines = reports::sizeReport(outline);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], sj("はじめに") + "    \t    12,345");
    EXPECT_EQ(lines[1], sj("使い方") + "      \t     6,789");
    EXPECT_EQ(lines[2], " ");
    EXPECT_EQ(lines[3], sj("合計バイト数\t\t") + "19,134");
    std::filesystem::remove(items[3]->sFileName);
    EXPECT_EQ(reports::sizeReport(outline)[1], sj("使い方") + "      \t         0") << "a missing page counts 0";
}

TEST(Reports, outputsAreExactAndReplaced)
{
    TempDir dir;
    project::ItemList items = makeItems({ { 0, "a" }, { 1, "b" }, { 0, "c\"q" } }, dir.path());
    project::Outline outline;
    project::TreeBuilder(outline).execute(items);
    writeBytes(items[0]->sFileName, "A1\r\nA2\r\n");
    writeBytes(items[1]->sFileName, "B1");
    writeBytes(items[2]->sFileName, "");
    const std::string project = dir.file("Manual.shf3");

    const std::string titles = reports::writeOutput(project, outline, reports::Output::Titles);
    EXPECT_EQ(titles, dir.file("Manual_Node.txt"));
    EXPECT_EQ(readBytes(titles), "a\r\n\tb\r\nc\"q\r\n");
    const std::string all = reports::writeOutput(project, outline, reports::Output::AllPages);
    EXPECT_EQ(readBytes(all), "A1\r\nA2\r\n\r\n\r\nB1\r\n\r\n\r\n\r\n\r\n");
    const std::string paths = reports::writeOutput(project, outline, reports::Output::PathList);
    EXPECT_EQ(readBytes(paths),
        "\"" + dir.file("a.txt") + "\"\r\n\"" + dir.file("b.txt") + "\"\r\n\"" + dir.file("c\"\"q.txt") + "\"\r\n")
        << "a double quote inside is doubled";

    writeBytes(items[1]->sFileName, "changed");
    reports::writeOutput(project, outline, reports::Output::AllPages);
    EXPECT_NE(readBytes(all).find("changed"), std::string::npos) << "running again replaces the file";

    // A page that cannot be read: no output is written.
    std::filesystem::remove(items[1]->sFileName);
    // The earlier output is kept so that the failed run can be shown to leave its bytes exactly as
    // they were.
    const std::string before = readBytes(all);
    EXPECT_THROW(reports::writeOutput(project, outline, reports::Output::AllPages), SheafError);
    EXPECT_EQ(readBytes(all), before);
}

// The path list and the script runner's response file held Shift-JIS paths,
// which name no file on Linux once a folder has a Japanese name.
TEST(Reports, pathListsHoldThePathsAsTheFileSystemSpellsThem)
{
    TempDir dir;
    const std::string folder = dir.path() + "/ドキュメント"; // UTF-8, as the system names it
    std::filesystem::create_directories(folder);
    // The items get the folder through fs::fromNative, while the expectations hold the UTF-8
    // spelling. Both outputs must therefore give each path back as the file system names it: the
    // response file lists it bare, and the path list quotes it.
    project::ItemList items = makeItems({ { 0, sj("概要") }, { 0, "b" } }, fs::fromNative(folder));
    project::Outline outline;
    project::TreeBuilder(outline).execute(items);
    writeBytes(folder + "/概要.txt", "x");
    writeBytes(folder + "/b.txt", "y");

    const std::string expected = folder + "/概要.txt\r\n" + folder + "/b.txt\r\n";
    EXPECT_EQ(tools::responseFileText(outline, 0, 1), expected);
    EXPECT_EQ(reports::outputText(outline, reports::Output::PathList),
        "\"" + folder + "/概要.txt\"\r\n\"" + folder + "/b.txt\"\r\n");
    // What a script does with the first line: open the file it names.
    EXPECT_EQ(readBytes(expected.substr(0, expected.find('\r'))), "x");
}
