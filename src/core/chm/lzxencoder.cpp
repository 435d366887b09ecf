// Compressing a section as compiled help files hold it: each reset interval
// coded on its own (no match reaches before it, the trees and repeated
// offsets start afresh), one block per 32 KiB frame, the bitstream realigned
// to 16 bits at every frame end, where the reset table points.
#include "core/chm/lzx.h"
#include "core/chm/lzxblockwriter.h"
#include "core/chm/lzxmatchfinder.h"

#include <algorithm>

namespace sheaf::chm {

namespace {

using namespace lzx;

// Search effort: deep enough for text, where most of the gain is.
constexpr int kChainDepth = 48;
constexpr std::uint32_t kNiceLength = 128;
constexpr std::uint32_t kLazyLimit = 32;

int slotOf(std::uint32_t formattedOffset)
{
    const auto* end = kSlots.base.end();
    return static_cast<int>(std::upper_bound(kSlots.base.begin(), end, formattedOffset) - kSlots.base.begin()) - 1;
}

// A choice at one position: a literal (length 0) or a match, with an
// estimate in bits of what it saves over literals.
struct Choice {
    std::uint32_t length = 0;
    std::uint32_t distance = 0;
    int gain = 0;
};

class IntervalEncoder {
public:
    IntervalEncoder(std::string_view data, int windowBits, BitWriter& out, std::string& bytes,
        std::vector<std::uint64_t>& frameOffsets)
        : m_data(data)
        , m_maxDistance((1u << windowBits) - 3)
        , m_finder(data, m_maxDistance, kChainDepth, kNiceLength)
        , m_blocks(windowBits)
        , m_out(out)
        , m_bytes(bytes)
        , m_frameOffsets(frameOffsets)
    {
    }

    void run();

private:
    Choice choose(std::size_t pos, std::size_t end) const;
    void parse(std::size_t start, std::size_t end, std::vector<Item>& items);
    void addMatch(std::vector<Item>& items, std::uint32_t length, std::uint32_t distance);
    void addPadding(std::vector<Item>& items, std::size_t count);

