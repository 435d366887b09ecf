// Project commands of the main window: new, open, save, save as.
#include "ui/common/errorreport.h"
#include "ui/main/mainstatusbar.h"
#include "ui/main/mainwindow.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/text/sjis.h"
#include "ui/common/busycursor.h"
#include "ui/common/diskchange.h"
#include "ui/common/interaction.h"
#include "ui/common/outlinemodel.h"
#include "ui/common/pageeditor.h"
#include "ui/common/qtext.h"
#include "ui/common/screenfit.h"
#include "ui/common/shell.h"
#include "ui/main/newprojectdialog.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>

namespace sheaf::ui {
namespace {

// What the tree warning adds when records were kept without a node.
QString unattachedNote(std::size_t count)
{
    // With no unattached records the warning gets no extra text.
    if (count == 0)
        return {};
    return u8("\n\n階層が 2 段以上深くなる項目があるため、%1 個の項目をツリーに入れられませんでした。"
              "これらの項目はファイルに書かれていたとおりに残し、保存するときはツリーの項目の後ろに書き戻します。")
        .arg(count);
}

// Bounds of zeros (a project made by the command) or of a screen that is no
// longer there give the default window.
QRect usableBounds(const QRect& stored)
{
    const QRect fallback(100, 100, 870, 460);
    // A stored width or height under 100 pixels, for example all zeros, gives the fixed default
    // rectangle.
    if (stored.width() < 100 || stored.height() < 100)
        return fallback;
    // The stored bounds are kept, through fitToScreen, when a part at least 50 by 50 pixels lies
    // on the available area of some screen. For example, a window at x 3000 with only a 1920-wide
    // screen overlaps nothing and gets the default.
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect seen = screen->availableGeometry().intersected(stored);
        if (seen.width() >= 50 && seen.height() >= 50)
            return fitToScreen(stored);
    }
    return fallback;
}

} // namespace

// A note of any kind other than Failed or TakenOver shows nothing.
void MainWindow::showLockNote(const project::ProjectSession::LockNote& note)
{
    // The note stands in panel 0 until the next page path replaces it.
    if (note.kind == project::ProjectSession::LockNote::Failed)
        m_status->showNote(u8("ロックファイルを作成できませんでした: ") + nativePath(note.text));
    else if (note.kind == project::ProjectSession::LockNote::TakenOver)
        m_status->showNote(u8("終了したプログラムのロックを引き継ぎました（") + qs(note.text) + u8("）"));
}

// Returns true when the caller may drop the current project. That happens when none is open, or
// when the page was written and the tree was unchanged, the user declined saving it, or the save
// succeeded. Answering No drops the tree changes. False keeps the current project as it is.
bool MainWindow::leaveForAnotherProject()
{
    if (!m_session.isOpen())
        return true;
    if (!leaveItem())
        return false; // the page could not be written: stay with it
    if (m_session.treeChangedSinceSave()
        && interaction().message(this, MessageKind::Confirmation,
               u8("現在の SHF3 ファイルのツリーは変更されています。保存しますか？"), Yes | No, Yes)
            == Yes)
        return saveProjectFile() == SaveOutcome::Saved;
    return true;
}

// True when nothing exists at the path or the user answers Yes; the default button is No.
bool MainWindow::confirmReplace(const std::string& projectPath)
{
    if (!fs::exists(projectPath))
        return true;
    return interaction().message(this, MessageKind::Confirmation,
               u8("SHF3 ファイル\n") + nativePath(projectPath) + u8("\nはすでにあります。置き換えますか？"), Yes | No,
               No)
        == Yes;
}

