// The three programs never write over a project file that changed on disk
// since they read it, nor over records their tree could not take.
#include "core/project/projectfile.h"
#include "support/uifixture.h"
#include "ui/helpmaker/helpmakerwindow.h"
#include "ui/utility/utilitywindow.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>

#include <filesystem>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

// Reads the records straight from the file on disk rather than from any window, so a test sees
// only what was actually written. The titles come back in file order, one per record, including
// records that a window's tree could not place.
std::vector<std::string> titlesIn(const std::string& path)
{
    project::ItemList items;
    project::ProjectReader(items, path).readAllRecords(true);
    std::vector<std::string> titles;
    for (const auto& item : items)
        titles.push_back(item->sTitle);
    return titles;
}

// These are the three answers the changed-on-disk question must offer, in this order. The tests
// queue choice 0 to read the file again and choice 1 to overwrite it. With no choice queued, the
// question keeps its default, which writes nothing.
const QStringList kChangedAnswers { u8("読み込み直す(&R)"), u8("上書きする(&O)"), u8("キャンセル") };

} // namespace

TEST_F(UiTest, theMainWindowAsksBeforeWritingOverAProjectChangedOnDisk)
{
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 0, "b" } });
    start({ q(path) });
    window->selectNode(node(1));
    // Another program (with --force, from another machine, an older version) writes the project meanwhile.
    writeProject(home, "P", { { 0, "a" }, { 0, "b" }, { 0, "theirs" } });
    const std::string theirs = readBytes(path);

    // No choice is queued yet, so the question takes its default and the other program's bytes
    // must stay on disk.
    trigger("actFileSaveAll");
    ASSERT_EQ(script->choiceLabels.size(), 1u);
    EXPECT_EQ(script->choiceLabels[0], kChangedAnswers);
    EXPECT_TRUE(script->takeTexts().front().contains(u8("ほかのプログラムによって変更されています")));
    EXPECT_EQ(readBytes(path), theirs) << "the default writes nothing";

    // Choice 1 writes this window's two items over the file, so the third title from the other
    // program is gone afterwards.
    script->choices.push_back(1);
    trigger("actFileSaveAll");
    EXPECT_EQ(titlesIn(path), (std::vector<std::string> { "a", "b" })) << "overwritten on the writer's word";
    script->takeTexts();
    // The window has just written the file itself, so saving again finds no outside change and
    // shows no message at all.
    trigger("actFileSaveAll");
    EXPECT_TRUE(script->takeTexts().isEmpty()) << "what this window wrote itself asks nothing";

    // The same bytes written anew (a copy back, a rewrite that changed nothing) are no change.
    const std::string ours = readBytes(path);
    // Deleting before writing makes this a new file rather than a rewrite in place. The content
    // stays byte for byte what the window wrote, and the save must still ask nothing.
    stdfs::remove(path);
    writeBytes(path, ours);
    trigger("actFileSaveAll");
    EXPECT_TRUE(script->takeTexts().isEmpty());

    // Reading again takes the other program's tree and keeps the item on screen.
    writeProject(home, "P", { { 0, "a" }, { 0, "b" }, { 0, "theirs" } });
    // Choice 0 reads the file again. The tree then shows all three items, node 1 stays selected,
    // and the file keeps exactly the other program's bytes.
    script->choices.push_back(0);
    trigger("actFileSaveAll");
    EXPECT_EQ(titles(), "a:0 b:0 theirs:0");
    EXPECT_EQ(window->selectedNode(), node(1));
    EXPECT_EQ(readBytes(path), theirs);

    // Closing asks too; the default keeps the window open and the file as it is.
    writeProject(home, "P", { { 0, "one" }, { 0, "two" }, { 0, "three" }, { 0, "four" } });
    const std::string fourth = readBytes(path);
    // No choice is queued, so closing gets the default answer. The window stays open and the
    // four-item file is left as written.
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(readBytes(path), fourth);
    script->choices.push_back(1);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(titlesIn(path).size(), 3u);
}

TEST_F(UiTest, aRemovedProjectFileIsWrittenAgainOnlyWhenTheWriterSaysSo)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    start({ q(path) });
    // Renaming the project file away makes it missing at its own path. The question then has two
    // answers, not the three of a changed file.
    stdfs::rename(path, home.file("moved.shf3"));
    trigger("actFileSaveAll");
    ASSERT_EQ(script->choiceLabels.size(), 1u);
    EXPECT_EQ(script->choiceLabels[0].size(), 2);
    EXPECT_FALSE(stdfs::exists(path));
    // Choice 0 writes the file again at its old path, with the window's single item.
    script->choices.push_back(0);
    trigger("actFileSaveAll");
    EXPECT_EQ(titlesIn(path), std::vector<std::string> { "a" });
}

TEST_F(UiTest, recordsTheTreeCannotHoldSurviveTheMainWindow)
{
    // The levels go 0, 2, 1. The tree shows only "a", and the message counts 2 items it could not
    // place: "jump" at level 2 and "after" after it.
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 2, "jump" }, { 1, "after" } });
    start({ q(path) });
    const QStringList texts = script->takeTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Execute:Execute error")));
    EXPECT_TRUE(texts[0].contains(u8("2 個の項目")));
    EXPECT_EQ(titles(), "a:0");
    // Adding an item changes the tree, so closing saves. The file must then hold the tree's two
    // items followed by the two unplaced records, four in all.
    trigger("actEditAdd");
    window->close();
    EXPECT_FALSE(window->isVisible());
    const auto saved = titlesIn(path);
    ASSERT_EQ(saved.size(), 4u) << "never saved smaller";
    EXPECT_EQ(saved[2], "jump");
    EXPECT_EQ(saved[3], "after");
}

