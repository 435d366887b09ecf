// Decoding one reset interval of an LZX stream into a flat buffer: since the
// stream begins at a reset, no match may reach before its start, so the
// output itself serves as the window.
#include "core/chm/lzx.h"
#include "core/chm/lzxbitreader.h"
#include "core/chm/lzxformat.h"
#include "core/chm/lzxhuffman.h"

#include <algorithm>
#include <cstring>

namespace sheaf::chm {

namespace {

using namespace lzx;

class Decoder {
public:
    Decoder(std::string_view compressed, int windowBits)
        : m_in(compressed)
        , m_windowSize(std::size_t(1) << windowBits)
        , m_mainSymbols(kNumChars + positionSlots(windowBits) * 8)
    {
    }

    std::string run(std::size_t outputSize);

private:
    void readBlockHeader();
    void readLengths(std::uint8_t* lengths, int first, int last);
    void decodeSymbols(std::string& out, std::size_t& pos, std::size_t limit, std::size_t stop);
    void copyMatch(std::string& out, std::size_t& pos, std::size_t end, std::uint32_t distance, int length);
    void translateE8(std::string& data, std::size_t frameStart, std::size_t frameEnd) const;

    BitReader m_in;
    std::size_t m_windowSize;
    int m_mainSymbols;
    int m_blockType = 0;
    std::size_t m_blockLength = 0;
    std::size_t m_blockRemaining = 0;
    std::uint32_t m_r0 = 1, m_r1 = 1, m_r2 = 1;
    std::uint32_t m_e8FileSize = 0;
    bool m_e8Started = false;
    // Lengths persist from block to block: each block's trees are sent as changes to them.
    std::uint8_t m_mainLengths[kMaxMainSymbols + 64] {};
    std::uint8_t m_lengthLengths[kLengthSymbols + 64] {};
    std::uint8_t m_alignedLengths[kAlignedSymbols] {};
    HuffmanDecoder m_pretree { 6 };
    HuffmanDecoder m_main { 11 };
    HuffmanDecoder m_length { 9 };
    HuffmanDecoder m_aligned { 7 };
};

std::string Decoder::run(std::size_t outputSize)
{
    if (outputSize == 0)
        return {};
    // Some encoders code the last frame whole, padding the data up to
    // 32 KiB (readers that always decode whole frames need that), others
    // only as far as the data goes: room for the whole frame takes both.
    const std::size_t tail = outputSize % kLzxFrameSize;
    std::string out(outputSize + (tail ? kLzxFrameSize - tail : 0), '\0');
    if (m_in.read(1)) {
        std::uint32_t high = m_in.read(16);
        m_e8FileSize = high << 16 | m_in.read(16);
    }

    // Call translation changes only what is handed out, not the history
    // later matches copy from; a second buffer holds it once it starts.
    std::string translated;
    bool translating = false;
    std::size_t pos = 0;
    for (std::size_t frame = 0; pos < outputSize; ++frame) {
        const std::size_t frameStart = pos;
        const std::size_t frameEnd = pos + kLzxFrameSize;
        const std::size_t stop = std::min(outputSize, frameEnd);
        while (pos < stop) {
            if (m_blockRemaining == 0)
                readBlockHeader();
            // Neither a block nor a match runs on past the frame's end.
            const std::size_t limit = pos + std::min(m_blockRemaining, frameEnd - pos);
            const std::size_t before = pos;
            if (m_blockType == kUncompressed) {
                const std::size_t count = std::min(limit, stop) - pos;
                std::string_view bytes = m_in.takeBytes(count);
                std::memcpy(out.data() + pos, bytes.data(), count);
                pos += count;
            } else {
                decodeSymbols(out, pos, limit, std::min(limit, stop));
            }
            m_blockRemaining -= pos - before;
        }
        m_in.alignToWord();
        const bool translate = m_e8FileSize && m_e8Started && frame < 32768 && stop - frameStart > 10;
        if (translate && !translating) {
            translated = out.substr(0, frameStart);
            translating = true;
        }
        if (translating) {
            translated.append(out, frameStart, stop - frameStart);
            if (translate)
                translateE8(translated, frameStart, stop);
        }
    }
    if (translating)
        return translated;
    out.resize(outputSize);
    return out;
}

void Decoder::readBlockHeader()
{
    // An uncompressed block of odd length is followed by a padding byte.
    if (m_blockType == kUncompressed && (m_blockLength & 1))
        m_in.takeBytes(1);
    m_blockType = static_cast<int>(m_in.read(3));
    std::uint32_t high = m_in.read(16);
    m_blockLength = high << 8 | m_in.read(8);
    m_blockRemaining = m_blockLength;
    switch (m_blockType) {
    case kAligned:
        for (auto& len : m_alignedLengths)
            len = static_cast<std::uint8_t>(m_in.read(3));
        if (!m_aligned.build(m_alignedLengths, kAlignedSymbols) || m_aligned.empty())
            m_in.fail("the aligned offset tree is not a valid code");
        [[fallthrough]];
    case kVerbatim:
        readLengths(m_mainLengths, 0, kNumChars);
        readLengths(m_mainLengths, kNumChars, m_mainSymbols);
        if (!m_main.build(m_mainLengths, m_mainSymbols) || m_main.empty())
            m_in.fail("the main tree is not a valid code");
        if (m_mainLengths[0xE8])
            m_e8Started = true;
        readLengths(m_lengthLengths, 0, kLengthSymbols);
        if (!m_length.build(m_lengthLengths, kLengthSymbols))
            m_in.fail("the length tree is not a valid code");
        break;
    case kUncompressed: {
        m_e8Started = true;
        // 1 to 16 bits of padding up to the next word.
        if (m_in.bitsLeftInWord() == 0)
            m_in.read(16);
        m_in.alignToWord();
        std::string_view r = m_in.takeBytes(12);
        auto le32 = [&](int at) {
            auto b = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(r[at + i])); };
            return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
        };
        m_r0 = le32(0);
        m_r1 = le32(4);
        m_r2 = le32(8);
        break;
    }
    default:
        m_in.fail("unknown block type " + std::to_string(m_blockType));
    }
}

