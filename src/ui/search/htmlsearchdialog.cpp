/*
 * A dialog that takes one search string and one replacement, keeps both in history lists in the
 * ini file, and applies the replacement to one HTML file whose path is fixed at construction. The
 * constructor builds the two history boxes, restores the window position and fills both lists.
 * btnDoClick checks the search text, records both strings, saves the histories, and runs
 * search::PageReplacer on the file if it exists. After the dialog closes, the caller reads
 * searchText, replaceText, replaced and failure.
 */
#include "ui/search/htmlsearchdialog.h"

#include "core/fs/fsutil.h"
#include "core/search/history.h"
#include "core/search/searchpages.h"
#include "core/settings/inifile.h"
#include "ui/common/buttonrow.h"
#include "ui/common/errorreport.h"
#include "ui/common/htmlhelp.h"
#include "ui/common/interaction.h"
#include "ui/common/qtext.h"
#include "ui/common/windowposition.h"
#include "ui/search/historybox.h"
#include "ui/search/searchdialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace sheaf::ui {

HtmlSearchDialog::HtmlSearchDialog(QWidget* parent, ProgramHelp* help, std::string iniPath, std::string htmlPath)
    : QDialog(parent)
    , m_help(help)
    , m_iniPath(std::move(iniPath))
    , m_htmlPath(std::move(htmlPath))
{
    setObjectName(QStringLiteral("frmSearchHtml"));
    setWindowTitle(u8("HTML ソースの文字列置換"));
    auto* layout = new QGridLayout(this);
    m_search = new QComboBox(this);
    m_search->setObjectName(QStringLiteral("cmbSearch"));
    m_replace = new QComboBox(this);
    m_replace->setObjectName(QStringLiteral("cmbReplace"));
    // Both boxes get the same history-box setup before their lists are filled from the ini file at
    // the end of the constructor.
    for (QComboBox* box : { m_search, m_replace })
        setUpHistoryBox(box);
    layout->addWidget(new QLabel(u8("検索文字列"), this), 0, 0);
    layout->addWidget(m_search, 0, 1);
    layout->addWidget(new QLabel(u8("置換文字列"), this), 1, 0);
    layout->addWidget(m_replace, 1, 1);
    auto* note = new QLabel(u8("操作対象は現在のページだけです。また、常に、大文字と小文字の区別はしません。"), this);
    note->setWordWrap(true);
    layout->addWidget(note, 2, 0, 1, 2);
    std::vector<QPushButton*> b;
    layout->addLayout(
        buttonRow(this, { { "btnDo", "実行(&D)" }, { "btnCancel", "キャンセル(&C)" }, { "btnHelp", "ヘルプ(&H)" } }, b),
        3, 0, 1, 2);
    // The code relies on buttonRow filling b in the order the specs are listed: run, cancel, help.
    QPushButton* run = b[0];
    QPushButton* cancel = b[1];
    QPushButton* helpButton = b[2];
    connect(run, &QPushButton::clicked, this, &HtmlSearchDialog::btnDoClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this,
        [this] { m_help->openTopic(this, QStringLiteral("html/P0000131.htm")); });

    // The section and key are the same ones done writes back, so the dialog reopens where it was
    // last closed.
    WindowPosition(m_iniPath).readFormPosition(this, "FormPosition", "SearchHtmlForm", 100, 100, 380, 210);
    const settings::IniFile ini(m_iniPath);
    fillHistory(m_search, search::readHistory(ini, "SearchHtmlSearch"));
    fillHistory(m_replace, search::readHistory(ini, "SearchHtmlReplace"));
}

void HtmlSearchDialog::done(int result)
{
    storeFormPosition(this, m_iniPath, "FormPosition", "SearchHtmlForm");
    QDialog::done(result);
}

void HtmlSearchDialog::btnDoClick()
{
    // When acceptSearchText refuses the text, nothing is recorded or saved and the dialog stays
    // open.
    if (!acceptSearchText(this, m_search))
        return;
    const std::string searchText = sj(m_search->currentText());
    const std::string replaceText = sj(m_replace->currentText());
    // The strings are recorded before the file is touched, so the caller can read them even when
    // the file is missing or the replacement fails.
    m_searchText = searchText;
    m_replaceText = replaceText;
    reportingErrors(this, [&] {
        // These two lists have no cap.
        saveSearchAndReplace(m_iniPath, m_search, "SearchHtmlSearch", m_replace, "SearchHtmlReplace", 0);
    });
    // With no file at the path, m_replaced stays false and m_failure stays empty, yet the dialog
    // still closes with mrOk.
    if (fs::exists(m_htmlPath)) {
        search::PageReplacer file(m_htmlPath);
        // The third argument false matches the note shown to the user: case is never distinguished
        // here.
        const auto outcome = file.replaceInPage(searchText, replaceText, false);
        // Only Replaced sets m_replaced and only Failed fills m_failure, so an outcome with
        // nothing to replace leaves both at their defaults.
        m_replaced = outcome == search::PageReplacer::Outcome::Replaced;
        if (outcome == search::PageReplacer::Outcome::Failed)
            m_failure = file.error();
    }
    // Closing through the overridden done also stores the window position.
    done(mrOk);
}

} // namespace sheaf::ui
