/*
 * Tests for building an outline from flat records that carry a level, and for the outline's
 * queries and edits. Each test builds a tree from (level, title) shapes through the Tree helper or
 * by hand, changes or queries it, and checks the result with dump, which writes each node as
 * title:depth in preorder. Nodes reach their records through data, and the records stay in the
 * separate item list. The outline only arranges them, so removing nodes never shrinks that list. A
 * listener, when one is set, is told about each insert, remove, move or reset before the rows
 * change.
 */
#include "core/error.h"
#include "core/project/outline.h"
#include "core/project/treebuilder.h"
#include "support/projectbuilder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sheaf;
using namespace sheaf::test;

namespace {

// Members are built in declaration order, so items is filled before the constructor body runs the
// builder over it and keeps what the builder returns.
struct Tree {
    project::ItemList items;
    project::Outline outline;
    // Empty after a clean build; holds the builder's message when a level jump cuts the build
    // short.
    std::optional<std::string> warning;

    explicit Tree(const std::vector<ItemShape>& shapes)
        : items(makeItems(shapes))
    {
        warning = project::TreeBuilder(outline).execute(items);
    }
    // Finds the node by title through findNode; every tree in these tests uses distinct titles, so
    // the match is unique.
    project::OutlineNode* node(const std::string& title) const { return findNode(outline, title); }
};

} // namespace

TEST(CreateTree, buildsFromLevels)
{
    struct Case {
        const char* name;
        std::vector<ItemShape> shapes;
        std::string expected;
        bool warns;
    };
    // In the second case, going from level 0 to level 2 ends the build after a, with a warning
    // instead of an exception. A first record at level 3 is placed at depth 0, and level -4 is
    // treated as 0.
    const Case cases[] = {
        { "0 1 2 1 0", { { 0, "a" }, { 1, "b" }, { 2, "c" }, { 1, "d" }, { 0, "e" } }, "a:0 b:1 c:2 d:1 e:0", false },
        { "jump of two stops the build", { { 0, "a" }, { 2, "b" }, { 0, "c" } }, "a:0", true },
        { "first record deeper than 0 is top level", { { 3, "a" }, { 1, "b" } }, "a:0 b:1", false },
        { "back up several levels", { { 0, "a" }, { 1, "b" }, { 2, "c" }, { 3, "d" }, { 1, "e" } },
            "a:0 b:1 c:2 d:3 e:1", false },
        { "negative levels count as 0", { { 0, "a" }, { 1, "b" }, { -4, "c" } }, "a:0 b:1 c:0", false },
    };
    for (const auto& c : cases) {
        // The loop runs many cases in one test, so each failure is labelled with its case name.
        SCOPED_TRACE(c.name);
        Tree t(c.shapes);
        EXPECT_EQ(dump(t.outline), c.expected);
        EXPECT_EQ(t.warning.has_value(), c.warns);
        if (c.warns) {
            EXPECT_EQ(*t.warning, "Execute:Execute error");
        }
    }
}

// An empty list throws a SheafError, unlike a bad level jump, which returns a warning.
TEST(CreateTree, emptyListIsAnError)
{
    project::ItemList items;
    project::Outline outline;
    try {
        project::TreeBuilder(outline).execute(items);
        // Reached only if execute returns normally instead of throwing.
        FAIL() << "no error";
    } catch (const SheafError& e) {
        EXPECT_STREQ(e.what(), "CCreateTree:Execute error");
    }
}