// A tree's lengths, sent through a pretree as changes to the previous
// block's lengths (modulo 17) and runs.
void Decoder::readLengths(std::uint8_t* lengths, int first, int last)
{
    std::uint8_t pretreeLengths[kPretreeSymbols];
    for (auto& len : pretreeLengths)
        len = static_cast<std::uint8_t>(m_in.read(4));
    if (!m_pretree.build(pretreeLengths, kPretreeSymbols) || m_pretree.empty())
        m_in.fail("a pretree is not a valid code");
    // A run may pass `last` by up to 51 entries, as the format allows; the
    // arrays have room for that and the entries past `last` are ignored.
    for (int x = first; x < last;) {
        int code = m_pretree.decode(m_in);
        int run = 1;
        int value;
        if (code == 17) {
            run = 4 + static_cast<int>(m_in.read(4));
            value = 0;
        } else if (code == 18) {
            run = 20 + static_cast<int>(m_in.read(5));
            value = 0;
        } else {
            if (code == 19) {
                run = 4 + static_cast<int>(m_in.read(1));
                code = m_pretree.decode(m_in);
                if (code > 16)
                    m_in.fail("a run of lengths holds a run code");
            }
            value = (lengths[x] + 17 - code) % 17;
        }
        std::memset(lengths + x, value, static_cast<std::size_t>(run));
        x += run;
    }
}

