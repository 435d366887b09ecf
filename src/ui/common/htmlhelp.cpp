/*
 * Builds the help viewer window and ProgramHelp, which opens it. The constructor opens the ChmFile
 * and throws a ChmError when that fails; otherwise it lays out a contents tree, a keyword index
 * and a search pane in tabs beside a ChmBrowser. It then fills the tree and the index from the
 * file's sitemap lists and routes every choice to showTopic. m_contentsByTopic maps normalised
 * paths to tree items, so the tree can follow the page shown. ProgramHelp keeps a single viewer.
 * While a modal dialog is open, it lends the viewer to that dialog, and a ViewerReturn hands the
 * viewer back when the dialog hides.
 */
#include "ui/common/htmlhelp.h"

#include "core/chm/chmerror.h"
#include "core/chm/chmfile.h"
#include "core/error.h"
#include "core/text/sjis.h"
#include "ui/common/errorreport.h"
#include "ui/common/helpsearchpane.h"
#include "ui/common/interaction.h"
#include "ui/common/qtext.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <type_traits>
#include <vector>

namespace sheaf::ui {
namespace {

// This role holds the entry's local topic path in both tree items and list items.
constexpr int kLocalRole = Qt::UserRole + 1;
// The note on where the help file lies; openTopic adds it when the file could not be read at all.
const QString kWhereTheHelpFileLies = u8(
    "\nヘルプファイル Sheaf3.chm はプログラムと同じフォルダ、または共有データフォルダ (share/sheaf3) に置かれます。");

// Example: "/HTML/A.htm#x" becomes "html/a.htm". Sitemap paths and shown URL paths both pass
// through here, so they match whatever their case, anchor or leading slash.
QString topicKey(QString topic)
{
    if (const qsizetype hash = topic.indexOf(QLatin1Char('#')); hash >= 0)
        topic.truncate(hash);
    if (topic.startsWith(QLatin1Char('/')))
        topic.remove(0, 1);
    return topic.toLower();
}

// Hands the viewer back to the main window when the modal dialog that it was
// lent to closes, where it stays open as it was.
class ViewerReturn : public QObject {
public:
    // The filter is a child of the dialog, so it is destroyed with the dialog if it has not gone
    // earlier.
    ViewerReturn(QWidget* dialog, HelpViewer* viewer, QWidget* home)
        : QObject(dialog)
        , m_viewer(viewer)
        , m_home(home)
    {
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter reacts to Hide because a dialog that exec ends by hiding. It returns false so
        // the dialog still handles the event.
        if (event->type() == QEvent::Hide && watched == parent()) {
            giveBack();
            deleteLater();
        }
        return false;
    }

    void giveBack()
    {
        // Nothing happens when the viewer is gone or has already moved elsewhere.
        if (!m_viewer || m_viewer->parentWidget() != parent())
            return;
        const bool shown = m_viewer->isVisible();
        const QRect where = m_viewer->geometry();
        // setParent hides a widget, so its visibility and geometry are kept beforehand and
        // restored afterwards.
        m_viewer->setParent(m_home, Qt::Window);
        m_viewer->setGeometry(where);
        if (shown)
            m_viewer->show();
    }

private:
    QPointer<HelpViewer> m_viewer;
    QPointer<QWidget> m_home;
};

} // namespace

HelpViewer::HelpViewer(QWidget* parent, const std::string& chmPath)
    : QWidget(parent, Qt::Window)
{
    m_chm = std::make_unique<chm::ChmFile>();
    // Each failure of the open maps to one kind of ChmError, and any failure not listed counts as
    // Damaged.
    if (!m_chm->open(chmPath))
        throw chm::ChmError(m_chm->failure() == chm::ChmFile::Failure::Unreadable ? chm::ChmError::Kind::Unreadable
                : m_chm->failure() == chm::ChmFile::Failure::NotHelpFile          ? chm::ChmError::Kind::NotHelpFile
                                                                                  : chm::ChmError::Kind::Damaged,
            m_chm->problem());
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(u8("ヘルプ - ") + qs(chmPath));
    resize(900, 600);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter, 1);

