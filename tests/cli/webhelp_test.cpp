// Web help as a reader gets it: sheaf web on a small Japanese project whose
// pages hold search traps, then the site opened from disk in headless
// Chromium, driven by real key presses and clicks (tests/webhelp/drive.js,
// puppeteer-core) and checked with axe-core.
#include "core/html/htmltext.h"
#include "core/project/project.h"
#include "core/text/sjis.h"
#include "support/sheafrun.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

int run(const std::string& command)
{
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Pages whose words lie in wait for a search that matches pieces instead of
// words: every piece of the query stands somewhere on the page, never together.
struct TrapPage {
    const char* file;
    const char* keyword;
    const char* text; // UTF-8; written as the page after its title line
};
const TrapPage kTraps[] = {
    { "P0000002.txt", "install",
        "ダイヤとヴァイヤーとレイの話。the world. Also d.s and ld so. C+ and ++ and c.\n"
        "/etc/apt/ と sources.list と /srv。see. g. ok.g 設定\n" },
    { "P0000003.txt", "install",
        "レイヤーを重ねる。ld.so.conf を読む。C++ と c++。\n"
        "/etc/apt/sources.list.d/ に置く。E.G. apt の設定。鍵\n" },
    { "P0000006.txt", "page", "ツリー 編集 の話と ＳＨＥＡＦ と sheaf と ｶﾀｶﾅ。e.g. apt だけ。\n" },
    { "P0000007.txt", "html", "ツリーの編集はここではしない。HTML 化。ｓｈｅａｆ\n" },
};
const char* const kLongTitle = "とても長い題名とても長い題名とても長い題名とても長い題名とても長い題名とても長い題名"
                               "とても長い題名とても長い題名とても長い題名とても長い題名とても長い題名";

class WebHelp : public testing::Test {
protected:
    TempDir dir;
    std::string nodeModules = SHEAF_WEBHELP_NODE_MODULES;

    void SetUp() override
    {
        stdfs::copy(std::string(SHEAF_EXAMPLES) + "/sample", dir.path(), stdfs::copy_options::recursive);
        ::setenv("SHEAF3_HOME", dir.file("settings").c_str(), 1);
        project::Project project;
        project.open(dir.file("Sheaf3Manual.shf3"));
        const char* keywords[]
            = { "about", "", "", "editor", "tree", "", "", "find", "help", "utility", "constructor", "keys" };
        for (std::size_t i = 0; i < project.outline.size(); ++i) {
            project::FILEDATA& item = *project.outline.nodeAt(i)->data;
            const std::string file = item.sFileName.substr(item.sFileName.size() - 12);
            item.sKeyword1 = i < std::size(keywords) ? sjis::sj(keywords[i]) : std::string();
            for (const TrapPage& trap : kTraps)
                if (file == trap.file) {
                    item.sKeyword1 = sjis::sj(trap.keyword);
                    std::string page = sjis::toUtf8(readBytes(item.sFileName));
                    page = page.substr(0, page.find('\n') + 1) + trap.text;
                    std::string crlf;
                    for (char c : page)
                        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
                    std::ofstream(item.sFileName, std::ios::binary) << sjis::sj(crlf);
                }
            if (file == "P0000010.txt")
                item.sTitle = sjis::sj(kLongTitle);
        }
        project.save();
        ASSERT_EQ(sheaf({ "html", "--yes", "Sheaf3Manual.shf3" }), 0);
        ASSERT_EQ(sheaf({ "web", "Sheaf3Manual.shf3" }), 0) << readBytes(dir.file(".err"));
    }

    bool haveBrowser()
    {
        const bool ok = run("test -x /usr/bin/chromium && command -v node >/dev/null") == 0
            && stdfs::exists(nodeModules + "/puppeteer-core") && stdfs::exists(nodeModules + "/axe-core");
        // CI installs them (tools/setup-deps.sh, tools/webhelp-test-deps.sh); there the tests must run.
        if (!ok && std::getenv("CI"))
            ADD_FAILURE() << "chromium, node or " << nodeModules << " missing: run tools/webhelp-test-deps.sh";
        return ok;
    }

    int sheaf(const std::vector<std::string>& args)
    {
        std::string cmd = "cd " + shellQuote(dir.path()) + " && timeout 60 " + shellQuote(SHEAF_BIN);
        for (const auto& a : args)
            cmd += " " + shellQuote(a);
        return run(cmd + " >" + shellQuote(dir.file(".out")) + " 2>" + shellQuote(dir.file(".err")));
    }

    // drive.js's lines: every run of leading fields -> the rest of the line
    // ("hits" and "hits<TAB>query" alike); the last line of a key wins.
    std::map<std::string, std::string> drive(const std::vector<std::string>& args)
    {
        std::string cmd = "NODE_PATH=" + shellQuote(nodeModules) + " timeout 300 node "
            + shellQuote(std::string(SHEAF_WEBHELP_SCRIPTS) + "/drive.js");
        for (const auto& a : args)
            cmd += " " + shellQuote(a);
        EXPECT_EQ(run(cmd + " >" + shellQuote(dir.file(".drive")) + " 2>" + shellQuote(dir.file(".drive-err"))), 0)
            << readBytes(dir.file(".drive-err"));
        std::map<std::string, std::string> lines;
        std::istringstream in(readBytes(dir.file(".drive")));
        for (std::string line; std::getline(in, line);)
            for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', tab + 1))
                lines[line.substr(0, tab)] = line.substr(tab + 1);
        lines["*"] = readBytes(dir.file(".drive"));
        return lines;
    }

    // The independent check: the pages (in contents order) whose title or
    // text holds every term of the query as typed, Latin case folded.
    std::vector<std::string> pagesHolding(const std::vector<std::u16string>& terms)
    {
        project::Project project;
        project.open(dir.file("Sheaf3Manual.shf3"));
        std::vector<std::string> found;
        for (std::size_t i = 0; i < project.outline.size(); ++i) {
            const project::FILEDATA& item = *project.outline.nodeAt(i)->data;
            const std::string name = stdfs::path(item.sFileName).stem().string() + ".htm";
            std::u16string title = sjis::toUtf16(item.sTitle),
                           text = html::extractText(readBytes(dir.file("html/" + name))).text;
            html::foldCase(title);
            html::foldCase(text);
            if (std::all_of(terms.begin(), terms.end(), [&](const std::u16string& t) {
                    return title.find(t) != std::u16string::npos || text.find(t) != std::u16string::npos;
                }))
                found.push_back(name);
        }
        return found;
    }

    static std::vector<std::string> words(const std::string& line)
    {
        std::istringstream in(line);
        std::vector<std::string> out;
        for (std::string w; in >> w;)
            out.push_back(w);
        return out;
    }
};

std::u16string folded(const char* utf8)
{
    std::u16string s = sjis::toUtf16(sjis::sj(utf8));
    html::foldCase(s);
    return s;
}

} // namespace

