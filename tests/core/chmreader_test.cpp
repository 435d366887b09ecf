// The reader of compiled help files: it agrees with chmlib on real files
// (chmcmd's, the manual, a generated 5,000-page help file), and a file
// damaged in any structure is an error naming the place, never a crash.
#include "core/chm/chmfile.h"
#include "core/chm/chmreader.h"
#include "core/chm/lzx.h"
#include "core/help/helpcompiler.h"
#include "core/help/helpproject.h"
#include "core/text/sjis.h"
#include "support/chmbuilder.h"
#include "support/chmoracle.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace sheaf;
using namespace sheaf::test;
using sheaf::sjis::sj;
namespace stdfs = std::filesystem;

namespace {

// ---- Real files against chmlib ------------------------------------------

// A help project of `pages` pages of Japanese and Latin text.
struct HelpProject {
    // The project file that writeHelpProject writes; it is handed to the compiler.
    std::string path;
    project::ItemList items;
};

// Writes `pages` HTML pages, each with bodyRepeats paragraphs, and then the project file naming
// them.
HelpProject writeProject(const TempDir& dir, int pages, std::size_t bodyRepeats)
{
    HelpProject project { dir.file("Manual.shf3"), {} };
    for (int n = 1; n <= pages; ++n) {
        auto item = std::make_unique<project::FILEDATA>();
        char name[32];
        // Pages are numbered from 1 and named P with seven digits, e.g. P0000007.
        std::snprintf(name, sizeof name, "P%07d", n);
        item->sTitle = sj("ページ ") + std::to_string(n) + sj(" の見出し");
        // Page 1 is the root. Page n is at level 2 when n % 4 == 3 and at level 1 otherwise, so
        // pages 2, 3 and 4 sit at levels 1, 2 and 1.
        item->nLevel = n == 1 ? 0 : (n % 4 == 3 ? 2 : 1);
        // Keywords repeat every 50 pages, so in the 5,000-page project each keyword names 100
        // pages.
        item->sKeyword1 = sj("索引語 ") + std::to_string(n % 50);
        // Only the HTML page below html/ is written; the text file named here is not.
        item->sFileName = dir.file(std::string("Manual/") + name + ".txt");
        std::string body;
        // Each paragraph carries n * 7919 % 10007, so the pages differ: page 2 gives 15838 % 10007
        // = 5831.
        for (std::size_t r = 0; r < bodyRepeats; ++r)
            body += sj("<p>段落 ") + std::to_string(r) + sj(" は設定と余白とレイヤーの話です。page ")
                + std::to_string(n * 7919 % 10007) + " sudo apt-get install</p>\r\n";
        // The title is Shift-JIS bytes, matching the charset the page declares.
        writeBytes(dir.file(std::string("html/") + name + ".htm"),
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=shift_jis\"><title>"
                + item->sTitle + "</title></head><body><h3>" + item->sTitle + "</h3>" + body + "</body></html>\r\n");
        project.items.push_back(std::move(item));
    }
    help::writeHelpProject(project.path, project.items);
    return project;
}

// The project compiled by chmcmd (empty when it is not installed) or, with
// chmcmd false, by the built-in compiler.
std::string compile(const HelpProject& project, bool chmcmd)
{
    // An empty compiler string selects the built-in compiler.
    std::string compiler;
    if (chmcmd) {
        const auto found = help::findCompilerOnPath();
        // Without chmcmd on the PATH the caller gets an empty path and skips the comparison.
        if (!found)
            return {};
        compiler = *found;
    }
    const help::CompileResult r = help::compileHelp(compiler, project.path, project.items);
    EXPECT_TRUE(r.ok) << sjis::toUtf8(r.problem) << "\n" << r.output;
    // A failed compile has already failed the test, and the empty path makes the caller skip the
    // rest.
    return r.ok ? r.chmPath : std::string();
}

// The same entries in the same order as chmlib lists them, each found by a
// look-up as chmlib finds it, and the same bytes for every one.
void expectAgreesWithChmlib(const std::string& path)
{
    const ChmOracle oracle(path);
    ASSERT_TRUE(oracle.isOpen()) << path;
    const chm::ChmReader reader = chm::ChmReader::open(path);

    const auto listed = oracle.entries();
    // First the listing: the same count and, entry by entry, the same name, section, offset and
    // length.
    ASSERT_EQ(reader.listing().size(), listed.size()) << path;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const chm::ChmEntry& ours = *reader.listing()[i];
        EXPECT_EQ(ours.name, listed[i].name);
        EXPECT_EQ(static_cast<int>(ours.section), listed[i].section) << ours.name;
        EXPECT_EQ(ours.offset, listed[i].offset) << ours.name;
        EXPECT_EQ(ours.length, listed[i].length) << ours.name;
    }
    std::size_t bytes = 0;
    // Then every entry the reader knows, which may include entries its listing leaves out, is
    // resolved and read through chmlib too.
    for (const chm::ChmEntry& entry : reader.entries()) {
        const auto theirs = oracle.resolve(entry.name);
        ASSERT_TRUE(theirs.has_value()) << entry.name;
        ASSERT_EQ(entry.length, theirs->length) << entry.name;
        const std::string data = reader.read(entry);
        EXPECT_EQ(data, oracle.read(entry.name).value_or("(unreadable)")) << entry.name;
        bytes += data.size();
    }
    // Stops two readers from agreeing on nothing but empty objects.
    EXPECT_GT(bytes, 0u);
}

