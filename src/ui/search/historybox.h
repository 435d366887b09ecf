#pragma once
// The search dialogs' combo boxes: a search history read from and written to
// the settings file, and the check of the text typed into them.

#include <string>
#include <vector>

class QComboBox;
class QWidget;

namespace sheaf::ui {

// Makes box an editable history box: typed text is never added to the list
// by the box itself, and completion from the list matches letter case, so
// what is searched is exactly what was typed (a case-blind completion turns
// a typed "<br>" into a listed "<BR>").
void setUpHistoryBox(QComboBox* box);

// The items of the box, top first, in the settings file's encoding.
std::vector<std::string> historyOf(const QComboBox* box);

// Replaces the items with the list and shows its first entry (or nothing) in the edit field.
void fillHistory(QComboBox* box, const std::vector<std::string>& list);

// The search and replace dialogs' texts added to their histories (an empty
// replacement adds nothing) and both lists written to the settings file
// under their sections, the first cap entries (all when cap is 0). Throws
// when the file cannot be written.
void saveSearchAndReplace(const std::string& iniPath, const QComboBox* search, const std::string& searchSection,
    const QComboBox* replace, const std::string& replaceSection, std::size_t cap);

// The search dialogs' check of the text typed into the box
// (search::checkSearchText): false, after a warning with the focus back in
// the box, when it cannot be searched.
bool acceptSearchText(QWidget* dialog, QComboBox* box);

} // namespace sheaf::ui
