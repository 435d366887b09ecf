// The built-in help compiler's container and project reading, read back by
// chmlib (a reader written elsewhere).
#include "core/chm/chmbytes.h"
#include "core/chm/chmcontainer.h"
#include "core/chm/chmwriter.h"
#include "core/chm/directoryrepair.h"
#include "core/chm/helpprojectreader.h"
#include "core/error.h"
#include "core/text/sjis.h"
#include "support/tempdir.h"

#include <chm_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>

using namespace sheaf;
using namespace sheaf::test;

namespace {

// Holds what chmlib reports for one file, so tests can check lookup by name and enumeration
// separately.
struct ReadBack {
    std::map<std::string, std::string> resolved; // name -> bytes, by chm_resolve_object
    std::set<std::string> listed; // by chm_enumerate
};

// Opens the file with chmlib, resolves and reads each given name, then enumerates every entry; if
// the open fails, both collections come back empty.
ReadBack readBack(const std::string& path, const std::vector<std::string>& names)
{
    ReadBack r;
    chmFile* chm = chm_open(path.c_str());
    if (!chm)
        return r;
    for (const auto& name : names) {
        chmUnitInfo info {};
        // A name that does not resolve is left out of the map, which is why callers check with
        // count before they compare.
        if (chm_resolve_object(chm, name.c_str(), &info) != CHM_RESOLVE_SUCCESS)
            continue;
        // A zero-length object stays an empty string, because the retrieve call is skipped when
        // the length is zero.
        std::string data(static_cast<std::size_t>(info.length), '\0');
        if (info.length)
            chm_retrieve_object(
                chm, &info, reinterpret_cast<unsigned char*>(data.data()), 0, static_cast<LONGINT64>(info.length));
        r.resolved[name] = data;
    }
    chm_enumerate(
        chm, CHM_ENUMERATE_ALL,
        [](chmFile*, chmUnitInfo* info, void* context) {
            // The context pointer is the listed set, so every path chmlib enumerates, folders and
            // system entries included, ends up in it.
            static_cast<std::set<std::string>*>(context)->insert(info->path);
            return CHM_ENUMERATOR_CONTINUE;
        },
        &r.listed);
    chm_close(chm);
    return r;
}

} // namespace

// Each case picks a count and a name length large enough to force the expected number of directory
// levels, then checks that every object can be read back both by lookup and by enumeration.
TEST(ChmContainer, everyObjectResolvesAndIsListedAtEveryDirectorySize)
{
    struct Case {
        const char* name;
        std::size_t objects;
        std::size_t nameLength; // long names fill chunks quickly
        // The expected value of the depth field read from the built file.
        std::uint32_t depth; // 1: one listing chunk; 3: two levels of index chunks
    };
    const Case cases[] = { { "one listing chunk", 20, 12, 1 },
        { "one index chunk over many listing chunks", 3000, 24, 2 }, { "two levels of index chunks", 1200, 230, 3 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        chm::ChmContainer container(0x411);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < c.objects; ++i) {
            // Letter case mixed: readers look names up without case.
            std::string name = (i % 3 == 0          ? "/Html/"
                                       : i % 3 == 1 ? "/html/x"
                                                    : "/_img/")
                + std::to_string(i * 7919 % 100003);
            // Pads the name out to nameLength, alternating Q and q by parity; for example i=0 with
            // length 12 gives "/Html/0QQQQQ".
            name += std::string(c.nameLength > name.size() ? c.nameLength - name.size() : 0, i % 2 ? 'q' : 'Q');
            // The data grows with i % 50, so the objects are not all the same size.
            const std::string data = "object " + std::to_string(i) + std::string(i % 50, '.');
            ASSERT_TRUE(container.add(name, data, i % 2 == 0));
            names.push_back(name);
        }
        // substr(6) drops "/Html/" from names[0], so "/HTML/0QQQQQ" differs from an existing name
        // only in case.
        EXPECT_FALSE(container.add("/HTML/" + names[0].substr(6), "dup", true))
            << "a name that differs only in case is refused";
        const std::string file = container.build({}, 1700000000);
        writeBytes(dir.file("t.chm"), file);
        // Takes the 0x54 bytes at offset 0x78; the test reads the u32 at 0x18 within them as the
        // directory depth.
        const std::string itsp = file.substr(0x78, 0x54);
        std::uint32_t depth = 0;
        std::memcpy(&depth, itsp.data() + 0x18, 4);
        EXPECT_EQ(depth, c.depth);

        const ReadBack r = readBack(dir.file("t.chm"), names);
        EXPECT_EQ(r.resolved.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i)
            ASSERT_EQ(r.resolved.count(names[i]) ? r.resolved.at(names[i]) : "(none)",
                "object " + std::to_string(i) + std::string(i % 50, '.'))
                << names[i];
        for (const auto& name : names)
            ASSERT_TRUE(r.listed.count(name)) << name << " is not listed";
        EXPECT_TRUE(r.listed.count("/html/")) << "folders are listed";
        EXPECT_TRUE(r.listed.count("::DataSpace/NameList"));
    }
}

