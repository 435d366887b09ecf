/*
 * Records outline edits as undo steps and replays them. Changes name records and places (parent
 * record plus row), not nodes, because removing and reinserting a branch frees and remakes its
 * nodes. Edits made through removeBranch, move or setTag, or reported through inserted, pass to
 * record, which makes each one a step or adds it to the open group; nested groups close into one
 * step. replay checks that each change still fits before moving its step to the other list.
 */
#include "core/project/outlineedits.h"

#include <algorithm>
#include <unordered_set>

namespace sheaf::project {

OutlineEdits::OutlineEdits(Outline& outline, std::size_t depth)
    : m_outline(outline)
    , m_depth(std::max<std::size_t>(depth, 1))
{
}

OutlineEdits::Place OutlineEdits::placeOf(const OutlineNode* node) const
{
    const OutlineNode* parent = m_outline.parentOf(node);
    return { parent ? parent->data : nullptr, m_outline.rowOf(node) };
}

OutlineNode* OutlineEdits::nodeOf(const FILEDATA* item) const
{
    // Linear: one look-up per replayed change, never per node.
    for (std::size_t i = 0; i < m_outline.size(); ++i)
        if (m_outline.nodeAt(i)->data == item)
            return m_outline.nodeAt(i);
    return nullptr;
}

void OutlineEdits::record(Change change)
{
    // Any new change makes redo meaningless, even inside a group.
    m_redo.clear();
    if (m_groupDepth > 0) {
        m_group.push_back(std::move(change));
        return;
    }
    m_undo.push_back(Step { std::move(change) });
    if (m_undo.size() > m_depth)
        m_undo.pop_front();
}

void OutlineEdits::closeGroup()
{
    // Only the outermost close pushes, and an empty group adds no step.
    if (--m_groupDepth > 0 || m_group.empty())
        return;
    m_undo.push_back(std::move(m_group));
    m_group.clear();
    if (m_undo.size() > m_depth)
        m_undo.pop_front();
}

void OutlineEdits::clear()
{
    m_undo.clear();
    m_redo.clear();
    m_group.clear();
}

void OutlineEdits::inserted(const OutlineNode* node)
{
    Change c;
    c.kind = Change::Kind::Insert;
    c.item = node->data;
    c.to = placeOf(node);
    c.branch = m_outline.branchOf(node);
    record(std::move(c));
}

void OutlineEdits::removeBranch(OutlineNode* node)
{
    Change c;
    c.kind = Change::Kind::Remove;
    c.item = node->data;
    // Read before the subtree is freed.
    c.from = placeOf(node);
    c.branch = m_outline.branchOf(node);
    m_outline.removeSubtree(node);
    record(std::move(c));
}

bool OutlineEdits::move(OutlineNode* node, const std::function<bool()>& edit)
{
    Change c;
    c.kind = Change::Kind::Move;
    c.item = node->data;
    c.from = placeOf(node);
    c.levelFrom = node->data->nLevel;
    const bool answer = edit();
    c.to = placeOf(node);
    c.levelTo = node->data->nLevel;
    // A move that changed neither place nor level records nothing.
    if (c.from != c.to || c.levelFrom != c.levelTo)
        record(std::move(c));
    return answer;
}

void OutlineEdits::setTag(FILEDATA* item, int tag, bool on)
{
    // Tags 1 and 2 pick their own flags; any other number picks bTag3.
    std::uint8_t& flag = tag == 1 ? item->bTag1 : tag == 2 ? item->bTag2 : item->bTag3;
    if ((flag != 0) == on)
        return;
    Change c;
    c.kind = Change::Kind::Tag;
    c.item = item;
    c.tag = tag;
    c.tagFrom = flag != 0;
    c.tagTo = on;
    flag = on ? 1 : 0;
    record(std::move(c));
}

std::vector<const FILEDATA*> OutlineEdits::removedBy(bool redo) const
{
    std::vector<const FILEDATA*> roots;
    const std::deque<Step>& list = redo ? m_redo : m_undo;
    if (list.empty())
        return roots;
    // Undoing an Insert or redoing a Remove takes a branch out; only the list's last step matters,
    // since the next replay applies it.
    const Change::Kind removing = redo ? Change::Kind::Remove : Change::Kind::Insert;
    for (const Change& c : list.back())
        if (c.kind == removing)
            roots.push_back(c.item);
    return roots;
}

OutlineNode* OutlineEdits::keptNeighbour(const OutlineNode* node, bool redo) const
{
    if (!node)
        return nullptr;
    std::vector<const OutlineNode*> roots;
    for (const FILEDATA* item : removedBy(redo))
        if (const OutlineNode* root = nodeOf(item))
            roots.push_back(root);
    const auto removed = [&](const OutlineNode* n) {
        return std::any_of(
            roots.begin(), roots.end(), [&](const OutlineNode* r) { return m_outline.isInSubtree(n, r); });
    };
    // nullptr when node survives the next replay.
    if (!removed(node))
        return nullptr;
    const OutlineNode* at = node;
    for (;;) {
        // Climbs to the highest removed ancestor, where the removed branch starts.
        while (m_outline.parentOf(at) && removed(m_outline.parentOf(at)))
            at = m_outline.parentOf(at);
        // Prefers the next kept sibling, then the previous one, then a kept parent, else tries one
        // level up.
        for (OutlineNode* n = m_outline.nextSibling(at); n; n = m_outline.nextSibling(n))
            if (!removed(n))
                return n;
        for (OutlineNode* n = m_outline.previousSibling(at); n; n = m_outline.previousSibling(n))
            if (!removed(n))
                return n;
        OutlineNode* parent = m_outline.parentOf(at);
        if (!parent)
            return nullptr;
        if (!removed(parent))
            return parent;
        at = parent;
    }
}

bool OutlineEdits::insertAt(const Place& place, const std::vector<Outline::BranchEntry>& branch)
{
    OutlineNode* parent = place.parent ? nodeOf(place.parent) : nullptr;
    if (place.parent && !parent)
        return false;
    // A record may stand in the tree once only.
    std::unordered_set<const FILEDATA*> present;
    for (std::size_t i = 0; i < m_outline.size(); ++i)
        present.insert(m_outline.nodeAt(i)->data);
    for (const Outline::BranchEntry& e : branch)
        if (present.count(e.data))
            return false;
    return m_outline.insertBranch(parent, place.row, branch) != nullptr;
}

bool OutlineEdits::removeAt(const Place& place, Change& change)
{
    OutlineNode* node = nodeOf(change.item);
    // The item must stand where the change says, and a branch that is the whole outline is not
    // removed.
    if (!node || !(placeOf(node) == place) || m_outline.size() == m_outline.branchOf(node).size())
        return false;
    // Taken again: what is brought back later opens as it was closed.
    change.branch = m_outline.branchOf(node);
    m_outline.removeSubtree(node);
    return true;
}

bool OutlineEdits::apply(Change& c, bool forward, FILEDATA** shown)
{
    switch (c.kind) {
    case Change::Kind::Insert:
    case Change::Kind::Remove: {
        // Redoing an Insert or undoing a Remove puts the branch back; the other two take it out.
        // E.g. undo of a Remove: forward false gives inserting true, at c.from.
        const bool inserting = (c.kind == Change::Kind::Insert) == forward;
        const Place& place = c.kind == Change::Kind::Insert ? c.to : c.from;
        if (inserting) {
            *shown = c.item;
            return insertAt(place, c.branch);
        }
        return removeAt(place, c);
    }
    case Change::Kind::Move: {
        OutlineNode* node = nodeOf(c.item);
        const Place& now = forward ? c.from : c.to;
        const Place& target = forward ? c.to : c.from;
        // The node must stand where the change left it.
        if (!node || !(placeOf(node) == now))
            return false;
        OutlineNode* parent = target.parent ? nodeOf(target.parent) : nullptr;
        // Rows in places are positions in the finished list, which is what moveBranch's row,
        // counted without node, means.
        if ((target.parent && !parent) || !m_outline.moveBranch(node, parent, target.row))
            return false;
        // nLevel is restored here, not by moveBranch.
        c.item->nLevel = forward ? c.levelTo : c.levelFrom;
        *shown = c.item;
        return true;
    }
    case Change::Kind::Tag: {
        std::uint8_t& flag = c.tag == 1 ? c.item->bTag1 : c.tag == 2 ? c.item->bTag2 : c.item->bTag3;
        flag = (forward ? c.tagTo : c.tagFrom) ? 1 : 0;
        *shown = c.item;
        return true;
    }
    }
    return false;
}

OutlineEdits::Replayed OutlineEdits::replay(bool redo)
{
    std::deque<Step>& from = redo ? m_redo : m_undo;
    std::deque<Step>& to = redo ? m_undo : m_redo;
    if (from.empty())
        return {};
    Step step = std::move(from.back());
    from.pop_back();
    Replayed result;
    bool fits = true;
    // Redo applies changes in order, undo in reverse, so grouped changes unwind last first.
    if (redo) {
        for (auto it = step.begin(); fits && it != step.end(); ++it)
            fits = apply(*it, true, &result.shown);
    } else {
        for (auto it = step.rbegin(); fits && it != step.rend(); ++it)
            fits = apply(*it, false, &result.shown);
    }
    if (!fits) {
        // A misfit makes the remaining history unreliable, so all of it is dropped.
        clear();
        return {};
    }
    // Replay bypasses record, so the opposite list is kept.
    to.push_back(std::move(step));
    result.done = true;
    return result;
}

} // namespace sheaf::project
