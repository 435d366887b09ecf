#pragma once
// Canonical Huffman codes as LZX uses them: codes assigned in order of length,
// then of symbol, at most 16 bits long.
#include "core/chm/lzxbitreader.h"

#include <cstdint>
#include <vector>

namespace sheaf::chm::lzx {

// Decoding: a table indexed by the next tableBits bits, longer codes found
// by walking the lengths above it.
class HuffmanDecoder {
public:
    explicit HuffmanDecoder(int tableBits)
        : m_tableBits(tableBits)
    {
    }

    // False for lengths that over-subscribe the code space or leave part of it
    // unused; all lengths zero is an empty tree, which builds.
    bool build(const std::uint8_t* lengths, int count);
    bool empty() const { return m_empty; }

    int decode(BitReader& in) const
    {
        if (m_empty)
            in.fail("a symbol is read from an empty tree");
        std::uint32_t bits = in.peek(kMaxBits);
        const Entry& entry = m_table[bits >> (kMaxBits - m_tableBits)];
        if (entry.length) {
            in.skip(entry.length);
            return entry.symbol;
        }
        return decodeLong(in, bits);
    }

private:
    static constexpr int kMaxBits = 16;
    struct Entry {
        std::uint16_t symbol = 0;
        std::uint8_t length = 0; // 0: the code is longer than the table
    };
    int decodeLong(BitReader& in, std::uint32_t bits) const;

    int m_tableBits;
    bool m_empty = true;
    std::vector<Entry> m_table;
    std::uint32_t m_first[kMaxBits + 1] {}; // first code of each length
    std::uint32_t m_count[kMaxBits + 1] {};
    std::uint32_t m_offset[kMaxBits + 1] {}; // index of that code's symbol in m_sorted
    std::vector<std::uint16_t> m_sorted;
};

// Encoding: code lengths for the given frequencies, none longer than
// maxLength. Symbols of frequency 0 get length 0; when fewer than two symbols
// occur, enough others are given a code to make the tree complete, since
// decoders reject an incomplete tree (an all-zero tree stays empty).
std::vector<std::uint8_t> buildCodeLengths(const std::vector<std::uint32_t>& frequencies, int maxLength);
// The canonical codes of those lengths.
std::vector<std::uint16_t> assignCodes(const std::vector<std::uint8_t>& lengths);

} // namespace sheaf::chm::lzx
