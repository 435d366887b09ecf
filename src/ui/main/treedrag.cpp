/*
 * Moves outline nodes by Shift-drag in the tree view, scrolls the tree during such a drag, and
 * sets the selected look of tag-3 items. TreeDragHandler filters the tree's key events and its
 * viewport's mouse events. A Shift press is swallowed and arms a drag. Moving 5 or more pixels
 * then takes the selected node as the dragged one, marks it as cut in the model and starts a
 * DragAutoScroll. The release asks dropAt where the node landed and records the move in the
 * session's edits. finish() resets this shared state; the release, the cancel and Escape all call
 * it.
 */
#include "ui/main/treedrag.h"

#include "ui/common/colors.h"
#include "ui/common/outlinemodel.h"
#include "ui/common/qtext.h"
#include "ui/main/mainstatusbar.h"
#include "ui/main/mainwindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeView>

#include <utility>

namespace sheaf::ui {

// The zones are fixed here. The upper zone is the rectangle of the row at the viewport's top,
// widened to the left edge, and is empty when no row is there. The lower zone is a 30-pixel band
// along the viewport's bottom. The timer ticks every 150 ms for as long as this object lives.
DragAutoScroll::DragAutoScroll(QTreeView* tree)
    : m_tree(tree)
{
    // Both zones are fixed when the drag starts.
    const QModelIndex top = tree->indexAt(QPoint(1, 1));
    m_upper = top.isValid() ? tree->visualRect(top) : QRect();
    if (m_upper.isValid())
        m_upper.setLeft(0);
    const QSize size = tree->viewport()->size();
    m_lower = QRect(0, size.height() - 30, size.width(), 30);
    m_timer.setInterval(150);
    connect(&m_timer, &QTimer::timeout, this, &DragAutoScroll::scroll);
    m_timer.start();
}

// This only records the direction; scroll() does the moving on each tick. Holding the mouse still
// in a zone therefore keeps scrolling. The upper zone is tested first.
void DragAutoScroll::track(const QPoint& pos)
{
    if (m_upper.contains(pos))
        m_direction = Up;
    else if (m_lower.contains(pos))
        m_direction = Down;
    else
        m_direction = None;
}

// Each tick moves the bar one step. QScrollBar keeps the value within its range, so scrolling
// stops at either end.
void DragAutoScroll::scroll()
{
    QScrollBar* bar = m_tree->verticalScrollBar();
    if (m_direction == Up)
        bar->setValue(bar->value() - 1);
    else if (m_direction == Down)
        bar->setValue(bar->value() + 1);
}

// Only a selected item with tag 3 is changed. Every other item keeps the style the base class
// builds from the model.
void TreeItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const project::OutlineNode* node = m_model->nodeOf(index);
    if (node && node->data->bTag3 && (option->state & QStyle::State_Selected)) {
        // The tree's own text colour, not the tag-3 colour the model gives,
        // on silver; on a dark grey when the tree is dark, for its light text.
        const auto* view = qobject_cast<const QWidget*>(parent());
        // Without a widget parent, the application's default palette decides whether the tree
        // counts as dark.
        const QPalette treePalette = view ? view->palette() : QPalette();
        option->palette.setColor(
            QPalette::Highlight, paletteIsDark(treePalette) ? QColor(0x5A, 0x5A, 0x5A) : QColor(0xC0, 0xC0, 0xC0));
        option->palette.setColor(QPalette::HighlightedText, treePalette.color(QPalette::Text));
    }
}

// The viewport delivers the mouse events and the tree delivers the Escape key. The tree becomes
// the delegate's parent and owns it.
TreeDragHandler::TreeDragHandler(MainWindow* window, QTreeView* tree, OutlineModel* model)
    : m_window(window)
    , m_tree(tree)
    , m_model(model)
{
    tree->viewport()->installEventFilter(this);
    tree->installEventFilter(this);
    tree->setItemDelegate(new TreeItemDelegate(tree, model));
}

TreeDragHandler::~TreeDragHandler() = default;

