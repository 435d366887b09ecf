// The script tool runner with a real Perl script, its registrations in the
// settings file, and the external editor found through the MIME database.
#include "core/settings/inifile.h"
#include "core/tools/toolsettings.h"
#include "support/uifixture.h"
#include "ui/common/texteditorcommand.h"
#include "ui/search/searchdialog.h"
#include "ui/tools/tooldialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>
#include <filesystem>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

TEST_F(UiTest, aPerlScriptRewritesThePagesOfARange)
{
    // Three pages, with b one level under a, so the response file can show that pages from every
    // depth of the outline are listed.
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 1, "b" }, { 0, "c" } });
    // The folder name holds a space, so the script path must reach the interpreter as one argument
    // for the run to do anything.
    stdfs::create_directories(home.file("my scripts"));
    const std::string perlScript = home.file("my scripts/mark pages.pl");
    // Appends a line to every page named in the response file.
    writeBytes(perlScript,
        "open(my $r, '<', $ARGV[0]) or die;\n"
        "while (my $p = <$r>) { $p =~ s/\\r?\\n$//; open(my $f, '>>', $p) or die; print $f \"marked\\r\\n\"; close $f; }\n");
    // The help compiler key is written beforehand so the end of the test can check that saving the
    // tool settings leaves keys it does not own in the Tool section.
    settings::IniFile(home.file("settings/Sheaf3.ini")).writeString("Tool", "HHC Path", "/usr/bin/chmcmd");
    start({ q(path) });
    script->dialogs.push_back([&](QDialog& d) {
        auto& tool = static_cast<ui::ToolDialog&>(d);
        // Tab 1 holds the registration fields and Add; tab 0 holds the range choice and the run
        // button, so the order of tab switches matters.
        d.findChild<QTabWidget*>()->setCurrentIndex(1);
        d.findChild<QLineEdit*>(QStringLiteral("edtArg"))->setText(q(perlScript));
        // A comma and spaces in the comment must survive storage; it is read back below in Shift
        // JIS form through sjis::sj.
        d.findChild<QLineEdit*>(QStringLiteral("edtComment"))->setText(u8("ページに印, 空白も可"));
        tool.btnAddClick();
        // The interpreter is set after the script is added; it is stored on its own as exePath,
        // not as part of the registration.
        d.findChild<QLineEdit*>(QStringLiteral("edtToolName"))->setText(QStringLiteral("/usr/bin/perl"));
        d.findChild<QTabWidget*>()->setCurrentIndex(0);
        // With this tree the second range covers all three pages, as the response file check below
        // shows.
        d.findChild<QRadioButton*>(QStringLiteral("rgRange2"))->setChecked(true);
        tool.btnDoClick();
        return d.result();
    });
    trigger("actToolPerl");
    // No message means the script ended without an error.
    EXPECT_TRUE(script->takeTexts().isEmpty());
    // Response.txt sits in the settings folder and holds one absolute page path per line, each
    // ended by CRLF, including the last.
    EXPECT_EQ(readBytes(home.file("settings/Response.txt")),
        home.file("P/P0000001.txt") + "\r\n" + home.file("P/P0000002.txt") + "\r\n" + home.file("P/P0000003.txt")
            + "\r\n");
    // Page 3 is never shown, so its contents on disk prove the script ran over the whole range.
    EXPECT_EQ(readBytes(home.file("P/P0000003.txt")), "c\r\nbody of c\r\nmarked\r\n");
    // Page 1 is the one shown; the editor holds the script's added line only if the page was read
    // again after the run.
    EXPECT_EQ(textEditor()->text(), QStringLiteral("a\r\nbody of a\r\nmarked\r\n")) << "the page shown is reloaded";

    // The registration survives with its comment; the help maker's key stays.
    const settings::IniFile ini(home.file("settings/Sheaf3.ini"));
    const auto tools = tools::readToolSettings(ini);
    ASSERT_EQ(tools.scripts.size(), 1u);
    EXPECT_EQ(tools.scripts[0].Path, perlScript);
    EXPECT_EQ(tools.scripts[0].Comment, sjis::sj("ページに印, 空白も可"));
    EXPECT_EQ(tools.exePath, "/usr/bin/perl");
    EXPECT_EQ(ini.readString("Tool", "HHC Path", ""), "/usr/bin/chmcmd");
}

