#pragma once
// The help maker's window: the outline beside a grid of two index keywords
// per item, saved into the project file, and the compile command.
#include "core/project/filedata.h"
#include "core/project/fileidentity.h"
#include "core/project/outline.h"
#include "core/project/projectlock.h"
#include "ui/common/htmlhelp.h"

#include <QHash>
#include <QMainWindow>

#include <memory>
#include <string>

class QTableWidget;
class QTreeView;

namespace sheaf::ui {

class OutlineModel;
class StatusPanel;

class HelpMakerWindow : public QMainWindow {
    Q_OBJECT
public:
    HelpMakerWindow();
    ~HelpMakerWindow() override;

    QAction* action(const QString& name) const { return m_actions.value(name); }
    const project::ItemList& items() const { return m_items; }
    const std::string& projectPath() const { return m_projectPath; }
    QTableWidget* grid() const { return m_grid; }
    ProgramHelp& helpObject() { return m_help; }

    // Opens a project as the open command does after its dialog.
    void openProject(const std::string& path);
    bool saveKeywords();
    void setKeywords();
    void copyKeywords();
    void pasteKeywords();
    void clearKeywords();
    void compile();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QAction* makeAction(const char* name, const char* caption, const QKeySequence& shortcut = {});
    void createActions();
    void updateActions();
    void closeProject();
    void treeSelectionChanged();
    int topSelectedRow() const;
    int bottomSelectedRow() const;

    std::string m_iniPath;
    std::string m_projectPath;
    project::FileIdentity m_identity; // the project file as last read or written
    project::ProjectLock m_lock; // taken while the project is open, when no other program holds it
    std::string m_htmlFolder;
    project::ItemList m_items;
    project::Outline m_outline;
    ProgramHelp m_help;
    QHash<QString, QAction*> m_actions;
    QTreeView* m_tree = nullptr;
    OutlineModel* m_model = nullptr;
    QTableWidget* m_grid = nullptr;
    StatusPanel* m_panels[3] = {};
};

} // namespace sheaf::ui
