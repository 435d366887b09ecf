/*
 * A dialog that searches, or replaces text in, the page files of a range of outline items chosen
 * as the current page, the selected node's subtree or all pages. setMode ties the search/replace
 * choice to which controls are enabled and which range is checked. btnDoClick reads the choices,
 * saves both histories, turns the range into index bounds with search::rangeFor, and shows
 * progress in the status bar. In search mode it fills the shared results list and closes with
 * mrYes. In replace mode it keeps the ReplaceResult and closes with mrOk. The caller then reads
 * the texts, case flag, bounds and result.
 */
#include "ui/search/searchdialog.h"

#include "core/search/history.h"
#include "core/search/searchpages.h"
#include "core/settings/inifile.h"
#include "core/text/sjis.h"
#include "ui/common/busycursor.h"
#include "ui/common/buttonrow.h"
#include "ui/common/errorreport.h"
#include "ui/common/fonts.h"
#include "ui/common/htmlhelp.h"
#include "ui/common/interaction.h"
#include "ui/common/progressbar.h"
#include "ui/common/qtext.h"
#include "ui/common/windowposition.h"
#include "ui/search/historybox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace sheaf::ui {

SearchDialog::SearchDialog(QWidget* parent, Setup setup)
    : QDialog(parent)
    , m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(u8("文字列の検索・置換"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* modeBox = new QGroupBox(u8("検索・置換(&M)"), this);
    auto* modeLayout = new QVBoxLayout(modeBox);
    m_modeSearch = new QRadioButton(u8("検索"), modeBox);
    m_modeSearch->setObjectName(QStringLiteral("rbtnMode1"));
    m_modeReplace = new QRadioButton(u8("置換"), modeBox);
    m_modeReplace->setObjectName(QStringLiteral("rbtnMode2"));
    modeLayout->addWidget(m_modeSearch);
    modeLayout->addWidget(m_modeReplace);
    top->addWidget(modeBox);
    auto* rangeBox = new QGroupBox(u8("実行対象の範囲(&G)"), this);
    rangeBox->setObjectName(QStringLiteral("rgRange"));
    auto* rangeLayout = new QVBoxLayout(rangeBox);
    const char* captions[] = { "作業中のページ", "選択ノード以下のページ", "すべてのページ" };
    // The index of each range button is cast to search::Range in btnDoClick, so the caption order
    // must follow that enum.
    for (int i = 0; i < 3; ++i) {
        m_range[i] = new QRadioButton(u8(captions[i]), rangeBox);
        m_range[i]->setObjectName(QStringLiteral("rgRange%1").arg(i));
        rangeLayout->addWidget(m_range[i]);
    }
    top->addWidget(rangeBox, 1);
    layout->addLayout(top);

    m_case = new QCheckBox(u8("大文字・小文字を区別する(&I)"), this);
    m_case->setObjectName(QStringLiteral("chkCase"));
    layout->addWidget(m_case);
    auto* boxes = new QGridLayout;
    const QFont fixed = makeFont(u8("ＭＳ ゴシック"), 10);
    m_search = new QComboBox(this);
    m_search->setObjectName(QStringLiteral("cmbSearch"));
    m_replace = new QComboBox(this);
    m_replace->setObjectName(QStringLiteral("cmbReplace"));
    // Both boxes share the history setup and a fixed-pitch font.
    for (QComboBox* box : { m_search, m_replace }) {
        setUpHistoryBox(box);
        box->setFont(fixed);
    }
    // A label with a buddy shows its "&" as the mnemonic of its box.
    auto* searchLabel = new QLabel(u8("検索文字列(&S)"), this);
    searchLabel->setBuddy(m_search);
    auto* replaceLabel = new QLabel(u8("置換文字列(&R)"), this);
    replaceLabel->setBuddy(m_replace);
    boxes->addWidget(searchLabel, 0, 0);
    boxes->addWidget(m_search, 0, 1);
    boxes->addWidget(replaceLabel, 1, 0);
    boxes->addWidget(m_replace, 1, 1);
    layout->addLayout(boxes);
    auto* note
        = new QLabel(u8("作業中のページを検索するときは、ツールバー上にあるページ検索の機能を使ってください。"), this);
    note->setWordWrap(true);
    layout->addWidget(note);

    std::vector<QPushButton*> b;
    layout->addLayout(buttonRow(
        this, { { "btnDo", "実行(&D)" }, { "btnCancel", "キャンセル(&C)" }, { "btnHelp", "ヘルプ(&H)" } }, b));
    QPushButton* run = b[0];
    QPushButton* cancel = b[1];
    QPushButton* helpButton = b[2];

    connect(m_modeSearch, &QRadioButton::clicked, this, [this] { setMode(true); });
    connect(m_modeReplace, &QRadioButton::clicked, this, [this] { setMode(false); });
    connect(run, &QPushButton::clicked, this, &SearchDialog::btnDoClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this,
        [this] { m_setup.help->openTopic(this, QStringLiteral("html/P0000131.htm")); });

    // setChecked does not emit clicked, so setMode is called here to set the enabled states and
    // the default range.
    m_modeSearch->setChecked(true);
    setMode(true);
    WindowPosition(m_setup.iniPath).readFormPosition(this, "FormPosition", "SearchTextForm", 100, 100, 430, 280);
    // A leaf: range 1 covers the item alone, and stays chosen in search mode.
    const project::OutlineNode* node = m_setup.outline->nodeAt(m_setup.selected);
    // A missing node is treated the same as a leaf.
    if (!node || m_setup.outline->children(node).empty())
        m_range[1]->setEnabled(false);
    const settings::IniFile ini(m_setup.iniPath);
    fillHistory(m_search, search::readHistory(ini, "SearchTextSearch"));
    fillHistory(m_replace, search::readHistory(ini, "SearchTextReplace"));
    m_search->setFocus();
}

void SearchDialog::done(int result)
{
    storeFormPosition(this, m_setup.iniPath, "FormPosition", "SearchTextForm");
    QDialog::done(result);
}

// Search mode disables the replace box and the current-page range and checks range 1; replace mode
// enables both and checks range 0. Each call resets the range, so switching modes drops the user's
// earlier range choice. Range 1 may be checked while disabled on a leaf.
void SearchDialog::setMode(bool searchMode)
{
    m_replace->setEnabled(!searchMode);
    m_range[0]->setEnabled(!searchMode);
    m_range[searchMode ? 1 : 0]->setChecked(true);
}

void SearchDialog::btnDoClick()
{
    if (!acceptSearchText(this, m_search))
        return;
    const bool searchMode = m_modeSearch->isChecked();
    // The last checked button wins; range 0 is used if none is checked.
    int range = 0;
    for (int i = 0; i < 3; ++i)
        if (m_range[i]->isChecked())
            range = i;
    const bool matchCase = m_case->isChecked();
    m_matchCase = matchCase;
    m_searchText = sj(m_search->currentText());
    const std::string replaceText = sj(m_replace->currentText());
    m_replaceText = replaceText;
    reportingErrors(this, [&] {
        // Unlike the HTML dialog, both lists here are capped at 20 entries.
        saveSearchAndReplace(m_setup.iniPath, m_search, "SearchTextSearch", m_replace, "SearchTextReplace", 20);
    });

    // The busy cursor lasts until the method returns, through both the search and the replace
    // branches.
    BusyCursor busy;
    const auto bounds = search::rangeFor(*m_setup.outline, static_cast<search::Range>(range), m_setup.selected);
    m_bounds = bounds;
    StatusProgress progress(m_setup.statusBar, 1);
    if (!bounds.empty)
        progress.startProgress(0, static_cast<int>(bounds.last - bounds.first), 1);
    const auto step = [&progress] { progress.stepProgress(); };
    if (searchMode) {
        // The list is cleared even for an empty range, so an empty range shows an empty result
        // list.
        m_setup.results->clear();
        if (!bounds.empty) {
            const auto r
                = search::findInPages(*m_setup.outline, bounds.first, bounds.last, m_searchText, matchCase, step);
            for (std::size_t i : r.found)
                m_setup.results->addItem(qs(search::resultLine(i, m_setup.outline->nodeAt(i)->data->sTitle)));
            progress.finishProgress();
            // A page that could not be read was not searched: never a silent "not found".
            if (!r.skipped.empty())
                showWarning(this,
                    QString::number(r.skipped.size())
                        + u8(" 個のページファイルを開けなかったため、検索していません（番号 ")
                        + QString::number(r.skipped.front()) + u8(" ほか）"));
        }
        progress.finishProgress();
        // mrYes lets the caller tell a finished search apart from a replace, which closes with
        // mrOk.
        done(mrYes);
        return;
    }
    // With an empty range, m_replaced keeps its earlier value, which is its default on a new
    // dialog.
    if (!bounds.empty)
        m_replaced = search::replacePages(
            *m_setup.outline, bounds.first, bounds.last, m_searchText, replaceText, matchCase, step);
    progress.finishProgress();
    done(mrOk);
}

} // namespace sheaf::ui
