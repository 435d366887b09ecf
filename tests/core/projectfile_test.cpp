/*
 * Tests the project file format end to end. Each test turns (level, title) shapes into items with
 * makeItems, builds an outline over them with TreeBuilder, writes it with ProjectWriter and reads
 * it back with ProjectReader. The checks look at raw bytes at fixed offsets or at the fields read
 * back. A current file has a header of window geometry, next serial, item count and three mark
 * entries, zero padding up to offset 300, and then one record per item. The tests also cover
 * legacy ".shf" files, shortening of mark texts, truncated or damaged input, a write that fails
 * partway, and rewriting records while keeping the stored header.
 */
#include "core/error.h"
#include "core/project/outline.h"
#include "core/project/projectfile.h"
#include "core/project/treebuilder.h"
#include "core/text/sjis.h"
#include "support/projectbuilder.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

using namespace sheaf;
using namespace sheaf::test;
using sheaf::sjis::sj;

namespace {

// Baseline header used by most tests. The three marks carry serial 0 and the default texts;
// nNextSerial 2 is what the first test finds at offset 24.
project::PROJECTHEADER defaultHeader()
{
    project::PROJECTHEADER h;
    h.nLeft = 100;
    h.nTop = 100;
    h.nWidth = 870;
    h.nHeight = 460;
    h.nTreeWidth = 180;
    h.nNextSerial = 2;
    for (int k = 0; k < 3; ++k)
        h.marks[static_cast<size_t>(k)] = { 0, project::defaultMarkText(k) };
    return h;
}

// Reads four bytes at a byte offset in host byte order, which is the order putInt writes. memcpy
// avoids an unaligned read.
std::int32_t int32At(const std::string& data, size_t offset)
{
    std::int32_t v = 0;
    std::memcpy(&v, data.data() + offset, 4);
    return v;
}

void putInt(std::string& out, std::int32_t v)
{
    out.append(reinterpret_cast<const char*>(&v), 4);
}
// Strings are a four-byte length followed by the raw bytes with no terminator. An empty string is
// therefore four zero bytes.
void putStr(std::string& out, const std::string& s)
{
    putInt(out, static_cast<std::int32_t>(s.size()));
    out += s;
}

// A legacy (".shf") file: header padded to 160 bytes, packed tag byte.
std::string legacyFile(std::uint8_t tags)
{
    std::string data = "shf ";
    // The sixth value, 9, comes back from the reader as nNextSerial. The eighth value and the
    // putInt/putStr pairs after it form three mark entries, each a serial 0 and an empty text.
    for (std::int32_t v : { 10, 20, 500, 400, 150, 9, 1, 0 })
        putInt(data, v);
    putStr(data, "");
    putInt(data, 0);
    putStr(data, "");
    putInt(data, 0);
    putStr(data, "");
    // The record starts at offset 160 whatever the header took, since the header itself ends well
    // before that.
    data.resize(160, '\0');
    data.push_back(1);
    // Bit 0 is bTag1, bit 1 is bTag2 and bit 2 is bTag3. For example, 0x05 reads back as tags 1
    // and 3 set and tag 2 clear.
    data.push_back(static_cast<char>(tags));
    data.push_back(1); // bHScroll
    // Level 0 and serial 7, then the file name and title. No keyword strings appear in a legacy
    // record, so sKeyword1 reads back empty.
    putInt(data, 0);
    putInt(data, 7);
    putStr(data, "C:\\doc\\old\\P0000001.txt");
    putStr(data, "Legacy");
    return data;
}

// Keeps the items together with the outline built over them, so the outline's node data stays
// valid while a test runs.
struct WrittenProject {
    project::ItemList items;
    project::Outline outline;
};

void build(WrittenProject& p, const std::vector<ItemShape>& shapes)
{
    p.items = makeItems(shapes);
    project::TreeBuilder(p.outline).execute(p.items);
}

} // namespace

