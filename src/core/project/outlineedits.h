#pragma once
// The tree edits of the open project, kept so that they can be undone and
// redone: new items, deleted branches, moves and drops, tag switches. A step
// names records, never nodes: deleting destroys nodes, while the records stay
// in the item list until the project is closed, so an undone deletion brings
// back the very records it took (page paths, tags, keywords). A place is the
// parent's record and the row among its children.
#include "core/project/outline.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace sheaf::project {

class OutlineEdits {
public:
    // Steps kept; the oldest go first.
    static constexpr std::size_t kDefaultDepth = 1000;

    explicit OutlineEdits(Outline& outline, std::size_t depth = kDefaultDepth);

    // Each edit below becomes one step (or part of the open group) and drops
    // what could be redone.
    // node has just been inserted, with what lies below it.
    void inserted(const OutlineNode* node);
    // Removes node's branch from the outline.
    void removeBranch(OutlineNode* node);
    // Runs edit, a move of node with its subtree (Outline::moveLeft, dropBefore,
    // ...), and keeps it when node's place or level changed. Answers edit's answer.
    bool move(OutlineNode* node, const std::function<bool()>& edit);
    // Sets tag 1, 2 or 3 of item.
    void setTag(FILEDATA* item, int tag, bool on);

    // Edits made while a Group lives are undone and redone as one step.
    class Group {
    public:
        explicit Group(OutlineEdits& edits)
            : m_edits(edits)
        {
            ++m_edits.m_groupDepth;
        }
        ~Group() { m_edits.closeGroup(); }
        Group(const Group&) = delete;
        Group& operator=(const Group&) = delete;

    private:
        OutlineEdits& m_edits;
    };

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    std::size_t undoCount() const { return m_undo.size(); }
    std::size_t redoCount() const { return m_redo.size(); }

    // When the next undo (redo) removes the branch that holds node: a node
    // that stays, near it (next sibling, previous sibling, parent), to be
    // shown before the branch goes. nullptr when node stays.
    OutlineNode* keptNeighbour(const OutlineNode* node, bool redo) const;

    struct Replayed {
        bool done = false; // false: nothing to do, or the step did not fit
        FILEDATA* shown = nullptr; // the record the step brought back, moved or tagged
    };
    // Replays the last step backwards (undo) or the last undone one forwards
    // (redo). A step that no longer fits the outline (an edit made past this
    // class) empties both lists and changes nothing further.
    Replayed undo() { return replay(false); }
    Replayed redo() { return replay(true); }

    void clear();

private:
    struct Place {
        FILEDATA* parent = nullptr; // nullptr: top level
        std::size_t row = 0;
        bool operator==(const Place&) const = default;
    };
    struct Change {
        enum class Kind { Insert, Remove, Move, Tag } kind = Kind::Insert;
        FILEDATA* item = nullptr; // the branch's root, or the tagged record
        Place from; // Remove, Move: where the branch stood
        Place to; // Insert, Move: where it stands after
        std::vector<Outline::BranchEntry> branch; // Insert, Remove
        std::int32_t levelFrom = 0;
        std::int32_t levelTo = 0;
        int tag = 0;
        bool tagFrom = false;
        bool tagTo = false;
    };
    using Step = std::vector<Change>;

    Place placeOf(const OutlineNode* node) const;
    OutlineNode* nodeOf(const FILEDATA* item) const;
    void record(Change change);
    void closeGroup();
    std::vector<const FILEDATA*> removedBy(bool redo) const;
    bool apply(Change& change, bool forward, FILEDATA** shown);
    bool insertAt(const Place& place, const std::vector<Outline::BranchEntry>& branch);
    bool removeAt(const Place& place, Change& change);
    Replayed replay(bool redo);

    Outline& m_outline;
    std::size_t m_depth;
    std::deque<Step> m_undo;
    std::deque<Step> m_redo;
    int m_groupDepth = 0;
    Step m_group;
};

} // namespace sheaf::project
