/*
 * Main window of the help maker: a project outline on the left and a two-column keyword grid on
 * the right, with grid row i holding item i of m_items. openProject takes the project lock, reads
 * the records, builds the outline and fills the grid, which setKeywords then writes back at once.
 * The edit actions change grid cells only. saveKeywords turns the grid into copies of the items,
 * writes them, and only after that updates m_items. A non-empty m_projectPath marks an open
 * project and gates most actions. compile saves first and then runs HelpCompileDialog over the
 * same items.
 */
#include "ui/helpmaker/helpmakerwindow.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/help/helpproject.h"
#include "core/project/project.h"
#include "core/project/projectfile.h"
#include "core/project/projectlock.h"
#include "core/project/projectrecords.h"
#include "core/project/treebuilder.h"
#include "core/settings/settingspath.h"
#include "core/text/sjis.h"
#include "ui/common/aboutbox.h"
#include "ui/common/busycursor.h"
#include "ui/common/diskchange.h"
#include "ui/common/errorreport.h"
#include "ui/common/icons.h"
#include "ui/common/interaction.h"
#include "ui/common/outlinemodel.h"
#include "ui/common/qtext.h"
#include "ui/common/statuspanels.h"
#include "ui/common/windowposition.h"
#include "ui/helpmaker/helpcompiledialog.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenuBar>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

namespace sheaf::ui {

HelpMakerWindow::HelpMakerWindow()
{
    setObjectName(QStringLiteral("frmSheafhelp"));
    setWindowTitle(QStringLiteral("Sheafhelp3"));
    m_iniPath = settings::settingsIniPath();
    m_help.setHelpFile(settings::helpFilePath());

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_tree = new QTreeView(splitter);
    m_tree->setObjectName(QStringLiteral("tvTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The model is built over m_outline, so the outline must stay valid for as long as the model
    // exists.
    m_model = new OutlineModel(m_outline, this);
    m_tree->setModel(m_model);
    connect(
        m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, &HelpMakerWindow::treeSelectionChanged);
    m_grid = new QTableWidget(0, 2, splitter);
    m_grid->setObjectName(QStringLiteral("StringGrid1"));
    m_grid->setHorizontalHeaderLabels({ u8("キーワード１"), u8("キーワード２") });
    m_grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_grid);
    // Starting widths of 201 pixels for the tree and 399 for the grid. Stretch factor 1 on the
    // grid gives it all later growth of the window.
    splitter->setSizes({ 201, 399 });
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new StatusPanel(statusBar(), false);
        statusBar()->addWidget(m_panels[i], i == 0 ? 1 : 0);
        if (i > 0)
            m_panels[i]->setFixedWidth(i == 1 ? 160 : 150);
    }

    createActions();
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, &HelpMakerWindow::updateActions);
    updateActions();
    // Restored last, after the actions and status panels exist, because resizing the window runs
    // resizeEvent, which uses m_panels and m_grid.
    WindowPosition(m_iniPath).readFormPosition(this, "FormPosition", "SheafhelpForm", 100, 100, 600, 400);
}

HelpMakerWindow::~HelpMakerWindow()
{
    // Detaches the view and deletes the model in the destructor body. Otherwise the model, being a
    // child, would only be deleted by the QObject base after members such as m_outline were
    // already gone.
    m_tree->setModel(nullptr);
    delete m_model;
}

QAction* HelpMakerWindow::makeAction(const char* name, const char* caption, const QKeySequence& shortcut)
{
    auto* a = new QAction(u8(caption), this);
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    // Adding the action to the window makes its shortcut work even when it appears in no menu or
    // toolbar.
    addAction(a);
    // action() finds actions by this object name. Every name used later must be registered here
    // first.
    m_actions.insert(a->objectName(), a);
    return a;
}

