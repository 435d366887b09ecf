// The help project files, byte for byte, and the compile that proves its result.
#include "core/chm/chmfile.h"
#include "core/chm/chmwriter.h"
#include "core/error.h"
#include "core/help/helpcompiler.h"
#include "core/help/helpproject.h"
#include "core/text/sjis.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

using namespace sheaf;
using namespace sheaf::test;
using sheaf::sjis::sj;
namespace stdfs = std::filesystem;

namespace {

// One row of kItems: the title, the outline level and both keywords, all as UTF-8 literals that
// makeProject passes through sj into Shift-JIS.
struct ItemRow {
    const char* title;
    int level;
    const char* keyword1;
    const char* keyword2;
};

// Levels 0,1,2,1,0,1,2 (the last item at level 2); keyword groups with
// sub-entries, one keyword of a full-width space, one empty, equal keywords
// in tree order, and a title and a keyword holding markup characters.
const ItemRow kItems[] = {
    { "はじめに", 0, "印刷", "設定" },
    { "A \"quoted\" & title", 1, "印刷", "プレビュ" },
    { "深い", 2, "\u3000", "" },
    { "次", 1, "Alpha", "" },
    { "最後", 0, "印刷", "" },
    { "末尾", 1, "", "" },
    { "最深", 2, "Alpha", "<ページ> & \"書式\"" },
};

// Builds one FILEDATA per row of kItems, named P0000001 upward. sFileName points at a .txt under
// Manual/ that is never written. With withPages, each item gets html/<name>.htm holding its
// Shift-JIS title in both <title> and <h3>; the page checks and the compilers look for these
// files. With false, no html folder is made.
project::ItemList makeProject(const TempDir& dir, bool withPages = true)
{
    project::ItemList items;
    int n = 1;
    for (const ItemRow& s : kItems) {
        auto item = std::make_unique<project::FILEDATA>();
        char name[32];
        // %07d pads the counter to seven digits: n = 1 gives "P0000001", the name the golden files
        // and the default topic use.
        std::snprintf(name, sizeof name, "P%07d", n++);
        item->sTitle = sj(s.title);
        item->nLevel = s.level;
        item->sKeyword1 = sj(s.keyword1);
        item->sKeyword2 = sj(s.keyword2);
        item->sFileName = dir.file(std::string("Manual/") + name + ".txt");
        if (withPages) {
            // Called for every item; once the folder exists it does nothing.
            stdfs::create_directories(dir.file("html"));
            // The page must hold the title: the read-back test finds "title" in P0000002.htm.
            writeBytes(dir.file(std::string("html/") + name + ".htm"),
                "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=shift_jis\"><title>"
                    + item->sTitle + "</title></head><body><h3>" + item->sTitle + "</h3></body></html>\r\n");
        }
        items.push_back(std::move(item));
    }
    return items;
}

// A golden file: UTF-8 with LF in the repository, Shift-JIS with CR LF as written.
std::string golden(const std::string& name)
{
    // SHEAF_TEST_DATA is the folder of test data given to the build; the golden files live under
    // its helpmaker/ subfolder.
    std::string text = readBytes(std::string(SHEAF_TEST_DATA) + "/helpmaker/" + name);
    std::string crlf;
    // Each LF becomes CR LF before sj converts the text, so a stored "a\nb" is compared as
    // Shift-JIS "a\r\nb". A CR already in the file would be kept as it is.
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return sj(crlf);
}

// Writes a /bin/sh script with the given body and makes it executable. The file name matters,
// because isCompilerName judges a compiler by the last part of its path.
std::string fakeCompiler(const TempDir& dir, const std::string& name, const std::string& body)
{
    const std::string path = dir.file(name);
    writeBytes(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

} // namespace

TEST(HelpProject, theThreeFilesAreExact)
{
    TempDir dir;
    const project::ItemList items = makeProject(dir);
    const help::HelpFiles files = help::writeHelpProject(dir.file("Manual.shf3"), items);
    // The three files are written next to the project file, named after its stem: Manual.shf3
    // gives Manual.hhc.
    EXPECT_EQ(files.hhc, dir.file("Manual.hhc"));
    EXPECT_EQ(readBytes(files.hhc), golden("Manual.hhc"));
    EXPECT_EQ(readBytes(files.hhk), golden("Manual.hhk"));
    EXPECT_EQ(readBytes(files.hhp), golden("Manual.hhp"));
    // The window line on its own, as the help compiler reads it.
    EXPECT_NE(readBytes(files.hhp).find(
                  "Main=,\"Manual.hhc\",\"Manual.hhk\",\"html/P0000001.htm\",,,,,,0x2520,,0x10200e,,,,,,,,0\r\n"),
        std::string::npos);
}

TEST(HelpProject, keywordsFromTitlesAndThePageCheck)
{
    TempDir dir;
    project::ItemList items = makeProject(dir);
    // Item 5 (末尾) has an empty keyword 1 and takes its title. Item 0 already has 印刷 and keeps it.
    help::fillKeywordsFromTitles(items);
    EXPECT_EQ(items[5]->sKeyword1, sj("末尾")) << "an empty keyword 1 takes the title";
    EXPECT_EQ(items[0]->sKeyword1, sj("印刷")) << "a keyword stays";

    EXPECT_FALSE(help::firstMissingPage(items, dir.file("html")).has_value());
    // Removing the third item's page: firstMissingPage answers the zero-based index 2, and
    // missingPageMessage counts from 1, so the message says 3.
    stdfs::remove(dir.file("html/P0000003.htm"));
    EXPECT_EQ(help::firstMissingPage(items, dir.file("html")), std::optional<std::size_t>(2));
    EXPECT_EQ(help::missingPageMessage(2), "3" + sj(" 番目のファイルに対応する HTML ファイルがありません。"));
}

// Only the level, the title (T1, T2, …) and a file name (P1000001.txt upward) are set. That is all
// contentsFile and brokenLevelMessage need here.
project::ItemList itemsAtLevels(std::initializer_list<int> levels)
{
    project::ItemList items;
    int n = 1;
    for (int level : levels) {
        items.push_back(std::make_unique<project::FILEDATA>());
        items.back()->nLevel = level;
        items.back()->sTitle = "T" + std::to_string(n);
        items.back()->sFileName = "/p/Manual/P" + std::to_string(1000000 + n++) + ".txt";
    }
    return items;
}

// Starting at the first match of from, splits the text at each CR LF and turns every line that
// begins with <LI> into "LI", so only the <UL> nesting is compared. When from is absent, pos is
// npos and the result is empty.
std::vector<std::string> sitemapLines(const std::string& text, const std::string& from)
{
    std::vector<std::string> out;
    std::size_t pos = text.find(from);
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        std::string l = text.substr(pos, end - pos);
        out.push_back(l.rfind("<LI>", 0) == 0 ? "LI" : l);
        pos = end + 2;
    }
    return out;
}

// Trace of {2, 1, -1, 1}: T1 opens the top <UL> although its level is 2, and T2 at level 1 nests
// one <UL> under it. T3 at -1 is treated as 0 and closes that <UL>. T4 opens a new one, and both
// are closed before </BODY>.
TEST(HelpProject, theContentsFollowTheOutline)
{
    // A first item below the top level is still a top-level node, and a
    // negative level counts as 0: every <UL> is closed.
    EXPECT_EQ(sitemapLines(help::contentsFile(itemsAtLevels({ 2, 1, -1, 1 })), "</OBJECT>\r\n<UL>"),
        (std::vector<std::string> { "</OBJECT>", "<UL>", "LI", "<UL>", "LI", "</UL>", "LI", "<UL>", "LI", "</UL>",
            "</UL>", "</BODY>", "</HTML>" }));

    // The outline stops at a level jump: refused, naming the item and its level.
    TempDir dir;
    // The third item goes from level 1 to level 3, a jump of two. The message names it by its
    // 1-based position and title T3, with both levels. {0, 1, 2, 0} passes because each item
    // deepens by at most one.
    const project::ItemList jumping = itemsAtLevels({ 0, 1, 3, 0 });
    const std::string expected = "3"
        + sj(" 番目の項目「T3」のレベル 3 は前の項目のレベル 1 より 2 つ以上深いため、"
             "目次を作成できません。項目のレベルを直してください。");
    EXPECT_EQ(help::brokenLevelMessage(jumping), std::optional<std::string>(expected));
    EXPECT_FALSE(help::brokenLevelMessage(itemsAtLevels({ 0, 1, 2, 0 })).has_value());
    // writeHelpProject throws the same text as a SheafError, and neither the contents file nor the
    // index file is left on disk.
    try {
        help::writeHelpProject(dir.file("Manual.shf3"), jumping);
        ADD_FAILURE() << "written";
    } catch (const SheafError& e) {
        EXPECT_EQ(e.what(), expected);
    }
    EXPECT_FALSE(stdfs::exists(dir.file("Manual.hhc")));
    EXPECT_FALSE(stdfs::exists(dir.file("Manual.hhk")));
}

TEST(HelpProject, eachPassReportsBeforeItsFileIsWritten)
{
    // startPass logs the pass name, its entry count and which of the three files already exist;
    // step adds a dot and endPass adds " end". names is indexed by the pass's integer value.
    struct Recorder : help::HelpProgress {
        std::string dir;
        std::vector<std::string> log;
        void startPass(Pass pass, std::size_t entries) override
        {
            const char* names[] = { "contents", "index", "project" };
            std::string written;
            for (const char* ext : { ".hhc", ".hhk", ".hhp" })
                written += stdfs::exists(dir + "/Manual" + ext) ? ext : "";
            log.push_back(
                std::string(names[static_cast<int>(pass)]) + " " + std::to_string(entries) + " [" + written + "]");
        }
        void step() override { log.back() += "."; }
        void endPass() override { log.back() += " end"; }
    };
    TempDir dir;
    Recorder recorder;
    recorder.dir = dir.path();
    // Without pages, writing the project files still works.
    help::writeHelpProject(dir.file("Manual.shf3"), makeProject(dir, false), &recorder);
    // Each pass reports its 7 entries. The index pass starts after the .hhc exists and the project
    // pass after both the .hhc and the .hhk exist, so no file is written before its own pass
    // starts.
    EXPECT_EQ(recorder.log,
        (std::vector<std::string> {
            "contents 7 []....... end", "index 7 [.hhc]....... end", "project 7 [.hhc.hhk]....... end" }));
}

TEST(HelpCompiler, onlyKnownCompilerNamesAreAccepted)
{
    struct Case {
        const char* path;
        bool accepted;
    };
    // A hhc.exe name is accepted in any case, as is a Windows path. chmcmd is accepted with a
    // version suffix, and so is a bare hhc. hhc2.exe and sh are refused.
    const Case cases[] = { { "/x/hhc.exe", true }, { "C:\\Tools\\HHC.EXE", true }, { "/usr/bin/chmcmd", true },
        { "/usr/bin/chmcmd-3.2.2", true }, { "/x/hhc", true }, { "/x/hhc2.exe", false }, { "/bin/sh", false } };
    for (const auto& c : cases)
        EXPECT_EQ(help::isCompilerName(c.path), c.accepted) << c.path;

    // The refusals name the compiler that was given.
    TempDir dir;
    // The fake hhc exists, so it draws no refusal. An empty name means the built-in compiler,
    // which is never refused. A missing chmcmd path is refused, and the path appears on the
    // message's second line.
    const std::string hhc = fakeCompiler(dir, "hhc", "exit 0");
    EXPECT_FALSE(help::compilerRefusal("").has_value()) << "no compiler named: the built-in one";
    EXPECT_EQ(help::compilerName(""), sj("組み込みのコンパイラ"));
    EXPECT_EQ(help::compilerRefusal("/bin/sh"), sj("指定のコンパイラ sh はヘルプコンパイラ (chmcmd) ではありません。"));
    EXPECT_EQ(help::compilerRefusal(dir.file("chmcmd")), sj("chmcmd が存在しません。\n") + dir.file("chmcmd"));
    EXPECT_FALSE(help::compilerRefusal(hhc).has_value());
}

TEST(HelpCompiler, aFailedCompileIsNeverASuccess)
{
    TempDir dir;
    const project::ItemList items = makeProject(dir);
    const std::string project = dir.file("Manual.shf3");
    help::writeHelpProject(project, items);
    // A named compiler is given a copy of the project file that names a
    // temporary compiled file; $out is that name.
    const std::string out = "out=$(sed -n 's/^Compiled file=//p' \"$1\" | tr -d '\\r')\n";
    // A fake compiler: its script body and a fragment that the reported problem must contain.
    struct Case {
        const char* name;
        std::string body;
        const char* problem;
    };
    // Exiting 0 with no output, or touching only Manual.chm, means no help file was made: the
    // compiler must write the temporary name given in the copied project file. A non-zero exit
    // reports its code. Junk output cannot be opened. A real help file without the pages names the
    // first missing page.
    const Case cases[] = {
        { "exit 0 without a file", "echo compiled", "ヘルプファイルが作成されませんでした" },
        { "a non-zero exit", "echo 'Error: missing page' >&2\nexit 217", "終了コード 217" },
        { "only the old file touched", "touch Manual.chm", "ヘルプファイルが作成されませんでした" },
        { "a file that is no help file", out + "echo junk > \"$out\"", "コンパイルされたヘルプファイルを開けません" },
        { "a help file without the pages", out + "cp empty.chm \"$out\"", "/html/P0000001.htm" },
    };
    // Replaced at once by a real compiled file from a project with no files, built with default
    // options.
    writeBytes(dir.file("empty.chm"), "");
    {
        // A valid help file that holds none of the project's pages.
        TempDir other;
        writeBytes(other.file("x.hhp"), "[OPTIONS]\r\nCompiled file=x.chm\r\nTitle=x\r\n[FILES]\r\n");
        writeBytes(dir.file("empty.chm"), chm::compileProject(other.file("x.hhp"), {}).data);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before each case so that the check below notices if the case overwrote Manual.chm.
        writeBytes(dir.file("Manual.chm"), "the help file before");
        const std::string compiler = fakeCompiler(dir, "chmcmd", c.body);
        const help::CompileResult r = help::compileHelp(compiler, project, items);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.problem.find(sj(c.problem)), std::string::npos) << sjis::toUtf8(r.problem);
        EXPECT_EQ(readBytes(dir.file("Manual.chm")), "the help file before") << "a failed compile keeps the help file";
        // Temporaries begin with ".sheaf~", as the last check in this test shows; none may remain
        // after a failure.
        for (const auto& entry : stdfs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().rfind(".sheaf~", 0), std::string::npos)
                << "left behind: " << entry.path();
    }
    // A read-only help file is refused by either compiler before anything runs.
    ::chmod(dir.file("Manual.chm").c_str(), 0444);
    // An empty name is the built-in compiler. The fake compiler would create "ran", so the file's
    // absence afterwards shows the refusal came before any compiler ran.
    for (const std::string compiler : { std::string(), fakeCompiler(dir, "chmcmd", "touch ran") }) {
        const help::CompileResult r = help::compileHelp(compiler, project, items);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.problem.find(sj("読み取り専用")), std::string::npos) << sjis::toUtf8(r.problem);
    }
    EXPECT_FALSE(stdfs::exists(dir.file("ran")));
    EXPECT_EQ(readBytes(dir.file("Manual.chm")), "the help file before");
    ::chmod(dir.file("Manual.chm").c_str(), 0644);

    // The script prints its working folder, its argument and that file's count of non-empty lines,
    // then exits 3. The output must begin with the project folder and then a relative name
    // starting ".sheaf~" and ending "~Manual.hhp", and the count must be 15 + 7 = 22.
    const help::CompileResult r
        = help::compileHelp(fakeCompiler(dir, "chmcmd", "pwd; echo \"$1\"; grep -c . \"$1\"; exit 3"), project, items);
    const std::string expected = dir.path() + "\n.sheaf~";
    EXPECT_EQ(r.output.substr(0, expected.size()), expected) << r.output;
    EXPECT_NE(r.output.find("~Manual.hhp\n" + std::to_string(15 + items.size()) + "\n"), std::string::npos)
        << "run in the project's folder on a whole copy of the project file: " << r.output;
}

