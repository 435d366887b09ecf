#include "core/chm/chmcompressed.h"

#include "core/chm/chmcursor.h"
#include "core/chm/chmsource.h"
#include "core/chm/lzx.h"
#include "core/text/sjis.h"

#include <algorithm>
#include <exception>

namespace sheaf::chm {

using sjis::sj;

namespace {

// LZX works in frames of 32 KB: the reset table counts blocks of that size.
constexpr std::uint64_t kBlockSize = 0x8000;
// Writers reset every 64 KB or a few hundred KB; the bound keeps one damaged
// number from making the unit of decompression (and of the cache) huge.
constexpr std::uint64_t kMaxResetInterval = 16 * 1024 * 1024;
// LZX packs at most a few hundred bytes into a bit or two; help files, text
// and pictures together, come nowhere near this ratio. The slack lets a
// small file state a small section without a ratio check.
constexpr std::uint64_t kMaxRatio = 256;
constexpr std::uint64_t kRatioSlack = 1024 * 1024;
// Intervals kept after use: the next topics read mostly lie in them.
constexpr std::uint64_t kCacheBytes = 8 * 1024 * 1024;

} // namespace

ChmCompressedSection::ChmCompressedSection(std::string_view controlData, std::uint64_t controlAt,
    std::string_view resetTable, std::uint64_t resetAt, std::uint64_t contentAt, std::uint64_t contentLength)
    : m_contentAt(contentAt)
{
    ChmCursor control(controlData, controlAt, sj("圧縮セクションの制御データ"));
    control.u32(); // how many 32-bit words follow
    if (control.bytes(4) != "LZXC")
        control.failAt(4, sj("印 LZXC がありません"));
    const std::uint32_t version = control.u32();
    std::uint64_t interval = control.u32();
    std::uint64_t window = control.u32();
    // Version 2 counts both in blocks of 32 KB, version 1 in bytes.
    if (version == 2) {
        interval *= kBlockSize;
        window *= kBlockSize;
    } else if (version != 1) {
        control.failAt(8, sj("版 ") + std::to_string(version) + sj(" は読めません"));
    }
    for (int bits = 15; bits <= 21; ++bits)
        if (window == std::uint64_t { 1 } << bits)
            m_windowBits = bits;
    if (m_windowBits == 0)
        control.failAt(16, sj("窓の大きさ ") + std::to_string(window) + sj(" は LZX にありません"));
    if (interval == 0 || interval % kBlockSize != 0 || interval > kMaxResetInterval)
        control.failAt(12, sj("リセットの間隔 ") + std::to_string(interval) + sj(" が正しくありません"));
    m_interval = interval;

    ChmCursor table(resetTable, resetAt, sj("圧縮セクションのリセットテーブル"));
    table.u32(); // version
    const std::uint32_t blockCount = table.u32();
    table.u32();
    const std::uint32_t tableOffset = table.u32();
    m_size = table.u64();
    m_compressedSize = table.u64();
    const std::uint64_t blockSize = table.u64();
    if (blockSize != kBlockSize)
        table.failAt(0x20, sj("ブロックの大きさ ") + std::to_string(blockSize) + sj(" が正しくありません"));
    if (m_compressedSize > contentLength)
        table.failAt(0x18,
            sj("圧縮されたデータの長さ ") + std::to_string(m_compressedSize) + sj(" がその実体 (")
                + std::to_string(contentLength) + sj(" バイト) を越えています"));
    if (m_size / kMaxRatio > m_compressedSize + kRatioSlack / kMaxRatio)
        table.failAt(0x10,
            sj("展開後の長さ ") + std::to_string(m_size) + sj(" が圧縮されたデータ (")
                + std::to_string(m_compressedSize) + sj(" バイト) に対して大きすぎます"));
    const std::uint64_t blocks = (m_size + kBlockSize - 1) / kBlockSize;
    if (blockCount < blocks)
        table.failAt(4,
            sj("ブロックの数 ") + std::to_string(blockCount) + sj(" が展開後の長さ (") + std::to_string(m_size)
                + sj(" バイト) に足りません"));
    table.seek(tableOffset);
    if (blocks > table.remaining() / 8)
        table.failAt(12, sj("ブロックの表がリセットテーブルの終わりを越えています"));

    // Each interval starts at a block; its compressed data runs to the next
    // interval's start. The starts must climb, within the compressed data.
    const std::uint64_t blocksPerInterval = m_interval / kBlockSize;
    std::uint64_t previous = 0;
    for (std::uint64_t b = 0; b < blocks; ++b) {
        const std::size_t at = table.position();
        const std::uint64_t start = table.u64();
        if ((b == 0 && start != 0) || start < previous || start > m_compressedSize)
            table.failAt(at,
                sj("ブロック ") + std::to_string(b) + sj(" の位置 ") + std::to_string(start)
                    + sj(" が正しくありません"));
        previous = start;
        if (b % blocksPerInterval == 0)
            m_intervalStarts.push_back(start);
    }
    m_intervalStarts.push_back(m_compressedSize);
}

std::shared_ptr<const std::string> ChmCompressedSection::interval(const ChmSource& source, std::uint64_t k) const
{
    ++m_uses;
    for (Cached& cached : m_cache)
        if (cached.interval == k) {
            cached.lastUse = m_uses;
            return cached.bytes;
        }
    const std::uint64_t start = m_intervalStarts[k];
    const std::uint64_t end = m_intervalStarts[k + 1];
    const std::uint64_t outputSize = std::min(m_interval, m_size - k * m_interval);
    const std::string compressed = source.read(m_contentAt + start, static_cast<std::size_t>(end - start));
    auto bytes = std::make_shared<std::string>();
    try {
        *bytes = lzxDecompress(compressed, static_cast<std::size_t>(outputSize), m_windowBits);
    } catch (const std::exception&) {
        // LzxError (invalid_argument cannot come: the window was checked). Its
        // text is the decoder's own, in English; the place is what the reader needs.
        damaged(m_contentAt + start,
            sj("圧縮されたデータの区間 ") + std::to_string(k) + sj(" が展開できません (LZX のデータが壊れています)"));
    }
    if (bytes->size() != outputSize)
        damaged(m_contentAt + start, sj("圧縮されたデータの区間 ") + std::to_string(k) + sj(" の長さが合いません"));

    const std::size_t room = static_cast<std::size_t>(std::max<std::uint64_t>(2, kCacheBytes / m_interval));
    if (m_cache.size() < room) {
        m_cache.push_back({ k, m_uses, bytes });
    } else {
        auto oldest = std::min_element(
            m_cache.begin(), m_cache.end(), [](const Cached& a, const Cached& b) { return a.lastUse < b.lastUse; });
        *oldest = { k, m_uses, bytes };
    }
    return bytes;
}

std::string ChmCompressedSection::read(const ChmSource& source, std::uint64_t offset, std::uint64_t length) const
{
    std::string out;
    out.reserve(static_cast<std::size_t>(length));
    while (length > 0) {
        const std::uint64_t k = offset / m_interval;
        const std::uint64_t within = offset % m_interval;
        const auto bytes = interval(source, k);
        const std::uint64_t take = std::min<std::uint64_t>(length, bytes->size() - within);
        out.append(*bytes, static_cast<std::size_t>(within), static_cast<std::size_t>(take));
        offset += take;
        length -= take;
    }
    return out;
}

} // namespace sheaf::chm
