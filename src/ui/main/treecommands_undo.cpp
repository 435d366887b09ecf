// Undo and redo of tree edits; see treecommands.h. The steps live in the
// project session (OutlineEdits); this leaves and shows items around them.
#include "ui/main/mainwindow.h"
#include "ui/main/treecommands.h"

#include "ui/common/interaction.h"
#include "ui/common/outlinemodel.h"
#include "ui/common/qtext.h"

#include <QAction>
#include <QTreeView>

namespace sheaf::ui {

void TreeCommands::replayEdit(bool redo)
{
    if (!m_window.session().isOpen())
        return;
    project::OutlineEdits& edits = m_window.session().edits();
    if (!(redo ? edits.canRedo() : edits.canUndo()))
        return;
    // The item shown is left while its node exists: its page is written
    // before the branch that holds it goes.
    if (project::OutlineNode* kept = edits.keptNeighbour(m_window.selectedNode(), redo)) {
        m_window.selectNode(kept);
        if (m_window.selectedNode() != kept)
            return; // the page could not be written and stays on screen
    }
    const project::OutlineEdits::Replayed replayed = redo ? edits.redo() : edits.undo();
    if (!replayed.done) {
        showWarning(&m_window, u8("ツリーの変更を元に戻せませんでした。元に戻す履歴は消去しました。"));
        m_window.showTreeItemNumberToStatusBar();
        return;
    }
    const project::Outline& outline = m_window.session().project().outline;
    project::OutlineNode* shown = nullptr;
    for (std::size_t i = 0; replayed.shown && i < outline.size() && !shown; ++i)
        if (outline.nodeAt(i)->data == replayed.shown)
            shown = outline.nodeAt(i);
    if (shown) {
        // A branch brought back opens as it was when it went.
        for (std::size_t i = outline.indexOf(shown); i <= outline.lastIndexOfSubtree(shown); ++i)
            if (project::OutlineNode* n = outline.nodeAt(i); n->expanded)
                m_tree->expand(m_model->indexOf(n));
        m_window.selectNode(shown);
        m_tree->scrollTo(m_model->indexOf(shown));
        m_model->nodeChanged(shown);
    }
    // The tag commands show the item on screen, whose tags the step may have switched.
    if (project::OutlineNode* selected = m_window.selectedNode()) {
        const project::FILEDATA& item = *selected->data;
        m_window.action(QStringLiteral("actPop1Tag1"))->setChecked(item.bTag1);
        m_window.action(QStringLiteral("actPop1Tag2"))->setChecked(item.bTag2);
        m_window.action(QStringLiteral("actPop1Tag3"))->setChecked(item.bTag3);
    }
    m_window.showTreeItemNumberToStatusBar();
}

} // namespace sheaf::ui
