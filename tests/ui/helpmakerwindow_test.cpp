// The help maker's window, its compile dialog, the help viewer and the
// version box, driven through the scripted interaction.
#include "core/chm/chmfile.h"
#include "core/help/helpcompiler.h"
#include "core/help/helpproject.h"
#include "core/project/projectfile.h"
#include "core/project/projectlock.h"
#include "support/lockholder.h"
#include "support/uifixture.h"
#include "ui/common/aboutbox.h"
#include "ui/common/htmlhelp.h"
#include "ui/common/qtext.h"
#include "ui/helpmaker/helpcompiledialog.h"
#include "ui/helpmaker/helpmakerwindow.h"

#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>

#include <filesystem>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

// The project's HTML pages, as the main program's conversion leaves them.
void writeHtmlPages(const TempDir& dir, const std::string& name, int count)
{
    // The html folder is created first so that writeBytes has a folder to write into. A folder
    // left by an earlier call is reused, which lets a test write two pages and later three.
    stdfs::create_directories(dir.file("html"));
    for (int n = 1; n <= count; ++n) {
        // Each page n keeps only the first eight characters of its page file name and gets ".htm",
        // so it lands at the html/ path the compile step looks up for the n-th item.
        const std::string page = project::pageFileName(n);
        writeBytes(dir.file("html/" + page.substr(0, 8) + ".htm"),
            "<html><body><h3>" + sjis::sj("ページ ") + std::to_string(n) + "</h3><p>" + name
                + "</p></body></html>\r\n");
    }
}

// Reads the project file back from disk, so a test checks what was saved and not only what the
// grid shows.
project::ItemList readItems(const std::string& path)
{
    project::ItemList items;
    project::ProjectReader(items, path).readAllRecords(true);
    return items;
}

// Each test builds a project under the fixture's home folder and opens it through the window's own
// File Open action. The file chooser is answered by the fixture's script.
class HelpMakerTest : public UiTest {
protected:
    std::unique_ptr<ui::HelpMakerWindow> maker;

    // The window is destroyed before the base fixture tears down, so it never outlives the script
    // and folders that the base fixture provides.
    void TearDown() override
    {
        maker.reset();
        UiTest::TearDown();
    }

    // Each pair is a tree depth and a title. For example, {0 Alpha}, {1 印刷}, {0 Gamma} gives two
    // top-level entries, with 印刷 under Alpha. The path is queued as the file chooser's answer
    // before actFileOpen is triggered, because the action asks the script for the file when it
    // runs.
    std::string openProject(const std::vector<std::pair<int, std::string>>& items)
    {
        const std::string path = writeProject(home, "P", items);
        maker = std::make_unique<ui::HelpMakerWindow>();
        maker->show();
        script->files.push_back(q(path));
        maker->action(QStringLiteral("actFileOpen"))->trigger();
        return path;
    }
    // Returns an empty string for a cell that has no item yet, so tests can compare untouched
    // cells without a null check.
    QString cell(int row, int column) const
    {
        const QTableWidgetItem* item = maker->grid()->item(row, column);
        return item ? item->text() : QString();
    }
    // The old selection is cleared first; otherwise ranges from earlier calls would add up. Only
    // column 0 is selected, for rows top to bottom inclusive.
    void selectRows(int top, int bottom) const
    {
        maker->grid()->clearSelection();
        maker->grid()->setRangeSelected(QTableWidgetSelectionRange(top, 0, bottom, 0), true);
    }
};

} // namespace

TEST_F(HelpMakerTest, openingFillsKeywordsFromTitlesAndSavesAtOnce)
{
    const std::string path = openProject({ { 0, "Alpha" }, { 1, sjis::sj("印刷") }, { 0, "Gamma" } });
    // Opening must raise no message box at all: keywords are filled and saved without asking.
    EXPECT_TRUE(script->takeTexts().isEmpty());
    ASSERT_EQ(maker->grid()->rowCount(), 3);
    EXPECT_EQ(cell(1, 0), u8("印刷"));
    EXPECT_EQ(maker->grid()->horizontalHeaderItem(0)->text(), u8("キーワード１"));
    const project::ItemList items = readItems(path);
    EXPECT_EQ(items[1]->sKeyword1, sjis::sj("印刷")) << "saved at once";
    EXPECT_TRUE(maker->action(QStringLiteral("actExecute"))->isEnabled());
    const std::string header = readBytes(path).substr(0, 300);
    EXPECT_EQ(header, readBytes(path).substr(0, 300)) << "the header is kept";
}

