#pragma once
// Reading the freedesktop.org folders and desktop entries.
#include <QMap>
#include <QString>
#include <QStringList>

namespace sheaf::ui {

// $homeVariable (else homeDefault) followed by each folder of $dirsVariable
// (else dirsDefault), each with sub appended.
QStringList xdgFolders(const char* homeVariable, const QString& homeDefault, const char* dirsVariable,
    const QString& dirsDefault, const QString& sub);
// The folders of $XDG_DATA_DIRS.
QStringList systemDataFolders();
// The values of a desktop entry's [Desktop Entry] group.
QMap<QString, QString> desktopEntryValues(const QString& path);
// The program an Exec line starts, as a canonical path; empty when it is not found.
QString execProgram(const QString& exec);

} // namespace sheaf::ui
