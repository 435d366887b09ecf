// The LZX codec: hand-made damaged streams, cuts and flipped bits, and round
// trips through our encoder and decoder.
#include "core/chm/lzx.h"
#include "core/chm/lzxbitwriter.h"
#include "core/chm/lzxhuffman.h"
#include "core/lzxfixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace sheaf;
using namespace sheaf::test;
using sheaf::chm::lzxDecompress;
using sheaf::chm::LzxError;

namespace {

// A hand-made stream of one block: the E8 header bit (0), the block header,
// the trees (main lengths as given, an empty length tree) and then `tail`,
// bits as (value, count).
struct Crafted {
    using Bits = std::vector<std::pair<std::uint32_t, int>>;
    // The defaults describe a refused case: a well-formed pretree, no expected output and no E8
    // header.
    Crafted(const char* what, int blockType, std::uint32_t blockSize, std::map<int, int> mainLengths, Bits tail,
        bool badPretree = false, std::string expected = {}, std::uint32_t e8FileSize = 0)
        : what(what)
        , blockType(blockType)
        , blockSize(blockSize)
        , mainLengths(std::move(mainLengths))
        , tail(std::move(tail))
        , badPretree(badPretree)
        , expected(std::move(expected))
        , e8FileSize(e8FileSize)
    {
    }
    const char* what;
    int blockType;
    std::uint32_t blockSize;
    std::map<int, int> mainLengths;
    Bits tail;
    // When set, all twenty pretree lengths are written as 1. Twenty one-bit codes overfill the
    // pretree, so the decoder must refuse it.
    bool badPretree;
    std::string expected; // empty: LzxError
    std::uint32_t e8FileSize; // nonzero: the header asks for E8 call translation
};

// Writes the header, then for non-stored blocks the trees as pretree-coded deltas, then the tail
// bits, and pads to a 16-bit word. Stored blocks instead end with their raw bytes.
std::string craft(const Crafted& c)
{
    namespace lzx = chm::lzx;
    std::string out;
    lzx::BitWriter bits(out);
    // The first bit says whether a 32-bit file size for call translation follows.
    bits.write(c.e8FileSize ? 1 : 0, 1);
    if (c.e8FileSize)
        bits.write(c.e8FileSize, 32);
    bits.write(static_cast<std::uint32_t>(c.blockType), 3);
    bits.write(c.blockSize, 24);
    // A stored block is word-aligned and carries three little-endian repeated offsets, here all 1.
    // Its tail values are then pushed as raw bytes, and their bit counts are ignored.
    if (c.blockType == 3) {
        bits.padToWord(true);
        for (int i = 0; i < 3; ++i)
            bits.writeLe32(1);
        for (auto [value, count] : c.tail)
            out.push_back(static_cast<char>(value));
        return out;
    }
    // Eight aligned-offset lengths of 3 bits each form a complete tree, since 8 × 2^-3 = 1.
    if (c.blockType == 2)
        for (int i = 0; i < 8; ++i)
            bits.write(3, 3);
    // Pretree: codes 0..11 four bits long, 12..19 five.
    std::vector<std::uint8_t> pretree(20, 4);
    // Twelve 4-bit codes and eight 5-bit codes fill the code space exactly: 12/16 + 8/32 = 1.
    for (int i = 12; i < 20; ++i)
        pretree[i] = 5;
    const auto codes = lzx::assignCodes(pretree);
    auto lengths = [&](const std::map<int, int>& table, int first, int last) {
        for (int i = 0; i < 20; ++i)
            bits.write(c.badPretree ? 1 : pretree[i], 4);
        for (int x = first; x < last; ++x) {
            const auto it = table.find(x);
            // Pretree symbols code a length as (previous - symbol) mod 17, and every previous
            // length is 0 in a fresh stream. So length 1 is sent as symbol 16, and an absent
            // symbol is sent as 0.
            const int code = (17 - (it == table.end() ? 0 : it->second)) % 17;
            bits.write(codes[code], pretree[code]);
        }
    };
    lengths(c.mainLengths, 0, 256);
    // The match symbols cover 32 position slots times 8 length headers, the slot count of a 2^16
    // window, which every case decodes with.
    lengths(c.mainLengths, 256, 256 + 32 * 8);
    // All 249 length-tree entries are zero, so the length tree is empty.
    lengths({}, 0, 249);
    for (auto [value, count] : c.tail)
        bits.write(value, count);
    bits.padToWord();
    return out;
}

} // namespace

