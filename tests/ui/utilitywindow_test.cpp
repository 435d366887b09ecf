// The maintenance utility's window through the scripted interaction.
#include "core/project/projectfile.h"
#include "support/uifixture.h"
#include "ui/utility/utilitywindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <vector>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

// Each test gets a fresh utility window, built after the base fixture is set up and shown so that
// focus checks work.
class UtilityTest : public UiTest {
protected:
    std::unique_ptr<ui::UtilityWindow> util;
    void SetUp() override
    {
        UiTest::SetUp();
        util = std::make_unique<ui::UtilityWindow>();
        util->show();
    }
    void TearDown() override
    {
        // The window is destroyed before the base teardown, while the fixture state it was built
        // on is still there.
        util.reset();
        UiTest::TearDown();
    }
    // Finds a widget of the window by object name; Qt's findChild gives nullptr when no child of
    // that type and name exists.
    template <typename T> T* child(const char* name) const { return util->findChild<T*>(QString::fromLatin1(name)); }
    // Texts of column c for the top-level rows in their shown order, trimmed so that cell padding
    // does not affect comparisons; after an ascending sort on column 0 this gives a, b, c, d.
    QStringList column(int c) const
    {
        QStringList texts;
        for (int i = 0; i < util->listView()->topLevelItemCount(); ++i)
            texts << util->listView()->topLevelItem(i)->text(c).trimmed();
        return texts;
    }
};

} // namespace

TEST_F(UtilityTest, tabsThatNeedAProjectCheckIt)
{
    // Tabs 1 and 4 need a project file: with no name at all, the text asks for an SHF3 file, and
    // the tab's run button stays disabled.
    util->pages()->setCurrentIndex(1);
    EXPECT_EQ(script->takeTexts(), QStringList { u8("SHF3 ファイルを選択してください。") });
    EXPECT_FALSE(child<QPushButton>("btnListupDo")->isEnabled());
    child<QLineEdit>("edtShfFileName")->setText(q(home.file("none.shf3")));
    // A name that does not exist gives a different text from an empty name.
    util->pages()->setCurrentIndex(4);
    EXPECT_EQ(script->takeTexts(), QStringList { u8("指定の SHF3 ファイルは存在しません") });
    EXPECT_FALSE(child<QPushButton>("btnDelDo")->isEnabled());
    util->pages()->setCurrentIndex(3);
    EXPECT_TRUE(script->takeTexts().isEmpty()) << "splitting needs no project";

    const std::string path = writeProject(home, "P", { { 0, "a" }, { 1, "b" } });
    child<QLineEdit>("edtShfFileName")->setText(q(path));
    // With a two-item project, the renumbering tab fills in the file count and the serial range
    // from that project.
    util->pages()->setCurrentIndex(2);
    EXPECT_TRUE(child<QPushButton>("btnSerialDo")->isEnabled());
    EXPECT_EQ(child<QLineEdit>("edtSerialFileNum")->text(), QStringLiteral("2"));
    EXPECT_EQ(child<QLineEdit>("edtMaxSerial")->text(), u8("2 ～ 3"));
}