// This fixture adds a HelpMakerWindow. TearDown destroys it before the base fixture's own teardown
// runs.
class HelpMakerDiskTest : public UiTest {
protected:
    std::unique_ptr<ui::HelpMakerWindow> maker;
    void TearDown() override
    {
        maker.reset();
        UiTest::TearDown();
    }
    // The path must be queued in script->files before actFileOpen is triggered, so that the open
    // command receives it instead of asking.
    void open(const std::string& path)
    {
        maker = std::make_unique<ui::HelpMakerWindow>();
        maker->show();
        script->files.push_back(q(path));
        maker->action(QStringLiteral("actFileOpen"))->trigger();
    }
};

TEST_F(HelpMakerDiskTest, savingKeywordsAsksBeforeWritingOverAChangedProject)
{
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 0, "b" } });
    open(path);
    writeProject(home, "P", { { 0, "a" }, { 0, "b" }, { 0, "theirs" } });
    const std::string theirs = readBytes(path);
    maker->grid()->setItem(0, 1, new QTableWidgetItem(QStringLiteral("mine")));

    maker->action(QStringLiteral("actFileSave"))->trigger();
    ASSERT_EQ(script->choiceLabels.size(), 1u);
    EXPECT_EQ(script->choiceLabels[0], kChangedAnswers);
    EXPECT_EQ(readBytes(path), theirs) << "the default writes nothing";

    script->choices.push_back(0);
    maker->action(QStringLiteral("actFileSave"))->trigger();
    // After reading again, the grid holds one row per record of the changed file: 3.
    EXPECT_EQ(maker->grid()->rowCount(), 3) << "read again";
    EXPECT_EQ(titlesIn(path), (std::vector<std::string> { "a", "b", "theirs" }));

    // The other program leaves a one-item file. Overwriting with choice 1 writes the grid's three
    // rows back, and item 0 keeps "mine".
    writeProject(home, "P", { { 0, "x" } });
    maker->grid()->setItem(0, 1, new QTableWidgetItem(QStringLiteral("mine")));
    script->choices.push_back(1);
    maker->action(QStringLiteral("actFileSave"))->trigger();
    project::ItemList items;
    project::ProjectReader(items, path).readAllRecords(true);
    ASSERT_EQ(items.size(), 3u) << "overwritten on the writer's word";
    EXPECT_EQ(items[0]->sKeyword2, "mine");
}

TEST_F(HelpMakerDiskTest, recordsTheTreeCannotHoldKeepTheirKeywords)
{
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 2, "jump" }, { 1, "after" } });
    open(path);
    // All three records get a grid row, including "jump" at level 2, which the main window's tree
    // cannot hold.
    EXPECT_EQ(maker->grid()->rowCount(), 3);
    maker->grid()->setItem(2, 1, new QTableWidgetItem(QStringLiteral("second")));
    maker->action(QStringLiteral("actFileSave"))->trigger();
    project::ItemList items;
    project::ProjectReader(items, path).readAllRecords(true);
    // Saving keeps every record: item 1 still has level 2, and the edit to grid row 2 lands on
    // item 2.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1]->nLevel, 2);
    EXPECT_EQ(items[2]->sKeyword2, "second");
}

TEST_F(UiTest, theUtilityAsksBeforeRenumberingAProjectChangedSinceItWasShown)
{
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 0, "b" } });
    ui::UtilityWindow util;
    util.show();
    util.findChild<QLineEdit*>(QStringLiteral("edtShfFileName"))->setText(q(path));
    // Page 2 of the utility shows the file count of the project named in edtShfFileName: 2 at this
    // point.
    util.pages()->setCurrentIndex(2);
    EXPECT_EQ(util.findChild<QLineEdit*>(QStringLiteral("edtSerialFileNum"))->text(), QStringLiteral("2"));
    writeProject(home, "P", { { 0, "a" }, { 0, "b" }, { 0, "c" } });
    util.findChild<QLineEdit*>(QStringLiteral("edtPrefix"))->setText(QStringLiteral("VA"));

    // The project grew to three items after it was shown. With no choice queued, the question's
    // default renames nothing.
    util.btnSerialDoClick();
    ASSERT_EQ(script->choiceLabels.size(), 1u);
    EXPECT_FALSE(stdfs::exists(home.file("P/VA000001.txt"))) << "the default does nothing";

    // Choice 0 shows the figures again (count 3) and still renames nothing. Only a later press
    // acts.
    script->choices.push_back(0);
    util.btnSerialDoClick();
    EXPECT_EQ(util.findChild<QLineEdit*>(QStringLiteral("edtSerialFileNum"))->text(), QStringLiteral("3"))
        << "the figures shown again";
    EXPECT_FALSE(stdfs::exists(home.file("P/VA000001.txt")));

    // The figures on screen now match the file, so no question is added and the renumbering runs,
    // making VA000003.txt.
    util.btnSerialDoClick();
    EXPECT_EQ(script->choiceLabels.size(), 2u) << "no question for what was shown";
    EXPECT_TRUE(stdfs::exists(home.file("P/VA000003.txt")));
}