void HelpMakerWindow::createActions()
{
    const auto on = [this](QAction* a, auto slot) { connect(a, &QAction::triggered, this, slot); };
    on(makeAction("actFileOpen", "既存の SHF3 ファイルを開く(&O)..."), [this] {
        const QString chosen = interaction().openFile(this, u8(".shf3 ファイルを選択してください"), QString(),
            QStringLiteral("*.shf3"), u8("SHF3 ファイル|*.shf3|すべてのファイル|*.*"));
        if (!chosen.isEmpty())
            openProject(corePath(chosen));
    });
    on(makeAction("actFileSave", "SHF3 ファイルを上書き保存(&S)"), [this] { saveKeywords(); });
    on(makeAction("actFileExit", "終了(&X)"), [this] { close(); });
    on(makeAction("actEditCopy", "コピー(&C)", QKeySequence(QStringLiteral("Ctrl+Alt+C"))), [this] { copyKeywords(); });
    on(makeAction("actEditPaste", "貼り付け(&P)", QKeySequence(QStringLiteral("Ctrl+Alt+V"))),
        [this] { pasteKeywords(); });
    on(makeAction("actEditClear", "すべてのキーワードを消去(&L)"), [this] { clearKeywords(); });
    on(makeAction("actEditKeyword", "キーワードを設定(&K)"), [this] { setKeywords(); });
    on(makeAction("actExecute", "コンパイル(&D)..."), [this] { compile(); });
    on(makeAction("actHelpHelp", "ヘルプ(&H)..."),
        [this] { m_help.openTopic(this, QStringLiteral("html/P0000156.htm")); });
    on(makeAction("actHelpVersion", "バージョン情報(&V)..."), [this] {
        AboutBox box(this, QStringLiteral("Sheafhelp"), QStringLiteral("Help Maker for Sheaf3"));
        interaction().execDialog(box);
    });
    const auto expand = [this](bool open) {
        const QModelIndex index = m_tree->currentIndex();
        if (index.isValid())
            m_tree->setExpanded(index, open);
    };
    on(makeAction("actExpand", "現在のノードを開く"), [expand] { expand(true); });
    on(makeAction("actCollapse", "現在のノードを閉じる"), [expand] { expand(false); });
    on(makeAction("actCollapseAll", "すべてのノードを閉じる"), [this] {
        for (int row = 0; row < m_model->rowCount(); ++row)
            m_tree->setExpanded(m_model->index(row, 0), false);
    });
    // These three actions appear in the tree's context menu, which Qt::ActionsContextMenu builds
    // from the tree's own action list.
    for (const char* name : { "actExpand", "actCollapse", "actCollapseAll" })
        m_tree->addAction(action(QString::fromLatin1(name)));

    QMenu* file = menuBar()->addMenu(u8("ファイル(&F)"));
    file->addAction(action(QStringLiteral("actFileOpen")));
    file->addAction(action(QStringLiteral("actFileSave")));
    file->addSeparator();
    file->addAction(action(QStringLiteral("actFileExit")));
    QMenu* edit = menuBar()->addMenu(u8("編集(&E)"));
    for (const char* name : { "actEditCopy", "actEditPaste", "actEditClear" })
        edit->addAction(action(QString::fromLatin1(name)));
    edit->addSeparator();
    edit->addAction(action(QStringLiteral("actEditKeyword")));
    edit->addAction(action(QStringLiteral("actExecute")));
    QMenu* helpMenu = menuBar()->addMenu(u8("ヘルプ(&H)"));
    helpMenu->addAction(action(QStringLiteral("actHelpHelp")));
    helpMenu->addAction(action(QStringLiteral("actHelpVersion")));

    QToolBar* bar = addToolBar(QStringLiteral("ToolBar1"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(16, 16));
    const struct {
        const char* action;
        const char* icon;
        const char* badge;
    } icons[] = { { "actFileOpen", "document-open", "O" }, { "actFileSave", "document-save", "S" },
        { "actEditCopy", "edit-copy", "C" }, { "actEditPaste", "edit-paste", "P" },
        { "actEditKeyword", "insert-text", "K" }, { "actExecute", "system-run", "D" } };
    for (const auto& entry : icons) {
        QAction* a = action(QString::fromLatin1(entry.action));
        // The tooltip is the caption without its mnemonic marker, so "コピー(&C)" shows as "コピー(C)".
        a->setToolTip(a->text().remove(QLatin1Char('&')));
        a->setIcon(toolIcon(entry.icon, QString::fromLatin1(entry.badge)));
    }
    bar->addAction(action(QStringLiteral("actFileOpen")));
    bar->addAction(action(QStringLiteral("actFileSave")));
    bar->addSeparator();
    bar->addAction(action(QStringLiteral("actEditCopy")));
    bar->addAction(action(QStringLiteral("actEditPaste")));
    bar->addSeparator();
    bar->addAction(action(QStringLiteral("actEditKeyword")));
    bar->addAction(action(QStringLiteral("actExecute")));
}

void HelpMakerWindow::updateActions()
{
    // Save, keyword setting and compile need only an open project. Copy and paste also need a
    // selected or current grid row.
    const bool open = !m_projectPath.empty();
    action(QStringLiteral("actFileSave"))->setEnabled(open);
    action(QStringLiteral("actEditKeyword"))->setEnabled(open);
    action(QStringLiteral("actExecute"))->setEnabled(open);
    const bool rows = open && topSelectedRow() >= 0;
    action(QStringLiteral("actEditCopy"))->setEnabled(rows);
    action(QStringLiteral("actEditPaste"))->setEnabled(rows);
}

int HelpMakerWindow::topSelectedRow() const
{
    const auto ranges = m_grid->selectedRanges();
    if (ranges.isEmpty())
        return m_grid->currentRow();
    int top = ranges.front().topRow();
    for (const auto& r : ranges)
        top = std::min(top, r.topRow());
    return top;
}

int HelpMakerWindow::bottomSelectedRow() const
{
    const auto ranges = m_grid->selectedRanges();
    if (ranges.isEmpty())
        return m_grid->currentRow();
    int bottom = ranges.front().bottomRow();
    for (const auto& r : ranges)
        bottom = std::max(bottom, r.bottomRow());
    return bottom;
}

void HelpMakerWindow::closeProject()
{
    // Detaching the view while the outline and items are cleared keeps it from reading nodes that
    // are being removed.
    m_tree->setModel(nullptr);
    m_outline.clear();
    m_items.clear();
    m_tree->setModel(m_model);
    // setModel gives the view a new selection model, so the signal must be connected again.
    // UniqueConnection keeps it from being connected twice.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
        &HelpMakerWindow::treeSelectionChanged, Qt::UniqueConnection);
    m_grid->setRowCount(0);
    m_projectPath.clear();
    m_identity = {};
    m_htmlFolder.clear();
    // Closing always gives up the lock, so any early return in openProject that ends with nothing
    // open also leaves the file unlocked.
    m_lock.release();
    m_panels[0]->setText({});
    updateActions();
}

