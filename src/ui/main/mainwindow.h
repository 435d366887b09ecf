#pragma once
// The main window: the outline on the left, the page of the selected item on
// the right in three tabs (text, HTML, preview). It shows the open project
// (ProjectSession) and the page of the selected item (PageDocument); every
// rule about what is written lives in those two.
#include "core/project/pagedocument.h"
#include "core/project/projectsession.h"
#include "core/project/visithistory.h"
#include "core/settings/colorset.h"
#include "ui/common/htmlhelp.h"

#include <QHash>

#include <QMainWindow>
#include <functional>

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QKeyEvent;
class QListWidget;
class QModelIndex;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class QUrl;

namespace sheaf::ui {

class FunctionKeyBar;
class OutlineModel;
class PageEditor;
class PreviewBrowser;
class SearchCommands;
class ToolCommands;
class MainStatusBar;
class CustomizeEditor;
class TreeDragHandler;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // args: the command line without the program name.
    explicit MainWindow(const QStringList& args);
    ~MainWindow() override;

    QAction* action(const QString& name) const { return m_actions.value(name); }
    project::Project& project() { return m_session.project(); }
    const project::VisitHistory& history() const { return m_history; }
    ProgramHelp& helpObject() { return m_help; }
    const settings::ColorSet& colors() const { return m_colors; }
    const QString& applicationTitle() const { return m_applicationTitle; }
    project::OutlineNode* selectedNode() const;
    // Selects the node (leaving the current item and entering the new one).
    void selectNode(project::OutlineNode* node);

    bool requireProject();
    void setCaption(const std::string& projectPath);
    // The caption with a mark while the page on screen has unsaved changes.
    void showModifiedMark();
    void showItemPath(const std::string& path, std::int32_t serial);
    void showCaretPos(PageEditor* editor);
    void showTreeItemNumberToStatusBar();
    void setHScroll(bool on);
    // Runs the command of function key F(key + 1), as its button or its key does.
    void runFunctionKey(int key, bool fromButton);

    // For the command classes: the open project, the page on screen and its writes.
    project::ProjectSession& session() { return m_session; }
    project::PageDocument& page() { return m_page; }
    PageEditor* textEditor() const { return m_editorText; }
    PageEditor* htmlEditor() const { return m_editorHtml; }
    MainStatusBar& status() { return *m_status; }
    const std::string& iniPath() const { return m_iniPath; }
    project::WindowBounds bounds() const;
    bool actFileSaveExecute();
    void actFileSaveAllExecute();
    // Writes the page and the HTML edit of the item shown; false (after
    // saying why) when they were not written and the item must stay.
    bool leaveItem();
    void takeTitle();
    // The tree shows the node's title as its record holds it now.
    void showTitleOf(project::OutlineNode* node);
    // Marks whose item is no longer in the tree are cleared (after a delete).
    void forgetDeletedMarks();
    // The page through the document, asking when the file changed on disk;
    // false when it was not written and the text must stay on screen.
    bool writePage(project::PageDocument::SaveKind kind, const QString& failure);
    // The same for the HTML edit; askTag1: the question of leaving an item.
    bool writeHtml(bool askTag1);
    void reloadPage();
    void applyLineColouring();
    void expandToNode(project::OutlineNode* node);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Construction, settings and status (sheafwindow.cpp).
    void createWidgets();
    void createActions(); // sheafwindow_actions.cpp
    void registerFileType();
    void actCustomizeExecute();
    void readWindowSettings();
    void writeWindowSettings();
    void layoutWindow();

    // Project commands (sheafwindow_project.cpp).
    void actFileNewExecute();
    void actFileOpenExecute();
    void actFileSaveAsExecute();
    void openProject(const std::string& path);
    // Reads path into the window (the item being left is the caller's
    // business) and selects the item with serial, else the first.
    void loadProject(const std::string& path, std::int32_t serial = 0);
    void showLockNote(const project::ProjectSession::LockNote& note);
    bool leaveForAnotherProject();
    bool confirmReplace(const std::string& projectPath);
    enum class SaveOutcome { Saved, Declined, Discarded, Failed };
    // Writes the project file; a file another program changed gets the
    // question first (closing also offers to leave it and close).
    SaveOutcome saveProjectFile(bool closing = false);
    void applyBounds(const project::PROJECTHEADER& header);
    void createDesktopShortcut(const std::string& projectPath);

    // The page on screen (sheafwindow_page.cpp).
    void currentNodeChanged(const QModelIndex& current, const QModelIndex& previous);
    void enterItem(project::OutlineNode* node);
    void showPageText();
    void syncPageText();
    void pageTabChanged(int index);
    void showHtmlTab();
    void showPreviewTab();
    // A link followed in the preview: the item of that page is selected and
    // previewed; a page that does not exist is said in the status bar.
    void followPreviewLink(const QUrl& url);
    void actShowHScrollExecute();
    void updateActions();
    void scheduleUpdate();
    PageEditor* activeEditor() const;

    // History and marks (sheafwindow_tree.cpp).
    void goToHistoryEntry(std::int32_t index);
    void toggleMark(int mark);
    void showMarks();
    void syncHistoryActions();
    void resetHistory();
    project::OutlineNode* nodeOf(const project::FILEDATA* item) const;

    friend class TreeDragHandler;

    std::string m_iniPath;
    project::ProjectSession m_session;
    project::PageDocument m_page;
    bool m_openOnStart = false;
    std::vector<std::string> m_keywords;
    project::VisitHistory m_history;
    settings::ColorSet m_colors;
    ProgramHelp m_help;
    QString m_applicationTitle;
    bool m_updatePending = false;
    bool m_inSelectionChange = false;
    bool m_itemLeft = false; // the selection model left the current item before moving
    int m_shownTab = 0; // the page tab shown before the current one
    ToolCommands* m_tools = nullptr;
    SearchCommands* m_search = nullptr;

    QHash<QString, QAction*> m_actions;
    QToolBar* m_toolBar = nullptr;
    QToolButton* m_markButtons[3] = {};
    QAction* m_markMenuItems[3] = {};
    QComboBox* m_cmbSearch = nullptr;
    QTabWidget* m_listTabs = nullptr;
    QTreeView* m_tree = nullptr;
    QListWidget* m_lstSearch = nullptr;
    QSplitter* m_splitter = nullptr;
    QTabWidget* m_pageTabs = nullptr;
    PageEditor* m_editorText = nullptr;
    PageEditor* m_editorHtml = nullptr;
    PreviewBrowser* m_preview = nullptr;
    FunctionKeyBar* m_funcKeys = nullptr;
    std::unique_ptr<MainStatusBar> m_status;
    OutlineModel* m_model = nullptr;
    std::unique_ptr<CustomizeEditor> m_customText;
    std::unique_ptr<CustomizeEditor> m_customHtml;
    std::unique_ptr<TreeDragHandler> m_drag;
};

} // namespace sheaf::ui