// Adds one registration whose comment has a double quote and one without, cancels the dialog, then
// deletes the registration on a second opening.
TEST_F(UiTest, toolRegistrationsRefuseQuotesAndCanBeDeleted)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    start({ q(path) });
    script->dialogs.push_back([&](QDialog& d) {
        auto& tool = static_cast<ui::ToolDialog&>(d);
        d.findChild<QLineEdit*>(QStringLiteral("edtArg"))->setText(QStringLiteral("/x/one.pl"));
        // The comment with a double quote must be refused; the quoted list format checked at the
        // end of this test uses quotes around each item.
        d.findChild<QLineEdit*>(QStringLiteral("edtComment"))->setText(QStringLiteral("say \"hi\""));
        tool.btnAddClick();
        EXPECT_TRUE(tool.scripts().empty()) << "a comment with a double quote is refused";
        d.findChild<QLineEdit*>(QStringLiteral("edtComment"))->setText(QStringLiteral("plain"));
        tool.btnAddClick();
        d.findChild<QLineEdit*>(QStringLiteral("edtToolName"))->setText(QStringLiteral("/usr/bin/perl"));
        // The dialog is cancelled, yet the checks below show that the accepted registration and
        // the interpreter path are saved anyway.
        d.done(ui::mrCancel);
        return int(ui::mrCancel); // registered all the same
    });
    trigger("actToolPerl");
    // Only the refused add gives a message; the second add and the cancel are silent.
    EXPECT_EQ(script->takeTexts(), QStringList { u8("コメント内に引用符 \" \" を挿入することはできません") });
    const settings::IniFile ini(home.file("settings/Sheaf3.ini"));
    EXPECT_EQ(tools::readToolSettings(ini).scripts.size(), 1u);

    // The second opening loads the saved registration into lstReg, where row 0 is the only entry.
    script->dialogs.push_back([&](QDialog& d) {
        d.findChild<QListWidget*>(QStringLiteral("lstReg"))->setCurrentRow(0);
        static_cast<ui::ToolDialog&>(d).btnDeleteClick();
        d.done(ui::mrCancel);
        return int(ui::mrCancel);
    });
    trigger("actToolPerl");
    // Deleting the only registration removes both keys rather than leaving them empty.
    EXPECT_FALSE(ini.valueExists("Tool", "ToolScript"));
    EXPECT_FALSE(ini.valueExists("Tool", "ToolComment"));
    // The interpreter path set on the first opening is kept after the delete.
    EXPECT_EQ(ini.readString("Tool", "ToolExePath", ""), "/usr/bin/perl");
    // Items are split on the three characters quote, comma, quote, so "a b" keeps its inner space
    // and comes back whole.
    EXPECT_EQ(tools::splitQuotedList("a b\",\"c"), (std::vector<std::string> { "a b", "c" }));
}