TEST(ChmReaderAgreesWithChmlib, aSmallProjectByEitherCompiler)
{
    for (const bool chmcmd : { false, true }) {
        SCOPED_TRACE(chmcmd ? "chmcmd" : "the built-in compiler");
        // Each compiler gets its own folder and its own copy of the 7-page project.
        TempDir dir;
        const std::string chm = compile(writeProject(dir, 7, 3), chmcmd);
        if (chm.empty()) {
            std::puts("chmcmd (fp-utils) is not installed: its file is not compared");
            continue;
        }
        expectAgreesWithChmlib(chm);
        chm::ChmFile file;
        ASSERT_TRUE(file.open(chm));
        EXPECT_EQ(file.defaultTopic(), "/html/P0000001.htm");
        EXPECT_EQ(file.contentsFile(), "/Manual.hhc");
        EXPECT_EQ(file.indexFile(), "/Manual.hhk");
        EXPECT_EQ(file.language(), 0x411u);
        const auto objects = file.objects();
        for (const char* name : { "/html/P0000001.htm", "/html/P0000007.htm", "/Manual.hhc", "/Manual.hhk" })
            EXPECT_NE(std::find(objects.begin(), objects.end(), name), objects.end()) << name;
        // Names start with '/', so o[1] is the character after it. Entries beginning /# or /$ are
        // the compiler's records.
        EXPECT_EQ(std::count_if(
                      objects.begin(), objects.end(), [](const std::string& o) { return o[1] == '#' || o[1] == '$'; }),
            0)
            << "the compiler's own records are no objects of the file";
    }
}

// chmcmd names the second listing chunk as the first once a directory needs
// more than one (the compile repairs that; this file is chmcmd's own): a
// listing from the header's field leaves the first chunk out, as chmlib's
// does, and says so, so that the compile's check by listing sees the fault;
// look-ups still find every page.
TEST(ChmReaderAgreesWithChmlib, aDirectoryWhoseHeaderNamesTheWrongFirstChunk)
{
    const std::string chm = std::string(SHEAF_FUZZ_CORPUS) + "/chmreader/chmcmd-200-pages.chm";
    expectAgreesWithChmlib(chm);
    const chm::ChmReader reader = chm::ChmReader::open(chm);
    // The listing misses the first chunk's entries, p000.htm among them, yet find still reaches
    // that page through the index.
    EXPECT_TRUE(reader.listingSkipsChunks());
    EXPECT_LT(reader.listing().size(), reader.entries().size());
    EXPECT_NE(reader.find("/html/p000.htm"), nullptr);
    EXPECT_EQ(std::count_if(reader.listing().begin(), reader.listing().end(),
                  [](const chm::ChmEntry* e) { return e->name == "/html/p000.htm"; }),
        0);
}

TEST(ChmReaderAgreesWithChmlib, theManual)
{
    if (!stdfs::exists(SHEAF_MANUAL_CHM))
        GTEST_SKIP() << "the manual was not built (chmcmd is not installed)";
    expectAgreesWithChmlib(SHEAF_MANUAL_CHM);
}

