// Tree editing, dragging, the visit history and the marks in the main window.
#include "core/project/projectfile.h"
#include "support/uifixture.h"
#include "ui/main/treedrag.h"

#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>

#include <filesystem>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

// a( b c( d ) e ) f
const std::vector<std::pair<int, std::string>> kTree { { 0, "a" }, { 1, "b" }, { 1, "c" }, { 2, "d" }, { 1, "e" },
    { 0, "f" } };

} // namespace

// Fixture for tree tests: open writes project T from depth and title pairs (kTree by default) and
// starts the window on it; saved triggers Save All and reads the records back from disk.
class TreeTest : public UiTest {
protected:
    // Set by open; saved and the reopen checks read the project through it.
    std::string path;
    void open(const std::vector<std::pair<int, std::string>>& items = kTree)
    {
        path = writeProject(home, "T", items);
        start({ q(path) });
    }
    // Reads from the file rather than from memory, so checks see only what Save All wrote.
    project::ItemList saved()
    {
        trigger("actFileSaveAll");
        project::ItemList items;
        project::ProjectReader(items, path).readAllRecords(true);
        return items;
    }
};

TEST_F(TreeTest, addPlacesTheNewItemAfterTheSelectedOne)
{
    open();
    // e is the last child of a, so the new item goes after e, still at depth 1 and before f.
    window->selectNode(byTitle("e"));
    trigger("actEditAdd");
    // The project's next serial is 8: page P0000008.txt, serial 9.
    EXPECT_EQ(titles(), "a:0 b:1 c:1 d:2 e:1 P0000008:1 f:0") << "after the last child of a branch";
    EXPECT_EQ(window->selectedNode()->data->nSerial, 9);
    // c has the child d, so the new item is placed after d, at c's depth.
    window->selectNode(byTitle("c"));
    trigger("actEditAdd");
    EXPECT_EQ(titles(), "a:0 b:1 c:1 d:2 P0000009:1 e:1 P0000008:1 f:0") << "after the whole branch";
    // The new page is created on disk with only its name as its text, with no line end.
    EXPECT_EQ(readBytes(home.file("T/P0000009.txt")), "P0000009");
    EXPECT_EQ(textEditor()->text(), QStringLiteral("P0000009"));

    // Nothing happens while the search results are shown.
    widget<QTabWidget>("PageControl1")->setCurrentIndex(1);
    // Tab 1 shows the search results; the add is ignored, so there are still 8 items and no new
    // page file.
    trigger("actEditAdd");
    EXPECT_EQ(window->project().outline.size(), 8u);
    EXPECT_FALSE(stdfs::exists(home.file("T/P0000010.txt")));
}

TEST_F(TreeTest, movesWithKeysAndSaveStoresTheNewDepths)
{
    open();
    window->selectNode(byTitle("e"));
    trigger("actEditRight"); // under c, after d
    EXPECT_EQ(titles(), "a:0 b:1 c:1 d:2 e:2 f:0");
    trigger("actEditDown"); // last child: nothing
    // Two moves left take e from depth 2 to depth 0, placing it after a's whole branch and before
    // f.
    trigger("actEditLeft");
    trigger("actEditLeft");
    EXPECT_EQ(titles(), "a:0 b:1 c:1 d:2 e:0 f:0");
    // At depth 0, moving up jumps over a's whole branch.
    trigger("actEditUp");
    EXPECT_EQ(titles(), "e:0 a:0 b:1 c:1 d:2 f:0");
    EXPECT_EQ(window->selectedNode(), byTitle("e")) << "the moved item stays selected";
    // The saved records keep the new order and depths: items[4] is d at depth 2.
    const project::ItemList items = saved();
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0]->sTitle, "e");
    EXPECT_EQ(items[4]->nLevel, 2);
    EXPECT_TRUE(script->takeTexts().isEmpty());
}

TEST_F(TreeTest, deleteRemovesTheSubtreeButKeepsThePages)
{
    open();
    window->selectNode(byTitle("c"));
    // The first answer cancels the question, so all six items remain.
    script->answers.push_back(ui::Cancel);
    trigger("actEditDelete");
    EXPECT_EQ(window->project().outline.size(), 6u);
    script->answers.push_back(ui::Ok);
    // Deleting c also removes its child d, and the selection goes to e, the next sibling.
    trigger("actEditDelete");
    EXPECT_EQ(titles(), "a:0 b:1 e:1 f:0");
    EXPECT_EQ(window->selectedNode(), byTitle("e"));
    EXPECT_EQ(saved().size(), 4u);
    // Pages 3 and 4 (c and d) stay on disk after their items are gone.
    EXPECT_TRUE(stdfs::exists(home.file("T/P0000003.txt")));
    EXPECT_TRUE(stdfs::exists(home.file("T/P0000004.txt")));
    EXPECT_EQ(window->project().items.size(), 6u) << "records stay until the list is cleared";
}

