// Publishing: the text search sees in a page, and the link check.
#include "core/html/htmllinks.h"
#include "core/html/htmltext.h"
#include "core/publish/helpsearch.h"
#include "core/publish/linkcheck.h"
#include "core/text/sjis.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace sheaf;
using namespace sheaf::test;
using sheaf::sjis::sj;

namespace {

// Converts UTF-16 through Shift_JIS to UTF-8, so results can be compared with UTF-8 literals.
std::string utf8(const std::u16string& s)
{
    return sjis::toUtf8(sjis::fromUtf16(s));
}

// An item whose file name has the page name as its stem. The findings below show it as
// "<name>.htm".
std::unique_ptr<project::FILEDATA> item(const std::string& pageName)
{
    auto d = std::make_unique<project::FILEDATA>();
    d->sFileName = "/pages/" + pageName + ".txt";
    d->sTitle = pageName;
    return d;
}

} // namespace

TEST(PageText, tagsScriptsAndEntitiesAreNotText)
{
    const std::string html = sj("<html><head><title>検索 &amp; 置換</title><style>p{color:red}</style>"
                                "<script>var ページ = 1;</script></head><body><!-- 注釈 -->"
                                "<h3>はじめに</h3><p>ツリーの<b>ページ</b>&lt;a&gt; &#x3042;&#12354;</p>"
                                "<td>セル1</td><td>セル2</td></body></html>");
    const html::PageText page = html::extractText(html);
    EXPECT_EQ(utf8(page.title), "検索 & 置換");
    // Block elements such as h3 and td separate words with a space, while inline b does not. Both
    // &#x3042; and &#12354; decode to あ, and style, script and comment contents are dropped.
    EXPECT_EQ(utf8(page.text), "はじめに ツリーのページ<a> ああ セル1 セル2");

    // Without a title the first heading names the page; "&bogus;" and a lone "&" stay.
    const html::PageText untitled = html::extractText(sj("<h2>設定</h2><h3>次</h3><p>A &bogus; & B</p>"));
    EXPECT_EQ(utf8(untitled.title), "設定");
    // An unknown entity and a bare "&" are kept as written.
    EXPECT_EQ(utf8(untitled.text), "設定 次 A &bogus; & B");

    std::u16string folded = u"HTML Ｓｈｅａｆ ÀΩЖ ページ";
    html::foldCase(folded);
    // ASCII, full-width Latin, accented Latin, Greek and Cyrillic letters are lowered. Katakana
    // stays unchanged.
    EXPECT_EQ(folded, u"html ｓｈｅａｆ àωж ページ");
}

TEST(LinkScan, attributesAreReadWholeAndTargetsSplit)
{
    // A quoted attribute value is read whole, so the "<a href" inside the title attribute is no
    // link. The link inside the comment is skipped, and an unquoted src ends at the blank.
    const auto links = html::scanLinks(sj("<a title=\"<a href='no.htm'>\" href=\"P2.htm#a&amp;b\">x</a>"
                                          "<!-- <a href=\"c.htm\"> --><img src=images/表.png alt=x>"
                                          "<a name=\"top\"></a><h3 id='s1'>"));
    ASSERT_EQ(links.targets.size(), 2u);
    EXPECT_EQ(links.targets[0], "P2.htm#a&b");
    EXPECT_EQ(links.targets[1], sj("images/表.png"));
    // Both a name and an id count as anchors.
    EXPECT_TRUE(links.anchors.count("top") && links.anchors.count("s1"));

    struct Case {
        const char* target;
        bool external;
        const char* path;
        const char* fragment;
    };
    const Case cases[] = { { "http://example.org/a.htm", true, "", "" }, { "mailto:a@b.jp", true, "", "" },
        { "//host/x", true, "", "" }, { "#top", false, "", "top" }, { "P2.htm?x=1#s%31", false, "P2.htm", "s1" },
        { "C:\\doc\\a.htm", false, "C:\\doc\\a.htm", "" }, { "sub/P%20a.htm", false, "sub/P a.htm", "" } };
    for (const Case& c : cases) {
        const html::LinkTarget t = html::splitTarget(c.target);
        EXPECT_EQ(t.external, c.external) << c.target;
        EXPECT_EQ(t.path, c.path) << c.target;
        EXPECT_EQ(t.fragment, c.fragment) << c.target;
    }
}

