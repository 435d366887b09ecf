#pragma once
// The tree's selection, which moves only when the item being left lets it
// go: a page that cannot be written keeps its item selected, and the tree
// never shows another item than the editor.
#include <QItemSelectionModel>

#include <functional>

namespace sheaf::ui {

class GuardedSelectionModel : public QItemSelectionModel {
public:
    // Asked before the current item changes from one index to another;
    // false keeps it where it is.
    using Gate = std::function<bool(const QModelIndex& from, const QModelIndex& to)>;

    GuardedSelectionModel(QAbstractItemModel* model, QObject* parent, Gate gate)
        : QItemSelectionModel(model, parent)
        , m_gate(std::move(gate))
    {
    }

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override
    {
        if (index != currentIndex() && !m_gate(currentIndex(), index)) {
            m_refused = index;
            return;
        }
        m_refused = QPersistentModelIndex();
        QItemSelectionModel::setCurrentIndex(index, command);
    }

    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override
    {
        // A click makes the item current, then selects it: a refused item is
        // not selected either.
        if (m_refused.isValid() && selection.contains(m_refused))
            return;
        QItemSelectionModel::select(selection, command);
    }

private:
    Gate m_gate;
    QPersistentModelIndex m_refused;
};

} // namespace sheaf::ui
