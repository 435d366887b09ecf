/*
 * Presents project::Outline as a one-column Qt tree model, where each index's internal pointer is
 * its OutlineNode and the null node stands for the invisible root. For its whole lifetime the
 * model is the outline's listener. It turns each about-to and done callback pair into Qt's
 * matching begin and end calls, so the outline must send every pair around its change, with no
 * pairs nested. Rows come from the outline's children and rowOf.
 */
#include "ui/common/outlinemodel.h"

#include "ui/common/qtext.h"

#include <QApplication>
#include <QPalette>

namespace sheaf::ui {

OutlineModel::OutlineModel(project::Outline& outline, QObject* parent)
    : QAbstractItemModel(parent)
    , m_outline(outline)
{
    m_outline.setListener(this);
}

OutlineModel::~OutlineModel()
{
    // Unregisters so the outline stops calling into a destroyed model.
    m_outline.setListener(nullptr);
}

project::OutlineNode* OutlineModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<project::OutlineNode*>(index.internalPointer()) : nullptr;
}

QModelIndex OutlineModel::indexOf(const project::OutlineNode* node) const
{
    if (!node)
        return {};
    // The row is looked up afresh each time, so indexes made here stay correct after siblings
    // move.
    return createIndex(static_cast<int>(m_outline.rowOf(node)), 0, const_cast<project::OutlineNode*>(node));
}

void OutlineModel::setCutNode(const project::OutlineNode* node)
{
    // Both the old node and the new one are refreshed, so the old one loses its grey; nodeChanged
    // ignores null.
    const project::OutlineNode* old = m_cut;
    m_cut = node;
    nodeChanged(old);
    nodeChanged(node);
}

void OutlineModel::nodeChanged(const project::OutlineNode* node)
{
    if (!node)
        return;
    const QModelIndex i = indexOf(node);
    emit dataChanged(i, i);
}

QModelIndex OutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    // A null parent node yields the top-level children.
    const auto& children = m_outline.children(nodeOf(parent));
    if (row < 0 || column != 0 || static_cast<std::size_t>(row) >= children.size())
        return {};
    return createIndex(row, 0, children[static_cast<std::size_t>(row)]);
}

QModelIndex OutlineModel::parent(const QModelIndex& child) const
{
    const project::OutlineNode* node = nodeOf(child);
    return node ? indexOf(m_outline.parentOf(node)) : QModelIndex();
}

int OutlineModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children.
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(m_outline.children(nodeOf(parent)).size());
}

int OutlineModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant OutlineModel::data(const QModelIndex& index, int role) const
{
    const project::OutlineNode* node = nodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return qs(node->data->sTitle);
    case Qt::ForegroundRole:
        // Greying the dragged node takes precedence over the tag3 colour. An empty variant leaves
        // the view's default colour.
        if (node == m_cut)
            return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        if (node->data->bTag3)
            return m_tag3;
        return {};
    default:
        return {};
    }
}

void OutlineModel::aboutToInsert(project::OutlineNode* parent, std::size_t row)
{
    beginInsertRows(indexOf(parent), static_cast<int>(row), static_cast<int>(row));
}

void OutlineModel::inserted()
{
    endInsertRows();
}

void OutlineModel::aboutToRemove(project::OutlineNode* parent, std::size_t row)
{
    beginRemoveRows(indexOf(parent), static_cast<int>(row), static_cast<int>(row));
}

void OutlineModel::removed()
{
    endRemoveRows();
}

void OutlineModel::aboutToMove(
    project::OutlineNode* srcParent, std::size_t srcRow, project::OutlineNode* dstParent, std::size_t dstRow)
{
    // The outline never asks for a move that the view cannot make; should it,
    // the view is reset rather than told something false.
    m_moveAsReset = !beginMoveRows(indexOf(srcParent), static_cast<int>(srcRow), static_cast<int>(srcRow),
        indexOf(dstParent), static_cast<int>(dstRow));
    // The choice is kept in m_moveAsReset so that moved() makes the end call that matches this
    // begin.
    if (m_moveAsReset)
        beginResetModel();
}

void OutlineModel::moved()
{
    if (m_moveAsReset)
        endResetModel();
    else
        endMoveRows();
}

void OutlineModel::aboutToReset()
{
    beginResetModel();
}

void OutlineModel::reset()
{
    endResetModel();
}

} // namespace sheaf::ui