TEST(ChmReaderAgreesWithChmlib, aGenerated5000PageHelpFileByEitherCompiler)
{
    TempDir dir;
    // Written once and compiled by both compilers.
    const HelpProject project = writeProject(dir, 5000, 4);
    for (const bool chmcmd : { false, true }) {
        SCOPED_TRACE(chmcmd ? "chmcmd" : "the built-in compiler");
        const std::string chm = compile(project, chmcmd);
        if (chm.empty()) {
            std::puts("chmcmd (fp-utils) is not installed: its file is not compared");
            continue;
        }
        expectAgreesWithChmlib(chm);
    }
}

} // namespace

namespace {

// ---- Files made to measure -------------------------------------------------

const char* const kContent = "::DataSpace/Storage/MSCompressed/Content";
// Names of the compressed section's data, control data and reset table, under which compressed()
// stores them and the reader finds them.
const char* const kControlData = "::DataSpace/Storage/MSCompressed/ControlData";
const char* const kResetTable
    = "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";

std::string u32(std::uint32_t v)
{
    std::string s(4, '\0');
    putU32(s, 0, v);
    return s;
}

std::string u64(std::uint64_t v)
{
    std::string s(8, '\0');
    putU64(s, 0, v);
    return s;
}

// A system record: a two-byte code and a two-byte data length, low byte first, then the data. A
// length above 65535 would be cut.
std::string systemRecord(std::uint16_t code, const std::string& data)
{
    return std::string { static_cast<char>(code), static_cast<char>(code >> 8), static_cast<char>(data.size()),
        static_cast<char>(data.size() >> 8) }
    + data;
}

// Records 0 to 4 give the contents file, the index file, the default topic, the title and, in
// record 4's first four bytes, the language, as readsBackWhatWasWritten reads them back. The whole
// file is 96 bytes: 4, then four records of 4 + 11, then 4 + 28.
std::string systemFile()
{
    return u32(3) + systemRecord(0, "Manual.hhc" + std::string(1, '\0'))
        + systemRecord(1, "Manual.hhk" + std::string(1, '\0')) + systemRecord(2, "html/a.htm" + std::string(1, '\0'))
        + systemRecord(3, sj("取扱説明書") + std::string(1, '\0'))
        + systemRecord(4, u32(0x411) + std::string(24, '\0'));
}

// Text of many words, so that LZX finds matches but no page repeats another.
std::string pageText(int page, std::size_t bytes)
{
    // Ten words; x % 10 picks one.
    static const char* const words[]
        = { "設定", "余白", "レイヤー", "sudo", "ページ", "見出し", "table", "の", "を", "です。" };
    std::string text = "<html><body><h1>" + std::to_string(page) + "</h1>";
    // A xorshift generator seeded by the page number, so each page's text is the same from run to
    // run and differs from every other page's.
    std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(page);
    // Stops once bytes is reached, so a page may run over by one word and a line break.
    while (text.size() < bytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        text += sj(words[x % 10]);
        if (x % 7 == 0)
            text += "\r\n";
    }
    return text;
}

// The files go into section 1, compressed with resets every `frames` 32 KB
// frames, with the three objects a writer adds to describe the section.
std::vector<ChmObject> compressed(
    const std::vector<std::pair<std::string, std::string>>& files, int windowBits = 16, std::size_t frames = 2)
{
    std::vector<ChmObject> out;
    std::string plain;
    for (const auto& [name, bytes] : files) {
        // Each object's offset is the length of everything before it in the uncompressed section.
        out.push_back({ name, {}, 1, false, plain.size(), bytes.size() });
        plain += bytes;
    }
    const chm::LzxStream stream = chm::lzxCompress(plain, { windowBits, frames });
    // Control data: 6, LZXC, 2, the reset interval in frames at byte 12, the window as 1 <<
    // (windowBits - 15) at byte 16 (2 for the default 16), then 1 and 0. The damage cases write
    // bytes 12 and 16.
    const std::string control = u32(6) + "LZXC" + u32(2) + u32(static_cast<std::uint32_t>(frames))
        + u32(1u << (windowBits - 15)) + u32(1) + u32(0);
    // Reset table header of 0x28 bytes: 2, the block count at 4, entry size 8, table offset 0x28
    // at 12, uncompressed size at 0x10, compressed size at 0x18 and block size 0x8000 at 0x20. The
    // block offsets follow from 0x28, eight bytes each.
    std::string table = u32(2) + u32(static_cast<std::uint32_t>(stream.frameOffsets.size())) + u32(8) + u32(0x28)
        + u64(plain.size()) + u64(stream.data.size()) + u64(0x8000);
    for (std::uint64_t offset : stream.frameOffsets)
        table += u64(offset);
    out.push_back({ kContent, stream.data });
    out.push_back({ kControlData, control });
    out.push_back({ kResetTable, table });
    return out;
}

// A help file of a system file, a contents file and pages: pages 0-1 stored,
// the others compressed (about 200 KB: several reset intervals).
std::vector<std::pair<std::string, std::string>> compressedPages()
{
    // Pages 2 to 39 are 1000 + 4000 * (page % 3) bytes: 9000, 1000 and 5000 for pages 2, 3 and 4,
    // about 190 KB in all. The default 64 KB reset interval (two 32 KB frames) is therefore
    // crossed several times.
    std::vector<std::pair<std::string, std::string>> files { { "/Manual.hhc", "<html><body><ul></ul></body></html>" } };
    for (int page = 2; page < 40; ++page)
        files.emplace_back("/html/p" + std::to_string(page) + ".htm", pageText(page, 1000 + 4000 * (page % 3)));
    return files;
}

std::string sampleFile(ChmLayout* layout = nullptr, std::size_t chunkSize = 4096)
{
    // Compressed once and kept, since the same section serves every call; each call copies it
    // before adding the stored objects.
    static const std::vector<ChmObject> section1 = compressed(compressedPages());
    std::vector<ChmObject> objects = section1;
    objects.push_back({ "/#SYSTEM", systemFile() });
    objects.push_back({ "/html/a.htm", pageText(0, 300) });
    objects.push_back({ "/html/b.htm", pageText(1, 300) });
    // An entry for the folder itself, holding no bytes.
    objects.push_back({ "/html/", {} });
    // layout, when given, receives where buildChm placed the header, the chunks and each object's
    // entry and data; the damage cases address bytes through it.
    return buildChm(objects, layout, chunkSize);
}

TEST(ChmReader, readsBackWhatWasWritten)
{
    for (const std::size_t chunkSize : { 4096u, 256u }) { // one listing chunk; many, with an index chunk
        ChmLayout layout;
        const chm::ChmReader reader = chm::ChmReader::fromBytes(sampleFile(&layout, chunkSize), "sample.chm");
        EXPECT_EQ(reader.listing().size(), layout.names.size());
        EXPECT_FALSE(reader.listingSkipsChunks());
        EXPECT_EQ(reader.read("/html/a.htm"), pageText(0, 300));
        EXPECT_EQ(reader.read("/HTML/B.HTM"), pageText(1, 300)) << "look-ups ignore ASCII case";
        // An absent name gives nullopt, not an error.
        EXPECT_EQ(reader.read("/html/absent.htm"), std::nullopt);
        // Backwards, then forwards: every interval decompressed afresh and from the cache.
        const auto files = compressedPages();
        for (auto it = files.rbegin(); it != files.rend(); ++it)
            EXPECT_EQ(reader.read(it->first), it->second) << it->first;
        for (const auto& [name, bytes] : files)
            EXPECT_EQ(reader.read(name), bytes) << name;
        EXPECT_EQ(reader.system().contentsFile, "Manual.hhc");
        EXPECT_EQ(reader.system().indexFile, "Manual.hhk");
        EXPECT_EQ(reader.system().defaultTopic, "html/a.htm");
        EXPECT_EQ(reader.system().title, sj("取扱説明書"));
        EXPECT_EQ(reader.system().language, 0x411u);
    }
}

// ---- Damage --------------------------------------------------------------

using Kind = chm::ChmError::Kind;

struct DamageCase {
    const char* name;
    // Alters the sample file in place, using the layout to find the structure it breaks.
    std::function<void(std::string& file, const ChmLayout& at)> damage;
    const char* says; // UTF-8, part of the message
    bool whenRead = false; // found when the page is read, not on opening
};

void putByte(std::string& file, std::size_t at, unsigned char b)
{
    file[at] = static_cast<char>(b);
}

// The layout of the sample file with its objects named.
std::size_t chunk(const ChmLayout& at, std::size_t k)
{
    // Offset of directory chunk k: chunks lie one after another, chunkSize apart, from chunksAt.
    return at.chunksAt + k * at.chunkSize;
}
// Where the reset table's bytes start in the file.
std::size_t resetTable(const ChmLayout& at)
{
    return at.dataOf(kResetTable);
}

// Each case breaks one field and names the words its message must hold. The header holds the
// directory offset at 0x48, its length at 0x50 and the content offset at 0x58. The length ~0 -
// 0x40 wraps: an offset d above 0x40 plus it comes out as d - 0x41 modulo 2^64. A reset interval
// of 0x200000 frames of 32 KB is 2^36 bytes, the 64 GB of that case.
const DamageCase kDamage[] = {
    { "truncated: cut within the directory", [](std::string& f, const ChmLayout& at) { f.resize(at.chunksAt + 100); },
        "途中で切れています" },
    { "truncated: cut within the compressed data", [](std::string& f, const ChmLayout&) { f.resize(f.size() - 700); },
        "途中で切れています" },
    { "header: a version no writer makes", [](std::string& f, const ChmLayout&) { putU32(f, 4, 7); }, "版 7" },
    { "header: the directory beyond the end",
        [](std::string& f, const ChmLayout&) { putU64(f, 0x48, 0x7FFFFFFFFFFFull); }, "ディレクトリ (位置" },
    { "header: a directory length that wraps round",
        [](std::string& f, const ChmLayout&) { putU64(f, 0x50, ~0ull - 0x40); }, "ディレクトリ (位置" },
    { "header: the content beyond the end", [](std::string& f, const ChmLayout&) { putU64(f, 0x58, 1ull << 40); },
        "データの位置" },
    { "directory: no ITSP", [](std::string& f, const ChmLayout& at) { f[at.directoryAt] = 'X'; }, "ITSP" },
    { "directory: chunks of 0 bytes", [](std::string& f, const ChmLayout& at) { putU32(f, at.directoryAt + 0x10, 0); },
        "チャンクの大きさ 0" },
    { "directory: more chunks than it holds",
        [](std::string& f, const ChmLayout& at) { putU32(f, at.directoryAt + 0x2C, 0x40000000); }, "チャンクの数" },
    { "directory: the first listing chunk out of range",
        [](std::string& f, const ChmLayout& at) { putU32(f, at.directoryAt + 0x20, 99); },
        "最初の一覧チャンクの番号 99" },
    { "directory: the index root out of range",
        [](std::string& f, const ChmLayout& at) { putU32(f, at.directoryAt + 0x1C, 0x7FFFFFFF); }, "索引の根" },
    { "chunk: neither listing nor index", [](std::string& f, const ChmLayout& at) { f[chunk(at, 0) + 3] = 'X'; },
        "PMGL も PMGI も" },
    { "chunk: more free space than the chunk holds",
        [](std::string& f, const ChmLayout& at) { putU32(f, chunk(at, 0) + 4, 0xFFFFFFF0); }, "空きの大きさ" },
    { "entry: a name longer than the chunk's entries",
        [](std::string& f, const ChmLayout& at) {
            // The chunk's entries end two bytes into the name.
            const std::size_t entry = at.entryOf("/#SYSTEM");
            // The start of the chunk that holds /#SYSTEM's entry.
            const std::size_t start = chunk(at, (entry - at.chunksAt) / at.chunkSize);
            // Free space is set so the entries end at entry + 3: the name-length byte and two
            // bytes of the name.
            putU32(f, start + 4, static_cast<std::uint32_t>(start + at.chunkSize - (entry + 3)));
        },
        "チャンクの項目の領域を越えています" },
    { "entry: an empty name", [](std::string& f, const ChmLayout& at) { putByte(f, at.entryOf("/#SYSTEM"), 0); },
        "名前が空" },
    { "entry: a name holding NUL",
        [](std::string& f, const ChmLayout& at) { putByte(f, at.entryOf("/#SYSTEM") + 2, 0); }, "NUL" },
    { "entry: an encoded integer beyond 64 bits",
        [](std::string& f, const ChmLayout& at) {
            // The section number follows the one-byte name length and the eight bytes of /#SYSTEM;
            // ten 0xFF bytes are written from there.
            const std::size_t section = at.entryOf("/#SYSTEM") + 1 + 8;
            for (std::size_t i = 0; i < 10; ++i)
                putByte(f, section + i, 0xFF);
        },
        "64 ビット" },
    { "entry: a third section", [](std::string& f, const ChmLayout& at) { putByte(f, at.entryOf("/#SYSTEM") + 9, 2); },
        "セクション 2 がありません" },
    { "entry: stored data beyond the end of the file",
        [](std::string& f, const ChmLayout&) { putU64(f, 0x58, f.size() - 10); }, "ファイルの終わりを越えています" },
    { "listing: a loop of chunks", [](std::string& f, const ChmLayout& at) { putU32(f, chunk(at, 2) + 0x10, 0); },
        "輪になっています" },
    { "listing: a link out of range", [](std::string& f, const ChmLayout& at) { putU32(f, chunk(at, 0) + 0x10, 1000); },
        "次のチャンクの番号 1000" },
    { "index: an entry pointing past the chunks",
        [](std::string& f, const ChmLayout& at) {
            // The last chunk is the index chunk. Its first entry's name length is at byte 8, and
            // the byte after the name, the chunk number, becomes 127.
            const std::size_t chunks = (at.contentAt - at.chunksAt) / at.chunkSize;
            const std::size_t pmgi = chunk(at, chunks - 1);
            const auto nameLength = static_cast<unsigned char>(f[pmgi + 8]);
            putByte(f, pmgi + 8 + 1 + nameLength, 0x7F);
        },
        "索引の項目の指すチャンク 127" },
    { "system file: a record running past the end",
        [](std::string& f, const ChmLayout& at) { putByte(f, at.dataOf("/#SYSTEM") + 6, 0xF0); }, "記録 0 の長さ" },
    { "control data: no LZXC", [](std::string& f, const ChmLayout& at) { f[at.dataOf(kControlData) + 4] = 'X'; },
        "LZXC" },
    { "control data: a window LZX has not",
        [](std::string& f, const ChmLayout& at) { putU32(f, at.dataOf(kControlData) + 16, 128); }, "窓の大きさ" },
    { "control data: a reset interval of 0",
        [](std::string& f, const ChmLayout& at) { putU32(f, at.dataOf(kControlData) + 12, 0); }, "リセットの間隔 0" },
    { "control data: a reset interval of 64 GB",
        [](std::string& f, const ChmLayout& at) { putU32(f, at.dataOf(kControlData) + 12, 0x200000); },
        "リセットの間隔" },
    { "reset table: blocks of 16 KB",
        [](std::string& f, const ChmLayout& at) { putU64(f, resetTable(at) + 0x20, 0x4000); },
        "ブロックの大きさ 16384" },
    { "reset table: more compressed data than the section holds",
        [](std::string& f, const ChmLayout& at) { putU64(f, resetTable(at) + 0x18, 1ull << 40); }, "その実体" },
    { "reset table: 23 GB out of a small file",
        [](std::string& f, const ChmLayout& at) { putU64(f, resetTable(at) + 0x10, 23ull << 30); }, "大きすぎます" },
    { "reset table: fewer blocks than the size needs",
        [](std::string& f, const ChmLayout& at) { putU32(f, resetTable(at) + 4, 1); }, "ブロックの数 1" },
    { "reset table: the block table beyond its end",
        [](std::string& f, const ChmLayout& at) { putU32(f, resetTable(at) + 12, 0x7FFFFFFF); }, "位置 2147483647" },
    { "reset table: blocks out of order",
        [](std::string& f, const ChmLayout& at) { putU64(f, resetTable(at) + 0x28 + 8, 1ull << 33); },
        "ブロック 1 の位置" },
    { "section 1: an entry beyond the section",
        [](std::string& f, const ChmLayout& at) { putU64(f, resetTable(at) + 0x10, 100); },
        "圧縮されたセクションの終わりを越えています" },
    { "section 1: the compressed data damaged",
        [](std::string& f, const ChmLayout& at) {
            // A block type of 7, which LZX has not, where the first interval starts.
            for (std::size_t i = 0; i < 64; ++i)
                putByte(f, at.dataOf(kContent) + i, 0xFF);
        },
        "展開できません", true },
};

TEST(ChmReader, aDamagedFileSaysWhereAndWhat)
{
    for (const DamageCase& c : kDamage) {
        SCOPED_TRACE(c.name);
        ChmLayout layout;
        // 256-byte chunks give several listing chunks and an index chunk, which the chunk-loop and
        // index cases need.
        std::string file = sampleFile(&layout, 256);
        c.damage(file, layout);
        try {
            const chm::ChmReader reader = chm::ChmReader::fromBytes(file, "damaged.chm");
            // Only cases marked whenRead may open; every other case must throw from fromBytes.
            ASSERT_TRUE(c.whenRead) << "opened";
            // Reading every listed object must then reach the damage and throw.
            for (const chm::ChmEntry* entry : reader.listing())
                reader.read(*entry);
            ADD_FAILURE() << "every object read";
        } catch (const chm::ChmError& e) {
            EXPECT_EQ(e.kind(), Kind::Damaged);
            const std::string message = sjis::toUtf8(e.what());
            // Every message gives the byte offset in hex, then the name passed to fromBytes on its
            // own line.
            EXPECT_NE(message.find("ヘルプファイルは 0x"), std::string::npos) << message;
            EXPECT_NE(message.find("バイト目で壊れています。\ndamaged.chm\n"), std::string::npos) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
        }
    }
}

// A directory of many names for the same bytes would make a reader of every
// object read the section over and over.
TEST(ChmReader, namesForTheSameBytesAgainAndAgainAreRefused)
{
    std::vector<ChmObject> objects { { "/html/a.htm", pageText(0, 5000) } };
    // Two extra names make three for the same 5,000 bytes, which the reader refuses. Removing one
    // leaves two, which opens.
    for (int i = 0; i < 2; ++i)
        objects.push_back({ "/html/copy" + std::to_string(i) + ".htm", {}, 0, false, 0, 5000 });
    try {
        chm::ChmReader::fromBytes(buildChm(objects), "copies.chm");
        FAIL() << "opened";
    } catch (const chm::ChmError& e) {
        EXPECT_NE(sjis::toUtf8(e.what()).find("2 倍"), std::string::npos) << sjis::toUtf8(e.what());
    }
    objects.pop_back();
    EXPECT_NO_THROW(chm::ChmReader::fromBytes(buildChm(objects), "twice.chm")) << "twice is still allowed";
}

TEST(ChmFile, tellsDamagedFromNoHelpFileFromUnreadable)
{
    TempDir dir;
    std::string damaged = sampleFile();
    // Half the sample keeps the header but cuts into the data, so the file reads as damaged rather
    // than as no help file.
    damaged.resize(damaged.size() / 2);
    writeBytes(dir.file("damaged.chm"), damaged);
    writeBytes(dir.file("text.chm"), "this is no help file\n");
    writeBytes(dir.file("empty.chm"), "");
    writeBytes(dir.file("good.chm"), sampleFile());
    // A folder with a help file's name, which cannot be read as a file.
    stdfs::create_directories(dir.file("folder.chm"));
    struct Case {
        const char* file;
        chm::ChmFile::Failure failure;
        const char* says;
    } const cases[] = {
        { "damaged.chm", chm::ChmFile::Failure::Damaged, "バイト目で壊れています" },
        { "text.chm", chm::ChmFile::Failure::NotHelpFile, "コンパイルされたヘルプファイルではありません" },
        { "empty.chm", chm::ChmFile::Failure::NotHelpFile, "コンパイルされたヘルプファイルではありません" },
        { "absent.chm", chm::ChmFile::Failure::Unreadable, "ヘルプファイルを開けません" },
        { "folder.chm", chm::ChmFile::Failure::Unreadable, "ヘルプファイルを開けません" },
    };
    for (const Case& c : cases) {
        chm::ChmFile chm;
        EXPECT_FALSE(chm.open(dir.file(c.file))) << c.file;
        EXPECT_EQ(chm.failure(), c.failure) << c.file;
        EXPECT_NE(sjis::toUtf8(chm.problem()).find(c.says), std::string::npos) << sjis::toUtf8(chm.problem());
        // problem() is searched without conversion, so the path must appear in it unchanged.
        EXPECT_NE(chm.problem().find(dir.file(c.file)), std::string::npos) << "the message names the file";
    }
    chm::ChmFile good;
    ASSERT_TRUE(good.open(dir.file("good.chm")));
    EXPECT_EQ(good.failure(), chm::ChmFile::Failure::None);
    EXPECT_EQ(good.title(), sj("取扱説明書"));
    // ChmFile::read takes a name without the leading slash.
    EXPECT_EQ(good.read("html/a.htm"), pageText(0, 300));
}

} // namespace
