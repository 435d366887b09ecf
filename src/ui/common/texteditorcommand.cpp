#include "ui/common/texteditorcommand.h"

#include "ui/common/desktopentries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <optional>
#include <vector>

namespace sheaf::ui {
namespace {

// An editor a desktop entry or a variable names.
struct EditorCandidate {
    QStringList command; // program and arguments, the file in place
    QString name;
    bool terminal = false;
};

// The desktop entries that text/plain opens with: the user's own default
// (userChoice), then the system's defaults, then every entry that declares
// text/plain, in the order of the folders' precedence.
QStringList textApplications(bool userChoice)
{
    const QString home = QDir::homePath();
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    // Each folder's desktop-specific list ("gnome-mimeapps.list") comes before its plain one.
    QStringList names;
    for (const QString& desktop :
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        names << desktop.toLower() + QStringLiteral("-mimeapps.list");
    names << QStringLiteral("mimeapps.list");
    QStringList lists;
    const auto add = [&](const QString& folder) {
        for (const QString& name : names)
            lists << folder + QLatin1Char('/') + name;
    };
    if (userChoice) {
        add(configHome);
        add(dataHome + QStringLiteral("/applications"));
    } else {
        const QStringList configDirs
            = xdgFolders("XDG_CONFIG_HOME", configHome, "XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"), {});
        for (const QString& f : configDirs.mid(1))
            add(f);
        for (const QString& f : systemDataFolders()) {
            add(f + QStringLiteral("/applications"));
            lists << f + QStringLiteral("/applications/defaults.list");
        }
    }
    QStringList ids;
    const auto take = [&ids](const QString& value) {
        for (const QString& id : value.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!ids.contains(id.trimmed()))
                ids << id.trimmed();
    };
    for (const QString& list : lists) {
        QFile file(list);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        bool inDefaults = false;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(QLatin1Char('[')))
                inDefaults = line == QLatin1String("[Default Applications]");
            else if (inDefaults && line.startsWith(QLatin1String("text/plain=")))
                take(line.mid(11));
        }
    }
    if (userChoice)
        return ids;
    // Every installed entry for text/plain, as update-desktop-database lists them.
    for (const QString& folder : xdgFolders("XDG_DATA_HOME", dataHome, "XDG_DATA_DIRS",
             QStringLiteral("/usr/local/share:/usr/share"), QStringLiteral("/applications"))) {
        QFile cache(folder + QStringLiteral("/mimeinfo.cache"));
        if (!cache.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        while (!cache.atEnd()) {
            const QString line = QString::fromUtf8(cache.readLine()).trimmed();
            if (line.startsWith(QLatin1String("text/plain=")))
                take(line.mid(11));
        }
    }
    return ids;
}

// The editor a desktop entry starts, with the file in place of its field
// codes; nullopt when the entry or its program is not there.
std::optional<EditorCandidate> entryCandidate(const QString& desktopId, const QString& file)
{
    const QString home = QDir::homePath();
    for (const QString& folder : xdgFolders("XDG_DATA_HOME", home + QStringLiteral("/.local/share"), "XDG_DATA_DIRS",
             QStringLiteral("/usr/local/share:/usr/share"), QStringLiteral("/applications"))) {
        const QString path = folder + QLatin1Char('/') + desktopId;
        if (!QFileInfo::exists(path))
            continue;
        const auto values = desktopEntryValues(path);
        const QString exec = values.value(QStringLiteral("Exec"));
        if (exec.isEmpty() || values.value(QStringLiteral("Hidden")) == QLatin1String("true")
            || execProgram(exec).isEmpty())
            return std::nullopt;
        EditorCandidate c;
        bool placed = false;
        for (QString a : QProcess::splitCommand(exec)) {
            if (a == QLatin1String("%f") || a == QLatin1String("%F") || a == QLatin1String("%u")
                || a == QLatin1String("%U")) {
                c.command << file;
                placed = true;
            } else if (a.size() == 2 && a.startsWith(QLatin1Char('%'))) {
                continue; // %i, %c, %k and the deprecated codes stand for nothing here
            } else {
                c.command << a.replace(QLatin1String("%%"), QLatin1String("%"));
            }
        }
        if (!placed)
            c.command << file;
        c.name = values.value(QStringLiteral("Name"), QFileInfo(c.command.front()).fileName());
        c.terminal = values.value(QStringLiteral("Terminal")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        return c;
    }
    return std::nullopt;
}

// $VISUAL or $EDITOR; programs that draw in a terminal are known by name.
std::optional<EditorCandidate> variableCandidate(const char* variable, const QString& file)
{
    static const QStringList terminal { QStringLiteral("vi"), QStringLiteral("vim"), QStringLiteral("nvim"),
        QStringLiteral("nano"), QStringLiteral("pico"), QStringLiteral("ed"), QStringLiteral("micro"),
        QStringLiteral("joe"), QStringLiteral("mg"), QStringLiteral("ne"), QStringLiteral("emacs"),
        QStringLiteral("vis"), QStringLiteral("hx"), QStringLiteral("kak") };
    const QStringList command = QProcess::splitCommand(qEnvironmentVariable(variable));
    if (command.isEmpty() || QStandardPaths::findExecutable(command.front()).isEmpty())
        return std::nullopt;
    EditorCandidate c;
    c.command = command + QStringList { file };
    c.name = QFileInfo(command.front()).fileName();
    c.terminal = terminal.contains(c.name) || command.contains(QStringLiteral("-nw"));
    return c;
}

} // namespace

QString terminalEmulator()
{
    for (const QString& program : { qEnvironmentVariable("TERMINAL"), QStringLiteral("x-terminal-emulator") }) {
        const QStringList command = QProcess::splitCommand(program);
        if (!command.isEmpty() && !QStandardPaths::findExecutable(command.front()).isEmpty())
            return program;
    }
    return {};
}

EditorCommand textEditorCommand(const QString& file)
{
    std::vector<EditorCandidate> candidates;
    std::optional<EditorCandidate> chosen;
    // The user's own choice stands, whatever kind of editor it is.
    for (const QString& id : textApplications(true))
        if ((chosen = entryCandidate(id, file)))
            break;
    if (!chosen) {
        for (const QString& id : textApplications(false))
            if (auto c = entryCandidate(id, file))
                candidates.push_back(*c);
        for (const char* variable : { "VISUAL", "EDITOR" })
            if (auto c = variableCandidate(variable, file))
                candidates.push_back(*c);
        // Among what the system offers, an editor with a window of its own comes first.
        for (const auto& c : candidates)
            if (!c.terminal) {
                chosen = c;
                break;
            }
        if (!chosen && !candidates.empty())
            chosen = candidates.front();
    }
    EditorCommand result;
    if (!chosen)
        return result;
    result.name = chosen->name;
    result.terminal = chosen->terminal;
    if (!chosen->terminal) {
        result.command = chosen->command;
        return result;
    }
    // A terminal program runs inside the user's terminal emulator; without
    // one it would run unseen and the window would wait for nothing.
    const QString emulator = terminalEmulator();
    if (!emulator.isEmpty())
        result.command = QProcess::splitCommand(emulator) + QStringList { QStringLiteral("-e") } + chosen->command;
    return result;
}

} // namespace sheaf::ui
