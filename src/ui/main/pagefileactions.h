#pragma once
// The main window's commands on page files: reading text files in as new
// items, moving a branch's page files, reading a page from a file, renaming a
// page file, and the link to a page by its title.
#include <QObject>

namespace sheaf::ui {

class MainWindow;

class PageFileActions : public QObject {
    Q_OBJECT
public:
    explicit PageFileActions(MainWindow& window);

private:
    void actToolbarTagAExecute();
    void actFileReadInExecute();
    void actFileMoveExecute();
    void actPop2ReadFromFileExecute();
    void actPop2ChangeFileNameExecute();

    MainWindow& m_window;
};

} // namespace sheaf::ui