TEST_F(UtilityTest, listingSortingChecksAndTheNextButtons)
{
    const std::string path = writeProject(home, "P", { { 0, "b" }, { 0, "a" }, { 0, "c" }, { 0, "d" } });
    // Items 1 and 3 share a page file name in another letter case, and a serial.
    project::ItemList items;
    project::ProjectReader(items, path).readAllRecords(true);
    items[3]->sFileName = home.file("other/p0000002.TXT");
    items[3]->nSerial = items[1]->nSerial;
    // The altered records are written back under the same header, so the listing reads the
    // clashing name and serial.
    project::rewriteKeepingHeader(path, items);
    child<QLineEdit>("edtShfFileName")->setText(q(path));
    util->pages()->setCurrentIndex(1);
    // Item 3's page now points at a file that was never written, so the listing reports it once
    // and still lists all four rows in project order.
    util->btnListupDoClick();
    EXPECT_EQ(script->takeTexts(), QStringList { u8("番号 3 のファイルがありません") });
    EXPECT_EQ(child<QLineEdit>("edtListupNumber")->text(), QStringLiteral("4"));
    EXPECT_EQ(column(0), (QStringList { "b", "a", "c", "d" }));

    // Sorting by the same column again flips the order; the first sort is ascending.
    util->sortByColumn(0);
    EXPECT_EQ(column(0), (QStringList { "a", "b", "c", "d" }));
    util->sortByColumn(0);
    EXPECT_EQ(column(0), (QStringList { "d", "c", "b", "a" })) << "the second click sorts descending";

    // The file-name check sorts by the number column and selects the rows that clash, here rows 1
    // and 3.
    util->btnCheckFileClick();
    EXPECT_TRUE(script->takeTexts().front().startsWith(u8("ファイル名の重複があります。")));
    EXPECT_EQ(column(1), (QStringList { "0", "1", "2", "3" })) << "sorted by number";
    QList<int> selected;
    for (int i = 0; i < 4; ++i)
        if (util->listView()->topLevelItem(i)->isSelected())
            selected << i;
    EXPECT_EQ(selected, (QList<int> { 1, 3 }));
    auto* next = child<QToolButton>("sbtnFile");
    ASSERT_TRUE(next->isEnabled());
    // The next button walks only the selected rows, in row order.
    next->click();
    EXPECT_EQ(util->listView()->currentItem(), util->listView()->topLevelItem(1));
    next->click();
    EXPECT_EQ(util->listView()->currentItem(), util->listView()->topLevelItem(3));
    // One click past the last marked row goes back to the start without selecting a row, so the
    // next click lands on row 1 again.
    next->click(); // past the last: back to the start, no scroll
    next->click();
    EXPECT_EQ(util->listView()->currentItem(), util->listView()->topLevelItem(1));

    // Sorting by the file name, as the message suggests, keeps the marks.
    util->sortByColumn(8);
    QStringList marked;
    for (const QTreeWidgetItem* item : util->listView()->selectedItems())
        marked << item->text(0);
    marked.sort();
    EXPECT_EQ(marked, (QStringList { "a", "d" }));

    // The serial check finds the shared serial set up above and enables its own next button.
    util->btnCheckSerialClick();
    EXPECT_TRUE(script->takeTexts().front().startsWith(u8("シリアル番号の重複があります。")));
    EXPECT_TRUE(child<QToolButton>("sbtnSerial")->isEnabled());
}

TEST_F(UtilityTest, renumberingFromTheWindow)
{
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 0, "b" } });
    child<QLineEdit>("edtShfFileName")->setText(q(path));
    util->pages()->setCurrentIndex(2);
    child<QLineEdit>("edtPrefix")->setText(QStringLiteral("p"));
    util->btnSerialDoClick();
    // A prefix of P in either case is refused with a text, and nothing is renamed.
    EXPECT_EQ(script->takeTexts(), QStringList { u8("プリフィックスとして、\"P\" または \"p\" は使えません") });
    child<QLineEdit>("edtPrefix")->setText(QStringLiteral("VA"));
    util->btnSerialDoClick();
    EXPECT_TRUE(script->takeTexts().isEmpty());
    // The accepted run renames page files with the new prefix and leaves a backup of the project
    // file.
    EXPECT_TRUE(stdfs::exists(home.file("P/VA000002.txt")));
    EXPECT_TRUE(stdfs::exists(home.file("P_shf.bak")));
}

// Core names the refused field and the kind of box; the window shows that box
// and puts the focus into its own widget for the field.
TEST_F(UtilityTest, aRefusedInputIsShownInItsBoxWithTheFocusInItsField)
{
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 0, "b" } });
    // The reference project has more items than the project being tagged, which the last case
    // relies on.
    const std::string reference = writeProject(home, "R", { { 0, "a" }, { 0, "b" }, { 0, "c" } });
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, QString>> fields;
        std::function<void(ui::UtilityWindow&)> run;
        ui::MessageKind kind;
        const char* focus; // nullptr: the focus stays where it was
    };
    const auto renumber = [](ui::UtilityWindow& w) { w.btnSerialDoClick(); };
    const auto split = [](ui::UtilityWindow& w) { w.btnSplitDoClick(); };
    const QString page = q(home.file("P/P0000001.txt"));
    const Case cases[] = {
        { "renumber: count", { { "edtSerialFileNum", "x" } }, renumber, ui::MessageKind::Error, "edtSerialFileNum" },
        { "renumber: start", { { "edtSerialFileNum", "2" }, { "edtStartSerial", "0" } }, renumber,
            ui::MessageKind::Error, "edtStartSerial" },
        { "renumber: prefix", { { "edtSerialFileNum", "2" }, { "edtStartSerial", "1" }, { "edtPrefix", "p" } },
            renumber, ui::MessageKind::Warning, "edtPrefix" },
        { "split: file", { { "edtSplitFileName", q(home.file("none.txt")) } }, split, ui::MessageKind::Information,
            "edtSplitFileName" },
        { "split: keyword", { { "edtSplitFileName", page }, { "edtSplitKeyword", "" } }, split,
            ui::MessageKind::Information, "edtSplitKeyword" },
        { "split: prefix", { { "edtSplitFileName", page }, { "edtSplitKeyword", "@@" }, { "edtSplitPrefix", "ABCDE" } },
            split, ui::MessageKind::Information, "edtSplitPrefix" },
        { "clean: no folder", { { "edtDelFileName", q(path) }, { "edtDelFolderName", "" } },
            [](ui::UtilityWindow& w) { w.btnDelDoClick(); }, ui::MessageKind::Error, "edtDelFolderName" },
        { "tag 2: reference not smaller", { { "edtTag2FileName1", q(path) }, { "edtTag2FileName2", q(reference) } },
            [](ui::UtilityWindow& w) { w.btnTag2DoClick(); }, ui::MessageKind::Warning, nullptr },
    };
    // The project and tab are set once; each case fills only its own fields.
    child<QLineEdit>("edtShfFileName")->setText(q(path));
    util->pages()->setCurrentIndex(2);
    for (const auto& c : cases) {
        // The focus starts on the project name field, so a case with no focus field expects it to
        // stay there.
        child<QLineEdit>("edtShfFileName")->setFocus();
        // Fields are set in the listed order, with the earlier ones valid, so only the last one is
        // refused; in "renumber: start" the count 2 passes and the start 0 is refused.
        for (const auto& [name, text] : c.fields)
            child<QLineEdit>(name)->setText(text);
        c.run(*util);
        // Exactly one box per refused run, of the kind that the case names.
        ASSERT_EQ(script->messages.size(), 1u) << c.name;
        EXPECT_EQ(script->messages[0].kind, c.kind) << c.name;
        // Cleared so that the next case counts its box from zero.
        script->messages.clear();
        EXPECT_EQ(util->focusWidget(), child<QLineEdit>(c.focus ? c.focus : "edtShfFileName")) << c.name;
        // Emptied so that values from this case do not satisfy or break a later case.
        for (const auto& [name, text] : c.fields)
            child<QLineEdit>(name)->clear();
    }
}

