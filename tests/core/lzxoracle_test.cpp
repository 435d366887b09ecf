// The LZX codec against chmlib, a decoder no one here wrote: our decoder on
// what chmcmd compiled, and chmlib on what our encoder compressed.
#include "core/chm/lzx.h"
#include "core/lzxfixtures.h"
#include "support/tempdir.h"

// The container comes with the help compiler; the check through chmlib below
// runs once both are in the tree.
#if __has_include("chm/chmcontainer.h")
#include "core/chm/chmcontainer.h"
#define SHEAF_HAVE_CHM_CONTAINER 1
#endif

#include <chm_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <set>

using namespace sheaf;
using namespace sheaf::test;
using sheaf::chm::lzxDecompress;

namespace {

const std::string kContent = "::DataSpace/Storage/MSCompressed/Content";
const std::string kControlData = "::DataSpace/Storage/MSCompressed/ControlData";
const std::string kResetTable
    = "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";

std::uint64_t le(const std::string& s, std::size_t at, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(s.at(at + i));
    return v;
}

std::string compileWithChmcmd(const test::TempDir& dir, const std::map<std::string, std::string>& pages)
{
    std::string hhp = "[OPTIONS]\r\nCompiled file=x.chm\r\nDefault topic=html/p0.htm\r\nFull-text search=NO\r\n"
                      "Title=x\r\n[FILES]\r\n";
    for (const auto& [name, bytes] : pages) {
        test::writeBytes(dir.file(name), bytes);
        hhp += name + "\r\n";
    }
    test::writeBytes(dir.file("x.hhp"), hhp);
    const std::string command = "cd '" + dir.path() + "' && chmcmd x.hhp >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    return dir.file("x.chm");
}

bool haveChmcmd()
{
    return std::system("command -v chmcmd >/dev/null 2>&1") == 0;
}

struct ChmSection {
    std::string content;
    std::vector<std::uint64_t> frameOffsets;
    std::uint64_t uncompressedSize = 0;
    int windowBits = 0;
    std::size_t framesPerReset = 0;
};

std::string retrieve(chmFile* h, const std::string& path)
{
    chmUnitInfo ui;
    if (chm_resolve_object(h, path.c_str(), &ui) != CHM_RESOLVE_SUCCESS)
        return {};
    std::string bytes(static_cast<std::size_t>(ui.length), '\0');
    if (ui.length
        && chm_retrieve_object(
               h, &ui, reinterpret_cast<unsigned char*>(bytes.data()), 0, static_cast<LONGINT64>(ui.length))
            != static_cast<LONGINT64>(ui.length))
        return {};
    return bytes;
}

// The compressed section and its parameters as the container states them.
ChmSection readSection(chmFile* h)
{
    ChmSection s;
    s.content = retrieve(h, kContent);
    const std::string control = retrieve(h, kControlData);
    const std::string table = retrieve(h, kResetTable);
    EXPECT_EQ(control.substr(4, 4), "LZXC");
    std::uint64_t resetInterval = le(control, 12, 4);
    std::uint64_t windowSize = le(control, 16, 4);
    const std::uint64_t windowsPerReset = le(control, 20, 4);
    if (le(control, 8, 4) == 2) {
        resetInterval *= 0x8000;
        windowSize *= 0x8000;
    }
    while ((std::uint64_t(1) << s.windowBits) < windowSize)
        ++s.windowBits;
    // As chmlib counts it.
    s.framesPerReset = static_cast<std::size_t>(resetInterval / (windowSize / 2) * windowsPerReset);
    const std::uint64_t entries = le(table, 4, 4);
    const std::uint64_t headerSize = le(table, 12, 4);
    s.uncompressedSize = le(table, 16, 8);
    for (std::uint64_t i = 0; i < entries; ++i)
        s.frameOffsets.push_back(le(table, static_cast<std::size_t>(headerSize + i * 8), 8));
    return s;
}

std::string decodeSection(const ChmSection& s)
{
    std::string out;
    const std::size_t intervalBytes = s.framesPerReset * chm::kLzxFrameSize;
    // chmcmd lists one entry more than there are frames: where the data ends.
    const std::size_t frames = static_cast<std::size_t>((s.uncompressedSize + 0x7FFF) / 0x8000);
    EXPECT_GE(s.frameOffsets.size(), frames);
    for (std::size_t frame = 0; frame < frames; frame += s.framesPerReset) {
        const std::size_t from = static_cast<std::size_t>(s.frameOffsets[frame]);
        const std::size_t to = frame + s.framesPerReset < frames
            ? static_cast<std::size_t>(s.frameOffsets[frame + s.framesPerReset])
            : s.content.size();
        const std::size_t size = std::min<std::size_t>(intervalBytes, s.uncompressedSize - out.size());
        out += lzxDecompress(std::string_view(s.content).substr(from, to - from), size, s.windowBits);
    }
    return out;
}

int collectFile(chmFile*, chmUnitInfo* ui, void* context)
{
    static_cast<std::vector<chmUnitInfo>*>(context)->push_back(*ui);
    return CHM_ENUMERATOR_CONTINUE;
}

// Every object of the compressed section, as our decoder gives it, equals
// what chmlib extracts.
void expectSameFilesAsChmlib(const std::string& chmPath, std::size_t minFiles)
{
    chmFile* h = chm_open(chmPath.c_str());
    ASSERT_NE(h, nullptr) << chmPath;
    const ChmSection s = readSection(h);
    ASSERT_FALSE(s.content.empty());
    const std::string section = decodeSection(s);
    ASSERT_EQ(section.size(), s.uncompressedSize);
    std::vector<chmUnitInfo> files;
    chm_enumerate(h, CHM_ENUMERATE_ALL, collectFile, &files);
    std::size_t compared = 0;
    for (const chmUnitInfo& ui : files) {
        if (ui.space != CHM_COMPRESSED || ui.length == 0)
            continue;
        ASSERT_LE(ui.start + ui.length, section.size()) << ui.path;
        EXPECT_EQ(section.substr(static_cast<std::size_t>(ui.start), static_cast<std::size_t>(ui.length)),
            retrieve(h, ui.path))
            << ui.path;
        ++compared;
    }
    EXPECT_GE(compared, minFiles);
    chm_close(h);
}

} // namespace