void HelpMakerWindow::openProject(const std::string& path)
{
    BusyCursor busy;
    // The previous project is closed before the path is even checked. A path that is not .shf3
    // leaves no project open at all.
    closeProject();
    if (fs::extensionLower(path) != ".shf3") {
        interaction().message(this, MessageKind::Confirmation, u8("SHF3 ファイルではありません。"), Ok, Ok);
        return;
    }
    // The lock is ours while the project is open when it is free. The main
    // program with this project open is only worth a warning: the keywords
    // it does not touch.
    const project::ProjectLock::Outcome locked = m_lock.take(path, false);
    // Temporaries are removed only when this window holds the lock. When another program holds the
    // lock the project is still opened, after a warning.
    if (locked == project::ProjectLock::Outcome::Taken)
        project::removeProjectTemporaries(path);
    else if (locked == project::ProjectLock::Outcome::HeldByOther)
        interaction().message(this, MessageKind::Confirmation,
            u8("同じ SHF3 ファイルを対象として、Sheaf3 が起動中ですが、Sheaf3 を終了することをおすすめします。"), Ok,
            Ok);
    try {
        project::checkProjectFile(path);
        project::ProjectRecords read = project::readProjectRecords(path);
        // Recovery that was found but not finished stops the open. Finished recovery is only
        // reported as a warning.
        if (read.recovery.found && !read.recovery.done) {
            showError(this, qs(read.recovery.message));
            m_lock.release();
            return;
        }
        if (read.recovery.found)
            showWarning(this, qs(read.recovery.message));
        project::ItemList& items = read.items;
        // A project that was not read whole is never opened: saving it would cut it short.
        if (!read.complete) {
            showError(this, qs(read.error));
            m_lock.release();
            return;
        }
        // A file that was read whole but has no items is also refused, since there would be no
        // tree and no grid rows.
        if (items.empty()) {
            showError(this, QStringLiteral("CCreateTree:Execute error"));
            m_lock.release();
            return;
        }
        m_items = std::move(items);
        if (const auto warning = project::TreeBuilder(m_outline).execute(m_items))
            showWarning(this, qs(*warning));
        m_projectPath = path;
        m_identity = read.identity;
        m_htmlFolder = project::projectPathsFor(path).htmlFolder;
        // The HTML folder is created when the project opens, so the compile step can rely on it
        // existing.
        fs::makeDirectories(m_htmlFolder);
    } catch (const std::exception& e) {
        showError(this, u8("actFileOpenExecute error\n") + messageText(e));
        // closeProject undoes whatever was set before the exception, including the tree and the
        // lock.
        closeProject();
        return;
    }
    m_panels[0]->setText(nativePath(path));
    if (!m_outline.empty())
        m_tree->setCurrentIndex(m_model->indexOf(m_outline.nodeAt(0)));
    setKeywords();
    updateActions();
}