// Replacement is confirmed before anything of the open project is touched. Then the current page
// is left and everything is saved, and only after that is the page closed and the new project
// started.
void MainWindow::actFileNewExecute()
{
    NewProjectDialog dialog(this, m_iniPath, NewProjectDialog::defaultFolder());
    if (interaction().execDialog(dialog) == QDialog::Accepted) {
        try {
            const std::string path = corePath(dialog.projectPath());
            if (!confirmReplace(path))
                return;
            if (m_session.isOpen()) {
                if (!leaveItem())
                    return;
                actFileSaveAllExecute();
            }
            // While this flag is set, currentNodeChanged and pageTabChanged return at once. The
            // tree changes made by close and startNew therefore neither leave nor enter items.
            m_inSelectionChange = true;
            m_page.close();
            m_lstSearch->clear();
            resetHistory();
            project::OutlineNode* first = nullptr;
            QString failure;
            try {
                first = m_session.startNew(path);
            } catch (const SheafError& e) {
                failure = messageText(e) + QLatin1Char('\n') + u8("ページを作成できませんでした");
            }
            m_inSelectionChange = false;
            showMarks();
            // A null first node shows failure, which holds the SheafError text and the page
            // message when startNew threw.
            if (!first) {
                showError(this, failure);
            } else {
                showLockNote(m_session.takeLock());
                selectNode(first);
                setCaption(path);
                // Saving all at once writes the new project's file alongside its first page.
                actFileSaveAllExecute();
                if (dialog.shortcutWanted())
                    createDesktopShortcut(path);
            }
        } catch (const std::exception& e) {
            reportError(this, e);
        }
    }
    // Box mode is switched off whether the dialog was accepted or not.
    m_editorText->setBoxSelection(false);
    action(QStringLiteral("actEditBoxMode"))->setChecked(false);
}

void MainWindow::actFileOpenExecute()
{
    const QString chosen = interaction().openFile(this, u8(".shf3 ファイルを選択してください"), QString(),
        QStringLiteral("*.shf3"), u8("SHF3 ファイル|*.shf3|SHF ファイル|*.shf|すべてのファイル|*.*"));
    if (chosen.isEmpty())
        return;
    try {
        openProject(corePath(chosen));
    } catch (const std::exception& e) {
        reportError(this, e);
    }
}

// The file is checked, the lock question is asked, and the open project is left, in that order,
// before loadProject replaces anything.
void MainWindow::openProject(const std::string& path)
{
    BusyCursor busy;
    m_openOnStart = false;
    // Nothing is created and nothing of the open project is touched before the
    // file is known to be a project that can be read whole.
    try {
        project::checkProjectFile(path);
    } catch (const SheafError& e) {
        reportError(this, e);
        return;
    }
    // A lock held by a live owner needs an explicit Yes to open anyway; the default is No.
    if (const auto owner = project::ProjectLock::liveOwner(path)) {
        if (interaction().message(this, MessageKind::Confirmation,
                qs(project::lockHeldMessage(*owner))
                    + u8(
                        "\n同時に編集すると、互いのページやツリーの変更を上書きしてしまいます。\nそれでも開きますか？"),
                Yes | No, No)
            != Yes)
            return;
    }
    if (leaveForAnotherProject())
        loadProject(path);
}

// serial chooses the item to select. A serial of 0, or one that matches no node, selects the first
// node. The flag is set around m_session.open so that the tree's reset does not leave or enter
// items.
void MainWindow::loadProject(const std::string& path, std::int32_t serial)
{
    BusyCursor busy;
    project::OpenResult opened;
    m_inSelectionChange = true;
    try {
        opened = m_session.open(path);
    } catch (const SheafError& e) {
        m_inSelectionChange = false;
        reportError(this, e);
        return;
    }
    m_page.close(); // its item went with the records read before
    m_inSelectionChange = false;
    m_lstSearch->clear();
    resetHistory();
    applyBounds(m_session.project().header);
    showMarks();
    if (opened.treeWarning)
        showWarning(this, qs(*opened.treeWarning) + unattachedNote(opened.unattached));
    const project::Outline& outline = m_session.project().outline;
    project::OutlineNode* first = outline.nodeAt(0);
    for (std::size_t i = 0; serial > 0 && i < outline.size(); ++i)
        if (outline.nodeAt(i)->data->nSerial == serial) {
            first = outline.nodeAt(i);
            break;
        }
    selectNode(first);
    showLockNote(m_session.takeLock());
    setCaption(path);
    m_editorText->setBoxSelection(false);
    action(QStringLiteral("actEditBoxMode"))->setChecked(false);
    layoutWindow();
}

