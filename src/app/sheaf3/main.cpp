// sheaf3: the outline and page editor.
#include "ui/common/startup.h"
#include "ui/main/mainwindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sheaf3"));
    // Ties the windows to the installed desktop entry (its icon and name in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("sheaf3"));
    sheaf::ui::prepareApplication(app);
    sheaf::ui::MainWindow window(QApplication::arguments().mid(1));
    window.show();
    return QApplication::exec();
}