TEST_F(WebHelp, theSiteIsWrittenBesideTheProjectOrIntoTheFolderGiven)
{
    EXPECT_EQ(readBytes(dir.file(".out")), dir.file("web/index.html") + "\n");
    const std::string page = readBytes(dir.file("html/P0000005.htm"));
    const std::string copy = readBytes(dir.file("web/html/P0000005.htm"));
    EXPECT_NE(page.find("shift_jis"), std::string::npos) << "the converted page is Shift-JIS";
    // The copy keeps every byte but for the language, the picture's text and the script.
    std::string expected = page;
    expected.replace(expected.find("<html>"), 6, "<html lang=\"ja\">");
    expected.replace(expected.find("src=\"images/note.png\">"), 22, "src=\"images/note.png\" alt=\"note\">");
    expected.insert(expected.rfind("</body>"), "<script src=\"../sheaf-topic.js\"></script>");
    EXPECT_EQ(copy, expected);
    const std::string index = readBytes(dir.file("web/index.html"));
    EXPECT_NE(index.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(index.find("<meta name=\"viewport\""), std::string::npos);
    EXPECT_EQ(index.find("search/"), std::string::npos) << "no search data loads before the contents";
    EXPECT_GT(stdfs::file_size(dir.file("web/search/index-0.js")), 0u);
    EXPECT_GT(stdfs::file_size(dir.file("web/search/text-0.js")), 0u);

    ASSERT_EQ(sheaf({ "web", "Sheaf3Manual.shf3", "--out", "site" }), 0);
    EXPECT_TRUE(stdfs::exists(dir.file("site/index.html")));
    EXPECT_TRUE(stdfs::exists(dir.file("site/html/P0000012.htm")));

    stdfs::remove(dir.file("html/P0000003.htm"));
    EXPECT_EQ(sheaf({ "web", "Sheaf3Manual.shf3" }), 1);
    EXPECT_NE(
        readBytes(dir.file(".err")).find("3 番目のファイルに対応する HTML ファイルがありません。"), std::string::npos);
    EXPECT_NE(readBytes(dir.file(".err")).find("先に sheaf html Sheaf3Manual.shf3 でページを HTML 化してください。"),
        std::string::npos)
        << "the way to convert the pages is named";
}

// Every query's results are exactly the pages holding every word: split
// words, shared pairs and punctuation make no hit, case and width are those
// of the viewer's search, a phrase is one word.
TEST_F(WebHelp, searchListsExactlyThePagesHoldingEveryWord)
{
    if (!haveBrowser())
        GTEST_SKIP() << "chromium, node or puppeteer-core missing";
    struct Case {
        const char* query;
        std::vector<const char*> terms; // folded below
    };
    const std::vector<Case> cases = {
        { "レイヤー", { "レイヤー" } },
        { "ld.so", { "ld.so" } },
        { "C++", { "c++" } },
        { "/etc/apt/sources.list", { "/etc/apt/sources.list" } },
        { "e.g.", { "e.g." } },
        { "鍵", { "鍵" } },
        { "の", { "の" } },
        { "apt 設定", { "apt", "設定" } },
        { "ツリー　編集", { "ツリー", "編集" } },
        { "\"ツリー 編集\"", { "ツリー 編集" } },
        { "ＳＨＥＡＦ", { "ｓｈｅａｆ" } },
        { "Sheaf", { "sheaf" } },
        { "ｶﾀｶﾅ", { "ｶﾀｶﾅ" } },
        { "存在しない語", { "存在しない語" } },
        { "constructor", { "constructor" } },
        { "__proto__ sheaf", { "__proto__", "sheaf" } },
    };
    std::vector<std::string> args = { "search", dir.file("web") };
    for (const Case& c : cases)
        args.push_back(c.query);
    auto seen = drive(args);
    for (const Case& c : cases) {
        std::vector<std::u16string> terms;
        for (const char* t : c.terms)
            terms.push_back(folded(t));
        std::vector<std::string> expected = pagesHolding(terms);
        std::vector<std::string> got = words(seen[std::string("hits\t") + c.query]);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << c.query;
        EXPECT_EQ(seen[std::string("count\t") + c.query],
            expected.empty() ? "見つかりませんでした" : std::to_string(expected.size()) + " 件")
            << c.query;
    }
    // The traps hold, and the counted oracle is not empty-handed.
    EXPECT_EQ(words(seen["hits\tレイヤー"]), std::vector<std::string> { "P0000003.htm" });
    EXPECT_EQ(words(seen["hits\tld.so"]), std::vector<std::string> { "P0000003.htm" });
    EXPECT_EQ(words(seen["hits\t\"ツリー 編集\""]), std::vector<std::string> { "P0000006.htm" });
    // Title hits first; every result shows its words marked.
    auto tree = drive({ "search", dir.file("web"), "ツリー" });
    ASSERT_FALSE(words(tree["hits\tツリー"]).empty());
    EXPECT_EQ(words(tree["hits\tツリー"]).front(), "P0000005.htm") << "ツリーの編集 holds the word in its title";
    for (const std::string& mark : words(tree["marks\tツリー"]))
        EXPECT_EQ(mark, "ツリー");
    EXPECT_FALSE(words(seen["marks\tC++"]).empty());
    for (const std::string& mark : words(seen["marks\tSheaf"]))
        EXPECT_TRUE(mark == "Sheaf" || mark == "sheaf" || mark == "SHEAF") << mark;
}

// The query goes into the address as it is typed; a reload keeps it; the
// opened topic marks the words; nothing of the search loads before it is used.
TEST_F(WebHelp, theQueryIsKeptInTheAddressAndMarkedInTheTopic)
{
    if (!haveBrowser())
        GTEST_SKIP() << "chromium, node or puppeteer-core missing";
    auto seen = drive({ "typing", dir.file("web"), "レイヤー" });
    EXPECT_EQ(seen["scriptsBeforeSearch"], "0");
    EXPECT_EQ(seen["address"], "?q=レイヤー");
    EXPECT_EQ(seen["hits"], "P0000003.htm");
    EXPECT_EQ(seen["afterReloadBox"], "レイヤー");
    EXPECT_EQ(seen["afterReloadHits"], "P0000003.htm");
    EXPECT_EQ(seen["topicMarks"], "レイヤー");

    // A site missing its search data says so instead of finding nothing.
    stdfs::remove(dir.file("web/search/text-0.js"));
    auto broken = drive({ "search", dir.file("web"), "レイヤー" });
    EXPECT_EQ(broken["count\tレイヤー"], "検索データを読み込めませんでした");
}

// 390 px: a viewport, nothing wider than the screen, the contents behind a
// button that closes again when a topic is chosen; a long title wraps.
TEST_F(WebHelp, onAPhoneTheContentsFoldIntoAButton)
{
    if (!haveBrowser())
        GTEST_SKIP() << "chromium, node or puppeteer-core missing";
    auto seen = drive({ "phone", dir.file("web"), "P0000010.htm" });
    EXPECT_EQ(seen["viewport"], "width=device-width, initial-scale=1");
    EXPECT_EQ(seen["widthClosed"], "390 390");
    EXPECT_EQ(seen["sideClosed"], "false");
    EXPECT_EQ(seen["menuButton"], "true");
    EXPECT_EQ(seen["topicWidth"], "390");
    EXPECT_EQ(seen["sideOpen"], "true");
    EXPECT_EQ(seen["widthOpen"], "390 390") << "the long title wraps";
    EXPECT_EQ(seen["sideAfterChoice"], "false");
    EXPECT_EQ(seen["topic"], "P0000010.htm");
    EXPECT_EQ(seen["sideDesktop"], "300") << "the long title does not widen the sidebar";
}

// One history entry per topic, whether chosen in the contents or followed
// inside a topic; an unknown topic is a message, not the browser's error.
TEST_F(WebHelp, eachTopicIsOneHistoryEntry)
{
    if (!haveBrowser())
        GTEST_SKIP() << "chromium, node or puppeteer-core missing";
    auto seen = drive({ "history", dir.file("web"), "P0000003.htm", "P0000005.htm", "P0000008.htm" });
    std::istringstream in(seen["*"]);
    std::vector<std::string> backs;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("back\t", 0) == 0)
            backs.push_back(line.substr(5));
    EXPECT_EQ(backs,
        (std::vector<std::string> { "P0000005.htm\tP0000005.htm", "P0000003.htm\tP0000003.htm", "\tP0000001.htm" }));
    EXPECT_EQ(seen["followed"], "P0000002.htm\tP0000002.htm");
    EXPECT_EQ(seen["backFromLink"], "P0000001.htm\tP0000001.htm");
    EXPECT_EQ(seen["unknown"], "ページ「NoSuchPage.htm」はこのヘルプにありません。\ttrue");
}

