#pragma once
// Moving a node with the mouse: Shift + press, then 5 pixels of movement,
// start a drag; the drop inserts the node before the node under the mouse,
// or appends it at the end of the top level below the last item.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>
#include <QTimer>

#include <memory>

class QTreeView;

namespace sheaf::project {
struct OutlineNode;
}

namespace sheaf::ui {

class OutlineModel;
class MainWindow;

// Scrolls the tree while a drag holds the mouse near its top or bottom.
class DragAutoScroll : public QObject {
    Q_OBJECT
public:
    enum Direction { None = 0, Down = 1, Up = 2 };
    explicit DragAutoScroll(QTreeView* tree);
    // pos in the tree's viewport coordinates.
    void track(const QPoint& pos);
    Direction direction() const { return m_direction; }
    QRect upperZone() const { return m_upper; }
    QRect lowerZone() const { return m_lower; }

private:
    void scroll();
    QTreeView* m_tree;
    QTimer m_timer;
    Direction m_direction = None;
    QRect m_upper;
    QRect m_lower;
};

// Tag-3 items: their colour, and silver behind them when selected.
class TreeItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TreeItemDelegate(QObject* parent, OutlineModel* model)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {
    }
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    OutlineModel* m_model;
};

class TreeDragHandler : public QObject {
    Q_OBJECT
public:
    TreeDragHandler(MainWindow* window, QTreeView* tree, OutlineModel* model);
    ~TreeDragHandler() override;
    bool dragging() const { return m_dragged != nullptr; }
    DragAutoScroll* scroller() const { return m_scroller.get(); }
    // What the status bar says while the mouse drags in the tree: how to move
    // an item (a plain drag only selects), and what a drop does.
    static QString plainDragHint();
    static QString shiftDragHint();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    enum class DropKind { Before, AtEnd, Nothing };
    DropKind dropAt(const QPoint& pos, project::OutlineNode** target) const;
    void finish();

    MainWindow* m_window;
    QTreeView* m_tree;
    OutlineModel* m_model;
    bool m_pressed = false;
    bool m_plainPress = false;
    bool m_hintShown = false;
    QPoint m_pressPos;
    project::OutlineNode* m_dragged = nullptr;
    std::unique_ptr<DragAutoScroll> m_scroller;
};

} // namespace sheaf::ui