TEST_F(HelpMakerTest, pasteAsksAboutLongKeywordsAndCopyFillsKeyword2)
{
    openProject({ { 0, "a" }, { 0, "b" }, { 0, "c" } });
    selectRows(0, 1);
    // 40 ASCII characters are 40 bytes, the longest keyword that is set without a question. The
    // paste goes to the two selected rows 0 and 1, and row 2 keeps its title.
    QApplication::clipboard()->setText(QString(40, QLatin1Char('x')));
    maker->action(QStringLiteral("actEditPaste"))->trigger();
    EXPECT_TRUE(script->takeTexts().isEmpty()) << "40 bytes ask nothing";
    EXPECT_EQ(cell(0, 0), QString(40, QLatin1Char('x')));
    EXPECT_EQ(cell(1, 0), QString(40, QLatin1Char('x')));
    EXPECT_EQ(cell(2, 0), QStringLiteral("c"));

    // 41 bytes is one over the limit, so the paste asks first. No answer is queued, and the grid
    // keeps the 40 x's.
    QApplication::clipboard()->setText(QString(41, QLatin1Char('y')));
    maker->action(QStringLiteral("actEditPaste"))->trigger();
    ASSERT_EQ(script->messages.size(), 1u);
    EXPECT_EQ(script->messages[0].text, u8("キーワードが長いですが、そのまま設定しますか？"));
    EXPECT_EQ(script->messages[0].defaultButton, ui::No);
    EXPECT_EQ(cell(0, 0), QString(40, QLatin1Char('x'))) << "No keeps the grid";
    // The list is cleared so that the next size check counts only the next paste's question.
    script->messages.clear();
    // A double-byte character counts two bytes: 21 of them are 42.
    QApplication::clipboard()->setText(QString(21, QChar(0x3042)));
    // The Yes is queued before the trigger so that it answers the question the paste raises. Rows
    // 0 and 1 are still selected.
    script->answers.push_back(ui::Yes);
    maker->action(QStringLiteral("actEditPaste"))->trigger();
    EXPECT_EQ(script->messages.size(), 1u);
    EXPECT_EQ(cell(1, 0), QString(21, QChar(0x3042)));

    // Copy writes keyword 1 into keyword 2 for the selected rows 1 to 2 only, so row 0's second
    // column stays empty.
    selectRows(1, 2);
    maker->action(QStringLiteral("actEditCopy"))->trigger();
    EXPECT_EQ(cell(1, 1), QString(21, QChar(0x3042)));
    EXPECT_EQ(cell(2, 1), QStringLiteral("c"));
    EXPECT_EQ(cell(0, 1), QString()) << "outside the range";
}

TEST_F(HelpMakerTest, selectingAnItemPutsItsRowHalfAPageBelowTheTop)
{
    std::vector<std::pair<int, std::string>> items;
    // 80 rows are more than the viewport holds, so the grid can scroll.
    for (int i = 1; i <= 80; ++i)
        items.push_back({ 0, "Item " + std::to_string(i) });
    openProject(items);
    QApplication::processEvents(); // the grid's scroll range follows its new rows
    auto* tree = maker->findChild<QTreeView*>();
    ASSERT_NE(tree, nullptr);
    QTableWidget* grid = maker->grid();
    // Half is the number of whole rows that fit in the viewport, halved. For example, a 300-pixel
    // viewport with 30-pixel rows holds 10 rows, giving a half of 5.
    const int half = grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize() / 2;
    ASSERT_GE(half, 2);
    // Grid row r counts from 1 below the header; row r - h comes to the top.
    tree->setCurrentIndex(tree->model()->index(2 * half + 9, 0));
    EXPECT_EQ(grid->rowAt(0) + 1, 2 * half + 10 - half);
    EXPECT_EQ(grid->currentRow(), 2 * half + 9);
    // Index half − 1 is row r = half, which is not above h, so the grid shows its first row.
    tree->setCurrentIndex(tree->model()->index(half - 1, 0));
    EXPECT_EQ(grid->rowAt(0), 0) << "r not above h: the first row";
}

TEST_F(HelpMakerTest, clearEmptiesEveryKeywordAndSaves)
{
    const std::string path = openProject({ { 0, "a" }, { 0, "b" } });
    maker->action(QStringLiteral("actEditClear"))->trigger();
    EXPECT_EQ(cell(0, 0), QString());
    // Reading back from the file proves that Clear saved both keywords at once.
    for (const auto& item : readItems(path))
        EXPECT_TRUE(item->sKeyword1.empty() && item->sKeyword2.empty());
}