// Symbols until `stop`; matches may run on to `limit`, the end of the
// block or frame.
void Decoder::decodeSymbols(std::string& out, std::size_t& pos, std::size_t limit, std::size_t stop)
{
    while (pos < stop) {
        int symbol = m_main.decode(m_in);
        if (symbol < kNumChars) {
            out[pos++] = static_cast<char>(symbol);
            continue;
        }
        symbol -= kNumChars;
        int length = symbol & 7;
        if (length == kPrimaryLengths)
            length += m_length.decode(m_in);
        length += kMinMatch;

        const int slot = symbol >> 3;
        std::uint32_t distance;
        if (slot == 0) {
            distance = m_r0;
        } else if (slot == 1) {
            distance = m_r1;
            m_r1 = m_r0;
            m_r0 = distance;
        } else if (slot == 2) {
            distance = m_r2;
            m_r2 = m_r0;
            m_r0 = distance;
        } else {
            const int extra = kSlots.extra[slot];
            distance = kSlots.base[slot] - 2;
            if (m_blockType == kAligned && extra >= 3) {
                if (extra > 3)
                    distance += m_in.read(extra - 3) << 3;
                distance += static_cast<std::uint32_t>(m_aligned.decode(m_in));
            } else if (extra) {
                distance += m_in.read(extra);
            }
            m_r2 = m_r1;
            m_r1 = m_r0;
            m_r0 = distance;
        }
        copyMatch(out, pos, limit, distance, length);
    }
}

void Decoder::copyMatch(std::string& out, std::size_t& pos, std::size_t end, std::uint32_t distance, int length)
{
    if (distance == 0 || distance > pos || distance > m_windowSize)
        m_in.fail(
            "a match reaches back " + std::to_string(distance) + " bytes from output byte " + std::to_string(pos));
    if (static_cast<std::size_t>(length) > end - pos)
        m_in.fail("a match runs past the end of its block or frame");
    char* dest = out.data() + pos;
    const char* src = dest - distance;
    if (distance >= static_cast<std::uint32_t>(length)) {
        std::memcpy(dest, src, static_cast<std::size_t>(length));
    } else {
        for (int i = 0; i < length; ++i)
            dest[i] = src[i];
    }
    pos += static_cast<std::size_t>(length);
}

// Undoes the encoder's change of E8 call targets from relative to absolute.
void Decoder::translateE8(std::string& data, std::size_t frameStart, std::size_t frameEnd) const
{
    const auto fileSize = static_cast<std::int32_t>(m_e8FileSize);
    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    std::size_t i = frameStart;
    while (i < frameEnd - 10) {
        if (bytes[i] != 0xE8) {
            ++i;
            continue;
        }
        const auto curpos = static_cast<std::int32_t>(i);
        std::uint32_t raw
            = bytes[i + 1] | bytes[i + 2] << 8 | bytes[i + 3] << 16 | static_cast<std::uint32_t>(bytes[i + 4]) << 24;
        const auto absolute = static_cast<std::int32_t>(raw);
        if (absolute >= -curpos && absolute < fileSize) {
            std::uint32_t rel = static_cast<std::uint32_t>(absolute >= 0 ? absolute - curpos : absolute + fileSize);
            for (int k = 0; k < 4; ++k)
                bytes[i + 1 + k] = static_cast<unsigned char>(rel >> (8 * k));
        }
        i += 5;
    }
}

} // namespace

std::string lzxDecompress(std::string_view compressed, std::size_t outputSize, int windowBits)
{
    if (windowBits < 15 || windowBits > 21)
        throw std::invalid_argument("LZX window of 2^" + std::to_string(windowBits) + " bytes");
    // Every bit yields at most one 257-byte match, and every frame costs at
    // least a word: a longer output cannot come from this much data, so do not
    // allocate for it.
    const std::size_t most = compressed.size() * 8 * lzx::kMaxMatch + kLzxFrameSize;
    if (outputSize > most)
        throw LzxError("the compressed data is damaged at byte 0: " + std::to_string(compressed.size())
            + " bytes cannot hold " + std::to_string(outputSize) + " bytes");
    return Decoder(compressed, windowBits).run(outputSize);
}

} // namespace sheaf::chm