    m_tabs = new QTabWidget(splitter);
    m_tabs->setObjectName(QStringLiteral("helpTabs"));
    m_contents = new QTreeWidget(m_tabs);
    m_contents->setObjectName(QStringLiteral("helpContents"));
    m_contents->setHeaderHidden(true);
    m_tabs->addTab(m_contents, u8("目次"));
    auto* indexPage = new QWidget(m_tabs);
    auto* indexLayout = new QVBoxLayout(indexPage);
    m_indexSearch = new QLineEdit(indexPage);
    m_indexSearch->setObjectName(QStringLiteral("helpIndexSearch"));
    m_indexSearch->setPlaceholderText(u8("キーワードを入力"));
    m_index = new QListWidget(indexPage);
    m_index->setObjectName(QStringLiteral("helpIndex"));
    indexLayout->addWidget(m_indexSearch);
    indexLayout->addWidget(m_index, 1);
    m_tabs->addTab(indexPage, u8("キーワード"));
    m_searchPane = new HelpSearchPane(m_tabs, *m_chm);
    m_searchPane->setObjectName(QStringLiteral("helpSearch"));
    m_tabs->addTab(m_searchPane, u8("検索"));

    m_browser = new ChmBrowser(splitter, *m_chm);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    splitter->addWidget(m_tabs);
    splitter->addWidget(m_browser);
    splitter->setSizes({ 250, 650 });

    QAction* back = bar->addAction(u8("戻る"), m_browser, &QTextBrowser::backward);
    QAction* forward = bar->addAction(u8("進む"), m_browser, &QTextBrowser::forward);
    back->setObjectName(QStringLiteral("helpBack"));
    forward->setObjectName(QStringLiteral("helpForward"));
    // Both actions stay disabled until the browser reports history to go back or forward to.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpViewer::followInContents);

    // The lists are filled before their signals are connected.
    fillContents();
    fillIndex();
    connect(m_contents, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem* item) { showTopic(item->data(0, kLocalRole).toString()); });
    connect(m_index, &QListWidget::itemActivated, this,
        [this](QListWidgetItem* item) { showTopic(item->data(kLocalRole).toString()); });
    connect(m_index, &QListWidget::itemClicked, this,
        [this](QListWidgetItem* item) { showTopic(item->data(kLocalRole).toString()); });
    connect(m_indexSearch, &QLineEdit::textChanged, this, &HelpViewer::findInIndex);
    connect(m_indexSearch, &QLineEdit::returnPressed, this, [this] {
        if (QListWidgetItem* item = m_index->currentItem())
            showTopic(item->data(kLocalRole).toString());
    });
    // The words are marked only when the topic is shown; otherwise the marks would land on the
    // note in the pane.
    connect(m_searchPane, &HelpSearchPane::topicChosen, this, [this](const QString& topic, const QStringList& words) {
        if (m_browser->showTopic(topic))
            m_browser->highlight(words);
    });
}

HelpViewer::~HelpViewer() = default;

// Contents are filled before the index, so when both files are damaged, m_damage ends up holding
// the index's message.
std::optional<std::string> HelpViewer::readListFile(const std::string& path, bool& damaged)
{
    damaged = false;
    try {
        return m_chm->read(path);
    } catch (const chm::ChmError& e) {
        damaged = true;
        // The pages may still be whole: the viewer opens and says what is damaged.
        m_damage = messageText(e);
        return std::nullopt;
    }
}

// if constexpr picks the column-taking API of a tree item or the plain API of a list item.
template <class Item> void HelpViewer::damageItem(Item* item) const
{
    // The message's first line in the list, all of it on hovering.
    if constexpr (std::is_same_v<Item, QTreeWidgetItem>) {
        item->setText(0, m_damage.section(QLatin1Char('\n'), 0, 0));
        item->setToolTip(0, m_damage);
    } else {
        item->setText(m_damage.section(QLatin1Char('\n'), 0, 0));
        item->setToolTip(m_damage);
    }
    item->setFlags(Qt::NoItemFlags);
}

void HelpViewer::fillContents()
{
    bool damaged = false;
    const auto text = readListFile(m_chm->contentsFile(), damaged);
    if (!text) {
        if (damaged)
            damageItem(new QTreeWidgetItem(m_contents));
        return;
    }
    std::vector<QTreeWidgetItem*> parents;
    for (const auto& entry : chm::parseSitemap(*text)) {
        // parents is the chain of open ancestors. Cutting it to the entry's depth hangs the entry
        // under the last item one level up. Example: depths 0, 1, 1, 0 give a top item with two
        // children, then a new top item. A jump from depth 0 to depth 3 nests only one level.
        parents.resize(static_cast<std::size_t>(std::min<int>(entry.depth, static_cast<int>(parents.size()))));
        auto* item = parents.empty() ? new QTreeWidgetItem(m_contents) : new QTreeWidgetItem(parents.back());
        item->setText(0, qs(entry.name));
        item->setData(0, kLocalRole, qs(entry.local));
        const QString key = topicKey(qs(entry.local));
        // When a topic appears twice, the first tree item for it is the one the tree follows.
        if (!m_contentsByTopic.contains(key))
            m_contentsByTopic.insert(key, item);
        parents.push_back(item);
    }
    m_contents->expandAll();
}