void HelpMakerWindow::setKeywords()
{
    if (m_projectPath.empty())
        return;
    // One row per item, in item order. An empty first keyword shows the item's title instead.
    m_grid->setRowCount(static_cast<int>(m_items.size()));
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const project::FILEDATA& item = *m_items[i];
        const int row = static_cast<int>(i);
        m_grid->setItem(row, 0, new QTableWidgetItem(qs(item.sKeyword1.empty() ? item.sTitle : item.sKeyword1)));
        m_grid->setItem(row, 1, new QTableWidgetItem(qs(item.sKeyword2)));
    }
    // Filling the grid also writes the file, so titles copied into empty first keywords are saved
    // as soon as the project opens.
    saveKeywords();
}

bool HelpMakerWindow::saveKeywords()
{
    if (m_projectPath.empty())
        return false;
    BusyCursor busy;
    const auto cell = [this](int row, int column) {
        const QTableWidgetItem* item = m_grid->item(row, column);
        return item ? sj(item->text()) : std::string();
    };
    // The records change only once the file is written: a failed save keeps
    // the grid as it is and can be repeated.
    project::ItemList updated;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        // The items are copied, so a failed write leaves m_items as it was.
        auto copy = std::make_unique<project::FILEDATA>(*m_items[i]);
        copy->sKeyword1 = cell(static_cast<int>(i), 0);
        copy->sKeyword2 = cell(static_cast<int>(i), 1);
        updated.push_back(std::move(copy));
    }
    // A file another program changed since it was read is written over only
    // when the writer says so.
    if (const auto change = m_identity.check(); change != project::FileIdentity::Change::None) {
        const DiskAnswer answer
            = askAboutChangedFile(this, m_projectPath, change, u8("このウィンドウで変えたキーワードは失われます。"));
        if (answer == DiskAnswer::Reload) {
            const std::string path = m_projectPath; // opening clears it first
            // Reopening replaces m_items and the grid with what is on disk. The return below then
            // reports that nothing was saved.
            openProject(path);
        }
        if (answer != DiskAnswer::Overwrite)
            return false;
    }
    try {
        project::rewriteKeepingHeader(m_projectPath, updated, std::nullopt, false, &m_identity);
    } catch (const SheafError& e) {
        reportError(this, e);
        return false;
    }
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        // updated is index-aligned with m_items because it was built from it in the same order.
        m_items[i]->sKeyword1 = updated[i]->sKeyword1;
        m_items[i]->sKeyword2 = updated[i]->sKeyword2;
    }
    return true;
}

void HelpMakerWindow::copyKeywords()
{
    const int top = topSelectedRow();
    if (top < 0)
        return;
    // Column 0 is copied into column 1 on every row from the top to the bottom of the selection,
    // including unselected rows lying between separate ranges.
    for (int row = top; row <= bottomSelectedRow(); ++row) {
        const QTableWidgetItem* first = m_grid->item(row, 0);
        m_grid->setItem(row, 1, new QTableWidgetItem(first ? first->text() : QString()));
    }
}