TEST_F(UiTest, theTextEditorComesFromTheMimeDatabase)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    // The window is started before the environment is changed, so only the editor lookup sees the
    // changed variables.
    start({ q(path) });
    ::unsetenv("VISUAL");
    ::unsetenv("EDITOR");
    ::setenv("XDG_DATA_DIRS", home.file("nowhere").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", home.file("nowhere").c_str(), 1);
    // With VISUAL and EDITOR unset and the system XDG folders pointing at a path that does not
    // exist, no editor can be found for text files.
    trigger("actToolTextEditor");
    EXPECT_EQ(script->takeTexts(), QStringList { u8(".txt に関連付けられた実行プログラムはありません") });

    const std::string editor = home.file("fake-editor");
    // The fake editor appends one CRLF line to the file named by its first argument, so the page's
    // new contents show that it ran.
    writeBytes(editor, "#!/bin/sh\nprintf 'edited outside\\r\\n' >> \"$1\"\n");
    stdfs::permissions(editor, stdfs::perms::owner_all);
    stdfs::create_directories(home.file("data/applications"));
    writeBytes(home.file("data/applications/fake.desktop"),
        "[Desktop Entry]\nType=Application\nName=Fake\nExec=" + editor + " %f\n");
    stdfs::create_directories(home.file("config"));
    writeBytes(home.file("config/mimeapps.list"), "[Default Applications]\ntext/plain=fake.desktop\n");
    // Unsaved text is set so the final check can show the page was saved before the editor ran:
    // the unsaved line is still there, followed by the editor's line.
    textEditor()->setText(QStringLiteral("a\r\nunsaved\r\n"));
    // The keyword is changed only in memory; saving the page before the launch must not overwrite
    // this item field.
    window->project().outline.nodeAt(0)->data->sKeyword1 = "kept";
    // Running the wait dialog keeps the test blocked until the editor process ends.
    script->dialogs.push_back([](QDialog& d) { return d.exec(); }); // waits for the editor
    trigger("actToolTextEditor");
    EXPECT_TRUE(script->takeTexts().isEmpty());
    EXPECT_EQ(textEditor()->text(), QStringLiteral("a\r\nunsaved\r\nedited outside\r\n"))
        << "saved first, then reloaded after the editor ended";
    EXPECT_EQ(window->project().outline.nodeAt(0)->data->sKeyword1, "kept") << "saving first changes no item";
    ::unsetenv("XDG_DATA_DIRS");
    ::unsetenv("XDG_CONFIG_DIRS");
}

namespace {

// A desktop entry in the data folder's applications.
void writeEntry(
    const TempDir& home, const std::string& id, const std::string& name, const std::string& exec, bool terminal)
{
    // The %F field code and the Terminal key let the lookup build the command and decide whether
    // it needs a terminal emulator.
    stdfs::create_directories(home.file("data/applications"));
    writeBytes(home.file("data/applications/" + id),
        "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec
            + " %F\nTerminal=" + (terminal ? "true" : "false") + "\n");
}

// Writes a /bin/sh script and gives its owner every permission so that it can be run directly.
std::string shellScript(const TempDir& home, const std::string& name, const std::string& body)
{
    const std::string path = home.file(name);
    writeBytes(path, "#!/bin/sh\n" + body);
    stdfs::permissions(path, stdfs::perms::owner_all);
    return path;
}

} // namespace

