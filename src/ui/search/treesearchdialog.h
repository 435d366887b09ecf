#pragma once
// The tree search: items found by their titles.
#include <QDialog>

#include <string>

class QComboBox;

namespace sheaf::ui {

class TreeSearchDialog : public QDialog {
    Q_OBJECT
public:
    // word: the word at the caret, put at the top of the list when not empty.
    TreeSearchDialog(QWidget* parent, std::string iniPath, const QString& word);
    const std::string& searchText() const { return m_searchText; }
    void btnSearchClick();

protected:
    // Stores the position however the dialog finishes.
    void done(int result) override;

private:
    std::string m_iniPath;
    std::string m_searchText;
    QComboBox* m_search;
};

} // namespace sheaf::ui