    std::string_view m_data;
    std::uint32_t m_maxDistance;
    MatchFinder m_finder;
    BlockWriter m_blocks;
    BitWriter& m_out;
    std::string& m_bytes;
    std::vector<std::uint64_t>& m_frameOffsets;
    RepeatedOffsets m_offsets { 1, 1, 1 };
};

void IntervalEncoder::run()
{
    std::vector<Item> items;
    for (std::size_t start = 0; start < m_data.size(); start += kLzxFrameSize) {
        m_frameOffsets.push_back(m_bytes.size());
        if (start == 0)
            m_out.write(0, 1); // no E8 call translation
        const std::size_t end = std::min(m_data.size(), start + kLzxFrameSize);
        const RepeatedOffsets before = m_offsets;
        items.clear();
        parse(start, end, items);
        // Some readers decode every frame whole, the last one too: code it
        // as 32 KiB, the data followed by zeros. A stored block would have
        // to store them, so it is kept for whole frames.
        const bool whole = end - start == kLzxFrameSize;
        if (!whole)
            addPadding(items, kLzxFrameSize - (end - start));
        const std::string_view bytes = whole ? m_data.substr(start, end - start) : std::string_view();
        if (m_blocks.write(m_out, items, static_cast<std::uint32_t>(kLzxFrameSize), bytes, before) == kUncompressed)
            m_offsets = before;
        m_out.padToWord();
    }
}

Choice IntervalEncoder::choose(std::size_t pos, std::size_t end) const
{
    const auto maxLength = static_cast<std::uint32_t>(std::min<std::size_t>(kMaxMatch, end - pos));
    Choice best;
    if (maxLength < kMinMatch)
        return best;
    // A repeated offset costs a main symbol and no offset bits.
    for (int k = 0; k < 3; ++k) {
        if (m_offsets[k] > m_maxDistance)
            continue;
        const std::uint32_t length = m_finder.matchLength(pos, m_offsets[k], maxLength);
        const int gain = static_cast<int>(length) * 7 - (k == 0 ? 5 : 7) - (length > 8 ? 5 : 0);
        if (length >= kMinMatch && gain > best.gain)
            best = { length, m_offsets[k], gain };
    }
    const Match match = m_finder.longest(pos, maxLength);
    if (match.length) {
        const int extra = extraBits(slotOf(match.distance + 2));
        const int gain = static_cast<int>(match.length) * 7 - 9 - extra - (match.length > 8 ? 5 : 0);
        if (gain > best.gain)
            best = { match.length, match.distance, gain };
    }
    return best;
}

// Lazy matching: a match is taken unless the next position offers a
// clearly better one.
void IntervalEncoder::parse(std::size_t start, std::size_t end, std::vector<Item>& items)
{
    std::size_t pos = start;
    Choice current = choose(pos, end);
    while (pos < end) {
        m_finder.insert(pos);
        if (current.length == 0) {
            items.push_back({ static_cast<std::uint16_t>(static_cast<unsigned char>(m_data[pos])) });
            ++pos;
            if (pos < end)
                current = choose(pos, end);
            continue;
        }
        if (current.length < kLazyLimit && pos + 1 < end) {
            const Choice next = choose(pos + 1, end);
            if (next.gain > current.gain + 7) {
                items.push_back({ static_cast<std::uint16_t>(static_cast<unsigned char>(m_data[pos])) });
                ++pos;
                current = next;
                continue;
            }
        }
        addMatch(items, current.length, current.distance);
        for (std::size_t p = pos + 1; p < pos + current.length; ++p)
            m_finder.insert(p);
        pos += current.length;
        if (pos < end)
            current = choose(pos, end);
    }
}

void IntervalEncoder::addMatch(std::vector<Item>& items, std::uint32_t length, std::uint32_t distance)
{
    Item item;
    int slot;
    if (distance == m_offsets[0]) {
        slot = 0;
    } else if (distance == m_offsets[1]) {
        slot = 1;
        std::swap(m_offsets[0], m_offsets[1]);
    } else if (distance == m_offsets[2]) {
        slot = 2;
        std::swap(m_offsets[0], m_offsets[2]);
    } else {
        const std::uint32_t formatted = distance + 2;
        slot = slotOf(formatted);
        item.footer = formatted - kSlots.base[slot];
        item.footerBits = kSlots.extra[slot];
        m_offsets = { distance, m_offsets[0], m_offsets[1] };
    }
    const std::uint32_t header = std::min<std::uint32_t>(length - kMinMatch, kPrimaryLengths);
    item.mainSymbol = static_cast<std::uint16_t>(kNumChars + slot * 8 + header);
    if (header == kPrimaryLengths)
        item.lengthSymbol = static_cast<std::uint16_t>(length - kMinMatch - kPrimaryLengths);
    items.push_back(item);
}

// Zeros after the end of the data: a literal, then copies of it.
void IntervalEncoder::addPadding(std::vector<Item>& items, std::size_t count)
{
    items.push_back({ 0 });
    for (--count; count >= kMinMatch;) {
        const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(count, kMaxMatch));
        addMatch(items, length, 1);
        count -= length;
    }
    if (count)
        items.push_back({ 0 });
}

} // namespace

LzxStream lzxCompress(std::string_view input, const LzxParams& params)
{
    if (params.windowBits < 15 || params.windowBits > 21)
        throw std::invalid_argument("LZX window of 2^" + std::to_string(params.windowBits) + " bytes");
    if (params.resetIntervalFrames == 0)
        throw std::invalid_argument("LZX reset interval of 0 frames");
    LzxStream stream;
    BitWriter out(stream.data);
    const std::size_t intervalFrames
        = std::min<std::size_t>(params.resetIntervalFrames, input.size() / kLzxFrameSize + 1);
    const std::size_t intervalBytes = intervalFrames * kLzxFrameSize;
    for (std::size_t start = 0; start < input.size(); start += intervalBytes)
        IntervalEncoder(input.substr(start, intervalBytes), params.windowBits, out, stream.data, stream.frameOffsets)
            .run();
    return stream;
}

} // namespace sheaf::chm