// Classifies a point given in viewport coordinates. Over a row, target becomes that row's node.
// The answer is Before over the text (plus 6 pixels), over the indentation left of the button, and
// over the button area of a childless row. It is Nothing over the expand button of a row with
// children and right of the text. Off every row, target is left untouched.
TreeDragHandler::DropKind TreeDragHandler::dropAt(const QPoint& pos, project::OutlineNode** target) const
{
    const QModelIndex index = m_tree->indexAt(pos);
    if (!index.isValid()) {
        // Below the items: the empty area under the last row.
        const int rows = m_model->rowCount();
        // Descends through expanded last children to the row drawn last, e.g. the third child of
        // an expanded last top item that has three children.
        QModelIndex bottom = m_model->index(rows - 1, 0);
        while (bottom.isValid() && m_tree->isExpanded(bottom) && m_model->rowCount(bottom) > 0)
            bottom = m_model->index(m_model->rowCount(bottom) - 1, 0, bottom);
        // The rows > 0 test covers an empty tree, where bottom is invalid.
        if (rows > 0 && pos.y() > m_tree->visualRect(bottom).bottom())
            return DropKind::AtEnd;
        return DropKind::Nothing;
    }
    const QRect label = m_tree->visualRect(index);
    // For example, with the label's left edge at 40 and the text 100 pixels wide, x from 40 to 146
    // gives Before.
    const int textRight = label.left() + m_tree->fontMetrics().horizontalAdvance(index.data().toString()) + 6;
    *target = m_model->nodeOf(index);
    if (pos.x() >= label.left() && pos.x() <= textRight)
        return DropKind::Before;
    const int buttonLeft = label.left() - m_tree->indentation();
    if (pos.x() < buttonLeft)
        return DropKind::Before; // the indent area
    if (pos.x() < label.left())
        return m_model->rowCount(index) > 0 ? DropKind::Nothing : DropKind::Before; // the expand button
    return DropKind::Nothing; // right of the label
}

QString TreeDragHandler::plainDragHint()
{
    return u8("項目を移動するには、Shift キーを押しながらドラッグします。");
}

QString TreeDragHandler::shiftDragHint()
{
    return u8("ドロップした項目の前に移動します（ツリーの下の空き領域ならいちばん最後へ。Esc で中止）。");
}

// The hint is cleared only when a drag showed it. Resetting the scroller stops its timer.
void TreeDragHandler::finish()
{
    if (m_dragged)
        m_window->status().clearHint();
    m_model->setCutNode(nullptr);
    m_scroller.reset();
    m_dragged = nullptr;
    m_pressed = false;
}

bool TreeDragHandler::eventFilter(QObject* watched, QEvent* e)
{
    // Escape cancels the drag and is consumed, so the tree never acts on it and nothing moves.
    if (watched == m_tree && e->type() == QEvent::KeyPress && m_dragged
        && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        finish();
        return true;
    }
    if (watched != m_tree->viewport())
        return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        m_pressPos = me->position().toPoint();
        if (me->modifiers() & Qt::ShiftModifier) {
            m_pressed = true;
            return true; // a Shift press starts a drag, not a selection
        }
        // Only a plain left press can later show the plain-drag hint.
        m_plainPress = me->button() == Qt::LeftButton;
        return false;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        const QPoint pos = me->position().toPoint();
        // The threshold is the Manhattan distance from the press, e.g. 3 right plus 2 down reaches
        // 5. With no selected node, the press is dropped instead.
        if (m_pressed && !m_dragged && (pos - m_pressPos).manhattanLength() >= 5) {
            m_dragged = m_window->selectedNode();
            if (!m_dragged) {
                m_pressed = false;
                return false;
            }
            m_model->setCutNode(m_dragged);
            m_scroller = std::make_unique<DragAutoScroll>(m_tree);
            m_window->status().showHint(shiftDragHint());
        }
        // While a drag runs, moves only feed the scroller and are consumed, so the selection does
        // not follow the mouse.
        if (m_dragged) {
            m_scroller->track(pos);
            return true;
        }
        // A plain drag only selects: the status bar tells how an item is moved.
        if (m_plainPress && !m_hintShown && (me->buttons() & Qt::LeftButton)
            && (pos - m_pressPos).manhattanLength() >= 5) {
            m_hintShown = true;
            m_window->status().showHint(plainDragHint());
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        m_plainPress = false;
        // std::exchange clears the flag and tells whether a plain-drag hint is on screen.
        if (std::exchange(m_hintShown, false))
            m_window->status().clearHint();
        if (!m_pressed)
            return false;
        if (m_dragged) {
            project::OutlineNode* dragged = m_dragged;
            project::OutlineNode* target = nullptr;
            // The drop is classified before finish() clears m_dragged. The move is then recorded
            // through the session's edits, and for Nothing the lambda returns false.
            const DropKind kind = dropAt(static_cast<QMouseEvent*>(e)->position().toPoint(), &target);
            finish();
            project::Outline& outline = m_model->outline();
            const bool moved = m_window->session().edits().move(dragged, [&] {
                return kind == DropKind::Before ? outline.dropBefore(dragged, target)
                    : kind == DropKind::AtEnd   ? outline.dropAtEnd(dragged)
                                                : false;
            });
            if (moved)
                m_window->selectNode(dragged);
            m_window->showTreeItemNumberToStatusBar();
        } else {
            finish();
        }
        // The release of a Shift press is always consumed, whether or not a drag started.
        return true;
    }
    default:
        return false;
    }
}

} // namespace sheaf::ui