TEST(LinkCheck, findsMissingPagesAnchorsImagesAndPagesOutsideTheProject)
{
    TempDir dir;
    const std::string html = dir.file("html");
    writeBytes(html + "/P1.htm",
        sj("<a href=\"P2.htm\">ok</a><a href=\"P2.htm#sec\">ok</a><a href=\"P2.htm#gone\">x</a>"
           "<a href=\"#here\">ok</a><a name=\"here\"></a><a href=\"#nowhere\">x</a>"
           "<img src=\"images/a.png\"><img src=\"images\\a.png\"><img src=\"images/表.png\">"
           "<a href=\"http://example.org/none.htm\">ext</a><a href=\"mailto:x@y\">m</a>"
           "<a href=\"P0000009.htm\">old name</a><a href=\"P8.htm\">x</a>"));
    writeBytes(html + "/P2.htm", "<h3 id=\"sec\">s</h3><a href=\"../html/./P1.htm#here\">back</a>");
    writeBytes(html + "/P0000009.htm", "left over from before a renumbering");
    writeBytes(html + "/images/a.png", "png");
    project::ItemList items;
    items.push_back(item("P1"));
    items.push_back(item("P2"));
    // P3 has no page on disk and produces no finding.
    items.push_back(item("P3")); // never converted: the help maker's own check reports it

    std::vector<std::string> lines;
    for (const auto& link : publish::checkLinks(items, html))
        lines.push_back(sjis::toUtf8(publish::findingLine(link)));
    // Findings follow the links' order in P1.htm. External, mailto, backslash and "../html/./"
    // links that resolve to existing files and anchors produce no finding.
    const std::vector<std::string> expected {
        "P1.htm\tP2.htm#gone\tアンカーがありません",
        "P1.htm\t#nowhere\tアンカーがありません",
        "P1.htm\timages/表.png\tファイルがありません",
        "P1.htm\tP0000009.htm\tプロジェクトにないページです",
        "P1.htm\tP8.htm\tファイルがありません",
    };
    EXPECT_EQ(lines, expected);
}

TEST(HelpSearch, findsJapaneseAndLatinWordsRankedTitleFirstThenByCount)
{
    // Query words are split at ASCII and ideographic blanks, and a topic must contain every word.
    publish::HelpSearch search;
    const auto add = [&](const char* path, const char* title, const char* body) {
        search.addTopic({ path, sj(title) }, sj(std::string("<html><body>") + body + "</body></html>"));
    };
    add("html/P1.htm", "はじめに", "<p>ページを<b>検索</b>します。ページ、ページ。HTML &amp; CSS</p>");
    add("html/P2.htm", "検索と置換", "<p>ページを検索する。<script>ツリー</script></p>");
    add("html/P3.htm", "ツリー", "<p>Sheaf のツリー。ページ</p><!-- 検索 -->");
    add("html/P4.htm", "", "<title>題名 &lt;b&gt;</title><p>ｓｈｅａｆ と ＳＨＥＡＦ</p>");

    struct Case {
        const char* name;
        const char* query;
        std::vector<std::string> paths; // in rank order
    };
    const Case cases[] = {
        { "a title hit ranks first, then the count", "検索", { "html/P2.htm", "html/P1.htm" } },
        { "the count orders topics without a title hit", "ページ", { "html/P1.htm", "html/P2.htm", "html/P3.htm" } },
        { "every word is required", "ページ　ツリー", { "html/P3.htm" } },
        { "Latin case is ignored", "sheaf", { "html/P3.htm" } },
        { "full-width letters fold among themselves", "Ｓｈｅａｆ", { "html/P4.htm" } },
        { "entities are decoded", "html & css", { "html/P1.htm" } },
        { "a word across an inline tag is found", "ページを検索", { "html/P1.htm", "html/P2.htm" } },
        { "scripts and comments are no text", "検索 ツリー", {} },
        { "a title from the page when none was given", "<b>", { "html/P4.htm" } },
        { "blanks alone find nothing", " \u3000 ", {} },
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const auto& hit : search.search(sjis::toUtf16(sj(c.query))))
            got.push_back(search.topics()[hit.topic].path);
        EXPECT_EQ(got, c.paths) << c.name;
    }
    // The empty title given for P4 was replaced by the page's own title, with its entities
    // decoded.
    EXPECT_EQ(search.topics()[3].title, sj("題名 <b>"));
}
