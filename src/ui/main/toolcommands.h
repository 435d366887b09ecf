#pragma once
// The main window's commands on the whole project: the batch conversion and
// web help, the size report, the outputs, the script tools and the external
// text editor.
#include <QObject>

#include <string>

namespace sheaf::ui {

class ExternalEditor;
class MainWindow;

class ToolCommands : public QObject {
    Q_OBJECT
public:
    explicit ToolCommands(MainWindow& window);

    // The editor holding a page, if any: the window leaves that page alone.
    ExternalEditor& externalEditor() { return *m_external; }
    void showEditorNote();

private:
    void actFileHtmlExecute();
    void actFileWebExecute();
    void actFileSizeExecute();
    void writeOutput(int kind);
    void actToolPerlExecute();
    void actToolTextEditorExecute();
    void externalEditorFinished(const std::string& page);

    MainWindow& m_window;
    ExternalEditor* m_external;
};

} // namespace sheaf::ui
