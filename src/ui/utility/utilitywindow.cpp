/*
 * Builds the maintenance utility's main window: six tabs, a three-panel status bar, menus and the
 * stored window position, plus the helpers that the listing and tool tabs share. Widgets are
 * created with object names and later looked up by those names through field() and findChild, so a
 * name used at construction must match every lookup. When a tab is chosen, pageChanged checks the
 * project path from the first tab, copies it into that tab's own field and enables its run button.
 * m_identity records the project file as this window last read it. A tool that writes a project
 * first takes the lock through mayChange and then, where it calls it, confirms through stillAsRead
 * that the file has not changed on disk since it was read.
 */
#include "ui/utility/utilitywindow.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/project/changelock.h"
#include "core/project/project.h"
#include "core/project/projectfile.h"
#include "core/project/projectlock.h"
#include "core/project/projectrecords.h"
#include "core/settings/settingspath.h"
#include "core/text/collate.h"
#include "core/text/sjis.h"
#include "core/text/text.h"
#include "core/utility/itemlisting.h"
#include "core/utility/maintenance.h"
#include "ui/common/busycursor.h"
#include "ui/common/diskchange.h"
#include "ui/common/errorreport.h"
#include "ui/common/interaction.h"
#include "ui/common/progressbar.h"
#include "ui/common/qtext.h"
#include "ui/common/statuspanels.h"
#include "ui/common/windowposition.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace sheaf::ui {
UtilityWindow::UtilityWindow()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Sheafutil3"));
    // The same ini path is used to read the window position at the end of the constructor and to
    // store it again in closeEvent.
    m_iniPath = settings::settingsIniPath();
    m_help.setHelpFile(settings::helpFilePath());

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    // The order of these tabs fixes the indices that pageChanged switches on: 0 project, 1 list, 2
    // serial, 3 split, 4 delete, 5 tag 2.
    m_pages->addTab(buildProjectTab(), u8("SHF3 ファイル"));
    m_pages->addTab(buildListTab(), u8("ファイルの一覧"));
    m_pages->addTab(buildSerialTab(), u8("ファイル名の調整"));
    m_pages->addTab(buildSplitTab(), u8("ファイルの分割"));
    m_pages->addTab(buildDeleteTab(), u8("不要ファイルを削除"));
    m_pages->addTab(buildTag2Tab(), u8("タグ２の調整"));
    setCentralWidget(m_pages);
    // The signal is connected only after all six tabs exist, so building the tabs never runs
    // pageChanged, and its lookups by name always find their widgets.
    connect(m_pages, &QTabWidget::currentChanged, this, &UtilityWindow::pageChanged);

    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // Panel 0 takes the stretch and panels 1 and 2 are fixed at 160 each; resizeEvent relies on
    // that total of 320.
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new StatusPanel(statusBar(), false);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        statusBar()->addWidget(m_panels[i], i == 0 ? 1 : 0);
        if (i > 0)
            m_panels[i]->setFixedWidth(160);
    }
    // Panel 0 echoes the project path as it is typed or chosen.
    connect(field("edtShfFileName"), &QLineEdit::textChanged, m_panels[0], &StatusPanel::setText);

    QMenu* file = menuBar()->addMenu(u8("ファイル(&F)"));
    file->addAction(u8("終了(&X)"), this, &QWidget::close);
    QMenu* helpMenu = menuBar()->addMenu(u8("ヘルプ(&H)"));
    helpMenu->addAction(
        u8("ヘルプ(&H)"), this, [this] { m_help.openTopic(this, QStringLiteral("html/d0000033.htm")); });

    // The position is read from section "Sheafutil", key "FormPosition", the same place closeEvent
    // stores it to.
    WindowPosition(m_iniPath).readFormPosition(this, "Sheafutil", "FormPosition", 100, 100, 620, 400);
}

UtilityWindow::~UtilityWindow() = default;

