/*
 * A dialog that asks for a word to find among item titles, offering earlier words from a history
 * list in the ini file. The constructor restores the window position, fills the history and, when
 * a word is given, puts it first and into the edit field. btnSearchClick takes the text, moves it
 * to the top of the history, writes the list back capped at 20 and closes with mrOk. The caller
 * then reads searchText.
 */
#include "ui/search/treesearchdialog.h"

#include "core/search/history.h"
#include "core/settings/inifile.h"
#include "ui/common/buttonrow.h"
#include "ui/common/errorreport.h"
#include "ui/common/interaction.h"
#include "ui/common/qtext.h"
#include "ui/common/windowposition.h"
#include "ui/search/historybox.h"
#include "ui/search/searchdialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace sheaf::ui {

TreeSearchDialog::TreeSearchDialog(QWidget* parent, std::string iniPath, const QString& word)
    : QDialog(parent)
    , m_iniPath(std::move(iniPath))
{
    setObjectName(QStringLiteral("frmSearchTree"));
    setWindowTitle(u8("ツリーの文字列検索"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(u8("検索文字列(&T)"), this);
    layout->addWidget(label);
    m_search = new QComboBox(this);
    label->setBuddy(m_search); // "&T" is the box's mnemonic, not shown as text
    m_search->setObjectName(QStringLiteral("cmbSearch"));
    setUpHistoryBox(m_search);
    layout->addWidget(m_search);
    auto* note = new QLabel(u8("大文字と小文字の区別をしません。また、部分的一致で検索成功とします。\n"
                               "ダイアログボックスが閉じてから次を検索する場合は [F3] を押してください。"),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);
    std::vector<QPushButton*> b;
    layout->addLayout(buttonRow(this, { { "btnSearch", "検索(&S)" }, { "btnCancel", "キャンセル(&C)" } }, b));
    connect(b[0], &QPushButton::clicked, this, &TreeSearchDialog::btnSearchClick);
    connect(b[1], &QPushButton::clicked, this, &QDialog::reject);

    WindowPosition(m_iniPath).readFormPosition(this, "FormPosition", "SearchTreeForm", 100, 100, 360, 150);
    fillHistory(m_search, search::readHistory(settings::IniFile(m_iniPath), "SearchTree"));
    if (!word.isEmpty()) {
        // The word goes in ahead of the stored history and may duplicate an entry there; the list
        // is only reordered when a search runs.
        m_search->insertItem(0, word);
        m_search->setEditText(word);
    }
}

void TreeSearchDialog::done(int result)
{
    storeFormPosition(this, m_iniPath, "FormPosition", "SearchTreeForm");
    QDialog::done(result);
}

void TreeSearchDialog::btnSearchClick()
{
    const QString text = m_search->currentText();
    // Empty text does nothing and leaves the dialog open; this dialog does its own check instead
    // of acceptSearchText.
    if (text.isEmpty())
        return;
    m_searchText = sj(text);
    // The list is taken from the box as it stands, then the text is moved to the top under the
    // same cap of 20 used when writing.
    std::vector<std::string> list = historyOf(m_search);
    search::moveToTop(list, m_searchText, 20);
    reportingErrors(this, [&] { search::writeHistory(settings::IniFile(m_iniPath), "SearchTree", list, 20); });
    done(mrOk);
}

} // namespace sheaf::ui
