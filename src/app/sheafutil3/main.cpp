// sheafutil3: maintenance of projects and their page files.
#include "ui/common/startup.h"
#include "ui/utility/utilitywindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sheafutil3"));
    // Ties the windows to the installed desktop entry (its icon and name in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("sheafutil3"));
    sheaf::ui::prepareApplication(app);
    sheaf::ui::UtilityWindow window;
    window.show();
    return QApplication::exec();
}
