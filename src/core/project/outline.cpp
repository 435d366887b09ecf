/*
 * Owns a tree of heap nodes, a top-level list plus one child list per node, each node pointing at
 * a FILEDATA record that it never frees. Structural edits go through attach and detach, which mark
 * the cache stale; the next look-up by index, row or depth rebuilds m_order and every node's
 * cached fields in one pre-order walk. Public edits tell the listener before and after the change,
 * and every move ends in moveTo.
 */
#include "core/project/outline.h"

#include <algorithm>

namespace sheaf::project {

Outline::~Outline()
{
    for (Node* n : m_top)
        destroy(n);
}

void Outline::destroy(Node* root)
{
    // Iterative: a file may describe a chain deep enough to overflow the stack.
    std::vector<Node*> stack { root };
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        // Children are queued before their parent is deleted, so each node is freed once without
        // recursion.
        stack.insert(stack.end(), n->children.begin(), n->children.end());
        delete n;
    }
}

void Outline::clear()
{
    if (m_listener)
        m_listener->aboutToReset();
    for (Node* n : m_top)
        destroy(n);
    m_top.clear();
    m_order.clear();
    m_count = 0;
    // An empty m_order already matches an empty tree, so no reindex is needed.
    m_dirty = false;
    if (m_listener)
        m_listener->reset();
}

void Outline::ensureIndexed() const
{
    if (!m_dirty)
        return;
    m_order.clear();
    m_order.reserve(m_count);
    // Pre-order walk with an explicit stack of (children list, position).
    struct Frame {
        const std::vector<Node*>* list;
        size_t pos;
        int depth;
    };
    std::vector<Frame> stack { { &m_top, 0, 0 } };
    while (!stack.empty()) {
        // f is used only before the push_back below, which may reallocate the stack and leave f
        // dangling.
        Frame& f = stack.back();
        if (f.pos == f.list->size()) {
            stack.pop_back();
            continue;
        }
        Node* n = (*f.list)[f.pos];
        // pos advances before a child frame is pushed, so the walk resumes at the next sibling.
        // E.g. top [A,B] with A holding C: A is index 0 row 0, C index 1 depth 1, B index 2 row 1.
        n->row = f.pos++;
        n->depth = f.depth;
        n->index = m_order.size();
        m_order.push_back(n);
        if (!n->children.empty())
            stack.push_back({ &n->children, 0, n->depth + 1 });
    }
    m_dirty = false;
}

Outline::Node* Outline::nodeAt(size_t index) const
{
    ensureIndexed();
    return index < m_order.size() ? m_order[index] : nullptr;
}

size_t Outline::indexOf(const Node* node) const
{
    ensureIndexed();
    return node->index;
}

int Outline::depth(const Node* node) const
{
    ensureIndexed();
    return node->depth;
}

size_t Outline::rowOf(const Node* node) const
{
    ensureIndexed();
    return node->row;
}

const std::vector<Outline::Node*>& Outline::children(const Node* parent) const
{
    return parent ? parent->children : m_top;
}

Outline::Node* Outline::previousSibling(const Node* node) const
{
    const size_t row = rowOf(node);
    return row > 0 ? children(node->parent)[row - 1] : nullptr;
}

Outline::Node* Outline::nextSibling(const Node* node) const
{
    const auto& list = children(node->parent);
    const size_t row = rowOf(node);
    return row + 1 < list.size() ? list[row + 1] : nullptr;
}

size_t Outline::lastIndexOfSubtree(const Node* node) const
{
    const Node* n = node;
    // The last pre-order node of a subtree is found by following last children down; a node at
    // index 3 whose deepest last descendant is at 6 spans 3 to 6.
    while (!n->children.empty())
        n = n->children.back();
    return indexOf(n);
}

bool Outline::isInSubtree(const Node* node, const Node* root) const
{
    // The walk starts at node itself, so a node counts as lying in its own subtree.
    for (const Node* n = node; n; n = n->parent)
        if (n == root)
            return true;
    return false;
}

void Outline::attach(Node* node, Node* parent, size_t pos)
{
    auto& list = childList(parent);
    node->parent = parent;
    list.insert(list.begin() + static_cast<long>(pos), node);
    m_dirty = true;
}

