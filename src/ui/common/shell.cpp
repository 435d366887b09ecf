#include "common/shell.h"

#include "common/error.h"
#include "common/interaction.h"
#include "common/qtext.h"
#include "common/sjis.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

#include <optional>
#include <vector>

namespace sheaf::ui {
namespace {

// Writes text to path unless it already holds exactly that; answers whether
// it changed, nullopt on failure.
std::optional<bool> writeIfChanged(const QString& path, const QByteArray& content)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return std::nullopt;
    return true;
}

// A value for an Exec key: quoted, with the characters that desktop entries reserve escaped.
QString execArgument(const QString& arg)
{
    QString escaped = arg;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    escaped.replace(QLatin1Char('`'), QStringLiteral("\\`"));
    escaped.replace(QLatin1Char('$'), QStringLiteral("\\$"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

void runIfPresent(const QString& program, const QStringList& args)
{
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty())
        return;
    QProcess p;
    p.start(exe, args);
    p.waitForFinished(10000);
}

QStringList xdgFolders(const char* homeVariable, const QString& homeDefault, const char* dirsVariable,
                       const QString& dirsDefault, const QString& sub)
{
    QStringList folders;
    const QString home = qEnvironmentVariable(homeVariable, homeDefault);
    folders << home + sub;
    for (const QString& d : qEnvironmentVariable(dirsVariable, dirsDefault).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << d + sub;
    return folders;
}

QStringList systemDataFolders()
{
    QStringList folders;
    for (const QString& d : qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))
                                .split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << d;
    return folders;
}

// The values of a desktop entry's [Desktop Entry] group.
QMap<QString, QString> desktopEntryValues(const QString& path)
{
    QMap<QString, QString> values;
    QFile entry(path);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    bool inEntry = false;
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (const auto eq = line.indexOf(QLatin1Char('=')); inEntry && eq > 0)
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return values;
}

// The program an Exec line starts, as a canonical path; empty when it is not found.
QString execProgram(const QString& exec)
{
    const QString first = QProcess::splitCommand(exec).value(0);
    const QString program = first.startsWith(QLatin1Char('/')) ? first : QStandardPaths::findExecutable(first);
    return program.isEmpty() ? QString() : QFileInfo(program).canonicalFilePath();
}

} // namespace

QString CSpecialFolder::GetPath(Folder)
{
    // $XDG_CONFIG_HOME/user-dirs.dirs names the desktop; ~/Desktop otherwise.
    const QString home = QDir::homePath();
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = home + QStringLiteral("/.config");
    QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
    if (dirs.open(QIODevice::ReadOnly | QIODevice::Text)) {
        static const QRegularExpression line(QStringLiteral("^XDG_DESKTOP_DIR=\"(.*)\"\\s*$"));
        while (!dirs.atEnd()) {
            const auto m = line.match(QString::fromUtf8(dirs.readLine()).trimmed());
            if (m.hasMatch()) {
                QString path = m.captured(1);
                path.replace(QStringLiteral("$HOME"), home);
                return QDir(path).exists() ? path : QString();
            }
        }
    }
    const QString desktop = home + QStringLiteral("/Desktop");
    return QDir(desktop).exists() ? desktop : QString();
}

bool CShortcutLink::CreateLink(QWidget* parent)
{
    if (TargetFile.isEmpty()) {
        interaction().message(parent, MessageKind::Information, u8("リンクを作成するファイル名が設定されていません"));
        return false;
    }
    if (!QFileInfo::exists(TargetFile)) {
        interaction().message(parent, MessageKind::Information, u8("リンクを作成するファイルは存在しません"));
        return false;
    }
    LinkName = QFileInfo(TargetFile).completeBaseName();
    if (LinkFolder.isEmpty() || !QDir(LinkFolder).exists()) {
        interaction().message(parent, MessageKind::Information, u8(".lnk ファイルを置くフォルダが存在しません"));
        return false;
    }
    if (!IconFile.isEmpty() && !QFileInfo::exists(IconFile)) {
        interaction().message(parent, MessageKind::Information, u8("指定のアイコンファイルは存在しません"));
        return false;
    }
    LinkPath = QDir(LinkFolder).filePath(LinkName + QStringLiteral(".desktop"));
    QString exec = execArgument(QCoreApplication::applicationFilePath());
    if (!Arguments.isEmpty())
        exec += QLatin1Char(' ') + Arguments;
    exec += QLatin1Char(' ') + execArgument(TargetFile);
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nComment=%1\nExec=%2\n").arg(LinkName, exec);
    if (!WorkingDirectory.isEmpty())
        text += QStringLiteral("Path=%1\n").arg(WorkingDirectory);
    text += QStringLiteral("Icon=%1\n").arg(IconFile.isEmpty() ? QStringLiteral("text-x-generic") : IconFile);
    if (!writeIfChanged(LinkPath, text.toUtf8()))
        return false;
    QFile(LinkPath).setPermissions(QFile(LinkPath).permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return true;
}

QString CExtAssociate::mimeType() const
{
    if (!MimeType.isEmpty())
        return MimeType;
    QString name = FileType;
    name.replace(QLatin1Char('.'), QLatin1Char('-'));
    return QStringLiteral("application/x-") + name;
}

bool CExtAssociate::systemOpensWithApplication() const
{
    const QString ext = Extension.startsWith(QLatin1Char('.')) ? Extension : QLatin1Char('.') + Extension;
    const QString glob = QLatin1Char('*') + ext;
    const QString program = QFileInfo(Application).canonicalFilePath();
    bool typed = false;
    bool opened = false;
    for (const QString& folder : systemDataFolders()) {
        // globs2 is what update-mime-database made of the installed type
        // definitions: "weight:type:glob[:flags]" per line.
        QFile globs(folder + QStringLiteral("/mime/globs2"));
        if (!typed && globs.open(QIODevice::ReadOnly | QIODevice::Text)) {
            while (!typed && !globs.atEnd()) {
                const QStringList f = QString::fromUtf8(globs.readLine()).trimmed().split(QLatin1Char(':'));
                typed = f.size() >= 3 && f[1] == mimeType() && f[2] == glob;
            }
        }
        const QDir applications(folder + QStringLiteral("/applications"));
        for (const QString& name : applications.entryList({QStringLiteral("*.desktop")}, QDir::Files)) {
            if (opened)
                break;
            const auto values = desktopEntryValues(applications.filePath(name));
            opened = values.value(QStringLiteral("MimeType")).split(QLatin1Char(';')).contains(mimeType()) &&
                     !program.isEmpty() && execProgram(values.value(QStringLiteral("Exec"))) == program;
        }
    }
    return typed && opened;
}

bool CExtAssociate::Associate(QWidget* parent)
{
    if (Extension.isEmpty())
        throw SheafError(sjis::sj("Extension を指定してください"));
    if (FileType.isEmpty())
        throw SheafError(sjis::sj("FileType を指定してください"));
    if (Description.isEmpty())
        throw SheafError(sjis::sj("Description を指定してください"));
    if (!QFileInfo::exists(Application))
        throw SheafError(sjis::sj("Application は存在しません"));
    const QString ext = Extension.startsWith(QLatin1Char('.')) ? Extension : QLatin1Char('.') + Extension;

    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    const QString mimeFile = data + QStringLiteral("/mime/packages/") + FileType + QStringLiteral(".xml");
    const QString desktopId = FileType + QStringLiteral(".desktop");
    const QString desktopFile = data + QStringLiteral("/applications/") + desktopId;

    // An installed package already maps the extension to this program: a
    // second registration in the home folder would only list the program
    // twice, so an earlier one is taken away.
    if (systemOpensWithApplication()) {
        const bool hadMime = QFile::exists(mimeFile) && QFile::remove(mimeFile);
        const bool hadEntry = QFile::exists(desktopFile) && QFile::remove(desktopFile);
        if (hadMime)
            runIfPresent(QStringLiteral("update-mime-database"), {data + QStringLiteral("/mime")});
        if (hadEntry)
            runIfPresent(QStringLiteral("update-desktop-database"), {data + QStringLiteral("/applications")});
        return true;
    }

    const QByteArray mime = QStringLiteral(
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                "  <mime-type type=\"%1\">\n    <comment>%2</comment>\n    <glob pattern=\"*%3\"/>\n"
                                "  </mime-type>\n</mime-info>\n")
                                .arg(mimeType(), Description.toHtmlEscaped(), ext)
                                .toUtf8();
    const QByteArray entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Sheaf3\nComment=%1\n"
                                            "Exec=%2 %f\nMimeType=%3;\nTerminal=false\nCategories=Office;\n")
                                 .arg(Description, execArgument(Application), mimeType())
                                 .toUtf8();

    const auto mimeChanged = writeIfChanged(mimeFile, mime);
    if (!mimeChanged) {
        interaction().message(parent, MessageKind::Error, u8("拡張子キーを作成できませんでした"));
        return false;
    }
    const auto entryChanged = writeIfChanged(desktopFile, entry);
    if (!entryChanged) {
        interaction().message(parent, MessageKind::Error, u8("command キーを作成できませんでした"));
        return false;
    }
    // The databases are refreshed only when something changed, so a normal
    // start does not wait for them.
    if (*mimeChanged)
        runIfPresent(QStringLiteral("update-mime-database"), {data + QStringLiteral("/mime")});
    if (*mimeChanged || *entryChanged) {
        runIfPresent(QStringLiteral("update-desktop-database"), {data + QStringLiteral("/applications")});
        runIfPresent(QStringLiteral("xdg-mime"), {QStringLiteral("default"), desktopId, mimeType()});
    }
    return true;
}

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
    for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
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
        const QStringList configDirs = xdgFolders("XDG_CONFIG_HOME", configHome, "XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"), {});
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
        if (exec.isEmpty() || values.value(QStringLiteral("Hidden")) == QLatin1String("true") || execProgram(exec).isEmpty())
            return std::nullopt;
        EditorCandidate c;
        bool placed = false;
        for (QString a : QProcess::splitCommand(exec)) {
            if (a == QLatin1String("%f") || a == QLatin1String("%F") || a == QLatin1String("%u") ||
                a == QLatin1String("%U")) {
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
    static const QStringList terminal{QStringLiteral("vi"),   QStringLiteral("vim"),  QStringLiteral("nvim"),
                                      QStringLiteral("nano"), QStringLiteral("pico"), QStringLiteral("ed"),
                                      QStringLiteral("micro"), QStringLiteral("joe"), QStringLiteral("mg"),
                                      QStringLiteral("ne"),   QStringLiteral("emacs"), QStringLiteral("vis"),
                                      QStringLiteral("hx"),   QStringLiteral("kak")};
    const QStringList command = QProcess::splitCommand(qEnvironmentVariable(variable));
    if (command.isEmpty() || QStandardPaths::findExecutable(command.front()).isEmpty())
        return std::nullopt;
    EditorCandidate c;
    c.command = command + QStringList{file};
    c.name = QFileInfo(command.front()).fileName();
    c.terminal = terminal.contains(c.name) || command.contains(QStringLiteral("-nw"));
    return c;
}

} // namespace

QString terminalEmulator()
{
    for (const QString& program : {qEnvironmentVariable("TERMINAL"), QStringLiteral("x-terminal-emulator")}) {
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
        for (const char* variable : {"VISUAL", "EDITOR"})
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
        result.command = QProcess::splitCommand(emulator) + QStringList{QStringLiteral("-e")} + chosen->command;
    return result;
}

} // namespace sheaf::ui
