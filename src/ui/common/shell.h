#pragma once
// The desktop services the programs use: the file type of projects, desktop
// launchers and the desktop folder (freedesktop.org conventions).
#include <QString>
#include <QStringList>

class QWidget;

namespace sheaf::ui {

class SpecialFolder {
public:
    enum Folder { Desktop = 0 };
    // The folder's path, empty when it cannot be found.
    static QString getPath(Folder folder);
};

class ShortcutLink {
public:
    QString TargetFile;
    QString WorkingDirectory;
    QString Arguments;
    QString IconFile;
    QString LinkFolder = SpecialFolder::getPath(SpecialFolder::Desktop);
    QString LinkName; // derived: the target's base name
    QString LinkPath; // derived: LinkFolder/LinkName.desktop

    // Writes a launcher that opens TargetFile with this program; shows the
    // reason and answers false when it cannot.
    bool createLink(QWidget* parent);
};

class FileAssociation {
public:
    QString Extension; // "shf3" or ".shf3"
    QString FileType; // "duvoror.shf3"
    QString Description; // "Sheaf3 Project"
    QString Application; // the program that opens such files
    QString MimeType; // the type to register; empty: derived from FileType

    // Registers the MIME type for the extension and a desktop entry that
    // opens it, under $XDG_DATA_HOME, named after FileType; the desktop
    // databases are refreshed when the files changed. Nothing is registered
    // (and an earlier registration is taken away) when the system already
    // maps the extension to Application. Throws SheafError for a missing
    // field; answers false (after showing why) when a file cannot be written.
    bool associate(QWidget* parent);
    QString mimeType() const;
    // Tells whether the system's data folders ($XDG_DATA_DIRS) give the
    // extension this type and hold a desktop entry that opens it with Application.
    bool systemOpensWithApplication() const;
};

} // namespace sheaf::ui
