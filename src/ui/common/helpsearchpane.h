#pragma once
// The search tab of the help viewer: words typed, the topics that hold all
// of them listed best first, the chosen one shown with the words marked.
#include <QWidget>

#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace sheaf::chm {
class ChmFile;
}
namespace sheaf::publish {
class HelpSearch;
}

namespace sheaf::ui {

class HelpSearchPane : public QWidget {
    Q_OBJECT
public:
    HelpSearchPane(QWidget* parent, const chm::ChmFile& chm);
    ~HelpSearchPane() override;

    QLineEdit* words() const { return m_words; }
    QListWidget* results() const { return m_results; }
    // Runs the search of the words typed and lists what it found.
    void search();

signals:
    // A result was chosen: the topic to show and the words to mark in it.
    void topicChosen(const QString& topic, const QStringList& words);

private:
    const chm::ChmFile& m_chm;
    // Built at the first search: reading every topic is not worth it for a
    // reader who never searches.
    std::unique_ptr<publish::HelpSearch> m_search;
    QLineEdit* m_words = nullptr;
    QPushButton* m_run = nullptr;
    QListWidget* m_results = nullptr;
};

} // namespace sheaf::ui