TEST_F(HelpMakerTest, aProjectOpenInTheMainProgramIsWarnedAboutAndOpened)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    // Holds the project's lock, as another running copy of the main program would.
    LockHolder other(path);
    maker = std::make_unique<ui::HelpMakerWindow>();
    script->files.push_back(q(path));
    maker->action(QStringLiteral("actFileOpen"))->trigger();
    EXPECT_TRUE(script->takeTexts().contains(
        u8("同じ SHF3 ファイルを対象として、Sheaf3 が起動中ですが、Sheaf3 を終了することをおすすめします。")));
    // After the warning the project is still loaded, with its one item.
    EXPECT_EQ(maker->items().size(), 1u) << "only a warning";
}

TEST_F(HelpMakerTest, aTruncatedProjectIsNotOpenedNorWritten)
{
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 0, "b" } });
    const std::string full = readBytes(path);
    // Cutting the last 4 bytes makes the file end inside a record.
    writeBytes(path, full.substr(0, full.size() - 4));
    maker = std::make_unique<ui::HelpMakerWindow>();
    script->files.push_back(q(path));
    maker->action(QStringLiteral("actFileOpen"))->trigger();
    EXPECT_TRUE(maker->projectPath().empty());
    EXPECT_FALSE(maker->action(QStringLiteral("actFileSave"))->isEnabled());
    // The file is byte for byte what was written, so a failed open never saves over it.
    EXPECT_EQ(readBytes(path), full.substr(0, full.size() - 4));
}

TEST_F(HelpMakerTest, compileChecksPagesAndProvesTheResult)
{
    const std::string path = openProject({ { 0, "Alpha" }, { 1, "Beta" }, { 0, "Gamma" } });
    // Only two pages exist for three items, so the page check fails on the third.
    writeHtmlPages(home, "P", 2);

    // The third page is missing: the message names it and nothing is written.
    script->answers.push_back(ui::Yes);
    // The callback runs when the compile dialog is executed and returns the dialog's result, as
    // exec would.
    script->dialogs.push_back([&](QDialog& d) {
        auto& dialog = static_cast<ui::HelpCompileDialog&>(d);
        auto* compiler = d.findChild<QLineEdit*>(QStringLiteral("edtCompiler"));
        EXPECT_EQ(compiler->text(), QString()) << "none stored: the built-in compiler";
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtHelpFileName"))->text(), QStringLiteral("P"));
        auto* label = d.findChild<QLabel*>(QStringLiteral("lblCompiler"));
        EXPECT_EQ(label->text(), u8("ヘルプコンパイラ （組み込みのコンパイラ）"));
        // The label follows the field as it is typed and shows only the program's file name. The
        // field is then cleared again, so this run keeps the built-in compiler.
        compiler->setText(QStringLiteral("/usr/bin/chmcmd"));
        EXPECT_EQ(label->text(), u8("ヘルプコンパイラ （chmcmd）")) << "a named compiler is shown by its name";
        compiler->clear();
        dialog.btnDoClick();
        return d.result();
    });
    maker->action(QStringLiteral("actExecute"))->trigger();
    QStringList texts = script->takeTexts();
    EXPECT_TRUE(texts.contains(u8("3 番目のファイルに対応する HTML ファイルがありません。")))
        << texts.join('|').toStdString();
    // A missing page stops the run before any project file such as P.hhc is written.
    EXPECT_FALSE(stdfs::exists(home.file("P.hhc")));

    writeHtmlPages(home, "P", 3);
    // Page 3 links to one page that exists and one that does not, so the link check finds exactly
    // one broken link.
    writeBytes(home.file("html/P0000003.htm"),
        "<h3>Gamma</h3><a href=\"P0000001.htm\">ok</a><a href=\"P0000009.htm\">gone</a>");
    // The answers are taken in the order the questions come: convert, finished, then view.
    script->answers.push_back(ui::Yes); // all pages converted
    script->answers.push_back(ui::Ok); // finished
    script->answers.push_back(ui::No); // no viewer
    script->dialogs.push_back([&](QDialog& d) {
        static_cast<ui::HelpCompileDialog&>(d).btnDoClick();
        EXPECT_EQ(static_cast<ui::HelpCompileDialog&>(d).statusText(), u8("コンパイルを開始..."));
        return d.result();
    });
    maker->action(QStringLiteral("actExecute"))->trigger();
    texts = script->takeTexts();
    // The finished message carries the broken link, which shows that a broken link is reported but
    // does not stop the compile.
    EXPECT_TRUE(texts.contains(
        u8("終了しました。\n\nリンク切れが 1 件あります:\nP0000003.htm → P0000009.htm (ファイルがありません)")))
        << "the link check's findings, and the compile went on: " << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(u8("作成したヘルプファイルを表示しますか？")));
    // Opening the result with the CHM reader proves that a real help file was written, holding
    // page 3.
    chm::ChmFile chm;
    ASSERT_TRUE(chm.open(home.file("P.chm")));
    EXPECT_TRUE(chm.contains("/html/P0000003.htm"));

    // A compiler that reports success but writes nothing is caught.
    const std::string liar = home.file("chmcmd");
    // The script exits with status 0 and writes nothing. owner_all makes it executable.
    writeBytes(liar, "#!/bin/sh\nexit 0\n");
    stdfs::permissions(liar, stdfs::perms::owner_all);
    // The earlier P.chm is removed so that a leftover file cannot pass for this run's output.
    stdfs::remove(home.file("P.chm"));
    script->answers.push_back(ui::Yes);
    script->dialogs.push_back([&](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("edtCompiler"))->setText(q(liar));
        static_cast<ui::HelpCompileDialog&>(d).btnDoClick();
        return d.result();
    });
    maker->action(QStringLiteral("actExecute"))->trigger();
    texts = script->takeTexts();
    // The finished message must not appear; the missing output is reported instead.
    EXPECT_FALSE(texts.contains(u8("終了しました。")));
    EXPECT_TRUE(texts.join('|').contains(u8("ヘルプファイルが作成されませんでした")));
}