// The keyword filter moves the list as a person types, Enter opens the
// keyword, non-matching keywords can be hidden, a keyword used twice is one
// entry with its topics under it; the tabs and the contents tree by keys.
TEST_F(WebHelp, theKeywordFilterAndTheTreeAnswerRealKeys)
{
    if (!haveBrowser())
        GTEST_SKIP() << "chromium, node or puppeteer-core missing";
    auto seen = drive({ "keywords", dir.file("web"), "he" });
    EXPECT_EQ(seen["firstTab"], "skip-link");
    EXPECT_EQ(seen["afterSkip"], "topic") << "the skip link moves to the topic";
    EXPECT_EQ(seen["match"], "help");
    EXPECT_NE(seen["scrollTop"], "0") << "the list moved to the match";
    EXPECT_EQ(seen["matchInView"], "true");
    EXPECT_EQ(seen["matchAtTop"], "true");
    const auto entries = seen["entries"];
    EXPECT_EQ(entries, "about|constructor|editor|find|help|html|install|keys|page|tree|utility");
    EXPECT_EQ(seen["subtopics"], "0 0 0 0 0 0 2 0 0 0 0") << "install's two topics under it";
    EXPECT_EQ(seen["shownWhenFiltered"], "1");
    EXPECT_EQ(seen["opened"], "P0000009.htm\tP0000009.htm");
    EXPECT_EQ(seen["tabAfterLeft"], "tab-contents true");
    EXPECT_EQ(seen["focusInTree"], "treeitem");
    EXPECT_EQ(seen["treeDown"], "P0000002.htm");
    EXPECT_EQ(seen["treeLeft"], "P0000001.htm");
    EXPECT_EQ(seen["treeCollapsed"], "false");
    EXPECT_NE(seen["focusOutline"], "none") << "focus is visible";
    EXPECT_EQ(seen["treeEnter"], "P0000001.htm");
}