void HelpViewer::fillIndex()
{
    bool damaged = false;
    const auto text = readListFile(m_chm->indexFile(), damaged);
    if (!text) {
        if (damaged)
            damageItem(new QListWidgetItem(m_index));
        return;
    }
    for (const auto& entry : chm::parseSitemap(*text)) {
        auto* item
            = new QListWidgetItem((entry.depth > 0 ? QStringLiteral("    ") : QString()) + qs(entry.name), m_index);
        item->setData(kLocalRole, qs(entry.local));
    }
}

void HelpViewer::findInIndex(const QString& text)
{
    // Type to find: the first entry that begins with the text (the entries are sorted).
    const QString wanted = text.trimmed();
    for (int i = 0; i < m_index->count(); ++i) {
        if (m_index->item(i)->text().trimmed().startsWith(wanted, Qt::CaseInsensitive)) {
            m_index->setCurrentRow(i);
            m_index->scrollToItem(m_index->item(i), QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

void HelpViewer::followInContents(const QUrl& shown)
{
    QTreeWidgetItem* item = m_contentsByTopic.value(topicKey(shown.path()));
    // When the item is already current, the tree is not scrolled again.
    if (!item || item == m_contents->currentItem())
        return;
    m_contents->setCurrentItem(item);
    m_contents->scrollToItem(item);
}

void HelpViewer::showTopic(const QString& topic)
{
    // The fallbacks run in order: the topic given, the file's default topic, the first contents
    // entry, then the damage message. If all are empty and there is no damage, the empty topic
    // goes to the browser.
    QString wanted = topic;
    if (wanted.isEmpty())
        wanted = qs(m_chm->defaultTopic());
    if (wanted.isEmpty() && m_contents->topLevelItemCount() > 0)
        wanted = m_contents->topLevelItem(0)->data(0, kLocalRole).toString();
    if (wanted.isEmpty() && !m_damage.isEmpty()) {
        m_browser->setPlainText(m_damage);
        return;
    }
    m_browser->showTopic(wanted);
}

QString HelpViewer::currentTopic() const
{
    return m_browser->topic();
}

void ProgramHelp::setHelpFile(const std::string& path)
{
    // An unchanged path keeps the viewer. A new path schedules the old viewer's deletion, and a
    // later openTopic builds a viewer for the new file.
    if (path == m_path)
        return;
    m_path = path;
    if (m_viewer)
        m_viewer->deleteLater();
}

void ProgramHelp::openTopic(QWidget* owner, const QString& topic)
{
    try {
        // The viewer belongs to the program's main window, not to a dialog
        // that asked for it: it stays open when the dialog closes.
        QWidget* top = owner;
        // The climb goes to the top-level ancestor of owner.
        while (top && top->parentWidget())
            top = top->parentWidget();
        if (!m_viewer)
            m_viewer = new HelpViewer(top, m_path);
        // A modal dialog blocks every window but its own: while one is open
        // the viewer is lent to it.
        QWidget* modal = QApplication::activeModalWidget();
        // The viewer is not lent when the modal widget is the viewer itself, when the viewer is
        // already lent to it, or when the modal widget sits inside the viewer's own window.
        if (modal && modal != m_viewer && m_viewer->parentWidget() != modal && modal->window() != m_viewer) {
            const QRect where = m_viewer->geometry();
            // The viewer returns to its current parent, or to the top window when it has none.
            QWidget* home = m_viewer->parentWidget() ? m_viewer->parentWidget() : top;
            m_viewer->setParent(modal, Qt::Window);
            if (m_viewer->isWindow() && !where.isEmpty())
                m_viewer->setGeometry(where);
            // The ViewerReturn is owned by the modal dialog, which deletes it with itself.
            new ViewerReturn(modal, m_viewer, home);
        }
        m_viewer->showTopic(topic);
        m_viewer->show();
        m_viewer->raise();
        m_viewer->activateWindow();
    } catch (const chm::ChmError& e) {
        // Where the file belongs helps only when it is not there; a damaged
        // file's message says what is wrong with it.
        showError(
            owner, messageText(e) + (e.kind() == chm::ChmError::Kind::Unreadable ? kWhereTheHelpFileLies : QString()));
    } catch (const std::exception& e) {
        // Any other exception, such as one from building the viewer, is reported together with
        // where the file lies.
        showError(owner, messageText(e) + kWhereTheHelpFileLies);
    }
}

} // namespace sheaf::ui