// Expected size 367 = 300 bytes of header and padding, 13 bytes of flags, level and serial, 12
// bytes of empty strings, 4 + 26 bytes of file name and 4 + 8 bytes of the title "P0000001".
TEST(ShfWriter, firstSaveOfANewProjectHasTheWorkedByteCounts)
{
    TempDir dir;
    WrittenProject p;
    build(p, { { 0, "P0000001" } });
    p.items[0]->sFileName = "C:\\doc\\Manual\\P0000001.txt";
    project::ProjectWriter(dir.file("Manual.shf3")).writeFile(defaultHeader(), p.outline);

    const std::string data = readBytes(dir.file("Manual.shf3"));
    ASSERT_EQ(data.size(), 367u);
    EXPECT_EQ(data.substr(0, 4), "SHF3");
    // Offset 24 holds nNextSerial. It follows the magic and the five geometry fields: left, top,
    // width, height and tree width.
    EXPECT_EQ(int32At(data, 24), 2);
    // Offset 28 holds the item count.
    EXPECT_EQ(int32At(data, 28), 1);
    EXPECT_EQ(project::defaultMarkText(0).size(), 18u);
    // Each mark entry is serial, length and text. With 18-byte default texts the entries start at
    // 32, 58 and 84, and their texts at 40, 66 and 92.
    EXPECT_EQ(int32At(data, 32), 0);
    EXPECT_EQ(data.substr(40, 18), project::defaultMarkText(0));
    // The header ends at 110; zero bytes follow up to offset 299.
    EXPECT_EQ(data.substr(92, 18), project::defaultMarkText(2));
    EXPECT_EQ(data.substr(110, 190), std::string(190, '\0'));
    // Record: five flag bytes, level, serial, three empty strings (4 zero bytes each).
    EXPECT_EQ(data.substr(300, 5), std::string("\x01\x00\x00\x00\x00", 5));
    // The empty keyword, keyword and reserved strings follow level and serial at 313, so the file
    // name's length sits at 325.
    EXPECT_EQ(data.substr(313, 12), std::string(12, '\0'));
}

TEST(ShfWriter, stringsAreLengthPrefixed)
{
    // 33 = five flag bytes + level (4) + serial (4) + five length prefixes (4 each).
    EXPECT_EQ(project::encodeRecord(project::FILEDATA {}, 0).size(), 33u) << "empty strings are four zero bytes each";
    project::FILEDATA d;
    d.sTitle = std::string(83, 't');
    EXPECT_EQ(project::encodeRecord(d, 0).size(), 33u + 83u) << "an 83-byte title takes 87 bytes";
}

TEST(ShfFile, roundTripKeepsEveryField)
{
    TempDir dir;
    WrittenProject p;
    build(p, { { 0, "a" }, { 1, "b" }, { 2, "c" }, { 1, "d" }, { 0, "e" } });
    project::FILEDATA& b = *p.items[1];
    b.bTag1 = 1;
    b.bTag3 = 1;
    b.bHScroll = 1;
    // A Shift_JIS keyword and a reserved string holding a NUL and a 0xFF byte check that strings
    // are copied by length, not up to a terminator.
    b.sKeyword1 = sj("索引");
    b.sKeyword2 = "k2";
    b.sReserved = std::string("\0\xff", 2);
    project::PROJECTHEADER h = defaultHeader();
    h.marks[1] = { 3, sj("見出し") };
    project::ProjectWriter(dir.file("p.shf3")).writeFile(h, p.outline);

    project::ItemList read;
    project::ProjectReader reader(read, dir.file("p.shf3"));
    // true selects the current layout. The legacy tests below pass false.
    ASSERT_TRUE(reader.readAllRecords(true));
    EXPECT_TRUE(reader.headerComplete());
    EXPECT_EQ(reader.nWidth(), 870);
    EXPECT_EQ(reader.nTreeWidth(), 180);
    EXPECT_EQ(reader.markSerial(1), 3);
    EXPECT_EQ(reader.markText(1), sj("見出し"));
    EXPECT_EQ(reader.markText(2), project::defaultMarkText(2));
    ASSERT_EQ(read.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const project::FILEDATA& x = *read[i];
        const project::FILEDATA& y = *p.items[i];
        EXPECT_EQ(std::tie(x.bTag1, x.bTag2, x.bTag3, x.bHScroll, x.nLevel, x.nSerial, x.sKeyword1, x.sKeyword2,
                      x.sReserved, x.sFileName, x.sTitle),
            std::tie(y.bTag1, y.bTag2, y.bTag3, y.bHScroll, y.nLevel, y.nSerial, y.sKeyword1, y.sKeyword2, y.sReserved,
                y.sFileName, y.sTitle));
    }
}