TEST_F(TreeTest, anItemWhosePageCannotBeWrittenIsNotDeleted)
{
    open();
    window->selectNode(byTitle("c"));
    // Unsaved text in the window, then a different version written by another program, sets up a
    // conflict when the page is left.
    textEditor()->setText(QStringLiteral("c\r\nours\r\n"));
    writeBytes(home.file("T/P0000003.txt"), "c\r\ntheirs\r\n");
    // Events are processed so the window sees the change on disk before the delete.
    QApplication::processEvents();
    // Deleting leaves the page first; another program changed it, and the
    // question's default (cancel) keeps the page on screen, so the item stays.
    script->answers.push_back(ui::Ok);
    trigger("actEditDelete");
    // The outline, the selection, the text on screen and the file on disk are all unchanged.
    EXPECT_EQ(titles(), "a:0 b:1 c:1 d:2 e:1 f:0");
    EXPECT_EQ(window->selectedNode(), byTitle("c"));
    EXPECT_EQ(textEditor()->text(), QStringLiteral("c\r\nours\r\n"));
    EXPECT_EQ(readBytes(home.file("T/P0000003.txt")), "c\r\ntheirs\r\n");
}

TEST_F(TreeTest, deletingTheLastItemIsRefused)
{
    // "only" is the single top-level item, so deleting it would leave the tree empty.
    open({ { 0, "only" }, { 1, "child" } });
    script->answers.push_back(ui::Ok);
    trigger("actEditDelete");
    const QStringList texts = script->takeTexts();
    ASSERT_EQ(texts.size(), 1) << "refused before the question, not after it";
    EXPECT_TRUE(texts[0].contains(u8("削除できません")));
    EXPECT_EQ(window->project().outline.size(), 2u);
}

TEST_F(TreeTest, showNextSkipsCollapsedBranches)
{
    open();
    window->selectNode(byTitle("a"));
    // Everything is collapsed, so the next shown item after a is f, not b.
    tree()->collapseAll();
    trigger("actEditShowDown");
    EXPECT_EQ(window->selectedNode(), byTitle("f"));
    trigger("actEditShowDown");
    EXPECT_EQ(window->selectedNode(), byTitle("f")) << "the last visible item";
    trigger("actEditShowUp");
    EXPECT_EQ(window->selectedNode(), byTitle("a"));
    // Expanding a makes b the next visible item.
    trigger("actPop1Expand");
    trigger("actEditShowDown");
    EXPECT_EQ(window->selectedNode(), byTitle("b"));
    // Collapsing everything while b is selected moves the selection to a, its visible parent.
    trigger("actPop1CollapseAll");
    EXPECT_EQ(window->selectedNode(), byTitle("a"));
    EXPECT_FALSE(tree()->isExpanded(tree()->model()->index(0, 0)));
}

TEST_F(TreeTest, tagsFollowTheRecordAndTheCommands)
{
    open();
    window->selectNode(byTitle("b"));
    // Tag 3 sets the record's flag, checks the toolbar button and colours the tree label.
    trigger("actPop1Tag3");
    EXPECT_EQ(byTitle("b")->data->bTag3, 1);
    EXPECT_TRUE(widget<QToolButton>("tbTag3")->isChecked());
    // b is row 0 under a, which is row 0 at the top level.
    const QModelIndex b = tree()->model()->index(0, 0, tree()->model()->index(0, 0));
    EXPECT_EQ(b.data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0x80, 0)) << "Tag3ForeColor (clGreen)";
    trigger("actPop1Tag2");
    window->selectNode(byTitle("c"));
    // The tag actions are checked from the record of whichever item is selected.
    EXPECT_FALSE(window->action("actPop1Tag3")->isChecked());
    window->selectNode(byTitle("b"));
    EXPECT_TRUE(window->action("actPop1Tag2")->isChecked());
    EXPECT_EQ(saved()[1]->bTag2, 1);
}