TEST_F(UiTest, terminalEditorsRunInATerminalAndGraphicalOnesComeFirst)
{
    ::unsetenv("VISUAL");
    ::unsetenv("EDITOR");
    ::setenv("XDG_DATA_DIRS", home.file("nowhere").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", home.file("nowhere").c_str(), 1);
    // PATH is saved so it can be restored at the end, because the next line empties it to hide any
    // x-terminal-emulator.
    const std::string savedPath = qEnvironmentVariable("PATH").toStdString();
    ::setenv("PATH", home.file("nowhere").c_str(), 1); // no x-terminal-emulator
    ::unsetenv("TERMINAL");
    // Each fake editor appends a line of its own to the page, so the final text shows which one
    // ran.
    const std::string vim = shellScript(home, "fake-vim", "printf 'typed in a terminal\\r\\n' >> \"$1\"\n");
    const std::string gui = shellScript(home, "fake-gui", "printf 'typed in a window\\r\\n' >> \"$1\"\n");
    writeEntry(home, "vim.desktop", "Fake Vim", vim, true);
    writeEntry(home, "gui.desktop", "Fake Gui", gui, false);
    // What the system offers for text/plain, the terminal editor first.
    writeBytes(home.file("data/applications/mimeinfo.cache"), "[MIME Cache]\ntext/plain=vim.desktop;gui.desktop;\n");
    const std::string page = home.file("P/P0000001.txt");

    // The cache lists the terminal editor first, yet the graphical one is returned, and without a
    // terminal wrapper.
    const ui::EditorCommand offered = ui::textEditorCommand(q(page));
    EXPECT_EQ(offered.command, (QStringList { q(gui), q(page) })) << "a graphical editor is preferred";

    // The user's own choice stands; without a terminal emulator it cannot run.
    stdfs::create_directories(home.file("config"));
    // An explicit default in mimeapps.list overrides the preference for graphical editors.
    writeBytes(home.file("config/mimeapps.list"), "[Default Applications]\ntext/plain=vim.desktop\n");
    const ui::EditorCommand chosen = ui::textEditorCommand(q(page));
    // The command is empty but terminal is true: the chosen editor needs a terminal, and none can
    // be found.
    EXPECT_TRUE(chosen.command.isEmpty());
    EXPECT_TRUE(chosen.terminal);
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    start({ q(path) });
    // The message names both the chosen editor and the missing x-terminal-emulator.
    trigger("actToolTextEditor");
    const QStringList texts = script->takeTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(
        texts[0].contains(QStringLiteral("Fake Vim")) && texts[0].contains(QStringLiteral("x-terminal-emulator")))
        << texts[0].toStdString();

    // With $TERMINAL it runs inside the terminal, and the window says what it waits for.
    const std::string term
        = shellScript(home, "fake-term", "echo \"$@\" > \"$0.args\"\n[ \"$1\" = -e ] && shift\nexec \"$@\"\n");
    ::setenv("TERMINAL", term.c_str(), 1);
    // The fake terminal records its arguments, drops a leading -e and runs the rest, so the editor
    // still writes to the page.
    EXPECT_EQ(ui::textEditorCommand(q(page)).command, (QStringList { q(term), QStringLiteral("-e"), q(vim), q(page) }));
    QString shown;
    // The wait dialog names the editor in lblEditor and offers btnStopWaiting; it is then run
    // until the editor exits.
    script->dialogs.push_back([&](QDialog& d) {
        shown = d.findChild<QLabel*>(QStringLiteral("lblEditor"))->text();
        EXPECT_NE(d.findChild<QPushButton*>(QStringLiteral("btnStopWaiting")), nullptr);
        return d.exec();
    });
    trigger("actToolTextEditor");
    EXPECT_TRUE(shown.contains(QStringLiteral("Fake Vim"))) << shown.toStdString();
    // The terminal editor's line ends up in the shown page, so the page was read again after the
    // process ended.
    EXPECT_EQ(textEditor()->text(), QStringLiteral("a\r\nbody of a\r\ntyped in a terminal\r\n"));

    ::setenv("PATH", savedPath.c_str(), 1);
    ::unsetenv("TERMINAL");
    ::unsetenv("XDG_DATA_DIRS");
    ::unsetenv("XDG_CONFIG_DIRS");
}

TEST_F(UiTest, stoppingTheWaitLeavesThePageToTheEditorUntilItEnds)
{
    ::unsetenv("VISUAL");
    ::unsetenv("EDITOR");
    ::setenv("XDG_DATA_DIRS", home.file("nowhere").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", home.file("nowhere").c_str(), 1);
    // An editor that keeps the page until it is told to finish.
    const std::string editor = shellScript(home, "slow-editor",
        "while [ ! -e \"$0.done\" ]; do sleep 0.05; done\n"
        "printf 'late edit\\r\\n' >> \"$1\"\n");
    // The slow editor loops until a file named after itself plus .done exists, then appends its
    // line.
    writeEntry(home, "slow.desktop", "Slow", editor, false);
    stdfs::create_directories(home.file("config"));
    writeBytes(home.file("config/mimeapps.list"), "[Default Applications]\ntext/plain=slow.desktop\n");
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 0, "b" } });
    start({ q(path) });
    trigger("actToolTextEditor"); // the wait dialog is left at once (the script's default)
    // While the editor still runs, the page is read only in this window.
    EXPECT_TRUE(textEditor()->isReadOnly()) << "the page is the editor's meanwhile";
    // Leaving the page and coming back must not lift the read-only state or write the page to
    // disk.
    window->selectNode(node(1));
    window->selectNode(node(0));
    EXPECT_TRUE(textEditor()->isReadOnly());
    EXPECT_EQ(readBytes(home.file("P/P0000001.txt")), "a\r\nbody of a\r\n") << "this window never wrote it";

    // Creating the .done file lets the slow editor finish its loop and append its line.
    writeBytes(editor + ".done", "");
    // The editor's end is picked up asynchronously, so the test waits up to ten seconds for the
    // page to become editable.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !textEditor()->isReadOnly(); }, 10000));
    EXPECT_EQ(textEditor()->text(), QStringLiteral("a\r\nbody of a\r\nlate edit\r\n")) << "read again when it ended";
    ::unsetenv("XDG_DATA_DIRS");
    ::unsetenv("XDG_CONFIG_DIRS");
}