// The window is un-maximised so that setGeometry sets the normal bounds, and is then maximised
// again. For the tree width, a stored 250 in a 900-wide splitter gives panes of 250 and 650. The
// right pane never gets less than 1, and the window width is used while the splitter has no width
// yet.
void MainWindow::applyBounds(const project::PROJECTHEADER& h)
{
    // The project's bounds are the restored ones: a maximised window stays so.
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMaximized)
        setWindowState(state & ~Qt::WindowMaximized);
    setGeometry(usableBounds(QRect(h.nLeft, h.nTop, h.nWidth, h.nHeight)));
    if (state & Qt::WindowMaximized)
        setWindowState(state);
    if (h.nTreeWidth > 0) {
        const int total = m_splitter->width() > 0 ? m_splitter->width() : width();
        m_splitter->setSizes({ h.nTreeWidth, std::max(1, total - h.nTreeWidth) });
    }
}

project::WindowBounds MainWindow::bounds() const
{
    // A maximised window stores its normal geometry, so the project reopens at the restored size.
    // The fifth value is the tree pane's width, which is 0 when the splitter has no panes.
    const QRect g = isMaximized() && normalGeometry().isValid() ? normalGeometry() : geometry();
    return { g.x(), g.y(), g.width(), g.height(), m_splitter->sizes().value(0) };
}

void MainWindow::actFileSaveAllExecute()
{
    if (!m_session.isOpen())
        return;
    // The titles stored are the pages' first lines, saved or not.
    actFileSaveExecute();
    syncPageText();
    takeTitle();
    saveProjectFile();
}

// Returns Saved, Failed, Discarded or Declined. A file that changed on disk gets the question
// first. Overwrite goes on to save, Discard and Cancel write nothing, and closing is passed to the
// question.
MainWindow::SaveOutcome MainWindow::saveProjectFile(bool closing)
{
    if (const auto change = m_session.diskChange(); change != project::FileIdentity::Change::None) {
        switch (askAboutChangedFile(this, m_session.savePath(), change,
            u8("このウィンドウでのツリーの変更は失われます（ページは保存済みです）。"), { QString(), closing })) {
        // Reload re-reads the save path and reselects the current item by its serial. It reports
        // Declined because nothing was written, and nothing is reloaded if the page cannot be
        // left.
        case DiskAnswer::Reload: {
            // The file named in the question is the one read: for a legacy
            // project, the newer ".shf3" beside it.
            project::OutlineNode* node = selectedNode();
            const std::int32_t serial = node ? node->data->nSerial : 0;
            if (leaveItem())
                loadProject(m_session.savePath(), serial);
            return SaveOutcome::Declined;
        }
        case DiskAnswer::Overwrite:
            break;
        case DiskAnswer::Discard:
            return SaveOutcome::Discarded;
        case DiskAnswer::Cancel:
            return SaveOutcome::Declined;
        }
    }
    BusyCursor busy;
    try {
        m_session.save(bounds());
        return SaveOutcome::Saved;
    } catch (const SheafError& e) {
        reportError(this, e);
        return SaveOutcome::Failed;
    }
}

// The new path is built from the current project's folder and the typed name, which defaults to
// Temp. A live lock on that path stops the command. After the rename, everything is saved under
// the new path before the new paths are taken and the lock note, shortcut and caption follow.
void MainWindow::actFileSaveAsExecute()
{
    if (!m_session.isOpen())
        return; // there is no folder to save into
    const auto answer = interaction().inputText(
        this, u8("名前を付けて保存"), u8("新しい SHF3 ファイル名（拡張子は不要）"), QStringLiteral("Temp"));
    if (!answer)
        return;
    try {
        const std::string path = project::newProjectPath(fs::folderPart(m_session.paths().projectPath), sj(*answer));
        if (const auto owner = project::ProjectLock::liveOwner(path)) {
            showWarning(this, qs(project::lockHeldMessage(*owner)));
            return;
        }
        // Saving under the current project's own path asks no replacement question.
        if (path != m_session.paths().projectPath && !confirmReplace(path))
            return;
        m_session.rename(path);
        actFileSaveAllExecute();
        m_session.takeNewPaths();
        showLockNote(m_session.takeLock());
        createDesktopShortcut(path);
        setCaption(path);
    } catch (const std::exception& e) {
        reportError(this, e);
    }
}

// The shortcut is made only when the project file exists; its working directory is the project's
// folder.
void MainWindow::createDesktopShortcut(const std::string& projectPath)
{
    const QString target = nativePath(projectPath);
    if (!QFileInfo::exists(target))
        return;
    ShortcutLink link;
    link.TargetFile = target;
    link.WorkingDirectory = QFileInfo(target).absolutePath();
    link.createLink(this);
}

} // namespace sheaf::ui
