// Undo and redo of tree edits: every edit undone gives back the outline and
// the records exactly as they were, and redone exactly as it left them.
#include "core/project/outlineedits.h"
#include "support/projectbuilder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sheaf;
using namespace sheaf::test;

namespace {

// a( b c( d ) e ) f, with a and c open.
struct Fixture {
    // items and outline come before edits, so both exist when edits binds to outline.
    project::ItemList items;
    project::Outline outline;
    project::OutlineEdits edits { outline };

    Fixture()
        : items(makeItems({ { 0, "a" }, { 1, "b" }, { 1, "c" }, { 2, "d" }, { 1, "e" }, { 0, "f" } }))
    {
        for (auto& item : items) {
            // Filling both keywords puts them into each encoded record, so state() would catch an
            // edit that lost them.
            item->sKeyword1 = "k1 " + item->sTitle;
            item->sKeyword2 = "k2 " + item->sTitle;
        }
        // The warning is ignored: these levels never jump by more than one.
        project::TreeBuilder(outline).execute(items);
        node("a")->expanded = true;
        node("c")->expanded = true;
    }
    project::OutlineNode* node(const std::string& title) const { return findNode(outline, title); }
    // The tree with each node's open state, then every record as stored.
    std::string state() const
    {
        // Open flags follow preorder, one '+' or '-' per node. Records follow list order, so
        // records added by an edit land at the end and leave the earlier text as a prefix.
        std::string out = dump(outline) + " |";
        for (std::size_t i = 0; i < outline.size(); ++i)
            out += outline.nodeAt(i)->expanded ? "+" : "-";
        for (const auto& item : items)
            out += "|" + project::encodeRecord(*item, item->nLevel);
        return out;
    }
    project::FILEDATA* newRecord(const std::string& title)
    {
        items.push_back(std::make_unique<project::FILEDATA>());
        items.back()->sTitle = title;
        items.back()->sFileName = "/pages/" + title + ".txt";
        // Gives each new record a distinct serial; the first one added is the seventh item and
        // gets 107.
        items.back()->nSerial = 100 + static_cast<int>(items.size());
        return items.back().get();
    }
};

} // namespace