TEST_F(TreeTest, dragAndDrop)
{
    open();
    tree()->expandAll();
    QApplication::processEvents();
    // Presses at the item's centre with Shift held, sends a short move and then a move to the
    // target, and releases there.
    auto drag = [&](const std::string& from, const QPoint& to) {
        window->selectNode(byTitle(from));
        QWidget* vp = tree()->viewport();
        const QRect r = tree()->visualRect(tree()->currentIndex());
        QTest::mousePress(vp, Qt::LeftButton, Qt::ShiftModifier, r.center());
        QMouseEvent move(QEvent::MouseMove, QPointF(r.center() + QPoint(0, 8)), QPointF(vp->mapToGlobal(r.center())),
            Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(vp, &move);
        QMouseEvent move2(QEvent::MouseMove, QPointF(to), QPointF(vp->mapToGlobal(to)), Qt::LeftButton, Qt::LeftButton,
            Qt::ShiftModifier);
        QApplication::sendEvent(vp, &move2);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::ShiftModifier, to);
    };
    // Builds the chain of nodes from the root down to the item, then walks the model by row to
    // reach the item's rectangle.
    auto rectOf = [&](const std::string& t) {
        const project::Outline& o = window->project().outline;
        project::OutlineNode* n = byTitle(t);
        std::vector<project::OutlineNode*> path;
        for (project::OutlineNode* p = n; p; p = o.parentOf(p))
            path.insert(path.begin(), p);
        QModelIndex idx;
        for (project::OutlineNode* p : path)
            idx = tree()->model()->index(static_cast<int>(o.rowOf(p)), 0, idx);
        return tree()->visualRect(idx);
    };

    // The top half of c's label puts f before c, as a sibling of c.
    drag("f", rectOf("c").topLeft() + QPoint(3, 2)); // top half of the label
    EXPECT_EQ(titles(), "a:0 b:1 f:1 c:1 d:2 e:1");
    drag("b", rectOf("e").bottomLeft() + QPoint(3, -2)); // bottom half of the label
    EXPECT_EQ(titles(), "a:0 f:1 c:1 d:2 b:1 e:1");
    // A drop on c's expand button changes nothing.
    drag("d", QPoint(rectOf("c").left() - tree()->indentation() / 2, rectOf("c").center().y())); // expand button
    EXPECT_EQ(titles(), "a:0 f:1 c:1 d:2 b:1 e:1");
    // Dropping c into its own subtree is refused.
    drag("c", rectOf("d").center()); // into its own subtree
    EXPECT_EQ(titles(), "a:0 f:1 c:1 d:2 b:1 e:1");
    // Dropping below the last item places f at the end, at depth 0.
    drag("f", QPoint(rectOf("a").left() + 2, tree()->viewport()->height() - 5)); // below the last item
    EXPECT_EQ(titles(), "a:0 c:1 d:2 b:1 e:1 f:0");
    // Dropping at x = 1 on b's row puts d before b, at b's depth.
    drag("d", QPoint(1, rectOf("b").center().y())); // the indent area of b
    EXPECT_EQ(titles(), "a:0 c:1 d:1 b:1 e:1 f:0");
    EXPECT_FALSE(window->findChild<ui::OutlineModel*>()->data(tree()->currentIndex(), Qt::ForegroundRole).isValid())
        << "the cut mark is cleared when the drag ends";
}

TEST_F(TreeTest, dragScrollsNearTheEdges)
{
    std::vector<std::pair<int, std::string>> many;
    for (int i = 0; i < 200; ++i)
        many.push_back({ 0, "n" + std::to_string(i) });
    open(many);
    window->resize(600, 300);
    QApplication::processEvents();
    // The list starts scrolled to 50 so that it can scroll both up and down.
    tree()->verticalScrollBar()->setValue(50);
    ui::DragAutoScroll scroller(tree());
    const QSize size = tree()->viewport()->size();
    // A point 10 pixels above the bottom edge starts downward scrolling; after 480 ms the bar has
    // moved at least two steps.
    scroller.track(QPoint(10, size.height() - 10));
    EXPECT_EQ(scroller.direction(), ui::DragAutoScroll::Down);
    QTest::qWait(480);
    const int down = tree()->verticalScrollBar()->value();
    EXPECT_GE(down, 52);
    scroller.track(QPoint(10, 3));
    EXPECT_EQ(scroller.direction(), ui::DragAutoScroll::Up);
    QTest::qWait(480);
    EXPECT_LT(tree()->verticalScrollBar()->value(), down);
    // A point in the middle of the viewport stops the scrolling.
    scroller.track(QPoint(10, size.height() / 2));
    EXPECT_EQ(scroller.direction(), ui::DragAutoScroll::None);
}