TEST(Outline, indexesAndSubtrees)
{
    // The tree is a(b(c) d) e. Preorder indexes are a0 b1 c2 d3 e4, so nodeAt(5) is past the end.
    // a's subtree spans a through d, ending at 3, and a leaf's subtree ends at itself. rowOf
    // counts among siblings: d is a's second child, row 1.
    Tree t({ { 0, "a" }, { 1, "b" }, { 2, "c" }, { 1, "d" }, { 0, "e" } });
    EXPECT_EQ(t.outline.size(), 5u);
    EXPECT_EQ(t.outline.indexOf(t.node("d")), 3u);
    EXPECT_EQ(t.outline.nodeAt(4), t.node("e"));
    EXPECT_EQ(t.outline.nodeAt(5), nullptr);
    EXPECT_EQ(t.outline.lastIndexOfSubtree(t.node("a")), 3u);
    EXPECT_EQ(t.outline.lastIndexOfSubtree(t.node("c")), 2u);
    EXPECT_EQ(t.outline.parentOf(t.node("c")), t.node("b"));
    EXPECT_EQ(t.outline.rowOf(t.node("d")), 1u);
    EXPECT_TRUE(t.outline.isInSubtree(t.node("c"), t.node("a")));
    EXPECT_FALSE(t.outline.isInSubtree(t.node("e"), t.node("a")));
}

