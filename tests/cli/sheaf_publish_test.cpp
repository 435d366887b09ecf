// The sheaf command's publishing (html, help, helpsearch, link checks) as a user or a script runs it.
#include "cli/sheafcommand.h"
#include "core/project/outline.h"
#include "core/project/projectfile.h"
#include "core/project/treebuilder.h"
#include "core/text/sjis.h"
#include "support/lockholder.h"
#include "support/projectbuilder.h"
#include "support/sheafrun.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "core/text/sjis.h"

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

// sheaf html on a terminal (a pseudo-terminal for stdin, stdout and stderr):
// answers the question once it appears and returns the exit status and all
// that the terminal showed.
CommandResult htmlOnTerminal(const TempDir& dir, const std::string& project, const std::string& answer)
{
    // forkpty gives the parent the master side of a new pseudo-terminal and makes its slave side
    // the child's stdin, stdout and stderr, so sheaf sees a terminal on all three and asks instead
    // of refusing.
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    // In the child (pid 0), changing into the scratch folder makes the relative project name
    // resolve there; _exit(127) is reached only when chdir or execl fails, and no case expects
    // that status.
    if (pid == 0) {
        if (::chdir(dir.path().c_str()) == 0)
            ::execl(SHEAF_BIN, SHEAF_BIN, "html", project.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string shown;
    bool answered = false;
    char buf[256];
    // The loop ends when read returns 0 or fails, which happens once the child has exited and the
    // slave side is closed.
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) {
        shown.append(buf, static_cast<std::size_t>(n));
        // The prompt is looked for in everything shown so far, not just in buf, so a prompt split
        // across two reads is still found; answered makes sure only one answer is typed.
        if (!answered && shown.find("[y/N] ") != std::string::npos) {
            answered = true;
            // The answer goes through the terminal's line discipline, so "\x04" arrives as end of
            // input rather than as a byte.
            EXPECT_EQ(::write(master, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
        }
    }
    ::close(master);
    // A child killed by a signal gives -1, which matches no expected status; err stays empty
    // because stderr went to the terminal too.
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    return { WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, shown, "" };
}

} // namespace

TEST(SheafCommand, htmlConvertsTheProject)
{
    TempDir dir;
    writeProject(dir.file("h.shf3"), { { 0, "a" }, { 1, "b" }, { 0, "c" } }, dir.file("h"));
    writeBytes(dir.file("h/a.txt"), "Alpha\r\n" + sjis::sj("・項目") + "\r\n");
    writeBytes(dir.file("h/b.txt"), "Beta\r\n");

    // sheafCommand runs sheaf without a terminal, so a missing h.ini ends the run with status 1
    // and the --yes hint, and no page is written.
    CommandResult r = sheafCommand(dir, { "html", "h.shf3" });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
        "HTML 化用初期化ファイルが存在しません。\n処理を続行しますか？\n"
        "既定の設定で続けるには --yes を付けてください。\n");
    EXPECT_FALSE(stdfs::exists(dir.file("html/a.htm")));

    // With --yes the defaults are used: a and b convert, c.txt is missing, and that one missing
    // page alone makes the status 1, while a's "・" line still becomes a list item.
    r = sheafCommand(dir, { "html", "h.shf3", "--yes" });
    EXPECT_EQ(r.status, 1) << "a page is missing";
    EXPECT_EQ(r.err, "c.txt が存在しません。\n");
    EXPECT_EQ(r.out, "HTML 化: 変換 2、タグ１で省略 0、ファイルなし 1\n");
    EXPECT_NE(readBytes(dir.file("html/a.htm")).find("<li>" + sjis::sj("項目") + "</li>"), std::string::npos);

    // h.ini now exists, so no question is asked; c's unmatched <pre> stops the run with status 1,
    // after b.htm was written and before c.htm was.
    writeBytes(dir.file("h/c.txt"), "Gamma\r\n<pre>\r\n");
    writeBytes(dir.file("h.ini"), "[HtmlFontSize]\r\nFirstLineSize=1\r\n");
    r = sheafCommand(dir, { "html", "h.shf3" });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.err, "1 : c.txt まで処理したところでエラーが発生しました\n<pre> と </pre> との対応関係が一致しません。\n");
    EXPECT_NE(readBytes(dir.file("html/b.htm")).find("<h1>Beta</h1>"), std::string::npos);
    EXPECT_FALSE(stdfs::exists(dir.file("html/c.htm")));
}

