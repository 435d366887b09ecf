#pragma once
// The main window's search commands: text search and replace, the HTML
// replace, the tree search with find-next, the result list and the tool-bar
// page search.
#include <QObject>

#include <cstddef>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QTabWidget;

namespace sheaf::project {
struct OutlineNode;
}

namespace sheaf::ui {

class MainWindow;

class SearchCommands : public QObject {
    Q_OBJECT
public:
    // results: the result list on the left tab; search: the tool-bar page
    // search box; leftTabs and pageTabs: the outline/results and page tabs.
    SearchCommands(
        MainWindow& window, QListWidget* results, QComboBox* search, QTabWidget* leftTabs, QTabWidget* pageTabs);

    // Moves the page search text to the top of its history and colours the page.
    void pageSearchToTop();
    // Selects the next item from start whose title holds text; answers where
    // the next search starts (0 after the end-of-search message).
    std::size_t findNextTreeItem(std::size_t start, const std::string& text);

private:
    void actSearchTextExecute();
    void actSearchHtmlExecute(project::OutlineNode* node);
    // Lists the items a replace rewrote, with their count, on the result tab.
    void showReplaced(const std::vector<std::size_t>& items, const QString& summary);
    void lstSearchClicked(QListWidgetItem* item);
    void actSearchTreeExecute();

    MainWindow& m_window;
    QListWidget* m_lstSearch;
    QComboBox* m_cmbSearch;
    QTabWidget* m_listTabs;
    QTabWidget* m_pageTabs;
    QLabel* m_summary;
    // What a result opened from the list marks on its page: the search text
    // (or the replacement) with the case rule it was found by.
    std::string m_markText;
    bool m_markCase = false;
    bool m_treeSearchActive = false;
    std::string m_treeSearchText;
    std::size_t m_treeSearchNext = 0;
};

} // namespace sheaf::ui
