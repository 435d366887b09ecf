// sheafhelp3: index keywords, the help project and its compile.
#include "ui/common/startup.h"
#include "ui/helpmaker/helpmakerwindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sheafhelp3"));
    // Ties the windows to the installed desktop entry (its icon and name in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("sheafhelp3"));
    sheaf::ui::prepareApplication(app);
    sheaf::ui::HelpMakerWindow window;
    window.show();
    return QApplication::exec();
}