// Without --yes, a missing settings file is a question on a terminal (what
// the manual promises) and a refusal with a hint in a script.
TEST(SheafCommand, htmlAsksOnATerminalOnly)
{
    struct Case {
        const char* name;
        std::string answer;
        int status;
    };
    // The empty line takes the default No, and "YES" shows that the answer is matched without
    // regard to case.
    const Case cases[] = {
        { "y goes on", "y\n", 0 },
        { "yes in capitals goes on", "YES\n", 0 },
        { "an empty line is the default No", "\n", 1 },
        { "n stops", "n\n", 1 },
        { "end of input stops", "\x04", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder, so a page left by an earlier yes case cannot satisfy a
        // later one.
        TempDir dir;
        writeProject(dir.file("h.shf3"), { { 0, "a" } }, dir.file("h"));
        writeBytes(dir.file("h/a.txt"), "Alpha\r\n");
        const CommandResult r = htmlOnTerminal(dir, "h.shf3", c.answer);
        EXPECT_EQ(r.status, c.status) << r.out;
        // On a terminal each "\n" is shown as "\r\n" by the terminal's output processing, and the
        // prompt ends without a line break.
        EXPECT_NE(
            r.out.find("HTML 化用初期化ファイルが存在しません。\r\n処理を続行しますか？ [y/N] "), std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("--yes"), std::string::npos) << "no hint for a script on a terminal";
        // The page exists exactly in the cases that expect status 0.
        EXPECT_EQ(stdfs::exists(dir.file("html/a.htm")), c.status == 0);
    }
}

TEST(SheafCommand, helpWritesCompilesAndProvesTheHelpFile)
{
    TempDir dir;
    // The sample project is copied, and SHEAF3_HOME is pointed at the copy's settings folder.
    stdfs::copy(std::string(SHEAF_EXAMPLES) + "/sample", dir.path(), stdfs::copy_options::recursive);
    ::setenv("SHEAF3_HOME", dir.file("settings").c_str(), 1);
    CommandResult r = sheafCommand(dir, { "help", "Sheaf3Manual.shf3" });
    EXPECT_EQ(r.status, 1) << "no HTML pages yet";
    EXPECT_NE(r.err.find("1 番目のファイルに対応する HTML ファイルがありません。"), std::string::npos) << r.err;
    EXPECT_FALSE(stdfs::exists(dir.file("Sheaf3Manual.hhp")));

    ASSERT_EQ(sheafCommand(dir, { "html", "--yes", "Sheaf3Manual.shf3" }).status, 0);
    r = sheafCommand(dir, { "help", "--no-compile", "Sheaf3Manual.shf3" });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir.file("Sheaf3Manual.hhp") + "\n");

    const std::string liar = dir.file("chmcmd");
    writeBytes(liar, "#!/bin/sh\nexit 0\n");
    stdfs::permissions(liar, stdfs::perms::owner_all);
    r = sheafCommand(dir, { "help", "--compiler", "chmcmd", "Sheaf3Manual.shf3" });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ヘルプファイルが作成されませんでした"), std::string::npos) << r.err;
    // /bin/sh is refused as not being the help compiler, and the message names only its base name,
    // sh.
    r = sheafCommand(dir, { "help", "--compiler", "/bin/sh", "Sheaf3Manual.shf3" });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "指定のコンパイラ sh はヘルプコンパイラ (chmcmd) ではありません。\n");

    // Another program holds the project: keywords are not written unless forced.
    LockHolder other(dir.file("Sheaf3Manual.shf3"));
    const std::string before = readBytes(dir.file("Sheaf3Manual.shf3"));
    // While another process holds the project's lock, --set-keywords fails naming that process's
    // pid and leaves the file byte for byte as it was.
    r = sheafCommand(dir, { "help", "--set-keywords", "Sheaf3Manual.shf3" });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("プロセス " + std::to_string(other.pid())), std::string::npos) << r.err;
    EXPECT_EQ(readBytes(dir.file("Sheaf3Manual.shf3")), before);
    // With --force the keywords are written and the help file is compiled, its .chm path printed.
    r = sheafCommand(dir, { "help", "--set-keywords", "--force", "Sheaf3Manual.shf3" });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir.file("Sheaf3Manual.chm") + "\n");
    // Only the first 300 bytes are compared, because records after the header change.
    EXPECT_EQ(readBytes(dir.file("Sheaf3Manual.shf3")).substr(0, 300), before.substr(0, 300)) << "the header is kept";
    project::ItemList items;
    ASSERT_TRUE(project::ProjectReader(items, dir.file("Sheaf3Manual.shf3")).readAllRecords(true));
    // Reading every record back shows that --set-keywords copied the first item's title into
    // sKeyword1.
    EXPECT_EQ(items[0]->sKeyword1, items[0]->sTitle);
}

