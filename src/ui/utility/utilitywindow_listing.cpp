// The utility's listing tab: the item list, its column sort and the duplicate checks.
#include "ui/utility/utilitywindow.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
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

namespace {

// Eleven titles whose order must match the columns that utility::listItems produces, the widths
// array, the 11 entries of m_descending and the bound in sortByColumn. Index 1 is the number
// column that showDuplicates sorts by.
const char* const kColumns[] = { "タイトル", "番号", "シリアル番号", "レベル", "タグ１", "タグ２", "タグ３",
    "ファイルサイズ", "ファイル名", "パス", "ファイル日付" };

} // namespace

QWidget* UtilityWindow::buildListTab()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    m_list = new QTreeWidget(page);
    m_list->setObjectName(QStringLiteral("lvListup"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    QStringList headers;
    for (const char* c : kColumns)
        headers << u8(c);
    m_list->setHeaderLabels(headers);
    const QFontMetrics fm(font());
    // The title and path columns have fixed widths; each of the others is measured in the window
    // font from its header text or from a sample of its widest expected value, with a few pixels
    // of padding.
    const int widths[] = { 100, fm.horizontalAdvance(QStringLiteral("#####")) + 12,
        fm.horizontalAdvance(u8("シリアル番号")) + 16, fm.horizontalAdvance(u8("レベル")) + 16,
        fm.horizontalAdvance(u8("タグ１")) + 16, fm.horizontalAdvance(u8("タグ２")) + 16,
        fm.horizontalAdvance(u8("タグ３")) + 16, fm.horizontalAdvance(QStringLiteral("MMMMMMMM")) + 8,
        fm.horizontalAdvance(QStringLiteral("55555555.555")) + 12, 200,
        fm.horizontalAdvance(QStringLiteral("2001/12/31 12:34:56")) + 12 };
    for (int c = 0; c < 11; ++c)
        m_list->setColumnWidth(c, widths[c]);
    m_list->header()->setSectionsClickable(true);
    // Header clicks go to this window's own sortByColumn; the tree's built-in sorting is not
    // enabled.
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &UtilityWindow::sortByColumn);
    layout->addWidget(m_list, 1);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(u8("項目数"), page));
    QLineEdit* count = edit(page, "edtListupNumber");
    count->setReadOnly(true);
    count->setMaximumWidth(80);
    row->addWidget(count);
    auto* listup = button(page, "btnListupDo", "ファイルのリストアップ");
    auto* checkFile = button(page, "btnCheckFile", "ファイル名のチェック");
    auto* checkSerial = button(page, "btnCheckSerial", "シリアル番号のチェック");
    auto* nextFile = new QToolButton(page);
    nextFile->setObjectName(QStringLiteral("sbtnFile"));
    auto* nextSerial = new QToolButton(page);
    nextSerial->setObjectName(QStringLiteral("sbtnSerial"));
    // Both buttons start disabled, and showDuplicates enables only the one for the check that
    // found groups. Both lead to nextMarked, which steps through the selected rows.
    for (QToolButton* b : { nextFile, nextSerial }) {
        b->setText(QStringLiteral("▼"));
        b->setToolTip(u8("次の選択項目を表示する"));
        b->setEnabled(false);
        connect(b, &QToolButton::clicked, this, &UtilityWindow::nextMarked);
    }
    row->addWidget(listup);
    row->addWidget(checkFile);
    row->addWidget(nextFile);
    row->addWidget(checkSerial);
    row->addWidget(nextSerial);
    row->addStretch();
    layout->addLayout(row);
    connect(listup, &QPushButton::clicked, this, &UtilityWindow::btnListupDoClick);
    connect(checkFile, &QPushButton::clicked, this, &UtilityWindow::btnCheckFileClick);
    connect(checkSerial, &QPushButton::clicked, this, &UtilityWindow::btnCheckSerialClick);
    return page;
}

void UtilityWindow::btnListupDoClick()
{
    BusyCursor busy;
    // The old records and rows are cleared first, so a file that is refused or fails to read
    // leaves an empty list.
    m_items.clear();
    m_list->clear();
    const std::string path = corePath(field("edtShfFileName")->text());
    std::string message;
    if (!project::isProjectFile(path, &message)) {
        // isProjectFile may explain the refusal in message; that text is shown only when present,
        // and the general refusal follows in every case.
        if (!message.empty())
            showError(this, qs(message));
        confirm(u8("指定の SHF3 ファイルは正しいファイルではありません。"));
        return;
    }
    // position is declared outside the try so that the catch can name the row reached; a failure
    // inside readProjectRecords reports 0.
    std::size_t position = 0;
    try {
        project::ProjectRecords read = project::readProjectRecords(path, project::ProjectReader::Flavor::Utility);
        if (read.recovery.found)
            showWarning(this, qs(read.recovery.message));
        m_items = std::move(read.items);
        m_identity = read.identity;
        // An incomplete read still lists the records read so far, after the error is shown.
        if (!read.complete)
            showError(this, qs(read.error));
        StatusProgress progress(statusBar(), 1);
        progress.startProgress(0, static_cast<int>(m_items.size()), 1);
        const auto rows = utility::listItems(m_items);
        // Only the last missing file is remembered, so at most one warning appears however many
        // files are missing.
        std::optional<std::size_t> lastMissing;
        // The rows are built off-screen and added in one batch; the catch turns updates back on so
        // the list is never left frozen.
        m_list->setUpdatesEnabled(false);
        QList<QTreeWidgetItem*> entries;
        for (position = 0; position < rows.size(); ++position) {
            QStringList texts;
            for (const auto& c : rows[position].columns)
                texts << qs(c);
            auto* entry = new QTreeWidgetItem(texts);
            // The number, serial and size columns are right-aligned.
            for (int c : { 1, 2, 7 })
                entry->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            entries << entry;
            if (rows[position].fileMissing)
                lastMissing = position;
            progress.stepProgress();
        }
        m_list->addTopLevelItems(entries);
        m_list->setUpdatesEnabled(true);
        if (lastMissing)
            showWarning(this, u8("番号 ") + QString::number(*lastMissing) + u8(" のファイルがありません"));
        field("edtListupNumber")->setText(QString::number(m_list->topLevelItemCount()));
    } catch (const std::exception& e) {
        m_list->setUpdatesEnabled(true);
        showError(
            this, messageText(e) + u8("\n番号 ") + QString::number(position) + u8(" のページをチェックしてください"));
    }
}