TEST(HelpCompiler, aRealCompileIsReadBack)
{
    // The built-in compiler, and chmcmd when it is installed.
    for (const std::string compiler : { std::string(), help::findCompilerOnPath().value_or("-") }) {
        if (compiler == "-") {
            std::puts("chmcmd is not installed: only the built-in compiler is read back");
            continue;
        }
        SCOPED_TRACE(compiler.empty() ? "built-in" : compiler);
        TempDir dir;
        const project::ItemList items = makeProject(dir);
        const std::string project = dir.file("Manual.shf3");
        help::writeHelpProject(project, items);
        const help::CompileResult r = help::compileHelp(compiler, project, items);
        ASSERT_TRUE(r.ok) << sjis::toUtf8(r.problem) << "\n" << r.output;

        chm::ChmFile chm;
        ASSERT_TRUE(chm.open(r.chmPath));
        EXPECT_EQ(chm.defaultTopic(), "/html/P0000001.htm");
        EXPECT_EQ(chm.contentsFile(), "/Manual.hhc");
        // The contents hold one entry per item, in item order; contents[6] is the level-2 item.
        const auto contents = chm::parseSitemap(chm.read(chm.contentsFile()).value_or(""));
        ASSERT_EQ(contents.size(), 7u);
        EXPECT_EQ(contents[0].name, sj("はじめに")) << "Shift-JIS titles are stored as they are";
        EXPECT_EQ(contents[1].local, "html/P0000002.htm");
        EXPECT_EQ(contents[1].name, "A \"quoted\" & title") << "markup characters survive the round trip";
        EXPECT_EQ(contents[6].depth, 2);
        // The index merges the items' keywords into five entries. index[1] holds item 7's keyword
        // 2 with its markup characters intact, and index[3] sits one level deep as a sub-entry.
        const auto index = chm::parseSitemap(chm.read(chm.indexFile()).value_or(""));
        ASSERT_EQ(index.size(), 5u);
        EXPECT_EQ(index[2].name, sj("印刷"));
        EXPECT_EQ(index[3].depth, 1);
        EXPECT_EQ(index[1].name, sj("<ページ> & \"書式\""));
        EXPECT_NE(chm.read("/html/P0000002.htm").value_or("").find("title"), std::string::npos);

        // A page that disappears between the check and the compile fails it,
        // and the help file made before stays.
        const std::string before = readBytes(r.chmPath);
        // Moving P0000007.htm out of html makes the second compile fail. The help file from the
        // first compile must stay byte for byte.
        stdfs::rename(dir.file("html/P0000007.htm"), dir.file("P0000007.htm"));
        const help::CompileResult broken = help::compileHelp(compiler, project, items);
        EXPECT_FALSE(broken.ok);
        EXPECT_EQ(readBytes(r.chmPath), before);
    }
}