TEST(ShfFile, writerTakesDepthsFromTheTree)
{
    TempDir dir;
    WrittenProject p;
    build(p, { { 0, "a" }, { 0, "b" }, { 0, "c" } });
    // Moving b right puts it under a, so it gets depth 1 while c stays at depth 0.
    p.outline.moveRight(findNode(p.outline, "b"));
    p.items[2]->nLevel = 5; // a stale level in the record is not written
    project::ProjectWriter(dir.file("p.shf3")).writeFile(defaultHeader(), p.outline);
    project::ItemList read;
    project::ProjectReader(read, dir.file("p.shf3")).readAllRecords(true);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1]->nLevel, 1);
    // The writer stores depths taken from the outline, so c's stale nLevel of 5 comes back as 0.
    EXPECT_EQ(read[2]->nLevel, 0);
}

TEST(ShfFile, layoutIsChosenByExtension)
{
    // The extension comparison ignores case.
    EXPECT_TRUE(project::isCurrentLayoutPath("/x/a.SHF3"));
    EXPECT_FALSE(project::isCurrentLayoutPath("/x/a.shf"));
    EXPECT_FALSE(project::isCurrentLayoutPath("/x/a.txt"));

    TempDir dir;
    writeBytes(dir.file("old.shf"), legacyFile(0x05));
    project::ItemList items;
    project::ProjectReader reader(items, dir.file("old.shf"));
    ASSERT_TRUE(reader.readAllRecords(false));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->bTag1, 1);
    EXPECT_EQ(items[0]->bTag2, 0);
    EXPECT_EQ(items[0]->bTag3, 1);
    EXPECT_EQ(items[0]->bHScroll, 1);
    EXPECT_EQ(items[0]->nSerial, 7);
    EXPECT_EQ(items[0]->sTitle, "Legacy");
    EXPECT_TRUE(items[0]->sKeyword1.empty());
    // 9 comes from the sixth header integer written by legacyFile.
    EXPECT_EQ(reader.nNextSerial(), 9);
}

TEST(ShfFile, legacyProjectIsWrittenBesideAsShf3)
{
    TempDir dir;
    const std::string legacy = legacyFile(0);
    writeBytes(dir.file("old.shf"), legacy);
    WrittenProject p;
    project::ProjectReader(p.items, dir.file("old.shf")).readAllRecords(false);
    project::TreeBuilder(p.outline).execute(p.items);
    const project::ProjectWriter writer(dir.file("old.shf"));
    // Writing a legacy project targets the ".shf3" path beside it, and the ".shf" file keeps its
    // bytes.
    EXPECT_EQ(writer.path(), dir.file("old.shf3"));
    writer.writeFile(defaultHeader(), p.outline);
    EXPECT_EQ(readBytes(dir.file("old.shf")), legacy);
    project::ItemList read;
    ASSERT_TRUE(project::ProjectReader(read, dir.file("old.shf3")).readAllRecords(true));
    EXPECT_EQ(read[0]->sTitle, "Legacy");
}

TEST(ShfFile, capacityPreset)
{
    // For 0 the same formula gives ((0 + 16) div 16 + 1) * 16 = 32. From 10000 on, no preset is
    // made and the result is 0.
    EXPECT_EQ(project::presetCapacity(9999), 10016u); // ((9999 + 16) div 16 + 1) * 16
    EXPECT_EQ(project::presetCapacity(10000), 0u);
    EXPECT_EQ(project::presetCapacity(0), 32u);
}

TEST(ShfFile, longMarkTextsAreShortenedToFitTheHeader)
{
    TempDir dir;
    WrittenProject p;
    build(p, { { 0, "a" } });
    project::PROJECTHEADER h = defaultHeader();
    // Three 83-byte titles ending in double-byte characters do not fit into 244 bytes.
    const std::string title = std::string(80, 'x') + sj("あ") + ".";
    ASSERT_EQ(title.size(), 83u);
    for (int k = 0; k < 3; ++k)
        h.marks[static_cast<size_t>(k)] = { k + 10, title };
    // With one text of 5 bytes, 5 + 83 + 83 = 171 bytes fit, so the other two texts are stored
    // whole.
    h.marks[0].text = "short";
    project::ProjectWriter(dir.file("p.shf3")).writeFile(h, p.outline);

    project::ItemList items;
    project::ProjectReader reader(items, dir.file("p.shf3"));
    ASSERT_TRUE(reader.readAllRecords(true));
    EXPECT_EQ(reader.markText(0), "short");
    EXPECT_EQ(reader.markText(1), title) << "the short text leaves room for the others";
    const size_t total = reader.markText(0).size() + reader.markText(1).size() + reader.markText(2).size();
    EXPECT_LE(total, project::kMarkTextBudget);
    EXPECT_EQ(items.size(), 1u);

    // Three 83-byte texts need 249 bytes, over the budget, so at least 5 bytes must go. A cut may
    // fall only before the two-byte character (80) or after it (82), never at 81.
    h.marks[0].text = title;
    project::ProjectWriter(dir.file("q.shf3")).writeFile(h, p.outline);
    project::ItemList again;
    project::ProjectReader second(again, dir.file("q.shf3"));
    ASSERT_TRUE(second.readAllRecords(true));
    size_t sum = 0;
    for (int k = 0; k < 3; ++k) {
        const std::string& text = second.markText(k);
        EXPECT_EQ(title.substr(0, text.size()), text);
        EXPECT_TRUE(text.size() == 80 || text.size() == 82) << "never through the double-byte character";
        sum += text.size();
    }
    EXPECT_LE(sum, project::kMarkTextBudget);
}

