// `sheaf help` as a user runs it, its help file read back by readers written
// elsewhere (chmlib's tools, 7-Zip, pychm); a big file listed whole; a kill
// in the middle of a compile.
#include "core/project/projectfile.h"
#include "core/text/sjis.h"
#include "support/projectbuilder.h"
#include "support/sheafrun.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

struct ShellRun {
    int status;
    std::string out;
};

// A shell command line in dir; its stdout (stderr follows it).
ShellRun shell(const TempDir& dir, const std::string& command)
{
    const std::string cmd
        = "cd " + shellQuote(dir.path()) + " && (" + command + ") >" + shellQuote(dir.file(".out")) + " 2>&1";
    const int raw = std::system(cmd.c_str());
    return { WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readBytes(dir.file(".out")) };
}

bool installed(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null").c_str()) == 0;
}

// Every file under folder (relative paths), for comparing with what a reader extracted.
std::vector<std::string> filesUnder(const std::string& root, const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& e : stdfs::recursive_directory_iterator(root + "/" + folder))
        if (e.is_regular_file() && e.path().filename().string().front() != '.') // not the state file
            files.push_back(stdfs::relative(e.path(), root).string());
    return files;
}

// The tool set's manual, converted and compiled by the built-in compiler
// once for every reader below.
class BuiltInHelpFile : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        stdfs::copy(SHEAF_MANUAL_SOURCE, s_dir->path(), stdfs::copy_options::recursive);
        ::setenv("SHEAF3_HOME", s_dir->file("settings").c_str(), 1);
        const std::string sheaf = shellQuote(SHEAF_BIN);
        s_compile = shell(*s_dir, sheaf + " html --yes Sheaf3.shf3 && " + sheaf + " help Sheaf3.shf3");
        for (const auto& f : filesUnder(s_dir->path(), "html"))
            s_files.push_back(f);
        s_files.push_back("Sheaf3.hhc");
        s_files.push_back("Sheaf3.hhk");
    }
    static void TearDownTestSuite() { delete s_dir; }

    void SetUp() override { ASSERT_EQ(s_compile.status, 0) << s_compile.out; }

    // Each file of the project, byte for byte, in the folder a reader extracted to.
    static void expectExtracted(const std::string& folder)
    {
        for (const auto& f : s_files)
            EXPECT_TRUE(readBytes(s_dir->file(f)) == readBytes(s_dir->file(folder + "/" + f))) << f;
    }

    static TempDir* s_dir;
    static ShellRun s_compile;
    static std::vector<std::string> s_files;
};
TempDir* BuiltInHelpFile::s_dir = nullptr;
ShellRun BuiltInHelpFile::s_compile;
std::vector<std::string> BuiltInHelpFile::s_files;

} // namespace

TEST_F(BuiltInHelpFile, chmlibListsAndExtractsEveryPage)
{
    if (!installed("enum_chmLib"))
        GTEST_SKIP() << "chmlib's tools are not installed (package libchm-bin)";
    const ShellRun listed = shell(*s_dir, "enum_chmLib Sheaf3.chm");
    ASSERT_EQ(listed.status, 0) << listed.out;
    for (const auto& f : s_files)
        EXPECT_NE(listed.out.find("/" + f + "\n"), std::string::npos) << f;
    for (const char* system : { "/#SYSTEM", "/#TOPICS", "/#URLTBL", "/#URLSTR", "/#STRINGS", "/#WINDOWS", "/#IDXHDR" })
        EXPECT_NE(listed.out.find(std::string(system) + "\n"), std::string::npos) << system;
    ASSERT_EQ(shell(*s_dir, "extract_chmLib Sheaf3.chm chmlib").status, 0);
    expectExtracted("chmlib");
}

TEST_F(BuiltInHelpFile, sevenZipExtractsEveryPage)
{
    if (!installed("7z"))
        GTEST_SKIP() << "7-Zip is not installed (package p7zip-full)";
    const ShellRun extracted = shell(*s_dir, "7z x -y -o7z Sheaf3.chm");
    ASSERT_EQ(extracted.status, 0) << extracted.out;
    EXPECT_NE(extracted.out.find("Everything is Ok"), std::string::npos) << extracted.out;
    expectExtracted("7z");
}