void Outline::detach(Node* node)
{
    auto& list = childList(node->parent);
    list.erase(list.begin() + static_cast<long>(rowOf(node)));
    node->parent = nullptr;
    m_dirty = true;
}

Outline::Node* Outline::appendChild(Node* parent, FILEDATA* data)
{
    auto* node = new Node;
    node->data = data;
    const size_t row = children(parent).size();
    if (m_listener)
        m_listener->aboutToInsert(parent, row);
    attach(node, parent, row);
    ++m_count;
    if (m_listener)
        m_listener->inserted();
    return node;
}

Outline::Node* Outline::insertAfter(Node* selected, FILEDATA* data)
{
    Node* parent = selected ? selected->parent : nullptr;
    const size_t row = selected ? rowOf(selected) + 1 : m_top.size();
    auto* node = new Node;
    node->data = data;
    if (m_listener)
        m_listener->aboutToInsert(parent, row);
    attach(node, parent, row);
    ++m_count;
    if (m_listener)
        m_listener->inserted();
    return node;
}

void Outline::removeSubtree(Node* node)
{
    const size_t first = indexOf(node);
    // Counted before detaching, while the indexes still cover the subtree: first 3 and last 6 take
    // 4 off m_count.
    const size_t removedCount = lastIndexOfSubtree(node) - first + 1;
    if (m_listener)
        m_listener->aboutToRemove(node->parent, rowOf(node));
    detach(node);
    destroy(node);
    m_count -= removedCount;
    if (m_listener)
        m_listener->removed();
}

std::vector<Outline::BranchEntry> Outline::branchOf(const Node* node) const
{
    const size_t first = indexOf(node);
    const size_t last = lastIndexOfSubtree(node);
    const int base = depth(node);
    std::vector<BranchEntry> branch;
    branch.reserve(last - first + 1);
    // A subtree's pre-order indexes are contiguous, so the branch is a slice of m_order, with
    // depths made relative to node.
    for (size_t i = first; i <= last; ++i) {
        Node* n = m_order[i];
        branch.push_back({ n->data, n->depth - base, n->expanded });
    }
    return branch;
}

Outline::Node* Outline::insertBranch(Node* parent, size_t row, const std::vector<BranchEntry>& branch)
{
    // A branch must start at depth 0, and each later entry must be at least 1 deep and at most one
    // deeper than the entry before, so each has a parent earlier in the list.
    if (branch.empty() || branch.front().depth != 0 || row > children(parent).size())
        return nullptr;
    for (size_t i = 1; i < branch.size(); ++i)
        if (branch[i].depth < 1 || branch[i].depth > branch[i - 1].depth + 1)
            return nullptr;
    // Built whole before it is attached, so the listener sees one new row.
    std::vector<Node*> path;
    for (const BranchEntry& e : branch) {
        auto* node = new Node;
        node->data = e.data;
        node->expanded = e.expanded;
        // path holds the chain of ancestors; cutting it to e.depth leaves the entry's parent last.
        // E.g. depths 0,1,2,1: the third entry goes under the second, the fourth under the first.
        path.resize(static_cast<size_t>(e.depth));
        if (!path.empty()) {
            node->parent = path.back();
            path.back()->children.push_back(node);
        }
        path.push_back(node);
    }
    Node* root = path.front();
    if (m_listener)
        m_listener->aboutToInsert(parent, row);
    attach(root, parent, row);
    m_count += branch.size();
    if (m_listener)
        m_listener->inserted();
    return root;
}

bool Outline::moveBranch(Node* node, Node* parent, size_t row)
{
    // isInSubtree also refuses parent equal to node; either would form a cycle.
    if (parent && isInSubtree(parent, node))
        return false;
    const auto& list = children(parent);
    const bool inList = node->parent == parent;
    const size_t others = list.size() - (inList ? 1 : 0);
    if (row > others)
        return false;
    // The node that will follow node, counted without node itself.
    Node* before = nullptr;
    if (row < others) {
        // E.g. [A,B,C,D] with B at row 1 and row 2: others is 3, at is 3, before is D, so the list
        // becomes [A,C,B,D] with B at row 2.
        const size_t at = inList && row >= rowOf(node) ? row + 1 : row;
        before = list[at];
    }
    return moveTo(node, parent, before);
}