TEST(ChmContainer, theDirectoryIsSortedAsReadersSearchIt)
{
    using chm::directoryOrder;
    // "/html" sorts before "/Sheaf3" only once both are folded to one case, since 'S' is below 'h'
    // in ASCII.
    EXPECT_TRUE(directoryOrder("/html/a.htm", "/Sheaf3.hhc")) << "letters compare without case";
    EXPECT_TRUE(directoryOrder("/$FIftiMain", "/_#_README_#_"));
    EXPECT_TRUE(directoryOrder("/_img/", "/html/"));
    EXPECT_TRUE(directoryOrder("/html/", "/html/P1.htm")) << "a folder before what it holds";
    // "/html/b" comes after "/HTML/A" once case is ignored.
    EXPECT_FALSE(directoryOrder("/html/b", "/HTML/A"));
}

// Builds a sound file, breaks one directory field, and checks that the repair restores exactly the
// original bytes and reports the state of already sound or unreadable files.
TEST(ChmContainer, aWrongFirstListingChunkIsMendedKeepingEveryOtherByte)
{
    TempDir dir;
    chm::ChmContainer container(0x411);
    std::vector<std::string> names;
    // 600 pages is enough for the listing to span more than one chunk, so pointing the start at
    // chunk 1 hides the entries in chunk 0.
    for (int i = 0; i < 600; ++i) {
        names.push_back("/html/P" + std::to_string(1000000 + i) + ".htm");
        container.add(names.back(), "page " + std::to_string(i), true);
    }
    const std::string good = container.build({}, 1700000000);
    // The fault some compilers write: the field names chunk 1.
    std::string bad = good;
    // The u32 at 0x20 in the block at 0x78 is the field that gives the first listing chunk.
    chm::setU32(bad, 0x78 + 0x20, 1);
    writeBytes(dir.file("bad.chm"), bad);
    // A count below 1 means the first page is missing from chmlib's enumeration.
    EXPECT_LT(readBack(dir.file("bad.chm"), names).listed.count(names.front()), 1u) << "chmlib misses the first pages";

    EXPECT_EQ(chm::repairListingStart(dir.file("bad.chm")), chm::ListingStart::Repaired);
    EXPECT_EQ(readBytes(dir.file("bad.chm")), good);
    EXPECT_EQ(readBack(dir.file("bad.chm"), names).listed.size(), names.size() + 3)
        << "pages, two folders, the name list";
    // Running the repair again on the mended file changes nothing and reports it as Right.
    EXPECT_EQ(chm::repairListingStart(dir.file("bad.chm")), chm::ListingStart::Right);

    writeBytes(dir.file("junk.chm"), "ITSF but nothing else");
    // A file too short to hold the directory is reported as Unknown, and the next line checks it
    // is left untouched.
    EXPECT_EQ(chm::repairListingStart(dir.file("junk.chm")), chm::ListingStart::Unknown);
    EXPECT_EQ(readBytes(dir.file("junk.chm")), "ITSF but nothing else");
    // A path that does not exist is also Unknown rather than an error.
    EXPECT_EQ(chm::repairListingStart(dir.file("none.chm")), chm::ListingStart::Unknown);
}

TEST(HelpProjectReader, optionsWindowsAndFiles)
{
    // The text is turned into Shift-JIS by sj so that the parser sees the bytes a Japanese project
    // would hold; keys use mixed case and stray blanks on purpose.
    const std::string text
        = sjis::sj("[OPTIONS]\r\nCompiled file=M.chm\r\ncontents FILE = M.hhc\r\nIndex file=M.hhk\r\n"
                   "Default Window=Main\r\nDefault topic=html\\P1.htm\r\nFull-text search=YES\r\n"
                   "Language=0x411 日本語 (日本)\r\nTitle=表示\\題名\r\n"
                   "[WINDOWS]\r\nMain=\"表, 題\",\"M.hhc\",\"M.hhk\",\"html/P1.htm\",,,,,,0x2520,,0x10200e,,,,,,,,0\r\n"
                   "[FILES]\r\nhtml/P1.htm\r\n./html\\表.htm\r\n; a comment\r\n\r\nhtml/images/a.png\r\n");
    const chm::HelpProject p = chm::parseHelpProject(text);
    EXPECT_EQ(p.compiledFile, "M.chm");
    EXPECT_EQ(p.contentsFile, "M.hhc") << "keys without case, blanks around them";
    EXPECT_EQ(p.defaultTopic, "html/P1.htm") << "a backslash is a folder separator";
    EXPECT_EQ(p.title, sjis::sj("表示\\題名")) << "a title is taken as it stands";
    EXPECT_EQ(p.language, 0x411u);
    EXPECT_TRUE(p.fullTextSearch);
    ASSERT_EQ(p.windows.size(), 1u);
    EXPECT_EQ(p.windows[0].title, sjis::sj("表, 題"));
    EXPECT_EQ(p.windows[0].defaultFile, "html/P1.htm");
    EXPECT_EQ(p.windows[0].properties, 0x2520u);
    EXPECT_EQ(p.windows[0].toolbarButtons, 0x10200eu);
    // The comment line and blank line are dropped, and "./html\表.htm" loses its "./" and gets a
    // forward slash.
    EXPECT_EQ(p.files, (std::vector<std::string> { "html/P1.htm", sjis::sj("html/表.htm"), "html/images/a.png" }));
    EXPECT_EQ(chm::projectPath(sjis::sj("html\\表示.htm")), sjis::sj("html/表示.htm"))
        << "表 ends in 0x5C: walked by character";
}

