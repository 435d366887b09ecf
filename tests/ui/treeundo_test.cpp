// Undo and redo of tree edits in the main window: Ctrl+Z and Ctrl+Y while
// the tree has the focus give back the outline and the records exactly; in
// the text editor the same keys stay the editor's own.
#include "core/project/projectfile.h"
#include "support/uifixture.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QMouseEvent>
#include <QToolButton>

#include <filesystem>
#include <functional>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

// a( b c( d ) e ) f
const std::vector<std::pair<int, std::string>> kTree { { 0, "a" }, { 1, "b" }, { 1, "c" }, { 2, "d" }, { 1, "e" },
    { 0, "f" } };

} // namespace

class TreeUndoTest : public UiTest {
protected:
    std::string path;
    int projects = 0;

    void open(const std::vector<std::pair<int, std::string>>& items = kTree)
    {
        if (window) {
            window->close();
            window.reset();
        }
        path = writeProject(home, "T" + std::to_string(++projects), items);
        start({ q(path) });
        tree()->expandAll();
        tree()->setFocus();
        QApplication::processEvents();
    }
    // The tree, then every record of the item list as the project file stores it.
    std::string state() const
    {
        std::string out = titles() + " |";
        for (const auto& item : window->project().items)
            out += "|" + project::encodeRecord(*item, item->nLevel);
        return out;
    }
    void key(int k)
    {
        QTest::keyClick(tree(), static_cast<Qt::Key>(k), Qt::ControlModifier);
        QApplication::processEvents();
    }
    void shiftDrag(const std::string& from, const std::string& before)
    {
        window->selectNode(byTitle(from));
        QWidget* vp = tree()->viewport();
        const QRect r = tree()->visualRect(tree()->currentIndex());
        const QPoint to = tree()->visualRect(window->findChild<ui::OutlineModel*>()->indexOf(byTitle(before))).topLeft()
            + QPoint(3, 2);
        QTest::mousePress(vp, Qt::LeftButton, Qt::ShiftModifier, r.center());
        for (const QPoint& p : { r.center() + QPoint(0, 8), to }) {
            QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(vp->mapToGlobal(p)), Qt::LeftButton, Qt::LeftButton,
                Qt::ShiftModifier);
            QApplication::sendEvent(vp, &move);
        }
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::ShiftModifier, to);
    }
};