// The object name is what field() later searches for, so it must be unique among the window's line
// edits.
QLineEdit* UtilityWindow::edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QPushButton* UtilityWindow::button(QWidget* parent, const char* name, const char* caption)
{
    // Captions are UTF-8 literals, so they go through u8 rather than the Latin-1 conversion used
    // for the object name.
    auto* b = new QPushButton(u8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QWidget* UtilityWindow::buildProjectTab()
{
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel(u8("操作対象の SHF3 ファイル"), page), 0, 0, 1, 2);
    QLineEdit* path = edit(page, "edtShfFileName");
    layout->addWidget(path, 1, 0);
    auto* browse = button(page, "btnShfFile", "...");
    layout->addWidget(browse, 1, 1);
    auto* note = new QLabel(u8("[ファイルの分割] する場合は、SHF3 ファイルを選択する必要はありません。"), page);
    note->setWordWrap(true);
    layout->addWidget(note, 2, 0, 1, 2);
    layout->setRowStretch(3, 1);
    connect(browse, &QPushButton::clicked, this, [this, path] {
        const QString chosen = interaction().openFile(
            this, QString(), QString(), QStringLiteral("*.shf3"), u8("SHF3 ファイル|*.shf3|すべてのファイル|*.*"));
        // A cancelled dialog returns an empty string, which leaves the previous path in place.
        if (!chosen.isEmpty())
            path->setText(chosen);
    });
    return page;
}

void UtilityWindow::confirm(const QString& text)
{
    // Only an OK button is offered, and it is also the default.
    interaction().message(this, MessageKind::Confirmation, text, Ok, Ok);
}

// Shows its own message and returns false for an empty path, or for a path that is not a regular
// file, such as a directory or a missing file.
bool UtilityWindow::checkProject()
{
    const QString path = field("edtShfFileName")->text();
    if (path.isEmpty()) {
        confirm(u8("SHF3 ファイルを選択してください。"));
        return false;
    }
    if (!QFileInfo(path).isFile()) {
        confirm(u8("指定の SHF3 ファイルは存在しません"));
        return false;
    }
    return true;
}

bool UtilityWindow::mayChange(const std::string& projectPath, project::ProjectLock& lock)
{
    // The lock is held while the tool changes the project: another program
    // with the project open would overwrite what is changed here.
    const project::ChangeLock taken
        = project::takeLockForChange(projectPath, lock, [this](const project::LockOwner& owner) {
              // No is the default answer; only an explicit Yes lets the run go ahead despite the
              // other owner.
              return interaction().message(this, MessageKind::Confirmation,
                         qs(project::lockHeldMessage(owner)) + u8("\nそれでも実行しますか？"), Yes | No, No)
                  == Yes;
          });
    // Only Failed gets an error box, showing the lock file's native path and the lock's failure
    // text; when the user declined, false is returned without a further message.
    if (taken == project::ChangeLock::Failed)
        showError(this,
            u8("ロックファイルを作成できませんでした: ") + nativePath(project::ProjectLock::lockPath(projectPath))
                + "\n" + qs(lock.failure()));
    return taken == project::ChangeLock::Taken;
}

bool UtilityWindow::stillAsRead(const std::string& projectPath)
{
    if (m_identity.path() != projectPath)
        return true; // this window has not read it: the operation reads it afresh
    // Compares the identity recorded at the last read with the file as it is now on disk.
    const auto change = m_identity.check();
    if (change == project::FileIdentity::Change::None)
        return true;
    switch (askAboutChangedFile(this, projectPath, change, u8("表示を新しい内容に更新し、処理は実行しません。"))) {
    case DiskAnswer::Overwrite:
        return true;
    // Reload records the new identity and refreshes the serial tab's figures when that tab shows
    // this project, but still returns false, so the tool does not run on content the user has not
    // yet seen.
    case DiskAnswer::Reload:
        m_identity = project::FileIdentity::current(projectPath);
        if (corePath(field("edtSerialFileName")->text()) == projectPath)
            showState();
        return false;
    case DiskAnswer::Discard:
    case DiskAnswer::Cancel:
        break;
    }
    return false;
}

// Tabs 0 and 3 need no project and fall to the default case. Each other case calls checkProject,
// so switching to one of them without a valid path shows a message box and leaves its buttons
// disabled.
void UtilityWindow::pageChanged(int index)
{
    statusBar()->clearMessage(); // the last tool's result belongs to its tab
    const auto enable
        = [this](const char* name, bool on) { findChild<QPushButton*>(QString::fromLatin1(name))->setEnabled(on); };
    const QString path = field("edtShfFileName")->text();
    switch (index) {
    case 1: {
        const bool ok = checkProject();
        for (const char* name : { "btnListupDo", "btnCheckFile", "btnCheckSerial" })
            enable(name, ok);
        break;
    }
    case 2: {
        const bool ok = checkProject();
        enable("btnSerialDo", ok);
        if (ok) {
            field("edtSerialFileName")->setText(path);
            // Refreshes the counts and serial figures, and with them m_identity.
            showState();
        }
        break;
    }
    case 4: {
        const bool ok = checkProject();
        enable("btnDelDo", ok);
        if (ok)
            field("edtDelFileName")->setText(path);
        break;
    }
    case 5: {
        const bool ok = checkProject();
        enable("btnTag2Do", ok);
        if (ok)
            field("edtTag2FileName1")->setText(path);
        break;
    }
    default:
        break;
    }
}

void UtilityWindow::showState()
{
    BusyCursor busy;
    // If projectState throws, no field is touched and m_identity keeps its previous value, because
    // the assignments come after the call.
    reportingErrors(this, [&] {
        const auto state = utility::projectState(corePath(field("edtSerialFileName")->text()));
        field("edtSerialFileNum")->setText(QString::number(state.itemCount));
        field("edtSerialNum")->setText(QString::number(state.nextSerial));
        field("edtMaxSerial")->setText(qs(state.serialRange));
        m_identity = state.identity;
    });
}

QLineEdit* UtilityWindow::field(const char* name) const
{
    // Returns null when no line edit has that name; callers use the result directly, so the names
    // must match those set by the build functions.
    return findChild<QLineEdit*>(QString::fromLatin1(name));
}

void UtilityWindow::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    // 320 is the two fixed panels of 160 each; for example a width of 620 gives panel 0 a width of
    // 300, and the width never drops below 50.
    m_panels[0]->setFixedWidth(std::max(50, width() - 320));
}

void UtilityWindow::closeEvent(QCloseEvent* e)
{
    // The position is stored before the base class handles the close, under the same section and
    // key that the constructor reads.
    storeFormPosition(this, m_iniPath, "Sheafutil", "FormPosition");
    m_items.clear();
    QMainWindow::closeEvent(e);
}

} // namespace sheaf::ui
