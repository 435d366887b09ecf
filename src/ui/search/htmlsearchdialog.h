#pragma once
// Replacement in the HTML file of the current item.
#include <QDialog>

#include <string>

class QComboBox;

namespace sheaf::ui {

class ProgramHelp;

class HtmlSearchDialog : public QDialog {
    Q_OBJECT
public:
    HtmlSearchDialog(QWidget* parent, ProgramHelp* help, std::string iniPath, std::string htmlPath);
    void btnDoClick();
    // Why the file could not be rewritten, empty when it was (or had nothing to replace).
    const std::string& failure() const { return m_failure; }
    // The file was rewritten.
    bool replaced() const { return m_replaced; }
    const std::string& searchText() const { return m_searchText; }
    const std::string& replaceText() const { return m_replaceText; }

protected:
    // Stores the position however the dialog finishes.
    void done(int result) override;

private:
    ProgramHelp* m_help;
    std::string m_iniPath;
    std::string m_htmlPath;
    std::string m_failure;
    bool m_replaced = false;
    std::string m_searchText;
    std::string m_replaceText;
    QComboBox* m_search;
    QComboBox* m_replace;
};

} // namespace sheaf::ui
