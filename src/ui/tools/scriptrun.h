#pragma once
// One run of a registered script: its output goes to files beside the
// response file, not into memory, and what it wrote to its error output is
// kept for the user.
#include <QString>
#include <QStringList>

namespace sheaf::ui {

struct ScriptRunResult {
    bool started = false;
    bool crashed = false;
    int exitCode = 0;
    QString errorText; // the end of the error output, decoded
    bool errorCut = false; // errorText is only the end of it
    qint64 outputBytes = 0;
};

// Starts program with arguments and waits until it ends. Standard output is
// written to outputPath and error output to errorPath (both native paths,
// replaced at each run).
ScriptRunResult runScript(
    const QString& program, const QStringList& arguments, const QString& outputPath, const QString& errorPath);

// What the user is told after a run that failed or wrote errors; empty for a
// clean run.
QString scriptRunReport(const ScriptRunResult& result, const QString& outputPath, const QString& errorPath);

} // namespace sheaf::ui