// The script's output was gathered in memory without a bound and its error
// output thrown away: now both go to files and the error text is shown.
TEST_F(UiTest, aScriptsOutputGoesToAFileAndItsErrorsAreShown)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    const std::string shellScript = home.file("run.sh");
    // The script appends to each page in the response file, prints 2000 lines to standard output,
    // writes one line to standard error and exits with code 3.
    writeBytes(shellScript,
        "while IFS= read -r p; do p=${p%$(printf '\\r')}; printf 'seen\\r\\n' >> \"$p\"; done < \"$1\"\n"
        "i=0; while [ $i -lt 2000 ]; do echo \"output line $i\"; i=$((i+1)); done\n"
        "echo 'ページが見つかりません: P0000009.txt' >&2\n"
        "exit 3\n");
    start({ q(path) });
    // Each run registers the script, sets /bin/sh as the interpreter and runs it with the default
    // range.
    const auto run = [&] {
        script->dialogs.push_back([&](QDialog& d) {
            auto& tool = static_cast<ui::ToolDialog&>(d);
            d.findChild<QTabWidget*>()->setCurrentIndex(1);
            d.findChild<QLineEdit*>(QStringLiteral("edtArg"))->setText(q(shellScript));
            tool.btnAddClick();
            d.findChild<QLineEdit*>(QStringLiteral("edtToolName"))->setText(QStringLiteral("/bin/sh"));
            d.findChild<QTabWidget*>()->setCurrentIndex(0);
            tool.btnDoClick();
            return d.result();
        });
        trigger("actToolPerl");
    };
    run();
    const QStringList texts = script->takeTexts();
    ASSERT_EQ(texts.size(), 1);
    // The message starts with the exit code and the script's error text, and also names the output
    // file.
    EXPECT_TRUE(
        texts[0].startsWith(u8("スクリプトが終了コード 3 で終了しました。\n\nページが見つかりません: P0000009.txt\n")))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(q(home.file("settings/ToolOutput.txt"))));
    const std::string output = readBytes(home.file("settings/ToolOutput.txt"));
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 2000);
    EXPECT_EQ(output.substr(output.size() - 17), "output line 1999\n");
    EXPECT_EQ(readBytes(home.file("P/P0000001.txt")), "a\r\nbody of a\r\nseen\r\n") << "the script did its work";

    // A clean run says nothing; the files are replaced.
    writeBytes(shellScript, "echo done\n");
    run();
    // A run that ends without an error shows no message; both files are rewritten, and the error
    // file is left empty.
    EXPECT_TRUE(script->takeTexts().isEmpty());
    EXPECT_EQ(readBytes(home.file("settings/ToolOutput.txt")), "done\n");
    EXPECT_EQ(readBytes(home.file("settings/ToolError.txt")), "");
}