TEST(LzxDecoder, RefusesDamagedBlocksAndTrees)
{
    // Each main tree here has two one-bit codes, so tail bit 0 picks the lower symbol. For
    // example, "a match" reads A, then a copy that makes AAA, then A, giving AAAA.
    const int match1 = 256 + (3 << 3); // slot 3: distance 1, length 2
    const Crafted cases[] = {
        { "two literals", 1, 4, { { 'A', 1 }, { 'B', 1 } }, { { 0, 1 }, { 1, 1 }, { 1, 1 }, { 0, 1 } }, false, "ABBA" },
        { "a match", 1, 4, { { 'A', 1 }, { match1, 1 } }, { { 0, 1 }, { 1, 1 }, { 0, 1 } }, false, "AAAA" },
        { "aligned block", 2, 2, { { 'A', 1 }, { 'B', 1 } }, { { 0, 1 }, { 1, 1 } }, false, "AB" },
        { "stored block", 3, 3, {}, { { 'x', 8 }, { 'y', 8 }, { 'z', 8 } }, false, "xyz" },
        { "incomplete main tree", 1, 4, { { 'A', 1 } }, { { 0, 4 } } },
        { "over-full main tree", 1, 4, { { 'A', 1 }, { 'B', 1 }, { 'C', 1 } }, { { 0, 4 } } },
        { "over-full pretree", 1, 4, { { 'A', 1 }, { 'B', 1 } }, { { 0, 4 } }, true },
        { "block type 0", 0, 4, { { 'A', 1 }, { 'B', 1 } }, { { 0, 4 } } },
        { "block type 5", 5, 4, { { 'A', 1 }, { 'B', 1 } }, { { 0, 4 } } },
        { "block type 7", 7, 4, { { 'A', 1 }, { 'B', 1 } }, { { 0, 4 } } },
        { "match before the start", 1, 4, { { 'A', 1 }, { match1, 1 } }, { { 1, 1 }, { 0, 3 } } },
        { "repeated offset before the start", 1, 4, { { 'A', 1 }, { 256, 1 } }, { { 1, 1 }, { 0, 3 } } },
        { "match past the block", 1, 3, { { 'A', 1 }, { match1 + 5, 1 } }, { { 0, 1 }, { 1, 1 } } },
        { "length from an empty tree", 1, 40, { { 'A', 1 }, { match1 + 7, 1 } }, { { 0, 1 }, { 1, 1 }, { 0, 8 } } },
        { "stored block past the data", 3, 1000, {}, { { 'x', 8 } } },
        { "block zero bytes long, again and again", 1, 0, { { 'A', 1 }, { 'B', 1 } }, {} },
    };
    // Call translation turns absolute targets back into relative ones: 10 at
    // byte 3 becomes 7, -2 becomes 998 (the file size added).
    auto bytes = [](std::initializer_list<int> list) {
        // Each byte becomes an 8-bit tail entry. Stored blocks push only the value's low byte.
        std::vector<std::pair<std::uint32_t, int>> tail;
        for (int b : list)
            tail.emplace_back(static_cast<std::uint32_t>(b), 8);
        return tail;
    };
    std::string translated;
    for (int b : std::initializer_list<int> { 'a', 'b', 'c', 0xE8, 7, 0, 0, 0, 0xE8, 0xE6, 0x03, 0, 0 })
        translated.push_back(static_cast<char>(b));
    // The ten zero bytes keep both E8 bytes at least ten bytes away from the end of the output.
    translated.append(10, '\0');
    const Crafted e8 { "E8 translation", 3, 23, {},
        bytes({ 'a', 'b', 'c', 0xE8, 10, 0, 0, 0, 0xE8, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }), false,
        translated, 1000 };
    EXPECT_EQ(lzxDecompress(craft(e8), 23, 16), translated);
    for (const Crafted& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stream = craft(c);
        // Refused cases ask for 4 bytes, which is the block size of most of them.
        const std::size_t size = c.expected.empty() ? 4 : c.expected.size();
        if (c.expected.empty()) {
            EXPECT_THROW(lzxDecompress(stream, size, 16), LzxError);
        } else {
            EXPECT_EQ(lzxDecompress(stream, size, 16), c.expected);
        }
    }
    // An output the data cannot hold is refused before anything is allocated for it.
    EXPECT_THROW(lzxDecompress("", std::size_t(1) << 40, 16), LzxError);
    // One byte is asked of an empty stream, so the data runs out at once.
    EXPECT_THROW(lzxDecompress("", 1, 16), LzxError);
    // A window of 2^22 is a bad argument, not damaged data, so the error type differs.
    EXPECT_THROW(lzxDecompress("abcd", 4, 22), std::invalid_argument);
    // Asking for zero bytes succeeds even with no data.
    EXPECT_EQ(lzxDecompress("", 0, 16), "");
}