void HelpMakerWindow::pasteKeywords()
{
    const QString text = QApplication::clipboard()->text();
    const int top = topSelectedRow();
    if (text.isEmpty() || top < 0)
        return;
    // A text whose length through sj exceeds 40 needs a confirmation. Declining leaves the grid
    // untouched.
    if (sj(text).size() > 40
        && interaction().message(
               this, MessageKind::Confirmation, u8("キーワードが長いですが、そのまま設定しますか？"), Yes | No, No)
            != Yes)
        return;
    // The same text goes into column 0 of every row in the span. Neither paste nor copy writes the
    // file; that waits for a save.
    for (int row = top; row <= bottomSelectedRow(); ++row)
        m_grid->setItem(row, 0, new QTableWidgetItem(text));
}

void HelpMakerWindow::clearKeywords()
{
    // Every cell is replaced with an empty item, and the save below writes the emptied keywords at
    // once.
    for (int row = 0; row < m_grid->rowCount(); ++row)
        for (int column = 0; column < 2; ++column)
            m_grid->setItem(row, column, new QTableWidgetItem(QString()));
    saveKeywords();
}

void HelpMakerWindow::compile()
{
    if (m_projectPath.empty())
        return;
    if (interaction().message(this, MessageKind::Confirmation,
            u8("すべてのファイルの HTML 化は済んでいますか？\nまだであれば、Sheaf3 の機能を使って実行してください。"),
            Yes | No, No)
        != Yes)
        return;
    // The dialog works from m_items, so a save that fails or is declined stops the compile rather
    // than building from stale keywords.
    if (!saveKeywords())
        return;
    // The dialog keeps a reference to m_items. It is safe only because the dialog runs modally and
    // dies at the end of this function.
    HelpCompileDialog dialog(this, &m_help, m_projectPath, m_htmlFolder, m_iniPath, m_items);
    interaction().execDialog(dialog);
}

void HelpMakerWindow::treeSelectionChanged()
{
    const project::OutlineNode* node = m_model->nodeOf(m_tree->currentIndex());
    if (!node)
        return;
    // The item's keywords about half a page below the top of the grid: its
    // grid row r counts from 1 below the header, and row r - h goes to the
    // top (h half the rows in view); table rows count from 0.
    const int row = static_cast<int>(m_outline.indexOf(node));
    // max with 1 keeps the division below from dividing by zero.
    const int rowHeight = std::max(1, m_grid->verticalHeader()->defaultSectionSize());
    const int half = m_grid->viewport()->height() / rowHeight / 2;
    const int r = row + 1;
    // A 200-pixel viewport with 20-pixel rows gives half = 5. For outline index 12, r = 13 and top
    // = 7, leaving row 12 five rows below the top. For index 3, r = 4 is not above 5, so top is 0.
    const int top = r > half ? r - half - 1 : 0;
    if (m_grid->rowCount() > 0) {
        // Clamped to the scroll bar's maximum, so items near the end scroll as far as possible
        // without overshooting.
        m_grid->verticalScrollBar()->setValue(std::min(top, m_grid->verticalScrollBar()->maximum()));
        m_grid->setCurrentCell(row, 0);
    }
}

void HelpMakerWindow::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    // Panel 0 takes the width left after the fixed panels, at least 50 pixels: a 600-pixel window
    // gives 300.
    m_panels[0]->setFixedWidth(std::max(50, width() - 300));
    // The grid has its new size once the layout has run.
    QTimer::singleShot(0, this, [this] {
        // The two columns share the viewport equally: a 404-pixel viewport gives (404 - 4) / 2 =
        // 200 each, and never less than 20.
        const int column = std::max(20, (m_grid->viewport()->width() - 4) / 2);
        m_grid->setColumnWidth(0, column);
        m_grid->setColumnWidth(1, column);
    });
}

void HelpMakerWindow::closeEvent(QCloseEvent* e)
{
    // Stored before the base handler, so the position is saved while the window still has its
    // geometry.
    storeFormPosition(this, m_iniPath, "FormPosition", "SheafhelpForm");
    QMainWindow::closeEvent(e);
}

} // namespace sheaf::ui
