// The full-text index in a compiled help file written by the built-in
// compiler, searched by pychm (a reader written elsewhere): Japanese and
// Latin words find exactly the pages that hold them, also in an index deep
// enough to have index nodes under index nodes.
#include "core/chm/chmwriter.h"
#include "core/text/sjis.h"
#include "support/fulltextpages.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>

using namespace sheaf;
using namespace sheaf::test;

namespace {

std::string hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p))
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

struct Query {
    std::string name;
    std::u16string text;
    int wholeWords = 0;
    int titlesOnly = 0;
};

// The depth of the index's tree and its language, then each query's pages
// as pychm's search lists them: one line per query, "pages:" and the pages.
const char* kSearchScript = R"(import sys
from chm import chm
f = chm.CHMFile()
assert f.LoadCHM(sys.argv[1]) == 1 and f.IsSearchable()
r, ui = f.ResolveObject(b'/$FIftiMain')
header = f.RetrieveObject(ui)[1][:0x80]
print('depth:', int.from_bytes(header[0x18:0x1A], 'little'), 'language:', hex(int.from_bytes(header[0x7E:0x82], 'little')))
for arg in sys.argv[2:]:
    text, whole, titles = arg.split(':')
    found = f.Search(bytes.fromhex(text), int(whole), int(titles))
    pages = sorted(u.decode() for u in found[1].values()) if found else []
    print('pages:', *pages)
)";

} // namespace

TEST(FullTextFile, pychmFindsJapaneseAndLatinWordsInThePagesThatHoldThem)
{
    if (std::system("/usr/bin/python3 -c 'import chm.chm' 2>/dev/null") != 0)
        GTEST_SKIP() << "pychm is not installed (package python3-chm)";
    TempDir dir;
    // The table's pages, then pages of random Japanese enough for a tree of
    // three levels.
    std::vector<TextPage> pages = searchPages();
    std::mt19937 rng(21);
    for (int i = 0; i < 300; ++i)
        pages.push_back({ u"F" + sjis::toUtf16(std::to_string(1000 + i)), randomJapanese(rng, 400) });
    std::string files, contents;
    std::map<std::string, std::uint32_t> pageOf;
    for (std::uint32_t i = 0; i < pages.size(); ++i) {
        const std::string name = "html/P" + std::to_string(100000 + i) + ".htm";
        writeBytes(dir.file(name),
            "<html><head><title>" + sjis::fromUtf16(pages[i].title) + "</title></head><body><p>"
                + sjis::fromUtf16(pages[i].text) + "</p></body></html>\r\n");
        files += name + "\r\n";
        contents += "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + sjis::fromUtf16(pages[i].title)
            + "\"><param name=\"Local\" value=\"" + name + "\"></object>\r\n";
        pageOf[name] = i;
    }
    writeBytes(dir.file("t.hhc"), "<html><body><ul>\r\n" + contents + "</ul></body></html>\r\n");
    writeBytes(dir.file("t.hhp"),
        "[OPTIONS]\r\nCompiled file=t.chm\r\nContents file=t.hhc\r\n"
        "Default topic=html/P100000.htm\r\nFull-text search=Yes\r\n"
        "Language=0x411\r\nTitle=T\r\n\r\n[FILES]\r\n"
            + files);
    chm::ChmWriteOptions options;
    options.compressor = chm::defaultCompressor();
    options.fullText = chm::defaultFullTextIndexer();
    writeBytes(dir.file("t.chm"), chm::compileProject(dir.file("t.hhp"), options).data);

    std::vector<Query> queries;
    for (const SearchCase& c : searchCases())
        queries.push_back({ c.name, c.query });
    queries.push_back({ "titles only", u"設定", 0, 1 });
    queries.push_back({ "whole word", u"sudo", 1, 0 });
    // Pieces of the random pages, from anywhere in a run, up to the bound.
    // pychm ignores ASCII case byte by byte, also in a Shift-JIS trail byte
    // (イ 83 43 is ツ 83 63 to it), so it finds pieces that differ so and may
    // stop early when they end a leaf; pieces with such a trail byte are left
    // to our reader's tests.
    const auto foldsInPychm = [](const std::string& sjisPiece) {
        for (std::size_t i = 0; i + 1 < sjisPiece.size(); i += 2)
            if (std::isalpha(static_cast<unsigned char>(sjisPiece[i + 1])))
                return true;
        return false;
    };
    for (int k = 0, pieces = 0; k < 100000 && pieces < 40; ++k) {
        const std::u16string& text = pages[searchPages().size() + rng() % 300].text;
        const std::size_t at = rng() % (text.size() - 10), length = 1 + rng() % 10;
        const std::u16string piece = text.substr(at, length);
        if (piece.find(u'、') == std::u16string::npos && !foldsInPychm(sjis::fromUtf16(piece))) {
            queries.push_back({ "random piece " + sjis::toUtf8(sjis::fromUtf16(piece)), piece });
            ++pieces;
        }
    }
    writeBytes(dir.file("search.py"), kSearchScript);
    std::string command = "cd '" + dir.path() + "' && /usr/bin/python3 search.py t.chm";
    for (const Query& q : queries)
        command += " " + hex(sjis::fromUtf16(q.text)) + ":" + std::to_string(q.wholeWords) + ":"
            + std::to_string(q.titlesOnly);
    ASSERT_EQ(queries.size(), searchCases().size() + 2 + 40) << "too few random pieces";
    std::istringstream lines(run(command + " 2>&1"));
    std::string first;
    std::getline(lines, first);
    EXPECT_EQ(first, "depth: 3 language: 0x411") << "index nodes under index nodes";
    for (const Query& q : queries) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << "pychm gave no answer for " << q.name;
        ASSERT_TRUE(line.starts_with("pages:")) << line;
        std::istringstream names(line.substr(6));
        std::vector<std::uint32_t> found;
        for (std::string name; names >> name;)
            found.push_back(pageOf.at(name));
        std::sort(found.begin(), found.end());
        std::vector<std::uint32_t> expected = pagesHolding(pages, q.text);
        if (q.titlesOnly)
            expected = { 0 };
        if (q.wholeWords)
            expected = { 0 };
        EXPECT_EQ(found, expected) << q.name;
    }
}