TEST(ShfFile, truncatedFileFailsCleanlyAtEveryOffset)
{
    TempDir dir;
    WrittenProject p;
    build(p, { { 0, sj("はじめに") }, { 1, "b" }, { 1, "c" } });
    p.items[1]->sKeyword1 = "kw";
    project::ProjectWriter(dir.file("full.shf3")).writeFile(defaultHeader(), p.outline);
    const std::string data = readBytes(dir.file("full.shf3"));

    const std::string failure = sj("指定の SHF ファイルをオープンできませんでした");
    // Every proper prefix of a valid file must fail, from the empty file up to one byte short of
    // the whole file.
    for (size_t cut = 0; cut < data.size(); ++cut) {
        SCOPED_TRACE(cut);
        writeBytes(dir.file("cut.shf3"), data.substr(0, cut));
        project::ItemList items;
        project::ProjectReader reader(items, dir.file("cut.shf3"));
        EXPECT_FALSE(reader.readAllRecords(true));
        EXPECT_EQ(reader.errorMessage().substr(0, failure.size() + 1), failure + "\n") << "the reader's text first";
        EXPECT_NE(reader.errorMessage().find(dir.file("cut.shf3")), std::string::npos) << "then the file";
        EXPECT_LT(items.size(), 3u);
        // 110 is where the header ends for default mark texts: 32 + 3 × (8 + 18).
        EXPECT_EQ(reader.headerComplete(), cut >= 110) << "header fields are usable only when read";
    }
}