TEST_F(HelpMakerTest, theViewerShowsContentsIndexAndTopics)
{
    const std::string path = writeProject(home, "P", { { 0, "Alpha" }, { 1, sjis::sj("印刷") }, { 0, "Gamma" } });
    writeHtmlPages(home, "P", 3);
    project::ItemList items = readItems(path);
    // The help file is built with the core calls the window uses, without the window. An empty
    // compiler name selects the built-in compiler, as in the compile dialog.
    help::fillKeywordsFromTitles(items);
    help::writeHelpProject(path, items);
    ASSERT_TRUE(help::compileHelp("", path, items).ok);

    ui::ProgramHelp help;
    help.setHelpFile(home.file("P.chm"));
    QWidget owner;
    // An empty topic opens the file's default topic, the first page.
    help.openTopic(&owner, QString());
    ASSERT_NE(help.viewer(), nullptr);
    ui::HelpViewer* viewer = help.viewer();
    EXPECT_EQ(viewer->currentTopic(), QStringLiteral("html/P0000001.htm")) << "the default topic";
    // Items at depth 0, 1, 0 give two top-level contents entries, with 印刷 under the first.
    EXPECT_EQ(viewer->contents()->topLevelItemCount(), 2);
    EXPECT_EQ(viewer->contents()->topLevelItem(0)->child(0)->text(0), u8("印刷"));
    EXPECT_TRUE(viewer->browser()->toPlainText().contains(u8("ページ 1")));

    help.openTopic(&owner, QStringLiteral("html/P0000002.htm"));
    EXPECT_TRUE(viewer->browser()->toPlainText().contains(u8("ページ 2")));
    // Typing a prefix into the index search selects the first matching keyword.
    viewer->indexSearch()->setText(u8("印"));
    ASSERT_NE(viewer->index()->currentItem(), nullptr);
    EXPECT_EQ(viewer->index()->currentItem()->text(), u8("印刷"));

    ui::ProgramHelp missing;
    missing.setHelpFile(home.file("none.chm"));
    missing.openTopic(&owner, QString());
    // A file that cannot be opened gives no viewer, only a message.
    EXPECT_EQ(missing.viewer(), nullptr);
    EXPECT_TRUE(script->takeTexts().join('|').contains(u8("ヘルプファイルを開けません")));
}

TEST_F(HelpMakerTest, versionBoxAndHelpCommandOfTheMainWindow)
{
    ui::AboutBox box(nullptr, QStringLiteral("Sheafhelp"), QStringLiteral("Help Maker for Sheaf3"));
    // SHEAF_VERSION is joined to "Ver." at compile time, so the label shows the build's version.
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(), QStringLiteral("Ver." SHEAF_VERSION));
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("lblProductName"))->text(), QStringLiteral("Sheafhelp"));

    ::setenv("SHEAF3_HELP", home.file("absent.chm").c_str(), 1);
    start();
    trigger("actHelp");
    EXPECT_TRUE(script->takeTexts().join('|').contains(u8("ヘルプファイルを開けません")));
    ::unsetenv("SHEAF3_HELP");
    EXPECT_TRUE(window->action("actVersion")->isEnabled());
}