// A settings file that is there but cannot be read was taken as missing:
// every page converted with the default head lines, and success reported.
TEST(SheafCommand, htmlConvertsNothingWithASettingsFileItCannotRead)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    // Each case leaves h.ini present but impossible to read as a file.
    const Case cases[] = {
        { "a folder of that name", [](const std::string& p) { stdfs::create_directory(p); } },
        { "a named pipe", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); } },
        { "no read permission",
            [](const std::string& p) {
                writeBytes(p, "[Header]\r\n0=<meta name=x>\r\n");
                ::chmod(p.c_str(), 0200);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root ignores permission bits and could read the 0200 file, so that case is skipped when
        // running as root.
        if (std::string(c.name) == "no read permission" && ::geteuid() == 0)
            continue; // root reads it anyway
        TempDir dir;
        writeProject(dir.file("h.shf3"), { { 0, "a" } }, dir.file("h"));
        writeBytes(dir.file("h/a.txt"), "Alpha\r\n");
        c.make(dir.file("h.ini"));
        // --yes covers only a missing settings file; an unreadable one still fails with status 1
        // and converts nothing.
        const CommandResult r = sheafCommand(dir, { "html", "h.shf3", "--yes" });
        EXPECT_EQ(r.status, 1);
        // rfind with position 0 returning 0 means err starts with the message followed by the
        // path.
        EXPECT_EQ(r.err.rfind("HTML 化用初期化ファイルを読み込めません。\n" + dir.file("h.ini") + "\n", 0), 0u)
            << r.err;
        EXPECT_FALSE(stdfs::exists(dir.file("html/a.htm")));
    }
}

TEST(SheafCommand, checkLinksFindsLinksLeftByARenumbering)
{
    TempDir dir;
    writeProject(dir.file("h.shf3"), { { 0, "a" }, { 1, "b" }, { 0, "c" } }, dir.file("h"));
    // a links a whole page, b links an anchor that a does not have, and c links outside the
    // project.
    writeBytes(dir.file("h/a.txt"), "Alpha\r\n<a href=\"b.htm\">Beta</a>\r\n");
    writeBytes(dir.file("h/b.txt"), "Beta\r\n<a href=\"a.htm#none\">Alpha</a>\r\n");
    writeBytes(dir.file("h/c.txt"), "Gamma\r\n<a href=\"http://example.org/\">out</a>\r\n");
    ASSERT_EQ(sheafCommand(dir, { "html", "--yes", "h.shf3" }).status, 0);

    CommandResult r = sheafCommand(dir, { "check", "h.shf3" });
    // A plain check leaves the pages unread, so the broken anchor does not affect its status.
    EXPECT_EQ(r.status, 0) << "without --links the pages are not read";
    r = sheafCommand(dir, { "check", "--links", "h.shf3" });
    EXPECT_EQ(r.status, 1);
    // Each broken link is reported as a tab-separated line giving the page, the link target and
    // the reason.
    EXPECT_NE(r.out.find("リンク切れがあります。\n\tb.htm\ta.htm#none\tアンカーがありません\n"), std::string::npos)
        << r.out;

    // The pages get new names; their texts still link to the old ones, whose
    // HTML files are still in the html folder.
    writeBytes(dir.file("h/b.txt"), "Beta\r\n");
    // After the renumbering the pages have names starting with n, while a.txt still links to
    // b.htm, whose old HTML file is still in the html folder.
    ASSERT_EQ(sheafCommand(dir, { "renumber", "h.shf3", "--prefix", "n" }).status, 0);
    ASSERT_EQ(sheafCommand(dir, { "html", "--yes", "h.shf3" }).status, 0);
    // --links is accepted after the project name as well as before it.
    r = sheafCommand(dir, { "check", "h.shf3", "--links" });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\tn0000001.htm\tb.htm\tプロジェクトにないページです\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("example.org"), std::string::npos) << "external links are not checked";
}

