/*
 * Ties the search dialogs' combo boxes to the stored search histories. Box items are read out in
 * the settings file's encoding with sj and put back with qs. Current texts are merged into the
 * lists by search::addToHistory and saved by search::writeHistory. The typed text is checked by
 * search::checkSearchText.
 */
#include "ui/search/historybox.h"

#include "core/search/history.h"
#include "core/search/searchpages.h"
#include "core/settings/inifile.h"
#include "ui/common/interaction.h"
#include "ui/common/qtext.h"

#include <QComboBox>
#include <QCompleter>

namespace sheaf::ui {

void setUpHistoryBox(QComboBox* box)
{
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->completer()->setCaseSensitivity(Qt::CaseSensitive);
}

std::vector<std::string> historyOf(const QComboBox* box)
{
    std::vector<std::string> list;
    for (int i = 0; i < box->count(); ++i)
        list.push_back(sj(box->itemText(i)));
    return list;
}

void fillHistory(QComboBox* box, const std::vector<std::string>& list)
{
    box->clear();
    for (const auto& s : list)
        box->addItem(qs(s));
    // The edit field shows the first entry, or is empty for an empty list.
    box->setEditText(list.empty() ? QString() : qs(list.front()));
}

void saveSearchAndReplace(const std::string& iniPath, const QComboBox* search, const std::string& searchSection,
    const QComboBox* replace, const std::string& replaceSection, std::size_t cap)
{
    std::vector<std::string> searches = historyOf(search);
    std::vector<std::string> replaces = historyOf(replace);
    // The search text goes to addToHistory even when it is empty; only the replacement is skipped
    // when empty.
    search::addToHistory(searches, sj(search->currentText()));
    const std::string replaceText = sj(replace->currentText());
    if (!replaceText.empty())
        search::addToHistory(replaces, replaceText);
    // Both lists are written through one settings file object, the search list first.
    const settings::IniFile ini(iniPath);
    search::writeHistory(ini, searchSection, searches, cap);
    search::writeHistory(ini, replaceSection, replaces, cap);
}

bool acceptSearchText(QWidget* dialog, QComboBox* box)
{
    const auto problem = search::checkSearchText(sj(box->currentText()));
    if (!problem)
        return true;
    showWarning(dialog, qs(*problem));
    box->setFocus();
    return false;
}

} // namespace sheaf::ui