TEST_F(TreeTest, historyBackAndForward)
{
    std::vector<std::pair<int, std::string>> flat;
    for (int i = 0; i < 10; ++i)
        flat.push_back({ 0, "n" + std::to_string(i) });
    open(flat);
    const project::VisitHistory& h = window->history();
    // Opening records node 0 twice, so stepping back from position 1 to 0 keeps node 0 selected.
    EXPECT_EQ(h.entries(), (std::vector<std::int32_t> { 0, 0 }));
    EXPECT_FALSE(window->action("actEditBackward")->isEnabled());
    window->selectNode(node(4));
    window->selectNode(node(7));
    EXPECT_EQ(h.entries(), (std::vector<std::int32_t> { 0, 0, 4, 7 }));
    EXPECT_EQ(h.position(), 3u);
    EXPECT_TRUE(window->action("actEditBackward")->isEnabled());

    trigger("actEditBackward");
    EXPECT_EQ(window->selectedNode(), node(4));
    EXPECT_EQ(h.position(), 2u);
    trigger("actEditBackward");
    EXPECT_EQ(window->selectedNode(), node(0));
    EXPECT_EQ(h.position(), 1u);
    EXPECT_TRUE(window->action("actEditBackward")->isEnabled());
    trigger("actEditBackward");
    EXPECT_EQ(window->selectedNode(), node(0));
    EXPECT_EQ(h.position(), 0u);
    EXPECT_FALSE(window->action("actEditBackward")->isEnabled());
    trigger("actEditForward");
    EXPECT_EQ(h.position(), 1u);
    trigger("actEditForward");
    EXPECT_EQ(window->selectedNode(), node(4));
    // Selecting a new node while back in the history appends it after every entry and keeps 7;
    // forward is then disabled.
    window->selectNode(node(9));
    EXPECT_EQ(h.entries(), (std::vector<std::int32_t> { 0, 0, 4, 7, 9 }));
    EXPECT_FALSE(window->action("actEditForward")->isEnabled());
}

TEST_F(TreeTest, marksSurviveSaveAndReopen)
{
    open();
    // A title taken from a line of 85 x's is cut to 80 characters followed by "...".
    const std::string longTitle = std::string(80, 'x') + "...";
    project::OutlineNode* d = byTitle("d");
    window->selectNode(d);
    textEditor()->setText(q(std::string(85, 'x') + "\r\n"));
    // Leaving d and selecting it again applies the edit, so the title is rebuilt from the page's
    // first line.
    window->selectNode(byTitle("e"));
    window->selectNode(d);
    ASSERT_EQ(window->selectedNode()->data->sTitle, longTitle);
    trigger("mnuPop1Mark2");
    auto* mark2 = widget<QToolButton>("tbMark2");
    EXPECT_TRUE(mark2->isEnabled());
    EXPECT_EQ(mark2->toolTip(), q(longTitle));
    window->selectNode(byTitle("b"));
    // The second trigger clears mark 1 again, so its tooltip goes back to the default text.
    trigger("mnuPop1Mark1");
    trigger("mnuPop1Mark1"); // cleared again
    EXPECT_EQ(widget<QToolButton>("tbMark1")->toolTip(), u8("マーク１にジャンプ"));

    // A moved item is still found by its serial.
    window->selectNode(byTitle("c"));
    // Moving c up takes its child d with it; mark 2 still finds d by its serial.
    trigger("actEditUp");
    window->selectNode(byTitle("f"));
    mark2->click();
    EXPECT_EQ(window->selectedNode(), d);

    window->close();
    window.reset();
    project::ItemList items;
    project::ProjectReader reader(items, path);
    ASSERT_TRUE(reader.readAllRecords(true));
    // Closing the window saved the marks: index 1 is mark 2 and holds d's serial, 5.
    EXPECT_EQ(reader.markSerial(1), 5) << "the serial of d";
    EXPECT_EQ(reader.markText(1), longTitle);
    // A serial of 0 with the default text is how an empty mark is stored.
    EXPECT_EQ(reader.markSerial(0), 0);
    EXPECT_EQ(reader.markText(0), sjis::sj("マーク１にジャンプ"));

    // Reopening restores mark 2: its button and action are active, and it jumps to d.
    start({ q(path) });
    EXPECT_TRUE(widget<QToolButton>("tbMark2")->isEnabled());
    EXPECT_TRUE(window->action("mnuPop1Mark2")->isChecked());
    widget<QToolButton>("tbMark2")->click();
    EXPECT_EQ(window->selectedNode()->data->sTitle, longTitle);
}
