// The main window's commands: actions with their captions, shortcuts and handlers.
#include "ui/common/errorreport.h"
#include "ui/main/mainwindow.h"

#include "ui/common/aboutbox.h"
#include "ui/common/interaction.h"
#include "ui/common/pageeditor.h"
#include "ui/common/qtext.h"
#include "ui/main/functionkeybar.h"
#include "ui/main/mainactions.h"
#include "ui/main/mainstatusbar.h"
#include "ui/main/pageeditcommands.h"
#include "ui/print/printsetupdialog.h"
#include "ui/settings/shortcutlistwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolBar>

namespace sheaf::ui {

// Builds the actions with makeActions and connects each named action to its handler. It must run
// before anything looks up an action by name or reads m_markMenuItems. Both editors then get the
// same window shortcuts, taken from the complete set.
void MainWindow::createActions()
{
    m_actions = makeActions(this);
    // Helper for commands whose handler ignores the checked flag. It connects the triggered signal
    // of the action found by its Latin-1 name.
    const auto run = [this](const char* name, const std::function<void()>& handler) {
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this, handler);
    };
    run("actFileNew", [this] { actFileNewExecute(); });
    run("actFileOpen", [this] { actFileOpenExecute(); });
    run("actFileSaveAll", [this] { actFileSaveAllExecute(); });
    run("actFileSave", [this] { actFileSaveExecute(); });
    run("actFileSaveHtml", [this] { writeHtml(false); });
    run("actFileSaveAs", [this] { actFileSaveAsExecute(); });
    // Printing works on the selected tree item only; with no selection the command does nothing.
    // The dialog gets the ini path and the item's file name.
    run("actFilePrint", [this] {
        if (project::OutlineNode* node = selectedNode()) {
            PrintSetupDialog dialog(this, m_iniPath, node->data->sFileName);
            interaction().execDialog(dialog);
            // A print to a file says where the file went.
            if (!dialog.pdfFile().isEmpty())
                m_status->showNote(u8("PDF ファイルに印刷しました: ") + QDir::toNativeSeparators(dialog.pdfFile()));
        }
    });
    run("actFileExit", [this] { close(); });

    // The history steps first, and then the window goes to the entry it returns. If that entry is
    // the item already shown, selectNode tells the history that nothing moved.
    run("actEditBackward", [this] { goToHistoryEntry(m_history.stepBack()); });
    run("actEditForward", [this] { goToHistoryEntry(m_history.stepForward()); });
    // Box mode listens to toggled, not triggered. This keeps the editor's box selection in step
    // when code unchecks the action, as enterItem and actFileNewExecute do.
    connect(action(QStringLiteral("actEditBoxMode")), &QAction::toggled, this,
        [this](bool checked) { m_editorText->setBoxSelection(checked); });
    // Undo, copy and cut go to activeEditor: the text editor on the text tab, the HTML editor on
    // the other tabs. Select-all and the Pop2 commands below always act on the text editor.
    run("actEditUndo", [this] { activeEditor()->undo(); });
    run("actEditCopy", [this] { activeEditor()->copy(); });
    run("actEditCut", [this] { activeEditor()->cut(); });
    // Paste goes into the search box only while that box has focus and the clipboard holds text.
    // Otherwise the active editor pastes.
    run("actEditPaste", [this] {
        if (m_cmbSearch->lineEdit()->hasFocus() && !QApplication::clipboard()->text().isEmpty())
            m_cmbSearch->lineEdit()->insert(QApplication::clipboard()->text());
        else
            activeEditor()->paste();
    });
    run("actEditSelectAll", [this] { m_editorText->selectAll(); });
    run("actPop2Sort1", [this] { sortSelection(m_editorText, false); });
    run("actPop2Sort2", [this] { sortSelection(m_editorText, true); });
    run("actPop2DeleteReturn0", [this] { joinSelection(m_editorText, false); });
    run("actPop2DeleteReturn1", [this] { joinSelection(m_editorText, true); });
    run("actPop2StartPos", [this] { caretToEnd(m_editorText, false); });
    run("actPop2EndPos", [this] { caretToEnd(m_editorText, true); });
    run("actPop2IndentTabInsert", [this] { indentSelection(m_editorText, true, true); });
    run("actPop2IndentTabDelete", [this] { indentSelection(m_editorText, true, false); });
    run("actPop2IndentSpaceInsert", [this] { indentSelection(m_editorText, false, true); });
    run("actPop2IndentSpaceDelete", [this] { indentSelection(m_editorText, false, false); });

