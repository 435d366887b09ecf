#pragma once
// The user's text editor for a page file, from the desktop's MIME database.
#include <QString>
#include <QStringList>

namespace sheaf::ui {

struct EditorCommand {
    QStringList command; // program and arguments; empty when no editor can be started
    QString name; // the editor's name, for messages
    bool terminal = false; // it draws in a terminal (and runs inside the terminal emulator)
};

// The command that opens a text file in the user's editor. The user's own
// default for text/plain (mimeapps.list) is taken as it is; otherwise an
// editor with a window of its own is preferred among the system's defaults,
// the entries that declare text/plain, $VISUAL and $EDITOR. An editor whose
// entry says Terminal=true runs inside $TERMINAL or x-terminal-emulator
// ("-e"); with neither, command is empty and name says which editor it was.
EditorCommand textEditorCommand(const QString& file);

// $TERMINAL, else x-terminal-emulator, when it is installed; empty otherwise.
QString terminalEmulator();

} // namespace sheaf::ui
