#pragma once
// The help viewer: a window that shows a compiled help file, with its
// contents, its index (type to find), a full-text search and its pages,
// back and forward.
#include "ui/common/helpbrowser.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace sheaf::chm {
class ChmFile;
}

namespace sheaf::ui {

class HelpSearchPane;

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    // Throws chm::ChmError when the file cannot be opened as a help file. A
    // damaged contents or index file leaves its list empty and the pane
    // showing what is damaged.
    HelpViewer(QWidget* parent, const std::string& chmPath);
    ~HelpViewer() override;

    // Shows the topic ("html/P0000131.htm"); an empty topic shows the default one.
    void showTopic(const QString& topic);
    QString currentTopic() const;
    QTreeWidget* contents() const { return m_contents; }
    QListWidget* index() const { return m_index; }
    QLineEdit* indexSearch() const { return m_indexSearch; }
    ChmBrowser* browser() const { return m_browser; }
    HelpSearchPane* searchPane() const { return m_searchPane; }
    QTabWidget* tabs() const { return m_tabs; }

private:
    // The contents or index file; a damaged one is nullopt with damaged set
    // and its message kept.
    std::optional<std::string> readListFile(const std::string& path, bool& damaged);
    template <class Item> void damageItem(Item* item) const;
    void fillContents();
    void fillIndex();
    void findInIndex(const QString& text);
    // The contents tree follows the topic shown.
    void followInContents(const QUrl& shown);

    std::unique_ptr<chm::ChmFile> m_chm;
    QTreeWidget* m_contents = nullptr;
    QListWidget* m_index = nullptr;
    QLineEdit* m_indexSearch = nullptr;
    ChmBrowser* m_browser = nullptr;
    HelpSearchPane* m_searchPane = nullptr;
    QTabWidget* m_tabs = nullptr;
    QHash<QString, QTreeWidgetItem*> m_contentsByTopic; // lower-cased topic paths
    QString m_damage; // the reader's message when the contents or index is damaged
};

// Every window's help object: bound to one help file, it opens the viewer
// at a topic. A missing or unreadable file gives a message, never a crash.
// Asked from a modal dialog, the viewer belongs to that dialog while it is
// open, so that the reader can use it, and goes back to the program's main
// window when the dialog closes.
class ProgramHelp {
public:
    void setHelpFile(const std::string& path);
    const std::string& helpFile() const { return m_path; }
    void openTopic(QWidget* owner, const QString& topic);
    HelpViewer* viewer() const { return m_viewer; }

private:
    std::string m_path;
    QPointer<HelpViewer> m_viewer;
};

} // namespace sheaf::ui