TEST(Outline, insertAfterTheSelectedNode)
{
    struct Case {
        const char* name;
        const char* selected;
        std::string expected;
    };
    // The start is a(b c) d. The new node goes after the selected node's whole subtree at that
    // node's depth, so selecting a puts it between c and d at depth 0. With no selection it is
    // appended at the top level.
    const Case cases[] = {
        { "after the last child of a branch", "c", "a:0 b:1 c:1 new:1 d:0" },
        { "after a node with children and a following sibling", "a", "a:0 b:1 c:1 new:0 d:0" },
        { "after the last top-level node", "d", "a:0 b:1 c:1 d:0 new:0" },
        { "without selection", nullptr, "a:0 b:1 c:1 d:0 new:0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t({ { 0, "a" }, { 1, "b" }, { 1, "c" }, { 0, "d" } });
        project::FILEDATA extra;
        extra.sTitle = "new";
        t.outline.insertAfter(c.selected ? t.node(c.selected) : nullptr, &extra);
        EXPECT_EQ(dump(t.outline), c.expected);
    }
}

// A pointer-to-member type lets one table drive all four moves, which share the same signature.
TEST(Outline, moves)
{
    using Move = bool (project::Outline::*)(project::OutlineNode*);
    struct Case {
        const char* name;
        Move move;
        const char* node;
        bool moved;
        std::string expected;
    };
    // Start: a(b c(d) e) f
    const Case cases[] = {
        { "left: top level cannot", &project::Outline::moveLeft, "a", false, "a:0 b:1 c:1 d:2 e:1 f:0" },
        { "left: becomes the parent's next sibling", &project::Outline::moveLeft, "b", true,
            "a:0 c:1 d:2 e:1 b:0 f:0" },
        { "left: before the parent's next sibling", &project::Outline::moveLeft, "d", true, "a:0 b:1 c:1 d:1 e:1 f:0" },
        { "right: first child cannot", &project::Outline::moveRight, "b", false, "a:0 b:1 c:1 d:2 e:1 f:0" },
        { "right: after the previous sibling's children", &project::Outline::moveRight, "e", true,
            "a:0 b:1 c:1 d:2 e:2 f:0" },
        { "right: with its subtree", &project::Outline::moveRight, "c", true, "a:0 b:1 c:2 d:3 e:1 f:0" },
        { "up: first child cannot", &project::Outline::moveUp, "b", false, "a:0 b:1 c:1 d:2 e:1 f:0" },
        { "up: before the previous sibling", &project::Outline::moveUp, "e", true, "a:0 b:1 e:1 c:1 d:2 f:0" },
        { "up: top level with subtree", &project::Outline::moveUp, "f", true, "f:0 a:0 b:1 c:1 d:2 e:1" },
        { "down: last child cannot", &project::Outline::moveDown, "e", false, "a:0 b:1 c:1 d:2 e:1 f:0" },
        { "down: second-to-last becomes last", &project::Outline::moveDown, "c", true, "a:0 b:1 e:1 c:1 d:2 f:0" },
        { "down: never crosses the parent", &project::Outline::moveDown, "d", false, "a:0 b:1 c:1 d:2 e:1 f:0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t({ { 0, "a" }, { 1, "b" }, { 1, "c" }, { 2, "d" }, { 1, "e" }, { 0, "f" } });
        project::OutlineNode* n = t.node(c.node);
        // The return value says whether anything changed, and the dump is checked either way.
        EXPECT_EQ((t.outline.*c.move)(n), c.moved);
        EXPECT_EQ(dump(t.outline), c.expected);
        // Only left and right change depth, and each must write the new depth back into the
        // record's nLevel.
        if (c.move == &project::Outline::moveLeft || c.move == &project::Outline::moveRight) {
            EXPECT_EQ(n->data->nLevel, t.outline.depth(n)) << "left and right keep nLevel current";
        }
    }
    // b is the only child, and its parent has no next sibling, yet moveLeft still lifts b to the
    // top level at the end.
    Tree single({ { 0, "a" }, { 1, "b" } });
    EXPECT_TRUE(single.outline.moveLeft(single.node("b")));
    EXPECT_EQ(dump(single.outline), "a:0 b:0") << "only child of a parent without next sibling";
}

TEST(Outline, drops)
{
    struct Case {
        const char* name;
        const char* dragged;
        const char* target; // nullptr: below the last item
        bool moved;
        std::string expected;
    };
    // The dragged node and its subtree land just before the target at the target's depth. f before
    // c becomes depth 1, and c before a becomes depth 0 with d under it. Dropping onto itself or
    // into its own subtree is refused.
    const Case cases[] = {
        { "before another node", "f", "c", true, "a:0 b:1 f:1 c:1 d:2 e:1" },
        { "with its subtree before a top-level node", "c", "a", true, "c:0 d:1 a:0 b:1 e:1 f:0" },
        { "below the last item", "b", nullptr, true, "a:0 c:1 d:2 e:1 f:0 b:0" },
        { "into its own subtree", "c", "d", false, "a:0 b:1 c:1 d:2 e:1 f:0" },
        { "onto itself", "c", "c", false, "a:0 b:1 c:1 d:2 e:1 f:0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t({ { 0, "a" }, { 1, "b" }, { 1, "c" }, { 2, "d" }, { 1, "e" }, { 0, "f" } });
        // A null target means dropping below the last item.
        const bool moved = c.target ? t.outline.dropBefore(t.node(c.dragged), t.node(c.target))
                                    : t.outline.dropAtEnd(t.node(c.dragged));
        EXPECT_EQ(moved, c.moved);
        EXPECT_EQ(dump(t.outline), c.expected);
    }
}

TEST(Outline, removeSubtreeKeepsTheRecords)
{
    // Removing a takes b, c, d and x with it and leaves only e, while all six records stay in
    // items.
    Tree t({ { 0, "a" }, { 1, "b" }, { 2, "c" }, { 2, "d" }, { 1, "x" }, { 0, "e" } });
    t.outline.removeSubtree(t.node("a"));
    EXPECT_EQ(dump(t.outline), "e:0");
    EXPECT_EQ(t.outline.size(), 1u);
    EXPECT_EQ(t.items.size(), 6u);
}

TEST(Outline, visibleNavigationSkipsCollapsedBranches)
{
    // Nodes start collapsed here, so only a is opened. nextVisible from the collapsed b skips c,
    // and both ends of the outline give nullptr.
    Tree t({ { 0, "a" }, { 1, "b" }, { 2, "c" }, { 1, "d" }, { 0, "e" } });
    t.node("a")->expanded = true;
    EXPECT_EQ(t.outline.nextVisible(t.node("a")), t.node("b"));
    EXPECT_EQ(t.outline.nextVisible(t.node("b")), t.node("d")) << "b is collapsed";
    EXPECT_EQ(t.outline.nextVisible(t.node("e")), nullptr);
    EXPECT_EQ(t.outline.previousVisible(t.node("e")), t.node("d"));
    EXPECT_EQ(t.outline.previousVisible(t.node("a")), nullptr);
    t.node("b")->expanded = true;
    EXPECT_EQ(t.outline.nextVisible(t.node("b")), t.node("c"));
    EXPECT_EQ(t.outline.previousVisible(t.node("d")), t.node("c"));
    EXPECT_TRUE(t.outline.isVisible(t.node("c")));
    // Collapsing a hides c again, but b's own expanded flag is left set.
    t.outline.collapseAllTopLevel();
    EXPECT_FALSE(t.outline.isVisible(t.node("c")));
    EXPECT_TRUE(t.node("b")->expanded) << "descendants keep their own state";
}

namespace {
// Logs only the notices sent before a change, as text. A null parent means the top level and
// prints as "-".
struct RecordingListener : project::OutlineListener {
    std::vector<std::string> events;
    static std::string name(project::OutlineNode* n) { return n ? n->data->sTitle : "-"; }
    void aboutToInsert(project::OutlineNode* p, std::size_t row) override
    {
        events.push_back("insert " + name(p) + " " + std::to_string(row));
    }
    void inserted() override { }
    void aboutToRemove(project::OutlineNode* p, std::size_t row) override
    {
        events.push_back("remove " + name(p) + " " + std::to_string(row));
    }
    void removed() override { }
    void aboutToMove(project::OutlineNode* sp, std::size_t sr, project::OutlineNode* dp, std::size_t dr) override
    {
        events.push_back("move " + name(sp) + " " + std::to_string(sr) + " " + name(dp) + " " + std::to_string(dr));
    }
    void moved() override { }
    void aboutToReset() override { events.push_back("reset"); }
    void reset() override { }
};
} // namespace

TEST(Outline, listenerHearsRowsBeforeTheChange)
{
    // The start is a(b c) d. Moving b down reports destination row 2, counted in the rows as they
    // are before the move (a has two children), not row 1. Then b moves from a's row 1 to
    // top-level row 1, d is removed at top-level row 2, and the new node goes in at a's row 1,
    // right after c.
    Tree t({ { 0, "a" }, { 1, "b" }, { 1, "c" }, { 0, "d" } });
    RecordingListener l;
    t.outline.setListener(&l);
    t.outline.moveDown(t.node("b")); // b moves to the end of a's children
    t.outline.moveLeft(t.node("b")); // b after a, before d
    t.outline.removeSubtree(t.node("d"));
    project::FILEDATA extra;
    extra.sTitle = "n";
    t.outline.insertAfter(t.node("c"), &extra);
    EXPECT_EQ(l.events, (std::vector<std::string> { "move a 0 a 2", "move a 1 - 1", "remove - 2", "insert a 1" }));
    // Detaches l, which is declared after t and so is destroyed before it.
    t.outline.setListener(nullptr);
}

TEST(Outline, largeTreesStayUsable)
{
    // A chain 100,000 deep and a flat list of 100,000: no recursion, no quadratic walks.
    for (bool chain : { true, false }) {
        std::vector<ItemShape> shapes;
        // With chain on, level i makes each node the only child of the one before, giving depth
        // 99999 for the last. With it off, all 100000 nodes sit at the top level.
        for (int i = 0; i < 100000; ++i)
            shapes.push_back({ chain ? i : 0, "n" + std::to_string(i) });
        Tree t(shapes);
        ASSERT_FALSE(t.warning);
        ASSERT_EQ(t.outline.size(), 100000u);
        project::OutlineNode* last = t.outline.nodeAt(99999);
        EXPECT_EQ(t.outline.depth(last), chain ? 99999 : 0);
        EXPECT_EQ(t.outline.lastIndexOfSubtree(t.outline.nodeAt(0)), chain ? 99999u : 0u);
        // Checks about one node in every 997, roughly a hundred lookups.
        for (std::size_t i = 0; i < t.outline.size(); i += 997)
            EXPECT_EQ(t.outline.indexOf(t.outline.nodeAt(i)), i);
        // In the chain the last node is an only child, so moveUp refuses and it stays at 99999. In
        // the flat list it swaps to 99998.
        t.outline.moveUp(last);
        EXPECT_EQ(t.outline.indexOf(last), chain ? 99999u : 99998u);
    }
}