TEST(LzxCodec, RoundTripsEveryKindOfInputWindowAndInterval)
{
    const std::string text = manualText();
    struct Input {
        const char* what;
        std::string bytes;
    };
    const Input inputs[] = {
        { "empty", "" },
        { "one byte", "x" },
        { "two bytes", "xy" },
        { "three equal bytes", "zzz" },
        { "tiny text", "<html>abcabcabcabc</html>\r\n" },
        { "Japanese pages", text },
        { "random bytes", randomBytes(100000, 5) },
        { "one byte repeated", std::string(200000, 'a') },
        { "records", records(150000) },
        { "exactly one frame", text.substr(0, chm::kLzxFrameSize) },
        { "one frame and a byte", text.substr(0, chm::kLzxFrameSize + 1) },
        { "exactly three frames", text.substr(0, 3 * chm::kLzxFrameSize) },
        { "three frames and a byte", randomBytes(3 * chm::kLzxFrameSize + 1, 9) },
        { "text then random", text.substr(0, 70000) + randomBytes(50000, 11) + text.substr(0, 40000) },
    };
    std::set<int> typesSeen;
    for (const Input& input : inputs) {
        for (int windowBits = 15; windowBits <= 21; ++windowBits) {
            for (std::size_t interval : { 1, 2, 3, 1000 }) {
                // All windows are tried at interval 2, and all intervals only at windows 16 and
                // 21, which keeps the run short.
                if (interval != 2 && windowBits != 16 && windowBits != 21)
                    continue;
                SCOPED_TRACE(std::string(input.what) + ", window 2^" + std::to_string(windowBits) + ", reset every "
                    + std::to_string(interval) + " frames");
                const chm::LzxParams params { windowBits, interval };
                const chm::LzxStream s = chm::lzxCompress(input.bytes, params);
                ASSERT_EQ(decodeStream(s, input.bytes.size(), params), input.bytes);
                // A reader after one object decodes only as far as it ends.
                if (interval == 1000) {
                    const std::size_t half = input.bytes.size() / 2;
                    EXPECT_EQ(lzxDecompress(s.data, half, windowBits), input.bytes.substr(0, half));
                }
                // The block type is read only at each frame start, which is enough because the
                // encoder emits one block per frame.
                for (int type : blockTypes(s, interval))
                    typesSeen.insert(type);
            }
        }
    }
    EXPECT_EQ(typesSeen, (std::set<int> { 1, 2, 3 })) << "verbatim, aligned and stored blocks all occur";
}

TEST(LzxCodec, CompressesTextAndStaysNearTheSizeOfIncompressibleData)
{
    const std::string text = manualText();
    const chm::LzxStream packed = chm::lzxCompress(text, {});
    // The text must shrink to less than a third of its size.
    EXPECT_LT(packed.data.size() * 3, text.size()) << packed.data.size() << " of " << text.size();
    const std::string noise = randomBytes(200000, 2);
    // Random bytes may grow by under 1%, which stored blocks make possible.
    EXPECT_LT(chm::lzxCompress(noise, {}).data.size(), noise.size() + noise.size() / 100);
}

TEST(LzxCodec, RejectsParametersOutOfRange)
{
    // Windows of 2^14 and 2^22 are outside the accepted range, and a reset interval of zero frames
    // is refused.
    EXPECT_THROW(chm::lzxCompress("abc", { 14, 2 }), std::invalid_argument);
    EXPECT_THROW(chm::lzxCompress("abc", { 22, 2 }), std::invalid_argument);
    EXPECT_THROW(chm::lzxCompress("abc", { 16, 0 }), std::invalid_argument);
}

TEST(LzxDecoder, SurvivesCutsAndFlippedBitsInOurStream)
{
    const std::string input = manualText().substr(0, 50000) + records(30000);
    // The 80,000-byte input at a 2^16 window, reset every 8 frames, gives the damage test a few
    // frames.
    const chm::LzxStream s = chm::lzxCompress(input, { 16, 8 });
    expectSurvivesDamage(s.data, input.size(), 16);
}
