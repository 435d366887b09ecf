// Search commands of the main window: text search and replace, the HTML
// replace, the tree search with find-next, the result list and the tool-bar
// page search.
#include "ui/main/searchcommands.h"
#include "ui/main/mainwindow.h"

#include "ui/common/busycursor.h"
#include "ui/common/interaction.h"
#include "ui/common/pageeditor.h"
#include "core/fs/paths.h"
#include "ui/common/qtext.h"
#include "core/text/sjis.h"
#include "core/text/text.h"
#include "core/search/history.h"
#include "ui/search/historybox.h"
#include "ui/search/searchdialog.h"
#include "ui/search/htmlsearchdialog.h"
#include "core/search/searchpages.h"
#include "ui/search/treesearchdialog.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTabWidget>

namespace sheaf::ui {

SearchCommands::SearchCommands(
    MainWindow& window, QListWidget* results, QComboBox* search, QTabWidget* leftTabs, QTabWidget* pageTabs)
    : QObject(&window)
    , m_window(window)
    , m_lstSearch(results)
    , m_cmbSearch(search)
    , m_listTabs(leftTabs)
    , m_pageTabs(pageTabs)
{
    const auto run = [this](const char* name, void (SearchCommands::*handler)()) {
        connect(m_window.action(QString::fromLatin1(name)), &QAction::triggered, this, handler);
    };
    run("actSearchTree", &SearchCommands::actSearchTreeExecute);
    run("actSearchText", &SearchCommands::actSearchTextExecute);
    // F3 reaches find-next through the function keys (its default assignment).
    connect(m_window.action(QStringLiteral("actSearchNext")), &QAction::triggered, this, [this] {
        if (m_treeSearchActive)
            m_treeSearchNext = FindNextTreeItem(m_treeSearchNext, m_treeSearchText);
    });
    run("actToolbarSearch", &SearchCommands::pageSearchToTop);
    connect(m_lstSearch, &QListWidget::itemClicked, this, &SearchCommands::lstSearchClicked);
}

void SearchCommands::actSearchTextExecute()
{
    OutlineNode* node = m_window.selectedNode();
    if (!node)
        return;
    // The dialogs work on what is on disk.
    if (!m_window.actFileSaveExecute())
        return;
    if (m_pageTabs->currentIndex() == 1) {
        if (!m_window.writeHtml(false))
            return;
        const std::string htmlPath = m_window.page().htmlPath();
        HtmlSearchDialog dialog(&m_window, &m_window.helpObject(), m_window.iniPath(), htmlPath);
        if (interaction().execDialog(dialog) != mrOk)
            return;
        if (!dialog.failure().empty())
            showError(&m_window, qs(dialog.failure()));
        if (std::string error; !m_window.page().reloadHtml(&error)) {
            showError(&m_window, qs(error));
            return;
        }
        m_window.htmlEditor()->setPageBytes(m_window.page().htmlText());
        if (!node->data->bTag1)
            m_window.action(QStringLiteral("actPop1Tag1"))->trigger();
        return;
    }
    SearchDialog::Setup setup;
    setup.help = &m_window.helpObject();
    setup.iniPath = m_window.iniPath();
    setup.outline = &m_window.session().project().outline;
    setup.selected = m_window.session().project().outline.indexOf(node);
    setup.statusBar = m_window.statusBar();
    setup.results = m_lstSearch;
    SearchDialog dialog(&m_window, setup);
    const int result = interaction().execDialog(dialog);
    if (result == mrYes && m_lstSearch->count() > 0) {
        m_cmbSearch->setEditText(qs(dialog.searchText()));
        m_listTabs->setCurrentIndex(1);
    } else if (result == mrOk) {
        // Pages that could not be rewritten are named; the others were done.
        if (!dialog.failedPages().empty()) {
            QString text = u8("次のページファイルは置換できませんでした:");
            for (const auto& [path, message] : dialog.failedPages())
                text += QStringLiteral("\n\n") + qs(message);
            showError(&m_window, text);
        }
        m_window.reloadPage();
    }
}

void SearchCommands::lstSearchClicked(QListWidgetItem* item)
{
    if (!item || m_lstSearch->count() == 0)
        return;
    const long index = search::indexOfResultLine(sj(item->text()));
    if (index >= 0)
        m_window.selectNode(m_window.session().project().outline.nodeAt(static_cast<std::size_t>(index)));
}

void SearchCommands::actSearchTreeExecute()
{
    int line = 0;
    int index = 0;
    m_window.textEditor()->getCursorPosition(&line, &index);
    const QString word = m_window.textEditor()->wordAtLineIndex(m_window.textEditor()->caretRow(), index);
    TreeSearchDialog dialog(&m_window, m_window.iniPath(), word);
    m_treeSearchActive = false;
    if (interaction().execDialog(dialog) != mrOk)
        return;
    m_treeSearchText = dialog.searchText();
    m_treeSearchActive = true;
    m_treeSearchNext = FindNextTreeItem(0, m_treeSearchText);
}

std::size_t SearchCommands::FindNextTreeItem(std::size_t start, const std::string& text)
{
    const Outline& outline = m_window.session().project().outline;
    if (start >= outline.size())
        return 0;
    for (std::size_t i = start; i < outline.size(); ++i) {
        // Letters without regard to case; a match never starts inside a character.
        if (findNoCase(outline.nodeAt(i)->data->sTitle, text) != std::string::npos) {
            m_window.selectNode(outline.nodeAt(i));
            return i + 1;
        }
    }
    interaction().message(
        &m_window, MessageKind::Information, u8("「") + qs(text) + u8("」\nの検索を終了しました"), Ok, Ok);
    return 0;
}

void SearchCommands::pageSearchToTop()
{
    const QString text = m_cmbSearch->currentText();
    if (text.isEmpty())
        return;
    std::vector<std::string> list = historyOf(m_cmbSearch);
    search::moveToTop(list, sj(text));
    m_cmbSearch->blockSignals(true);
    fillHistory(m_cmbSearch, list);
    m_cmbSearch->setCurrentIndex(0);
    m_cmbSearch->blockSignals(false);
    m_window.applyLineColouring();
}

} // namespace sheaf::ui