// The tools change files without a message box: the status bar says what was
// done, until the next tool runs or another tab is chosen.
TEST_F(UtilityTest, eachToolSaysInTheStatusBarWhatItDid)
{
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 0, "b" }, { 0, "c" } });
    const std::string reference = writeProject(home, "R", { { 0, "x" } });
    // A file in the project folder that no record names, for the cleaning tool to find.
    writeBytes(home.file("P/unused.txt"), "x\r\n");
    // Two keyword lines cut this text into three parts.
    writeBytes(home.file("book.txt"), "intro\r\n@@\r\none\r\n@@\r\ntwo\r\n");
    child<QLineEdit>("edtShfFileName")->setText(q(path));
    const auto message = [this] { return util->statusBar()->currentMessage(); };

    util->pages()->setCurrentIndex(4);
    child<QLineEdit>("edtDelFolderName")->setText(q(home.file("P")));
    util->btnDelDoClick();
    // Cleaning shows no box: the count of moved files goes only to the status bar.
    EXPECT_TRUE(script->takeTexts().isEmpty());
    EXPECT_EQ(message(), u8("不要なファイルを 1 個、Backup フォルダに移しました"));
    EXPECT_TRUE(stdfs::exists(home.file("P/Backup/unused.txt")));

    util->pages()->setCurrentIndex(5);
    // Changing tabs empties the status message left by the previous tool.
    EXPECT_TRUE(message().isEmpty()) << "another tab, another result";
    child<QLineEdit>("edtTag2FileName2")->setText(q(reference));
    util->btnTag2DoClick();
    // With a one-item reference, the tool reports zero items turned on.
    EXPECT_EQ(message(), u8("タグ２をオンにした項目: 0"));

    util->pages()->setCurrentIndex(3);
    child<QLineEdit>("edtSplitFileName")->setText(q(home.file("book.txt")));
    child<QLineEdit>("edtSplitKeyword")->setText(QStringLiteral("@@"));
    child<QLineEdit>("edtSplitPrefix")->setText(QStringLiteral("CH"));
    util->btnSplitDoClick();
    // The message gives the number of parts and the first file written, named from the prefix.
    EXPECT_EQ(message(), u8("3 個のファイルに分割しました: ") + q(home.file("CH000001.txt")));

    util->pages()->setCurrentIndex(2);
    child<QLineEdit>("edtPrefix")->setText(QStringLiteral("VA"));
    util->btnSerialDoClick();
    EXPECT_TRUE(script->takeTexts().isEmpty());
    // All three page files get the new prefix, and the status bar gives the count.
    EXPECT_EQ(message(), u8("ファイル名を調整しました: 3 個のページファイルの名前を変えました"));
    child<QLineEdit>("edtPrefix")->setText(QStringLiteral("p"));
    util->btnSerialDoClick();
    // A refused run shows its one box and empties the status bar, so the earlier result is not
    // left showing.
    EXPECT_EQ(script->takeTexts().size(), 1);
    EXPECT_TRUE(message().isEmpty()) << "a refused run did nothing";
}