TEST(ShfFile, damagedLengthsAndCountsAreRejected)
{
    TempDir dir;
    WrittenProject p;
    build(p, { { 0, "a" }, { 0, "b" } });
    project::ProjectWriter(dir.file("good.shf3")).writeFile(defaultHeader(), p.outline);
    const std::string good = readBytes(dir.file("good.shf3"));

    struct Case {
        const char* name;
        size_t offset;
        std::int32_t value;
    };
    const Case cases[] = {
        { "huge item count", 28, 0x7FFFFFFF },
        { "negative item count", 28, -1 },
        { "count beyond the bytes left", 28, 3 },
        { "negative mark text length", 36, -5 },
        { "mark text longer than the file", 36, 0x40000000 },
        { "negative title length", 300 + 13 + 12 + 4 + static_cast<size_t>(int32At(good, 325)), -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = good;
        std::memcpy(bad.data() + c.offset, &c.value, 4);
        writeBytes(dir.file("bad.shf3"), bad);
        project::ItemList items;
        // The Utility flavor gives error text that begins with "ReadFile: " and names SHF3 rather
        // than SHF.
        project::ProjectReader reader(items, dir.file("bad.shf3"), project::ProjectReader::Flavor::Utility);
        EXPECT_FALSE(reader.readAllRecords(true));
        const std::string failure = "ReadFile: " + sj("指定の SHF3 ファイルをオープンできませんでした") + "\n";
        EXPECT_EQ(reader.errorMessage().substr(0, failure.size()), failure);
        // A bad item count must not make the reader reserve room for that many items up front.
        EXPECT_LE(items.capacity(), 64u);
    }
}

TEST(ShfFile, missingFileAndQuickCheck)
{
    TempDir dir;
    project::ItemList items;
    project::ProjectReader reader(items, dir.file("none.shf3"));
    EXPECT_FALSE(reader.readAllRecords(true));
    EXPECT_FALSE(reader.headerComplete());

    writeBytes(dir.file("a.shf3"), "Shf3....");
    writeBytes(dir.file("b.shf3"), "SH");
    writeBytes(dir.file("c.shf3"), "XHF3");
    std::string message;
    // Only the four-byte magic is checked, and a mixed-case "Shf3" passes. A file too short for
    // the magic fails.
    EXPECT_TRUE(project::isProjectFile(dir.file("a.shf3"), &message));
    EXPECT_FALSE(project::isProjectFile(dir.file("b.shf3"), &message));
    EXPECT_FALSE(project::isProjectFile(dir.file("c.shf3"), &message));
    // The message is set only when the file cannot be opened, not when the magic does not match.
    EXPECT_TRUE(message.empty());
    EXPECT_FALSE(project::isProjectFile(dir.file("none.shf3"), &message));
    EXPECT_EQ(message.substr(0, message.find('\n')), sj("SHF ファイルをオープンできませんでした"));
}

TEST(ShfFile, failedWriteKeepsThePreviousProject)
{
    TempDir dir;
    WrittenProject small;
    build(small, { { 0, "a" } });
    project::ProjectWriter(dir.file("p.shf3")).writeFile(defaultHeader(), small.outline);
    const std::string before = readBytes(dir.file("p.shf3"));

    WrittenProject big;
    std::vector<ItemShape> shapes(200, ItemShape { 0, std::string(40, 'x') });
    build(big, shapes);
    // With SIGXFSZ ignored, writing past the size limit fails with an error instead of ending the
    // process. 200 records with 40-byte titles are well over 4096 bytes.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_THROW(project::ProjectWriter(dir.file("p.shf3")).writeFile(defaultHeader(), big.outline), SheafError);
    setrlimit(RLIMIT_FSIZE, &old);
    // The failed write left the earlier project file exactly as it was.
    EXPECT_EQ(readBytes(dir.file("p.shf3")), before);
}

TEST(ShfFile, rewriteKeepingTheHeader)
{
    TempDir dir;
    WrittenProject p;
    build(p, { { 0, "a" }, { 1, "b" } });
    project::PROJECTHEADER h = defaultHeader();
    h.marks[2] = { 3, "m" };
    project::ProjectWriter(dir.file("p.shf3")).writeFile(h, p.outline);
    const std::string before = readBytes(dir.file("p.shf3"));

    // The help maker changes keywords only; records keep their stored levels and order.
    p.items[1]->sKeyword1 = "key";
    p.items[1]->nLevel = 1;
    EXPECT_EQ(project::rewriteKeepingHeader(dir.file("p.shf3"), p.items), dir.file("p.shf3"));
    const std::string after = readBytes(dir.file("p.shf3"));
    // The first 300 bytes, header and padding, are byte for byte unchanged. Only the records after
    // them are rewritten.
    EXPECT_EQ(after.substr(0, 300), before.substr(0, 300));
    project::ItemList read;
    ASSERT_TRUE(project::ProjectReader(read, dir.file("p.shf3")).readAllRecords(true));
    EXPECT_EQ(read[1]->sKeyword1, "key");

    // The utility writes its next serial at offset 24 and turns a legacy file into .shf3.
    writeBytes(dir.file("old.shf"), legacyFile(0));
    project::ItemList legacyItems;
    ASSERT_TRUE(project::ProjectReader(legacyItems, dir.file("old.shf")).readAllRecords(false));
    legacyItems[0]->nSerial = 76;
    // 77 is written at offset 24, and true turns the legacy file into a ".shf3" file beside it,
    // removing the ".shf". The returned path is the file actually written.
    EXPECT_EQ(project::rewriteKeepingHeader(dir.file("old.shf"), legacyItems, 77, true), dir.file("old.shf3"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("old.shf")));
    const std::string converted = readBytes(dir.file("old.shf3"));
    // The converted file keeps the legacy magic, yet it reads in the current layout.
    EXPECT_EQ(converted.substr(0, 4), "shf ");
    EXPECT_EQ(int32At(converted, 24), 77);
    project::ItemList again;
    ASSERT_TRUE(project::ProjectReader(again, dir.file("old.shf3")).readAllRecords(true));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]->nSerial, 76);
    EXPECT_EQ(again[0]->sTitle, "Legacy");

    // Rewriting needs an existing header to keep, so a missing file throws.
    EXPECT_THROW(project::rewriteKeepingHeader(dir.file("missing.shf3"), read), SheafError);
}