// Each click toggles the direction for that column; the first click sorts ascending because
// m_descending starts all false.
void UtilityWindow::sortByColumn(int column)
{
    if (column < 0 || column >= 11)
        return;
    // Taking the items out drops their selection: the duplicate checks mark
    // their finds by selection, and the user sorts to see them together.
    const QList<QTreeWidgetItem*> marked = m_list->selectedItems();
    QTreeWidgetItem* const current = m_list->currentItem();
    struct Entry {
        std::string key;
        QTreeWidgetItem* item;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(m_list->topLevelItemCount()));
    while (m_list->topLevelItemCount() > 0) {
        QTreeWidgetItem* item = m_list->takeTopLevelItem(0);
        // Keys are locale sort keys of the column text, converted with sj and ignoring letter
        // case, compared as plain strings.
        entries.push_back({ text::localeSortKey(sj(item->text(column)), text::LetterCase::Ignore), item });
    }
    const bool descending = m_descending[static_cast<std::size_t>(column)];
    // A stable sort keeps rows with equal keys in their previous order, so sorting by one column
    // and then another groups the rows by the second column and keeps the first column's order
    // within each group.
    std::stable_sort(entries.begin(), entries.end(),
        [&](const Entry& a, const Entry& b) { return descending ? b.key < a.key : a.key < b.key; });
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(entries.size()));
    for (const Entry& e : entries)
        items << e.item;
    m_list->addTopLevelItems(items);
    if (current)
        m_list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : marked)
        item->setSelected(true);
    m_descending[static_cast<std::size_t>(column)] = !descending;
}

void UtilityWindow::btnCheckFileClick()
{
    // Only the file-name check refuses an empty record list with a message.
    if (m_items.empty()) {
        confirm(u8("SHF3 ファイルを読み込んでください。"));
        return;
    }
    showDuplicates(utility::duplicateFileNames(m_items), "sbtnFile",
        u8("ファイル名の重複があります。\n「ファイル名」のカラムヘッダーをクリックしてソートすると確認しやすくなります。"),
        u8("ファイル名の重複はありませんでした。"));
}

void UtilityWindow::btnCheckSerialClick()
{
    showDuplicates(utility::duplicateSerials(m_items), "sbtnSerial",
        u8("シリアル番号の重複があります。\n「シリアル番号」のカラムヘッダーをクリックしてソートすると確認しやすくなります。"),
        u8("シリアル番号の重複はありませんでした。"));
}

// groups hold record indices; every index in every group is selected. For example a group {3, 7}
// selects rows 3 and 7.
void UtilityWindow::showDuplicates(const std::vector<std::vector<std::size_t>>& groups, const char* nextButton,
    const QString& found, const QString& none)
{
    BusyCursor busy;
    m_list->clearSelection();
    // Sorted by number, list item i stands beside record i.
    m_descending[1] = false;
    sortByColumn(1);
    m_descending[1] = false;
    // Both next buttons are disabled first, so only the button of the latest check can be active.
    for (const char* name : { "sbtnFile", "sbtnSerial" })
        findChild<QToolButton*>(QString::fromLatin1(name))->setEnabled(false);
    for (const auto& group : groups)
        for (std::size_t i : group)
            if (QTreeWidgetItem* item = m_list->topLevelItem(static_cast<int>(i)))
                item->setSelected(true);
    if (groups.empty()) {
        showInformation(this, none);
        return;
    }
    showWarning(this, found);
    findChild<QToolButton*>(QString::fromLatin1(nextButton))->setEnabled(true);
}

// Scans from m_nextMark for the next selected row, scrolls to it, makes it current without
// changing the selection, and remembers the row after it. When none is left, the scan restarts at
// 0 and that click shows nothing: with rows 3 and 7 selected, clicks go 3, 7, nothing, then 3
// again.
void UtilityWindow::nextMarked()
{
    for (int i = m_nextMark; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->isSelected()) {
            m_list->scrollToItem(m_list->topLevelItem(i));
            m_list->setCurrentItem(m_list->topLevelItem(i), 0, QItemSelectionModel::NoUpdate);
            m_nextMark = i + 1;
            return;
        }
    }
    m_nextMark = 0;
}

} // namespace sheaf::ui