bool Outline::moveTo(Node* node, Node* newParent, Node* before)
{
    Node* oldParent = node->parent;
    const size_t srcRow = rowOf(node);
    const size_t dstRow = before ? rowOf(before) : children(newParent).size();
    // Before itself or before its own next sibling is where it already stands.
    if (oldParent == newParent && (dstRow == srcRow || dstRow == srcRow + 1))
        return true; // already there
    if (m_listener)
        m_listener->aboutToMove(oldParent, srcRow, newParent, dstRow);
    detach(node);
    // Detaching shifts later slots of the same list down by one: srcRow 1 and dstRow 3 insert at
    // 2.
    const size_t pos = (oldParent == newParent && dstRow > srcRow) ? dstRow - 1 : dstRow;
    attach(node, newParent, pos);
    if (m_listener)
        m_listener->moved();
    return true;
}

bool Outline::moveLeft(Node* node)
{
    Node* parent = node->parent;
    if (!parent)
        return false;
    // Becomes the sibling right after its old parent, or the grandparent's last child when the
    // parent was last.
    moveTo(node, parent->parent, nextSibling(parent));
    node->data->nLevel = depth(node);
    return true;
}

bool Outline::moveRight(Node* node)
{
    Node* prev = previousSibling(node);
    if (!prev)
        return false;
    moveTo(node, prev, nullptr);
    node->data->nLevel = depth(node);
    return true;
}

bool Outline::moveUp(Node* node)
{
    Node* prev = previousSibling(node);
    if (!prev)
        return false;
    return moveTo(node, node->parent, prev);
}

bool Outline::moveDown(Node* node)
{
    Node* next = nextSibling(node);
    if (!next)
        return false;
    // Inserting before the sibling after next puts node right after next; when next is last,
    // nullptr means the end.
    return moveTo(node, node->parent, nextSibling(next));
}

bool Outline::dropBefore(Node* dragged, Node* target)
{
    if (!dragged || !target || isInSubtree(target, dragged))
        return false;
    return moveTo(dragged, target->parent, target);
}

bool Outline::dropAtEnd(Node* dragged)
{
    if (!dragged)
        return false;
    return moveTo(dragged, nullptr, nullptr);
}

bool Outline::isVisible(const Node* node) const
{
    for (const Node* p = node->parent; p; p = p->parent)
        if (!p->expanded)
            return false;
    return true;
}

Outline::Node* Outline::previousVisible(const Node* node) const
{
    Node* prev = previousSibling(node);
    if (!prev)
        return node->parent;
    // The previous visible row is the previous sibling's last descendant reached through expanded
    // nodes, or the parent when there is no previous sibling.
    while (prev->expanded && !prev->children.empty())
        prev = prev->children.back();
    return prev;
}

Outline::Node* Outline::nextVisible(const Node* node) const
{
    if (node->expanded && !node->children.empty())
        return node->children.front();
    // Otherwise the next sibling of node or of its nearest ancestor that has one; nullptr at the
    // end of the outline.
    for (const Node* n = node; n; n = n->parent)
        if (Node* next = nextSibling(n))
            return next;
    return nullptr;
}

void Outline::collapseAllTopLevel()
{
    // Deeper nodes keep their flags, and the listener is not told.
    for (Node* n : m_top)
        n->expanded = false;
}

void Outline::beginBuild()
{
    if (m_listener)
        m_listener->aboutToReset();
}

Outline::Node* Outline::buildAppend(Node* parent, FILEDATA* data)
{
    auto* node = new Node;
    node->data = data;
    node->parent = parent;
    // The listener is not told per node; beginBuild and endBuild bracket the series as one reset.
    childList(parent).push_back(node);
    ++m_count;
    m_dirty = true;
    return node;
}

void Outline::endBuild()
{
    if (m_listener)
        m_listener->reset();
}

} // namespace sheaf::project
