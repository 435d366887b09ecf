#pragma once
// The text search and replace dialog over the page files of a range of items.
#include "core/project/outline.h"
#include "core/search/searchpages.h"
#include "ui/common/dialogresult.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QListWidget;
class QRadioButton;
class QStatusBar;

namespace sheaf::ui {

class ProgramHelp;

class SearchDialog : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        ProgramHelp* help = nullptr;
        std::string iniPath;
        const project::Outline* outline = nullptr;
        std::size_t selected = 0; // absolute index of the selected item
        QStatusBar* statusBar = nullptr;
        QListWidget* results = nullptr;
    };
    SearchDialog(QWidget* parent, Setup setup);

    const std::string& searchText() const { return m_searchText; }
    const std::string& replaceText() const { return m_replaceText; }
    bool matchCase() const { return m_matchCase; }
    // Pages that could not be rewritten by the last replace, with the reasons.
    const std::vector<std::pair<std::string, std::string>>& failedPages() const { return m_replaced.failed; }
    // What the last replace rewrote, and the items it went through.
    const search::ReplaceResult& replaced() const { return m_replaced; }
    const search::IndexRange& range() const { return m_bounds; }
    void btnDoClick();

protected:
    // Stores the position however the dialog finishes.
    void done(int result) override;

private:
    void setMode(bool search);

    Setup m_setup;
    std::string m_searchText;
    std::string m_replaceText;
    bool m_matchCase = false;
    search::ReplaceResult m_replaced;
    search::IndexRange m_bounds;
    QRadioButton* m_modeSearch;
    QRadioButton* m_modeReplace;
    QRadioButton* m_range[3];
    QCheckBox* m_case;
    QComboBox* m_search;
    QComboBox* m_replace;
};

} // namespace sheaf::ui