// Two conversions into one html folder: the second is refused while the first runs.
TEST(SheafCommand, htmlHoldsTheHtmlFolder)
{
    TempDir dir;
    writeProject(dir.file("s.shf3"), { { 0, "a" } }, dir.file("s"));
    writeBytes(dir.file("s/a.txt"), "text\r\n");
    stdfs::create_directories(dir.file("html"));
    // LockHolder holds html/.sheaf-html.lock, the lock a conversion takes on the html folder, so
    // the run below fails with status 1, naming the HTML folder.
    LockHolder running(dir.file("html/.sheaf-html")); // its lock file is html/.sheaf-html.lock
    const CommandResult r = sheafCommand(dir, { "html", "s.shf3", "--yes" });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("HTML フォルダ"), std::string::npos) << r.err;
    running.stop();
    // Once the holder stops, the same conversion succeeds.
    EXPECT_EQ(sheafCommand(dir, { "html", "s.shf3", "--yes" }).status, 0);
}

TEST(SheafCommand, helpsearchFindsJapaneseWordsInAFileCompiledByChmcmd)
{
    TempDir dir;
    stdfs::copy(std::string(SHEAF_EXAMPLES) + "/sample", dir.path(), stdfs::copy_options::recursive);
    ::setenv("SHEAF3_HOME", dir.file("settings").c_str(), 1);
    ASSERT_EQ(sheafCommand(dir, { "html", "--yes", "Sheaf3Manual.shf3" }).status, 0);
    // This run compiles with the real help compiler, so the .chm searched below is a real one.
    const CommandResult compiled = sheafCommand(dir, { "help", "Sheaf3Manual.shf3" });
    ASSERT_EQ(compiled.status, 0) << compiled.err;

    CommandResult r = sheafCommand(dir, { "helpsearch", "Sheaf3Manual.chm", "ツリー" });
    EXPECT_EQ(r.status, 0) << r.err;
    // The first line of output, title then a tab then the page, must be the page whose title holds
    // the word.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "ツリーの編集\thtml/P0000005.htm\n") << "a title hit ranks first";
    const std::string both = sheafCommand(dir, { "helpsearch", "Sheaf3Manual.chm", "ツリー", "ページ" }).out;
    EXPECT_NE(r.out.find("はじめに\thtml/P0000002.htm\n"), std::string::npos) << r.out;
    // A second word can only narrow the hits, so both words together give no more lines than one
    // word alone.
    EXPECT_LE(std::count(both.begin(), both.end(), '\n'), std::count(r.out.begin(), r.out.end(), '\n'));
    // ASCII words match without regard to case.
    EXPECT_EQ(sheafCommand(dir, { "helpsearch", "Sheaf3Manual.chm", "html" }).out,
        sheafCommand(dir, { "helpsearch", "Sheaf3Manual.chm", "HTML" }).out);

    // A word found nowhere empties the whole result and gives status 1.
    r = sheafCommand(dir, { "helpsearch", "Sheaf3Manual.chm", "ツリー", "存在しない語" });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    r = sheafCommand(dir, { "helpsearch", "none.chm", "x" });
    // Status 2 means the search could not run at all, such as when the file won't open or no word
    // is given; 1 is kept for nothing found.
    EXPECT_EQ(r.status, 2) << "1 is for nothing found";
    EXPECT_NE(r.err.find("ヘルプファイルを開けません"), std::string::npos);
    EXPECT_EQ(sheafCommand(dir, { "helpsearch", "Sheaf3Manual.chm" }).status, 2) << "a word is required";
}