TEST(LzxDecoder, DecodesEveryResetIntervalChmcmdWrote)
{
    if (!haveChmcmd())
        GTEST_SKIP() << "chmcmd (fp-utils) is not installed";
    test::TempDir dir;
    const auto pages = helpPages(400000);
    const std::string chm = compileWithChmcmd(dir, pages);
    ASSERT_FALSE(chm.empty());
    chmFile* h = chm_open(chm.c_str());
    ASSERT_NE(h, nullptr);
    const ChmSection s = readSection(h);
    chm_close(h);
    EXPECT_GE(s.frameOffsets.size() / s.framesPerReset, 4u) << "the fixture spans several reset intervals";
    expectSameFilesAsChmlib(chm, pages.size());
}

TEST(LzxDecoder, SurvivesCutsAndFlippedBitsInChmcmdsStream)
{
    if (!haveChmcmd())
        GTEST_SKIP() << "chmcmd (fp-utils) is not installed";
    test::TempDir dir;
    const std::string chm = compileWithChmcmd(dir, helpPages(100000));
    ASSERT_FALSE(chm.empty());
    chmFile* h = chm_open(chm.c_str());
    ASSERT_NE(h, nullptr);
    const ChmSection s = readSection(h);
    chm_close(h);
    const std::size_t end
        = s.frameOffsets.size() > s.framesPerReset ? s.frameOffsets[s.framesPerReset] : s.content.size();
    expectSurvivesDamage(s.content.substr(0, end),
        std::min<std::size_t>(s.uncompressedSize, s.framesPerReset * chm::kLzxFrameSize), s.windowBits);
}

// Our encoder against a decoder no one here wrote: chmlib extracts every
// object of a help file whose compressed section we made, at every reset
// interval, with every block type among them.
TEST(LzxCodec, ChmlibReadsEveryObjectWeCompressed)
{
#ifndef SHEAF_HAVE_CHM_CONTAINER
    GTEST_SKIP() << "needs the help file container (chm/chmcontainer.h)";
#else
    auto pages = helpPages(300000);
    pages["html/records.bin"] = records(100000);
    pages["html/empty.htm"] = "";
    // chmlib counts the frames between resets as the interval over half the
    // window: at a window of 64 KiB that is the interval in frames.
    const int windowBits = 16;
    std::set<int> typesSeen;
    for (std::size_t interval : { 1, 2, 3, 8 }) {
        SCOPED_TRACE("reset every " + std::to_string(interval) + " frames");
        chm::ChmContainer container(0x411);
        for (const auto& [name, bytes] : pages)
            ASSERT_TRUE(container.add("/" + name, bytes, true));
        // The container codes whole reset intervals in pieces on several
        // threads and joins the streams, then the rest at the end.
        std::mutex seen;
        chm::SectionCompressor compressor;
        compressor.windowSize = 1u << windowBits;
        compressor.resetInterval = static_cast<std::uint32_t>(interval * chm::kLzxFrameSize);
        compressor.compress = [&](std::string_view plain) {
            chm::LzxStream s = chm::lzxCompress(plain, { windowBits, interval });
            const std::lock_guard<std::mutex> lock(seen);
            for (int type : blockTypes(s, interval))
                typesSeen.insert(type);
            return chm::CompressedPiece { std::move(s.data), std::move(s.frameOffsets) };
        };
        container.compressAhead(compressor, 3);
        test::TempDir dir;
        test::writeBytes(dir.file("x.chm"), container.build(compressor, 0));
        chmFile* h = chm_open(dir.file("x.chm").c_str());
        ASSERT_NE(h, nullptr);
        for (const auto& [name, bytes] : pages)
            EXPECT_EQ(retrieve(h, "/" + name), bytes) << name;
        expectSameFilesAsChmlib(dir.file("x.chm"), pages.size() - 1);
        chm_close(h);
    }
    EXPECT_EQ(typesSeen, (std::set<int> { 1, 2, 3 }));
#endif
}
