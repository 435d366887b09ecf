#pragma once
// The compile dialog of the help maker: checks the pages, writes the help
// project files and runs the help compiler, then proves the result.
#include "core/project/filedata.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QStatusBar;

namespace sheaf::ui {

class ProgramHelp;
class StatusPanel;

class HelpCompileDialog : public QDialog {
    Q_OBJECT
public:
    // items: the project's items in tree order.
    HelpCompileDialog(QWidget* parent, ProgramHelp* help, std::string projectPath, std::string htmlFolder,
        std::string iniPath, const project::ItemList& items);

    // The whole generation of the compile button.
    void btnDoClick();
    QString statusText() const;

protected:
    // Stores the position however the dialog finishes.
    void done(int result) override;

private:
    void btnFileClick();
    void setStatus(const QString& text);

    ProgramHelp* m_help;
    std::string m_projectPath;
    std::string m_htmlFolder;
    std::string m_iniPath;
    const project::ItemList& m_items;
    QLineEdit* m_compiler;
    QLineEdit* m_helpFileName;
    QStatusBar* m_status;
    StatusPanel* m_panels[3] = {};
};

} // namespace sheaf::ui
