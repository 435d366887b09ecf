#pragma once
// The maintenance utility's window: six tabs over project files on disk.
#include "core/project/filedata.h"
#include "core/project/fileidentity.h"
#include "core/utility/maintenance.h"
#include "ui/common/htmlhelp.h"

#include <QMainWindow>

#include <array>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace sheaf::project {
class ProjectLock;
}

namespace sheaf::ui {

class StatusPanel;

class UtilityWindow : public QMainWindow {
    Q_OBJECT
public:
    UtilityWindow();
    ~UtilityWindow() override;

    QTabWidget* pages() const { return m_pages; }
    QTreeWidget* listView() const { return m_list; }
    const project::ItemList& items() const { return m_items; }

    // The tab's project check and button states (also run when a tab is chosen).
    void pageChanged(int index);
    void btnListupDoClick();
    void btnCheckFileClick();
    void btnCheckSerialClick();
    void nextMarked();
    void sortByColumn(int column);
    void btnSerialDoClick();
    void btnSplitDoClick();
    void btnDelDoClick();
    void btnTag2DoClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QWidget* buildProjectTab();
    QWidget* buildListTab();
    QWidget* buildSerialTab();
    QWidget* buildSplitTab();
    QWidget* buildDeleteTab();
    QWidget* buildTag2Tab();
    QLineEdit* edit(QWidget* parent, const char* name);
    QPushButton* button(QWidget* parent, const char* name, const char* caption);
    bool checkProject();
    // Takes the project's lock for a tool run (asking when another program holds it).
    bool mayChange(const std::string& projectPath, project::ProjectLock& lock);
    // False when the project changed on disk since this window read it and
    // the writer did not choose to go on.
    bool stillAsRead(const std::string& projectPath);
    void showState();
    void confirm(const QString& text);
    // Shows a refused input in its kind of box and puts the focus into its field.
    void refuse(const utility::InputError& refused);
    QLineEdit* inputField(utility::InputField f) const;
    QLineEdit* field(const char* name) const;
    // Selects the items of the duplicate groups and says what was found.
    void showDuplicates(const std::vector<std::vector<std::size_t>>& groups, const char* nextButton,
        const QString& found, const QString& none);

    std::string m_iniPath;
    ProgramHelp m_help;
    project::ItemList m_items;
    project::FileIdentity m_identity; // the project file as the window last read it
    std::array<bool, 11> m_descending {};
    int m_nextMark = 0;
    QTabWidget* m_pages = nullptr;
    QTreeWidget* m_list = nullptr;
    StatusPanel* m_panels[3] = {};
};

} // namespace sheaf::ui