TEST_F(BuiltInHelpFile, pychmResolvesEveryPageAndReadsTheTopicTable)
{
    if (std::system("/usr/bin/python3 -c 'import chm.chm' 2>/dev/null") != 0)
        GTEST_SKIP() << "pychm is not installed (package python3-chm)";
    // What a reader's search shows for a topic: its title from #STRINGS and
    // its page from #URLSTR, reached from #TOPICS through #URLTBL.
    writeBytes(s_dir->file("read.py"), R"(import sys, struct
from chm import chm
f = chm.CHMFile()
assert f.LoadCHM('Sheaf3.chm') == 1
print('title', f.title.decode(), 'home', f.home.decode(), 'lcid', f.GetLCID()[0].decode())
for name in sys.argv[1:]:
    r, ui = f.ResolveObject(('/' + name).encode())
    size, data = f.RetrieveObject(ui) if r == 0 else (0, b'')
    if r != 0 or data != open(name, 'rb').read():
        print('unread', name)
def whole(name):
    r, ui = f.ResolveObject(name.encode())
    return f.RetrieveObject(ui)[1]
topics, urltbl, urlstr, strings = whole('/#TOPICS'), whole('/#URLTBL'), whole('/#URLSTR'), whole('/#STRINGS')
for i in range(len(topics) // 16):
    title, url = struct.unpack_from('<II', topics, i * 16 + 4)
    url = struct.unpack_from('<I', urltbl, url + 8)[0]
    text = strings[title:strings.index(b'\0', title)].decode('cp932')
    page = urlstr[url + 8:urlstr.index(b'\0', url + 8)].decode()
    print('topic', page, text)
# The full-text index the built-in compiler puts in, as a reader searches it.
print('searchable', f.IsSearchable())
for word in ('sudo', 'ツリー'):
    found, hits = f.Search(word.encode('cp932'))
    print('search', word, ' '.join(sorted(url.decode() for url in hits.values())))
)");
    std::string command = "/usr/bin/python3 read.py";
    for (const auto& f : s_files)
        command += " " + shellQuote(f);
    const ShellRun r = shell(*s_dir, command);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("unread"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("title Sheaf3 home /html/P0000001.htm lcid cp932"), std::string::npos) << r.out;
    // Every page is a topic under the title its <title> gives.
    std::size_t topics = 0;
    for (std::size_t at = 0; (at = r.out.find("\ntopic ", at)) != std::string::npos; ++at)
        ++topics;
    const auto files = filesUnder(s_dir->path(), "html");
    EXPECT_EQ(topics, std::count_if(files.begin(), files.end(), [](const std::string& f) {
        return f.size() > 4 && f.substr(f.size() - 4) == ".htm";
    }));
    EXPECT_NE(r.out.find("topic html/P0000002.htm はじめに\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("searchable True\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("search sudo html/P0000003.htm\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("search ツリー html/P0000001.htm html/P0000002.htm html/P0000004.htm html/P0000006.htm"),
        std::string::npos)
        << r.out;
}

TEST_F(BuiltInHelpFile, xchmAndKchmviewerOpenIt)
{
    for (const char* tool : { "xvfb-run", "xdotool", "xchm", "kchmviewer" })
        if (!installed(tool))
            GTEST_SKIP() << tool << " is not installed (packages xvfb, xdotool, xchm, kchmviewer)";
    // On a virtual display each viewer names its window after the file's
    // title once it has read the file; one it cannot read gives an error
    // box instead. QT_QPA_PLATFORM=offscreen, as the window tests run,
    // would keep kchmviewer off the display. A loaded machine can take
    // tens of seconds to start both, so the wait is long; it ends early.
    const ShellRun r = shell(*s_dir,
        "timeout 150 env -u QT_QPA_PLATFORM xvfb-run -a sh -c '"
        "xchm Sheaf3.chm >/dev/null 2>&1 & a=$!; kchmviewer Sheaf3.chm >/dev/null 2>&1 & b=$!; "
        "for i in $(seq 240); do sleep 0.5; "
        "  n=$(xdotool search --onlyvisible --name Sheaf3 2>/dev/null | wc -l); "
        "  [ \"$n\" -ge 2 ] && break; done; "
        "for w in $(xdotool search --onlyvisible --name .); do xdotool getwindowname $w; done; "
        "kill $a $b'");
    EXPECT_NE(r.out.find("xCHM v. "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(": Sheaf3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("kchmviewer - Sheaf3\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("rror"), std::string::npos) << r.out;
}

TEST(HelpCompile, aBigHelpFileIsListedWholeByEitherCompiler)
{
    TempDir dir;
    ::setenv("SHEAF3_HOME", dir.file("settings").c_str(), 1);
    std::vector<ItemShape> shapes;
    for (int i = 1; i <= 400; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "P%07d", i);
        shapes.push_back({ i == 1 ? 0 : 1, name });
    }
    writeProjectFile(dir.file("Big.shf3"), makeItems(shapes, dir.file("Big")));
    stdfs::create_directories(dir.file("html"));
    for (const auto& s : shapes)
        writeBytes(dir.file("html/" + s.title + ".htm"),
            "<html><head><title>" + s.title + "</title></head><body>" + s.title + "</body></html>");
    if (!installed("enum_chmLib"))
        GTEST_SKIP() << "chmlib's tools are not installed (package libchm-bin)";
    // chmcmd 3.2.2 names the second listing chunk as the first in files of
    // this size; `sheaf help` mends that before its check.
    std::vector<std::string> compilers { "" };
    if (installed("chmcmd"))
        compilers.push_back("--compiler $(command -v chmcmd) ");
    else
        std::puts("chmcmd is not installed (package fp-utils): only the built-in compiler is tried");
    std::vector<std::uintmax_t> sizes;
    for (const std::string& compiler : compilers) {
        SCOPED_TRACE(compiler.empty() ? "built-in" : compiler);
        const ShellRun compiled = shell(dir, shellQuote(SHEAF_BIN) + " help " + compiler + "Big.shf3");
        ASSERT_EQ(compiled.status, 0) << compiled.out;
        const ShellRun listed = shell(dir, "enum_chmLib Big.chm");
        for (const auto& s : shapes)
            ASSERT_NE(listed.out.find("/html/" + s.title + ".htm\n"), std::string::npos) << s.title;
        EXPECT_NE(listed.out.find("/#SYSTEM\n"), std::string::npos);
        sizes.push_back(stdfs::file_size(dir.file("Big.chm")));
    }
    if (sizes.size() == 2)
        EXPECT_LE(sizes[0] * 10, sizes[1] * 12) << "the built-in compiler's file is at most 1.2 times chmcmd's";
}

// A compiler still running when `sheaf help` is killed: the help file there
// before is kept and the compiler ends too, whichever signal ended us.
TEST(HelpCompile, aKilledCompileLeavesTheHelpFileAndNoCompiler)
{
    struct Case {
        const char* name;
        int signal;
        const char* script; // writes the pids to wait for into "pids"
    };
    const Case cases[] = {
        // A signal we catch: the compiler's whole group goes, with its children.
        { "SIGTERM, a compiler with a child", SIGTERM, "sleep 60 & echo $$ $! > pids.tmp; mv pids.tmp pids; wait" },
        // One we cannot: the kernel ends the compiler when its parent dies.
        { "SIGKILL", SIGKILL, "echo $$ > pids.tmp; mv pids.tmp pids; exec sleep 60" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ::setenv("SHEAF3_HOME", dir.file("settings").c_str(), 1);
        stdfs::copy(std::string(SHEAF_EXAMPLES) + "/sample", dir.path(), stdfs::copy_options::recursive);
        ASSERT_EQ(shell(dir, shellQuote(SHEAF_BIN) + " html --yes Sheaf3Manual.shf3").status, 0);
        writeBytes(dir.file("Sheaf3Manual.chm"), "the help file before");
        // Like chmcmd, the fake empties its compiled file first.
        writeBytes(dir.file("chmcmd"),
            std::string("#!/bin/sh\nout=$(sed -n 's/^Compiled file=//p' \"$1\" | tr -d '\\r')\n"
                        ": > \"$out\"\n")
                + c.script + "\n");
        stdfs::permissions(dir.file("chmcmd"), stdfs::perms::owner_all);

        const pid_t sheaf = ::fork();
        if (sheaf == 0) {
            ::chdir(dir.path().c_str());
            ::freopen("/dev/null", "w", stdout);
            ::execl(SHEAF_BIN, SHEAF_BIN, "help", "--compiler", "./chmcmd", "Sheaf3Manual.shf3", nullptr);
            ::_exit(127);
        }
        std::string pids;
        for (int i = 0; i < 1000 && (pids = readBytes(dir.file("pids"))).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(pids.empty()) << "the compiler did not start";
        ::kill(sheaf, c.signal);
        int status = 0;
        ::waitpid(sheaf, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "ended by the signal it was sent";

        EXPECT_EQ(readBytes(dir.file("Sheaf3Manual.chm")), "the help file before");
        std::istringstream in(pids);
        for (pid_t pid = 0; in >> pid;) {
            // Gone, or a zombie waiting for a reaper that is not ours.
            bool running = true;
            for (int i = 0; i < 200 && running; ++i) {
                const std::string stat = readBytes("/proc/" + std::to_string(pid) + "/stat");
                running = !stat.empty() && stat.find(") Z ") == std::string::npos;
                if (running)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_FALSE(running) << "compiler process " << pid << " still runs";
            if (running)
                ::kill(pid, SIGKILL);
        }
        if (c.signal == SIGTERM)
            for (const auto& e : stdfs::directory_iterator(dir.path()))
                EXPECT_EQ(e.path().filename().string().rfind(".sheaf~", 0), std::string::npos) << e.path();
    }
}