// Each case must leave exactly one undo step. Undo must bring back every record that existed
// before, and redo the full state after.
TEST(OutlineEdits, eachEditIsUndoneAndRedoneExactly)
{
    struct Case {
        const char* name;
        std::function<void(Fixture&)> edit;
        const char* after;
    };
    const Case cases[] = {
        { "add after a branch",
            [](Fixture& f) { f.edits.inserted(f.outline.insertAfter(f.node("c"), f.newRecord("g"))); },
            "a:0 b:1 c:1 d:2 g:1 e:1 f:0" },
        { "delete with children", [](Fixture& f) { f.edits.removeBranch(f.node("c")); }, "a:0 b:1 e:1 f:0" },
        { "delete the first top-level branch", [](Fixture& f) { f.edits.removeBranch(f.node("a")); }, "f:0" },
        { "move up", [](Fixture& f) { f.edits.move(f.node("e"), [&] { return f.outline.moveUp(f.node("e")); }); },
            "a:0 b:1 e:1 c:1 d:2 f:0" },
        { "move down", [](Fixture& f) { f.edits.move(f.node("b"), [&] { return f.outline.moveDown(f.node("b")); }); },
            "a:0 c:1 d:2 b:1 e:1 f:0" },
        { "indent (right)",
            [](Fixture& f) { f.edits.move(f.node("e"), [&] { return f.outline.moveRight(f.node("e")); }); },
            "a:0 b:1 c:1 d:2 e:2 f:0" },
        { "outdent (left)",
            [](Fixture& f) { f.edits.move(f.node("d"), [&] { return f.outline.moveLeft(f.node("d")); }); },
            "a:0 b:1 c:1 d:1 e:1 f:0" },
        { "outdent a branch to the top",
            [](Fixture& f) { f.edits.move(f.node("c"), [&] { return f.outline.moveLeft(f.node("c")); }); },
            "a:0 b:1 e:1 c:0 d:1 f:0" },
        { "drag before another item",
            [](Fixture& f) {
                // f takes d's depth 2 and becomes c's first child.
                f.edits.move(f.node("f"), [&] { return f.outline.dropBefore(f.node("f"), f.node("d")); });
            },
            "a:0 b:1 c:1 f:2 d:2 e:1" },
        { "drag a branch below the last item",
            [](Fixture& f) { f.edits.move(f.node("c"), [&] { return f.outline.dropAtEnd(f.node("c")); }); },
            "a:0 b:1 e:1 f:0 c:0 d:1" },
        { "tag 3 on", [](Fixture& f) { f.edits.setTag(f.node("b")->data, 3, true); }, "a:0 b:1 c:1 d:2 e:1 f:0" },
        { "tag 1 on and tag 2 on, read in as one",
            [](Fixture& f) {
                // While the Group is alive, the tag change and both inserts go in as one step, so
                // the single undo covers all three.
                project::OutlineEdits::Group one(f.edits);
                f.edits.setTag(f.node("d")->data, 1, true);
                f.edits.inserted(f.outline.insertAfter(f.node("d"), f.newRecord("r1")));
                f.edits.inserted(f.outline.insertAfter(f.node("r1"), f.newRecord("r2")));
            },
            "a:0 b:1 c:1 d:2 r1:2 r2:2 e:1 f:0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const std::string before = f.state();
        c.edit(f);
        EXPECT_EQ(dump(f.outline), c.after);
        const std::string after = f.state();
        // Guards the check: an edit that changed nothing would make the undo checks trivially
        // pass. The tag case changes only the record text.
        ASSERT_NE(after, before);
        ASSERT_EQ(f.edits.undoCount(), 1u);

        // done reports whether a step was actually applied.
        ASSERT_TRUE(f.edits.undo().done);
        // New records stay in the list (their pages stay on disk); everything
        // that was there before is as it was.
        EXPECT_EQ(f.state().substr(0, before.size()), before);
        EXPECT_FALSE(f.edits.canUndo());
        ASSERT_TRUE(f.edits.redo().done);
        EXPECT_EQ(f.state(), after);
        ASSERT_TRUE(f.edits.undo().done);
        EXPECT_EQ(f.state().substr(0, before.size()), before);
    }
}

TEST(OutlineEdits, aMoveThatChangesNothingIsNoStep)
{
    Fixture f;
    // move passes on the callback's result. A refused moveLeft gives false, and dropping b before
    // c, where it already sits, gives true.
    EXPECT_FALSE(f.edits.move(f.node("a"), [&] { return f.outline.moveLeft(f.node("a")); }));
    EXPECT_TRUE(f.edits.move(f.node("b"), [&] { return f.outline.dropBefore(f.node("b"), f.node("c")); }));
    f.edits.setTag(f.node("b")->data, 2, false);
    // Neither the no-op drop nor the tag call left a step, since no step is kept when nothing
    // changed.
    EXPECT_FALSE(f.edits.canUndo());
}

TEST(OutlineEdits, aThousandStepsGoBackAndForthAndANewEditDropsTheRedo)
{
    Fixture f;
    const std::string start = f.state();
    std::vector<std::string> states { start };
    // The four steps repeat: move e, switch d's tag 3 on at i=1 and off at i=5 and so on, insert a
    // record after b, then remove the record inserted the step before. states[i] is the state
    // after step i.
    for (int i = 0; i < 1000; ++i) {
        switch (i % 4) {
        case 0: {
            project::OutlineNode* e = f.node("e");
            // e moves up when it has a previous sibling and down otherwise, so every move step
            // really changes the order.
            f.edits.move(e, [&] { return f.outline.previousSibling(e) ? f.outline.moveUp(e) : f.outline.moveDown(e); });
            break;
        }
        case 1:
            f.edits.setTag(f.node("d")->data, 3, i % 8 == 1);
            break;
        case 2:
            f.edits.inserted(f.outline.insertAfter(f.node("b"), f.newRecord("n" + std::to_string(i))));
            break;
        case 3:
            f.edits.removeBranch(f.node("n" + std::to_string(i - 1)));
            break;
        }
        states.push_back(f.state());
    }
    ASSERT_EQ(f.edits.undoCount(), 1000u);
    for (int i = 1000; i > 0; --i) {
        ASSERT_TRUE(f.edits.undo().done) << i;
        // Records made later stay in the list: compare what existed at that step.
        ASSERT_TRUE(f.state().starts_with(states[i - 1])) << i << ": " << dump(f.outline);
    }
    // All 1000 steps are undone, so nothing is left to apply.
    EXPECT_FALSE(f.edits.undo().done);
    for (int i = 1; i <= 1000; ++i) {
        ASSERT_TRUE(f.edits.redo().done) << i;
        ASSERT_TRUE(f.state().starts_with(states[i])) << i << ": " << dump(f.outline);
    }
    f.edits.undo();
    // A new edit after an undo throws away the redo list.
    f.edits.move(f.node("b"), [&] { return f.outline.moveDown(f.node("b")); });
    EXPECT_FALSE(f.edits.canRedo());

    // The oldest steps go beyond the depth kept.
    f.edits.clear();
    // Keeps only three steps. Each of the five tag calls flips the value, so all five are steps
    // and the two oldest are dropped.
    project::OutlineEdits shallow(f.outline, 3);
    for (int i = 0; i < 5; ++i)
        shallow.setTag(f.node("a")->data, 1, i % 2 == 0);
    EXPECT_EQ(shallow.undoCount(), 3u);
}

TEST(OutlineEdits, theNeighbourShownBeforeABranchGoes)
{
    Fixture f;
    f.edits.inserted(f.outline.insertAfter(f.node("c"), f.newRecord("g")));
    // The flag picks the next undo (false) or the next redo (true). The result is the node to show
    // if that step removes the given node: its next sibling, else its previous sibling, else its
    // parent, and nullptr when the step removes nothing.
    EXPECT_EQ(f.edits.keptNeighbour(f.node("g"), false), f.node("e")) << "the next sibling";
    EXPECT_EQ(f.edits.keptNeighbour(f.node("b"), false), nullptr) << "b stays";
    f.edits.removeBranch(f.node("e"));
    EXPECT_EQ(f.edits.keptNeighbour(f.node("g"), false), nullptr) << "undoing the delete removes nothing";
    f.edits.undo();
    EXPECT_EQ(f.edits.keptNeighbour(f.node("e"), true), f.node("g")) << "redoing it: the previous sibling";
    f.edits.redo();
    f.edits.undo(); // e back
    f.edits.undo(); // g gone
    f.edits.removeBranch(f.node("d"));
    f.edits.undo();
    // d has no siblings, so redoing its removal falls back to its parent c.
    EXPECT_EQ(f.edits.keptNeighbour(f.node("d"), true), f.node("c")) << "an only child: the parent";
}

TEST(OutlineEdits, aStepThatNoLongerFitsEmptiesTheLists)
{
    Fixture f;
    f.edits.move(f.node("e"), [&] { return f.outline.moveUp(f.node("e")); });
    // The outline changes without going through edits, so the recorded move no longer matches it.
    f.outline.removeSubtree(f.node("e")); // past the edits
    const std::string now = f.state();
    // The undo is refused, both lists are emptied, and the outline is left as it was.
    EXPECT_FALSE(f.edits.undo().done);
    EXPECT_FALSE(f.edits.canUndo());
    EXPECT_FALSE(f.edits.canRedo());
    EXPECT_EQ(f.state(), now);
}
