#pragma once
// The new-project dialog: project name, folder and the desktop shortcut box.
#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;

namespace sheaf::ui {

class NewProjectDialog : public QDialog {
    Q_OBJECT
public:
    NewProjectDialog(QWidget* parent, std::string iniPath, const QString& programFolder);
    // The folder offered first: the user's documents folder, else home.
    static QString defaultFolder();

    // folder (without trailing separator) / name + ".shf3"; throws SheafError
    // when the name is no project name.
    QString projectPath() const;
    bool shortcutWanted() const;
    void done(int result) override;

private:
    void browseFolder();

    std::string m_iniPath;
    QLineEdit* m_name;
    QLineEdit* m_folder;
    QCheckBox* m_shortcut;
};

} // namespace sheaf::ui
