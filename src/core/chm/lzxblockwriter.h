#pragma once
// Writing LZX blocks: Huffman trees built for each block's symbols, sent as
// changes to the previous block's trees, and the cheapest of the verbatim,
// aligned-offset and stored forms chosen for the block.
#include "core/chm/lzxbitwriter.h"
#include "core/chm/lzxformat.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace sheaf::chm::lzx {

// One literal or match as the block codes it.
struct Item {
    static constexpr std::uint16_t kNoLength = 0xFFFF;
    std::uint16_t mainSymbol = 0;
    std::uint16_t lengthSymbol = kNoLength;
    std::uint32_t footer = 0; // the offset bits after a position slot
    std::uint8_t footerBits = 0;
};

using RepeatedOffsets = std::array<std::uint32_t, 3>;

class BlockWriter {
public:
    explicit BlockWriter(int windowBits);

    // After a reset the decoder's trees are all zero lengths again.
    void reset();
    // Writes one block of `blockSize` bytes coded as `items`; `bytes` are
    // those bytes when a stored block may stand for them (empty otherwise),
    // `offsets` the repeated offsets when the block begins. Returns the type written.
    BlockType write(BitWriter& out, const std::vector<Item>& items, std::uint32_t blockSize, std::string_view bytes,
        const RepeatedOffsets& offsets);

private:
    struct TreeCode {
        std::uint8_t symbol;
        std::uint8_t extraBits;
        std::uint8_t extra;
    };
    std::vector<TreeCode> lengthChanges(
        const std::vector<std::uint8_t>& lengths, const std::uint8_t* previous, int first, int last) const;
    static std::size_t pretreeCost(const std::vector<TreeCode>& codes);
    static void writePretreeCoded(BitWriter& out, const std::vector<TreeCode>& codes);

    int m_mainSymbols;
    std::array<std::uint8_t, kMaxMainSymbols> m_previousMain {};
    std::array<std::uint8_t, kLengthSymbols> m_previousLength {};
};

} // namespace sheaf::chm::lzx
