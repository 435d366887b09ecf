// The page file commands of the main window.
#include "core/error.h"
#include "core/project/pagefilecommands.h"
#include "core/settings/inifile.h"
#include "ui/tools/filesizereport.h"

#include "support/uifixture.h"
#include <QPlainTextEdit>

#include <filesystem>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

// Three files picked in one dialog answer (names joined by newlines) are put after the selected
// item in the order A, b, c; each title is taken from the file's first line. Serials run on in
// that order, A gets 5 and c gets 7, and the files stay where they are, unchanged.
TEST_F(UiTest, readingFilesInAddsThemSortedAfterTheSelectedItem)
{
    const std::string path = writeProject(home, "P", { { 0, "first" }, { 0, "last" } });
    stdfs::create_directories(home.file("in"));
    for (const char* name : { "b", "A", "c" })
        writeBytes(home.file(std::string("in/") + name + ".txt"), std::string("Title ") + name + "\r\ntext\r\n");
    start({ q(path) });
    script->files.push_back(q(home.file("in/b.txt")) + QLatin1Char('\n') + q(home.file("in/A.txt")) + QLatin1Char('\n')
        + q(home.file("in/c.txt")));
    trigger("actFileReadIn");
    EXPECT_EQ(script->takeTexts(), QStringList { u8("3 個のファイルをページファイルとして読み込みます。") });
    EXPECT_EQ(titles(), "first:0 Title A:0 Title b:0 Title c:0 last:0");
    EXPECT_EQ(node(1)->data->sFileName, home.file("in/A.txt")) << "the file stays where it is";
    EXPECT_EQ(node(1)->data->nSerial, 5);
    EXPECT_EQ(node(3)->data->nSerial, 7);
    EXPECT_EQ(readBytes(home.file("in/A.txt")), "Title A\r\ntext\r\n");

    // Nothing is queued for the file dialog this time, so the read-in is cancelled.
    trigger("actFileReadIn");
    EXPECT_EQ(script->takeTexts(), QStringList { u8("ファイルの読み込みを中止します") }) << "cancelled";
}

TEST_F(UiTest, movingABranchNeverReplacesAnotherItemsPage)
{
    const std::string path = writeProject(home, "P", { { 0, "root" }, { 1, "child" }, { 0, "other" } });
    stdfs::create_directories(home.file("dest/sub"));
    // "other" already keeps its page in the destination, under the child's file name.
    stdfs::rename(home.file("P/P0000003.txt"), home.file("dest/sub/P0000002.txt"));
    const std::string to = home.file("dest/sub/P0000002.txt");
    start({ q(path) });
    node(2)->data->sFileName = to;
    window->selectNode(node(0));
    script->messages.clear();
    script->files.push_back(q(home.file("dest/sub")));
    trigger("actFileMove");
    EXPECT_EQ(node(0)->data->sFileName, home.file("dest/sub/P0000001.txt"));
    EXPECT_TRUE(stdfs::exists(home.file("dest/sub/P0000001.txt")));
    EXPECT_FALSE(stdfs::exists(home.file("P/P0000001.txt")));
    EXPECT_EQ(node(1)->data->sFileName, home.file("P/P0000002.txt")) << "left where it was";
    EXPECT_EQ(readBytes(to), "other\r\nbody of other\r\n") << "the other item's page is intact";
    const QStringList texts = script->takeTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("child")));
    // The stored destination is home's path cut before its second slash: for /tmp/x/ it is /tmp.
    EXPECT_EQ(settings::IniFile(home.file("settings/Sheaf3.ini")).readString("Customize", "FileMoveDestFolder", ""),
        home.file("").substr(0, home.file("").find('/', 1)))
        << "stored shortened";

    // A leaf item gets only the hint to use the rename command instead.
    window->selectNode(node(2));
    script->messages.clear();
    trigger("actFileMove");
    EXPECT_EQ(script->takeTexts(),
        QStringList { u8("子ノードを持たないページの場合は「ページファイル名を変更する」を使ってください") });
}