    // Actions funcKeyF1 to funcKeyF12 map to key indices 0 to 11. Passing false means an exception
    // from the command is rethrown, not reported here.
    for (int k = 0; k < 12; ++k)
        connect(action(QStringLiteral("funcKeyF%1").arg(k + 1)), &QAction::triggered, this,
            [this, k] { runFunctionKey(k, false); });
    connect(action(QStringLiteral("actToolbarSearch")), &QAction::toggled, this, [this] { applyLineColouring(); });
    connect(action(QStringLiteral("actShowToolbar")), &QAction::toggled, this,
        [this](bool on) { m_toolBar->setVisible(on); });
    connect(action(QStringLiteral("actShowStatusbar")), &QAction::toggled, this,
        [this](bool on) { statusBar()->setVisible(on); });
    // The function-key bar takes room in the window, so layoutWindow runs after its visibility
    // changes.
    connect(action(QStringLiteral("actShowFuncKey")), &QAction::toggled, this, [this](bool on) {
        m_funcKeys->setVisible(on);
        layoutWindow();
    });
    run("actShowHScroll", [this] { actShowHScrollExecute(); });
    // Each use opens a new shortcut list window with the main window as parent.
    run("actShowKeyboard", [this] { (new ShortcutListWindow(this, m_iniPath))->show(); });
    run("actHelp", [this] { m_help.openTopic(this, QString()); });
    run("actCustomize", [this] { actCustomizeExecute(); });
    run("actVersion", [this] {
        AboutBox box(this, QStringLiteral("Sheaf3"), QString());
        interaction().execDialog(box);
    });
    // Mark menu items mnuPop1Mark1 to mnuPop1Mark3 are kept at indices 0 to 2, and each toggles
    // mark k.
    for (int k = 0; k < 3; ++k) {
        m_markMenuItems[k] = action(QStringLiteral("mnuPop1Mark%1").arg(k + 1));
        connect(m_markMenuItems[k], &QAction::triggered, this, [this, k] { toggleMark(k); });
    }
    m_editorText->setWindowShortcuts(windowShortcuts(m_actions));
    m_editorHtml->setWindowShortcuts(windowShortcuts(m_actions));
}

// Triggers the command assigned to function key index key (0 is F1) with its enabled flag forced
// on, so a command that updateActions disabled still runs. The Restore destructor puts back the
// earlier flag, also when trigger throws. A key whose action lookup gives null runs nothing.
void MainWindow::runFunctionKey(int key, bool fromButton)
{
    QAction* command = action(m_funcKeys->actionOf(key));
    try {
        // The key runs the command's handler as such: an action's enabled
        // state follows the text editor (copy has no selection there while
        // the HTML editor holds one), so it is let through for this run.
        if (command) {
            struct Restore {
                QAction* action;
                bool enabled;
                ~Restore() { action->setEnabled(enabled); }
            } restore { command, command->isEnabled() };
            command->setEnabled(true);
            command->trigger();
        }
    } catch (const std::exception& e) {
        // A press from the keyboard rethrows the error to the caller; a press from the bar's
        // button reports it here with the handler prefix.
        if (!fromButton)
            throw;
        reportError(this, e, QStringLiteral("btnFuncKey1Click: "));
    }
}

} // namespace sheaf::ui
