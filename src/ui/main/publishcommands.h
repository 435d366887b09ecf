#pragma once
// The main window's publishing commands: every page to HTML, and web help.
#include <functional>
#include <string>

#include <QString>

class QStatusBar;
class QWidget;

namespace sheaf::project {
class Project;
}

namespace sheaf::ui {

// Converts every page into the project's html folder with a progress bar in
// bar. A missing settings file is asked about first; saveProject runs before
// the conversion, so that the pages on screen are converted as shown.
// Answers the counts the run ended with (converted, skipped by tag 1,
// missing), empty when it did not start.
QString convertAllPages(
    QWidget* parent, QStatusBar* bar, const project::Project& project, const std::function<void()>& saveProject);

// Writes web help from the project file as saved (saveProject runs first), as
// the help maker makes the help file from it, and offers to open it. Pages
// not yet converted are named with the way to convert them.
void makeWebHelp(QWidget* parent, const std::string& projectPath, const std::function<void()>& saveProject);

} // namespace sheaf::ui
