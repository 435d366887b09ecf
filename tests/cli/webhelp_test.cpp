// Web help as a reader gets it: sheaf web on a small Japanese project, then
// the site opened from disk in headless Chromium.
#include "common/sjis.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

std::string quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

int run(const std::string& command) 
{
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string chromium()
{
    for (const char* name : {"chromium", "chromium-browser"})
        if (run(std::string("command -v ") + name + " >/dev/null 2>&1") == 0)
            return name;
    return {};
}

std::string percentEncoded(const std::string& utf8)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : utf8) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_')
            out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

class WebHelp : public testing::Test {
protected:
    TempDir dir;
    std::string browser;

    void SetUp() override
    {
        stdfs::copy(std::string(SHEAF_EXAMPLES) + "/sample", dir.path(), stdfs::copy_options::recursive);
        ::setenv("SHEAF3_HOME", dir.file("settings").c_str(), 1);
        ASSERT_EQ(sheaf({"html", "--yes", "Sheaf3Manual.shf3"}), 0);
        browser = chromium();
    }

    int sheaf(const std::vector<std::string>& args)
    {
        std::string cmd = "cd " + quote(dir.path()) + " && timeout 60 " + quote(SHEAF_BIN);
        for (const auto& a : args)
            cmd += " " + quote(a);
        return run(cmd + " >" + quote(dir.file(".out")) + " 2>" + quote(dir.file(".err")));
    }

    // The page's DOM after its scripts ran, as Chromium sees it from disk.
    std::string dom(const std::string& page, const std::string& suffix)
    {
        const std::string cmd = "timeout 120 " + browser + " --headless --no-sandbox --disable-gpu --no-first-run " +
                                "--user-data-dir=" + quote(dir.file("chromium-profile")) +
                                " --virtual-time-budget=10000 --dump-dom " + quote("file://" + page + suffix) + " >" +
                                quote(dir.file(".dom")) + " 2>/dev/null";
        EXPECT_EQ(run(cmd), 0) << cmd;
        return readBytes(dir.file(".dom"));
    }

    // The topics listed in the results element, in order.
    static std::vector<std::string> results(const std::string& dom)
    {
        const std::size_t start = dom.find("<div id=\"results\"");
        const std::size_t end = dom.find("</div>", start);
        std::vector<std::string> topics;
        if (start == std::string::npos)
            return topics;
        const std::string box = dom.substr(start, end - start);
        const std::regex link("<a href=\"#([^\"]+)\"");
        for (auto it = std::sregex_iterator(box.begin(), box.end(), link); it != std::sregex_iterator(); ++it)
            topics.push_back((*it)[1]);
        return topics;
    }
};

} // namespace

TEST_F(WebHelp, theSiteIsWrittenBesideTheProjectOrIntoTheFolderGiven)
{
    ASSERT_EQ(sheaf({"web", "Sheaf3Manual.shf3"}), 0) << readBytes(dir.file(".err"));
    EXPECT_EQ(readBytes(dir.file(".out")), dir.file("web/index.html") + "\n");
    const std::string page = readBytes(dir.file("html/P0000005.htm"));
    const std::string copy = readBytes(dir.file("web/html/P0000005.htm"));
    EXPECT_NE(page.find("shift_jis"), std::string::npos) << "the converted page is Shift-JIS";
    EXPECT_EQ(copy.substr(0, page.find("</body>")), page.substr(0, page.find("</body>"))) << "the topic keeps its bytes";
    EXPECT_NE(readBytes(dir.file("web/index.html")).find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_GT(stdfs::file_size(dir.file("web/search-index.js")), 0u);

    ASSERT_EQ(sheaf({"web", "Sheaf3Manual.shf3", "--out", "site"}), 0);
    EXPECT_TRUE(stdfs::exists(dir.file("site/index.html")));
    EXPECT_TRUE(stdfs::exists(dir.file("site/html/P0000012.htm")));

    stdfs::remove(dir.file("html/P0000003.htm"));
    EXPECT_EQ(sheaf({"web", "Sheaf3Manual.shf3"}), 1);
    EXPECT_NE(readBytes(dir.file(".err")).find("3 番目のファイルに対応する HTML ファイルがありません。"), std::string::npos);
}

TEST_F(WebHelp, searchContentsAndTopicsWorkInChromiumFromDisk)
{
    if (browser.empty()) {
        // CI installs Chromium with the set-up; there the test must run.
        if (std::getenv("CI"))
            FAIL() << "chromium is not installed (tools/setup-deps.sh installs it)";
        GTEST_SKIP() << "chromium is not installed";
    }
    ASSERT_EQ(sheaf({"web", "Sheaf3Manual.shf3"}), 0);
    const std::string index = dir.file("web/index.html");

    std::string d = dom(index, "?q=" + percentEncoded("ツリー"));
    const auto tree = results(d);
    ASSERT_FALSE(tree.empty()) << d.substr(0, 2000);
    EXPECT_EQ(tree.front(), "P0000005.htm") << "a title hit first";
    EXPECT_NE(std::find(tree.begin(), tree.end(), "P0000002.htm"), tree.end()) << "found inside a page's text";

    const auto both = results(dom(index, "?q=" + percentEncoded("ツリー　編集")));
    ASSERT_FALSE(both.empty());
    EXPECT_EQ(both.front(), "P0000005.htm");
    EXPECT_LT(both.size(), tree.size()) << "every word is required";
    EXPECT_EQ(results(dom(index, "?q=html")), results(dom(index, "?q=HTML"))) << "Latin case is ignored";
    EXPECT_FALSE(results(dom(index, "?q=html")).empty());
    EXPECT_TRUE(results(dom(index, "?q=" + percentEncoded("存在しない語"))).empty());

    d = dom(index, "#P0000008.htm");
    EXPECT_NE(d.find("src=\"html/P0000008.htm\""), std::string::npos) << "the hash opens its topic";
    EXPECT_NE(d.find("<title>検索と置換 - Sheaf3Manual</title>"), std::string::npos);
    // The contents: every item once, nested as the outline.
    const std::size_t contents = d.find("<nav id=\"contents\">");
    ASSERT_NE(contents, std::string::npos);
    const std::string nav = d.substr(contents, d.find("</nav>", contents) - contents);
    const std::regex item("data-topic=\"(P\\d{7}\\.htm)\"");
    EXPECT_EQ(std::distance(std::sregex_iterator(nav.begin(), nav.end(), item), std::sregex_iterator()), 12);
    EXPECT_NE(nav.find("<li><a href=\"#P0000004.htm\" data-topic=\"P0000004.htm\">画面の構成</a><ul><li><a href=\"#P0000005.htm\""),
              std::string::npos)
        << "ツリーの編集 nests under 画面の構成: " << nav.substr(0, 1500);
    EXPECT_NE(nav.find("class=\"current\">検索と置換</a>"), std::string::npos) << "the topic shown is marked";
}