TEST_F(TreeUndoTest, everyTreeEditIsUndoneAndRedoneWithTheKeys)
{
    struct Case {
        const char* name;
        const char* selected;
        std::function<void()> edit;
        const char* after;
    };
    const auto run = [this](const char* action) { return [this, action] { trigger(action); }; };
    const Case cases[] = {
        { "add", "c", run("actEditAdd"), "a:0 b:1 c:1 d:2 P0000008:1 e:1 f:0" },
        { "delete with children", "c",
            [this] {
                script->answers.push_back(ui::Ok);
                trigger("actEditDelete");
            },
            "a:0 b:1 e:1 f:0" },
        { "move up", "e", run("actEditUp"), "a:0 b:1 e:1 c:1 d:2 f:0" },
        { "move down", "b", run("actEditDown"), "a:0 c:1 d:2 b:1 e:1 f:0" },
        { "indent", "e", run("actEditRight"), "a:0 b:1 c:1 d:2 e:2 f:0" },
        { "outdent", "d", run("actEditLeft"), "a:0 b:1 c:1 d:1 e:1 f:0" },
        { "drag", "f", [this] { shiftDrag("f", "c"); }, "a:0 b:1 f:1 c:1 d:2 e:1 f:1" },
        { "tag 3 from its tool button", "b", [this] { widget<QToolButton>("tbTag3")->click(); },
            "a:0 b:1 c:1 d:2 e:1 f:0" },
        { "tag 1 from the popup command", "d", run("actPop1Tag1"), "a:0 b:1 c:1 d:2 e:1 f:0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        window->selectNode(byTitle(c.selected));
        tree()->setFocus();
        EXPECT_FALSE(window->action("actTreeUndo")->isEnabled());
        const std::string before = state();
        c.edit();
        QApplication::processEvents();
        const std::string after = state();
        if (std::string(c.name) != "drag")
            EXPECT_EQ(titles(), c.after);
        else
            EXPECT_EQ(titles(), "a:0 b:1 f:1 c:1 d:2 e:1");
        ASSERT_NE(after, before);
        EXPECT_TRUE(window->action("actTreeUndo")->isEnabled());

        key(Qt::Key_Z);
        // An undone add keeps its new record (and page file) in the list; all
        // that was there before is as it was.
        EXPECT_EQ(state().substr(0, before.size()), before);
        EXPECT_EQ(titles(), before.substr(0, before.find(" |")));
        EXPECT_TRUE(window->action("actTreeRedo")->isEnabled());
        key(Qt::Key_Y);
        EXPECT_EQ(state(), after);
        key(Qt::Key_Z);
        EXPECT_EQ(state().substr(0, before.size()), before);
        EXPECT_TRUE(window->selectedNode() != nullptr);
        EXPECT_EQ(window->selectedNode()->data->bTag3 != 0, window->action("actPop1Tag3")->isChecked());
        EXPECT_TRUE(script->takeTexts().size() <= 1) << "only the delete question";

        // What is saved is the tree as it stands: the records of a deleted
        // branch come back with their page paths, tags and keywords.
        trigger("actFileSaveAll");
        project::ItemList items;
        ASSERT_TRUE(project::ProjectReader(items, path).readAllRecords(true));
        std::string saved;
        for (const auto& item : items)
            saved += item->sTitle + ":" + std::to_string(item->nLevel) + " ";
        EXPECT_EQ(saved, "a:0 b:1 c:1 d:2 e:1 f:0 ");
        EXPECT_EQ(items[3]->sFileName, home.file("T" + std::to_string(projects) + "/P0000004.txt"));
    }
}

TEST_F(TreeUndoTest, aHundredAndTwentyStepsBackAndForth)
{
    open();
    const std::string start = state();
    std::vector<std::string> states { start };
    window->selectNode(byTitle("e"));
    tree()->setFocus();
    for (int i = 0; i < 120; ++i) {
        if (i % 3 == 2)
            trigger("actPop1Tag2");
        else
            trigger(window->project().outline.previousSibling(byTitle("e")) ? "actEditUp" : "actEditDown");
        states.push_back(state());
    }
    QApplication::processEvents();
    EXPECT_EQ(window->session().edits().undoCount(), 120u);
    for (int i = 119; i >= 0; --i) {
        key(Qt::Key_Z);
        ASSERT_EQ(state(), states[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_FALSE(window->action("actTreeUndo")->isEnabled());
    for (int i = 1; i <= 120; ++i) {
        key(Qt::Key_Y);
        ASSERT_EQ(state(), states[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_EQ(QApplication::focusWidget(), tree()) << "the tree keeps the focus through undo and redo";
}

TEST_F(TreeUndoTest, theEditorKeepsItsOwnUndoAndAnotherProjectForgetsTheTreeSteps)
{
    open();
    window->selectNode(byTitle("e"));
    tree()->setFocus();
    trigger("actEditUp");
    const std::string moved = titles();

    // Ctrl+Z and Ctrl+Y in the text editor undo and redo the text only.
    textEditor()->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(textEditor(), "xy");
    const QString typed = textEditor()->text();
    QTest::keyClick(textEditor(), Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_NE(textEditor()->text(), typed);
    EXPECT_EQ(titles(), moved);
    QTest::keyClick(textEditor(), Qt::Key_Y, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(textEditor()->text(), typed);
    EXPECT_EQ(titles(), moved);
    EXPECT_TRUE(window->action("actTreeUndo")->isEnabled());

    // Undoing the add of the item on screen writes its page first, then shows a neighbour.
    window->selectNode(byTitle("b"));
    tree()->setFocus();
    const std::string beforeAdd = titles(); // e's page, "xye", was written on leaving it
    trigger("actEditAdd");
    project::OutlineNode* added = window->selectedNode();
    const std::string addedPage = added->data->sFileName;
    textEditor()->setText(q("new title\r\nnew text\r\n"));
    QApplication::processEvents();
    key(Qt::Key_Z);
    EXPECT_EQ(titles(), beforeAdd);
    EXPECT_EQ(readBytes(addedPage), "new title\r\nnew text\r\n") << "the page was written before its item went";
    EXPECT_NE(window->selectedNode(), nullptr);
    key(Qt::Key_Y);
    EXPECT_EQ(window->selectedNode()->data->sTitle, "new title");

    // The steps belong to the project: opening another one forgets them.
    const std::string other = writeProject(home, "Other", { { 0, "x" }, { 0, "y" } });
    script->files.push_back(q(other));
    script->answers.push_back(ui::Yes); // save the tree changed here
    trigger("actFileOpen");
    QApplication::processEvents();
    ASSERT_EQ(titles(), "x:0 y:0");
    EXPECT_FALSE(window->action("actTreeUndo")->isEnabled());
    tree()->setFocus();
    key(Qt::Key_Z);
    EXPECT_EQ(titles(), "x:0 y:0");
}