TEST_F(UiTest, changingThePageFileNameMovesTheFileWhole)
{
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 0, "b" } });
    start({ q(path) });
    textEditor()->setText(QStringLiteral("a\r\nunsaved edit\r\n"));
    // The editor's unsaved text is written out as part of the rename, so the renamed file holds
    // what was typed and the old name is gone.
    script->files.push_back(q(home.file("P/renamed.txt")));
    trigger("actPop2ChangeFileName");
    EXPECT_EQ(script->takeTexts(), QStringList { u8("P0000001.txt を renamed.txt に変更します。") });
    EXPECT_EQ(node(0)->data->sFileName, home.file("P/renamed.txt"));
    EXPECT_FALSE(stdfs::exists(home.file("P/P0000001.txt")));
    EXPECT_EQ(readBytes(home.file("P/renamed.txt")), "a\r\nunsaved edit\r\n") << "nothing typed is lost";
}

TEST(PageFiles, aMoveAcrossFileSystemsCopiesCompletelyFirst)
{
    TempDir dir;
    // /dev/shm is usually a memory file system on another device, where a plain rename fails; all
    // 100000 bytes must arrive and the source must be gone. A missing source throws SheafError.
    const std::string other = "/dev/shm/sheaf-move-" + std::to_string(::getpid()) + ".txt";
    writeBytes(dir.file("page.txt"), std::string(100000, 'x'));
    project::movePageFile(dir.file("page.txt"), other);
    EXPECT_EQ(readBytes(other), std::string(100000, 'x'));
    EXPECT_FALSE(stdfs::exists(dir.file("page.txt")));
    stdfs::remove(other);
    EXPECT_THROW(project::movePageFile(dir.file("missing.txt"), dir.file("x.txt")), SheafError);
}

TEST_F(UiTest, reportsAndOutputsFromTheWindow)
{
    const std::string path = writeProject(home, "P", { { 0, "alpha" }, { 1, "beta" }, { 0, "gamma" } });
    start({ q(path) });
    // The title output indents a child by one tab, and the page list starts with a double quote.
    trigger("actFileOutputTitle");
    EXPECT_EQ(readBytes(home.file("P_Node.txt")), "alpha\r\n\tbeta\r\ngamma\r\n");
    trigger("actFileOutputPageList");
    EXPECT_EQ(readBytes(home.file("P_PathList.txt")).substr(0, 1), "\"");
    script->files.push_back(q(home.file("report.txt")));
    // The size report dialog is driven by this callback, which checks the memo text and saves to
    // the file queued in script->files.
    script->dialogs.push_back([](QDialog& d) {
        auto* memo = d.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
        EXPECT_TRUE(memo->toPlainText().startsWith(QStringLiteral("alpha    \t")));
        static_cast<ui::FileSizeReport&>(d).save();
        return int(QDialog::Accepted);
    });
    trigger("actFileSize");
    EXPECT_EQ(readBytes(home.file("report.txt")).substr(0, 10), "alpha    \t");
}

TEST_F(UiTest, textOutputsWriteThePageOnScreenAndKeepTheKeywords)
{
    const std::string path = writeProject(home, "P", { { 0, "alpha" }, { 1, "beta" } });
    start({ q(path) });
    node(0)->data->sKeyword1 = "key one";
    node(0)->data->sKeyword2 = "key two";
    textEditor()->setText(QStringLiteral("alpha edited\r\nunsaved line\r\n"));
    // Each output is run with unsaved text in the editor; the text on screen goes into the output,
    // and the item's keywords must stay the same after every command.
    for (const char* command : { "actFileOutputAll", "actFileOutputTitle", "actFileOutputPageList" }) {
        SCOPED_TRACE(command);
        trigger(command);
        EXPECT_EQ(node(0)->data->sKeyword1, "key one") << "an output changes no item";
        EXPECT_EQ(node(0)->data->sKeyword2, "key two");
    }
    EXPECT_EQ(readBytes(home.file("P_All.txt")).substr(0, 30), "alpha edited\r\nunsaved line\r\n\r\n")
        << "the page on screen is part of the output";
    EXPECT_EQ(readBytes(home.file("P_Node.txt")), "alpha edited\r\n\tbeta\r\n");
    EXPECT_TRUE(script->takeTexts().isEmpty());
}