// axe-core finds nothing critical or serious on the index page, a search,
// and topics with a picture, in the light and the dark scheme.
TEST_F(WebHelp, axeFindsNothingCriticalOrSerious)
{
    if (!haveBrowser())
        GTEST_SKIP() << "chromium, node or puppeteer-core missing";
    auto seen = drive({ "axe", dir.file("web/index.html"), "file://" + dir.file("web/index.html") + "?q=%E9%8D%B5",
        dir.file("web/html/P0000005.htm"), dir.file("web/html/P0000003.htm") });
    std::istringstream in(seen["*"]);
    int pagesChecked = 0;
    for (std::string line; std::getline(in, line);) {
        pagesChecked += line.rfind("page\t", 0) == 0;
        EXPECT_EQ(line.find("violation\tcritical"), std::string::npos) << line;
        EXPECT_EQ(line.find("violation\tserious"), std::string::npos) << line;
    }
    EXPECT_EQ(pagesChecked, 8);
    // The dark scheme when the system asks for it, on the frame and on a topic that sets no colours.
    const std::string index = dir.file("web/index.html"), topic = dir.file("web/html/P0000005.htm");
    EXPECT_EQ(seen["colours\t" + index + "\tlight"].substr(0, 18), "rgb(255, 255, 255)");
    EXPECT_EQ(seen["colours\t" + index + "\tdark"].substr(0, 15), "rgb(28, 29, 32)");
    EXPECT_NE(seen["colours\t" + topic + "\tlight"], seen["colours\t" + topic + "\tdark"]);
}
