// The visit history and the marks of the main window, and opening the tree to a node.
#include "ui/main/mainwindow.h"

#include "ui/common/busycursor.h"
#include "ui/common/outlinemodel.h"
#include "ui/common/qtext.h"

#include <QToolButton>
#include <QTreeView>

namespace sheaf::ui {

void MainWindow::expandToNode(project::OutlineNode* node)
{
    std::vector<project::OutlineNode*> ancestors;
    for (project::OutlineNode* p = m_session.project().outline.parentOf(node); p;
         p = m_session.project().outline.parentOf(p))
        ancestors.push_back(p);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        m_tree->expand(m_model->indexOf(*it));
}

void MainWindow::syncHistoryActions()
{
    action(QStringLiteral("actEditBackward"))->setEnabled(m_history.backEnabled());
    action(QStringLiteral("actEditForward"))->setEnabled(m_history.forwardEnabled());
}

void MainWindow::resetHistory()
{
    // Positions of another project mean nothing here: the log starts again
    // as at start-up.
    m_history = project::VisitHistory();
    m_history.recordVisit(0);
    syncHistoryActions();
}

void MainWindow::goToHistoryEntry(std::int32_t index)
{
    BusyCursor busy;
    syncHistoryActions();
    // A position beyond the current tree selects nothing.
    project::OutlineNode* node
        = index >= 0 ? m_session.project().outline.nodeAt(static_cast<std::size_t>(index)) : nullptr;
    if (node)
        selectNode(node);
    else
        m_history.navigationDidNotMove();
}

void MainWindow::showMarks()
{
    for (int k = 0; k < 3; ++k) {
        const project::ProjectMark& mark = m_session.mark(k);
        m_markButtons[k]->setEnabled(mark.serial > 0);
        m_markButtons[k]->setToolTip(qs(mark.text));
        m_markMenuItems[k]->setChecked(mark.serial > 0);
    }
}

void MainWindow::forgetDeletedMarks()
{
    // A mark of a deleted item would jump nowhere: it is cleared, not left set.
    if (m_session.clearMarksOfMissingItems())
        showMarks();
}

void MainWindow::toggleMark(int mark)
{
    // Nothing to mark without a project; the menu item keeps the mark's state.
    if (!m_session.project().items.empty()) {
        project::OutlineNode* node = selectedNode();
        m_session.toggleMark(mark, node ? node->data : nullptr);
    }
    showMarks();
}

} // namespace sheaf::ui