// Builds a small project whose pages link to sibling, nested, missing, remote and outside files,
// then checks which of them the compiled file takes.
TEST(ChmWriter, pagesTakeWhatTheyLinkToWithinTheProjectOnly)
{
    TempDir outside;
    writeBytes(outside.file("secret.txt"), "not for the help file");
    TempDir dir;
    writeBytes(dir.file("M.hhp"),
        "[OPTIONS]\r\nCompiled file=M.chm\r\nContents file=M.hhc\r\nTitle=M\r\n"
        "Default topic=html/P1.htm\r\n[FILES]\r\nhtml/P1.htm\r\nhtml/P2.htm\r\n");
    writeBytes(dir.file("M.hhc"),
        sjis::sj("<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"目次の名\">"
                 "<param name=\"Local\" value=\"html/P2.htm\"></OBJECT></UL>"));
    writeBytes(dir.file("html/P1.htm"),
        sjis::sj("<html><head><TITLE> 表示の題 </TITLE></head><body><img src=\"images/a.png\">"
                 "<a href=\"P2.htm#x\">2</a><a href=\"sub/P3.htm\">3</a><a href=\"link/secret.txt\">s</a>"
                 "<a href=\"../../etc/passwd\">p</a><a href=\"gone.png\">g</a>"
                 "<a href=\"http://example.org/x.png\">w</a></body></html>"));
    writeBytes(dir.file("html/P2.htm"), "<html><body>no title</body></html>");
    writeBytes(dir.file("html/sub/P3.htm"), "<title>Three</title><img src=\"../images/a.png\"><img src=\"b.png\">");
    writeBytes(dir.file("html/images/a.png"), std::string("\x89PNG\0a", 6));
    writeBytes(dir.file("html/sub/b.png"), "b");
    // html/link points outside the project, so a file reached through it must be skipped.
    std::filesystem::create_directory_symlink(outside.path(), dir.file("html/link"));

    const chm::CompiledHelp compiled = chm::compileProject(dir.file("M.hhp"), {});
    // P2.htm is reached through "P2.htm#x" with the fragment removed, b.png is found relative to
    // html/sub, and the http link adds nothing.
    EXPECT_EQ(compiled.objects,
        (std::vector<std::string> {
            "/M.hhc", "/html/P1.htm", "/html/P2.htm", "/html/images/a.png", "/html/sub/P3.htm", "/html/sub/b.png" }));
    EXPECT_EQ(compiled.skipped, (std::vector<std::string> { "html/link/secret.txt", "html/gone.png" }))
        << "outside through a link, and missing; ../../etc is never looked at";
    writeBytes(dir.file("M.chm"), compiled.data);
    const ReadBack r = readBack(dir.file("M.chm"), { "/html/images/a.png", "/#TOPICS", "/#STRINGS", "/#SYSTEM" });
    EXPECT_EQ(r.resolved.at("/html/images/a.png"), std::string("\x89PNG\0a", 6));
    // Topics in the order met; titles from <title>, else from the contents.
    const std::string& strings = r.resolved.at("/#STRINGS");
    const std::string& topics = r.resolved.at("/#TOPICS");
    // Three topics, one per page, with 16 bytes each; the u32 at byte 4 of an entry is an offset
    // into #STRINGS.
    ASSERT_EQ(topics.size(), 3u * 16);
    const auto title = [&](int i) {
        const std::uint32_t at = chm::getU32(topics, static_cast<std::size_t>(i) * 16 + 4);
        // A title runs from its offset up to the next NUL.
        return strings.substr(at, strings.find('\0', at) - at);
    };
    // The blanks around the <title> text are trimmed.
    EXPECT_EQ(title(0), sjis::sj("表示の題"));
    // P2 has no <title>, so its name comes from the contents file entry that points to it.
    EXPECT_EQ(title(1), sjis::sj("目次の名"));
    EXPECT_EQ(title(2), "Three");
    // #SYSTEM holds the default topic as a NUL-terminated string.
    EXPECT_NE(r.resolved.at("/#SYSTEM").find(std::string("html/P1.htm\0", 12)), std::string::npos);

    // The project is rewritten to list one file that does not exist, so compiling it has to fail.
    writeBytes(dir.file("M.hhp"), "[OPTIONS]\r\nCompiled file=M.chm\r\n[FILES]\r\nhtml/none.htm\r\n");
    EXPECT_THROW(chm::compileProject(dir.file("M.hhp"), {}), SheafError) << "a file the project names must be there";
}
