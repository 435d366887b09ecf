/*
 * Implements the lossless code page 932 codec. On first use it builds lookup tables by probing the
 * system's iconv CP932 converter, and after that it decodes and encodes with those tables alone.
 * buildTables tries every single byte and every lead/trail pair. Codes that convert back to
 * themselves map both ways, duplicate codes get a variation-selector number, and everything else
 * falls back to raw private-use code points. decode walks the bytes and emits code points. encode
 * pulls code points from a next() callback and looks one ahead to spot a selector. The UTF-16 and
 * UTF-8 entry points adapt these two templates.
 */
#include "core/text/sjis.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace sheaf::sjis {
namespace {

// The raw range spans 128 code points, one for each byte 0x80-0xFF.
constexpr char32_t kRawBase = 0xF780; // undecodable byte b -> kRawBase + (b - 0x80)
// Only U+FE00-U+FE0F are treated as selectors, so a duplicate number k is below 16 wherever it is
// read back.
constexpr char32_t kSelectorBase = 0xFE00; // variation selectors mark duplicate codes
constexpr char32_t kNone = 0;

// In encode, a single byte is stored as a value below 0x100 and a pair as lead << 8 | trail. Leads
// are at least 0x81, so a pair is at least 0x8140 and the two kinds never overlap.
struct Tables {
    // Decoding: single bytes, then pairs indexed by (lead << 8 | trail).
    std::array<char32_t, 256> single {};
    std::vector<char32_t> pair = std::vector<char32_t>(65536, kNone);
    std::vector<uint8_t> pairSelector = std::vector<uint8_t>(65536, 0); // 0 = none, k+1 = U+FE00+k
    // Encoding of BMP characters: 0 = none; values < 0x100 are single bytes.
    std::vector<uint16_t> encode = std::vector<uint16_t>(65536, 0);
    // Encoding of a character followed by U+FE00 + k: key (ch << 8 | k).
    std::unordered_map<uint32_t, uint16_t> duplicates;
};

class Iconv {
public:
    Iconv(const char* to, const char* from)
        : m_cd(iconv_open(to, from))
    {
        // iconv_open reports failure as (iconv_t)-1, not as null.
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv: CP932 is not available");
    }
    ~Iconv() { iconv_close(m_cd); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts one unit; answers the output bytes, empty when refused.
    std::string convert(const std::string& in)
    {
        // This call with null buffers resets the conversion state, so each unit converts
        // independently of the previous call.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // 16 bytes holds the output of any single character in either direction; a longer result
        // fails and counts as refused.
        std::string out(16, '\0');
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = out.data();
        size_t dstLeft = out.size();
        // A partial conversion also counts as refused, so an incomplete pair gives empty output.
        if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0)
            return {};
        // This flush writes any closing sequence the target encoding needs.
        if (iconv(m_cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1))
            return {};
        out.resize(out.size() - dstLeft);
        return out;
    }

private:
    iconv_t m_cd;
};

// Anything but exactly one 4-byte unit gives kNone, so refused or multi-character conversions read
// as no mapping. For example, 41 00 00 00 gives 0x41.
char32_t fromUtf32Le(const std::string& s)
{
    if (s.size() != 4)
        return kNone;
    return static_cast<char32_t>(static_cast<unsigned char>(s[0]) | static_cast<unsigned char>(s[1]) << 8
        | static_cast<unsigned char>(s[2]) << 16 | static_cast<unsigned char>(s[3]) << 24);
}

std::string toUtf32Le(char32_t c)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
    return s;
}

bool isTrailByte(unsigned b)
{
    // This is the trail range 0x40-0xFC without 0x7F, the same range buildTables walks.
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

std::unique_ptr<Tables> buildTables()
{
    auto t = std::make_unique<Tables>();
    Iconv dec("UTF-32LE", "CP932");
    Iconv enc("CP932", "UTF-32LE");

    // Only a BMP character that encodes back to exactly the probed bytes passes. This test
    // separates a character's canonical code from its duplicates.
    auto roundTrips = [&](const std::string& bytes, char32_t c) {
        return c != kNone && c < 0x10000 && enc.convert(toUtf32Le(c)) == bytes;
    };

    for (unsigned b = 0; b < 256; ++b) {
        const std::string bytes(1, static_cast<char>(b));
        // A lead byte is not decoded alone. It gets kNone, fails roundTrips and so becomes raw,
        // which is what decode emits for a lead byte with no valid pair after it.
        const char32_t c = isLeadByte(static_cast<unsigned char>(b)) ? kNone : fromUtf32Le(dec.convert(bytes));
        // ASCII always maps to itself. A high byte whose decoding already lies in the raw range is
        // also sent raw, so a raw code point always means its own byte.
        if (b < 0x80 || (roundTrips(bytes, c) && !(c >= kRawBase && c < kRawBase + 0x80))) {
            t->single[b] = b < 0x80 ? b : c;
            t->encode[t->single[b]] = static_cast<uint16_t>(b);
        } else {
            t->single[b] = kRawBase + (b - 0x80);
        }
    }
    // Encoding any raw code point gives its byte, whatever single holds for that byte.
    for (unsigned b = 0x80; b < 256; ++b)
        t->encode[kRawBase + (b - 0x80)] = static_cast<uint16_t>(b);

    // Duplicates are numbered per character in byte order.
    std::unordered_map<char32_t, uint8_t> duplicateCount;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLeadByte(static_cast<unsigned char>(lead)))
            continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (!isTrailByte(trail))
                continue;
            const std::string bytes { static_cast<char>(lead), static_cast<char>(trail) };
            const char32_t c = fromUtf32Le(dec.convert(bytes));
            // Pairs that decode to nothing, outside the BMP, or into the raw or selector ranges
            // get no pair entry, so decode later reads them as two single bytes.
            if (c == kNone || c >= 0x10000 || (c >= kRawBase && c < kRawBase + 0x80)
                || (c >= kSelectorBase && c < kSelectorBase + 16))
                continue;
            const uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
            if (roundTrips(bytes, c)) {
                t->pair[code] = c;
                t->encode[c] = code;
            } else {
                // Duplicates of a character are numbered in lead/trail order: the first
                // non-canonical code gets k = 0 (U+FE00), the next k = 1, and so on.
                const uint8_t k = duplicateCount[c]++;
                t->pair[code] = c;
                t->pairSelector[code] = static_cast<uint8_t>(k + 1);
                // c is below 0x10000 and k below 256, so the key fits in 32 bits.
                t->duplicates[static_cast<uint32_t>(c) << 8 | k] = code;
            }
        }
    }
    // What input methods type: characters the code page encodes although its
    // bytes decode to another character (U+301C WAVE DASH -> 81 60, which
    // decodes to U+FF5E). They are taken when encoding only, so stored bytes
    // still decode and encode back to themselves.
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        // Skips characters that already have a code, surrogates, and the raw and selector ranges.
        if (t->encode[c] != 0 || (c >= 0xD800 && c < 0xE000) || (c >= kRawBase && c < kRawBase + 0x80)
            || (c >= kSelectorBase && c < kSelectorBase + 16))
            continue;
        // The table is filled only where iconv gives a one- or two-byte result; other characters
        // keep 0 and encode as '?'.
        const std::string bytes = enc.convert(toUtf32Le(c));
        if (bytes.size() == 1)
            t->encode[c] = static_cast<uint8_t>(bytes[0]);
        else if (bytes.size() == 2)
            t->encode[c] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) << 8 | static_cast<uint8_t>(bytes[1]));
    }
    return t;
}

const Tables& tables()
{
    // The function-local static is built once per process. It probes every BMP code point through
    // iconv, so the first caller pays that cost. An exception leaves it unbuilt, and the next call
    // tries again.
    static const std::unique_ptr<Tables> t = buildTables();
    return *t;
}

// Walks the bytes and hands each decoded code point to emit.
template <typename Emit> void decode(std::string_view bytes, Emit&& emit)
{
    const Tables& t = tables();
    const size_t n = bytes.size();
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            emit(static_cast<char32_t>(b));
            continue;
        }
        // A lead byte at the end of the input, or one whose pair has no entry, falls through to
        // single[b], its raw code point. The byte after it is then decoded on its own.
        if (isLeadByte(b) && i + 1 < n) {
            const auto code = static_cast<uint16_t>(b << 8 | static_cast<unsigned char>(bytes[i + 1]));
            if (const char32_t c = t.pair[code]; c != kNone) {
                emit(c);
                // A duplicate code emits its selector right after the character, so it displays as
                // the character.
                if (const uint8_t sel = t.pairSelector[code])
                    emit(kSelectorBase + (sel - 1));
                ++i;
                continue;
            }
        }
        emit(t.single[b]);
    }
}

// This value lies above U+10FFFF, so it cannot collide with any code point, U+0000 included.
constexpr char32_t kEnd = 0x110000; // end of input; U+0000 is a real character

// Encodes a sequence of code points; next() answers the next code point, or
// kEnd after the last.
template <typename Next> std::string encode(size_t sizeHint, Next&& next, size_t* unmappable)
{
    const Tables& t = tables();
    std::string out;
    out.reserve(sizeHint);
    size_t bad = 0;
    // pending is a one-code-point lookahead, so a selector that follows a character can be
    // consumed together with it.
    char32_t pending = next();
    while (pending != kEnd) {
        const char32_t c = pending;
        pending = next();
        // When no duplicate key matches, the selector is left in pending and is encoded on its own
        // in the next round.
        if (pending >= kSelectorBase && pending < kSelectorBase + 16 && c < 0x10000) {
            const auto it = t.duplicates.find(static_cast<uint32_t>(c) << 8 | (pending - kSelectorBase));
            if (it != t.duplicates.end()) {
                out.push_back(static_cast<char>(it->second >> 8));
                out.push_back(static_cast<char>(it->second & 0xFF));
                pending = next();
                continue;
            }
        }
        // A code of 0 means no mapping, except for U+0000, whose real code is the byte 0.
        const uint16_t code = c < 0x10000 ? t.encode[c] : 0;
        if (code == 0 && c != 0) {
            out.push_back('?');
            ++bad;
        } else if (code < 0x100) {
            out.push_back(static_cast<char>(code));
        } else {
            out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
        }
    }
    if (unmappable)
        *unmappable = bad;
    return out;
}

} // namespace

std::u16string toUtf16(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    // decode only emits code points below 0x10000 (BMP round-trips, raw points and selectors), so
    // narrowing to char16_t keeps every value.
    decode(bytes, [&](char32_t c) { out.push_back(static_cast<char16_t>(c)); });
    return out;
}

namespace {
bool isAscii(std::string_view s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}
} // namespace

std::string toUtf8(std::string_view bytes)
{
    // ASCII decodes to itself and its UTF-8 is the same bytes, so a plain copy equals the full
    // conversion.
    if (isAscii(bytes))
        return std::string(bytes); // paths and markup are mostly ASCII
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    decode(bytes, [&](char32_t c) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    });
    return out;
}

std::string fromUtf16(std::u16string_view text, size_t* unmappable)
{
    size_t i = 0;
    auto next = [&]() -> char32_t {
        if (i >= text.size())
            return kEnd;
        char32_t c = text[i++];
        // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = U+1F600. That is beyond the BMP, so encode writes '?'. A lone surrogate is
        // passed on unchanged.
        if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
        return c;
    };
    // Each UTF-16 unit yields at most two bytes, so the reserve covers the output.
    return encode(text.size() * 2, next, unmappable);
}

std::string fromUtf8(std::string_view text, size_t* unmappable)
{
    // encode is skipped here, so the count is set directly.
    if (isAscii(text)) {
        if (unmappable)
            *unmappable = 0;
        return std::string(text);
    }
    size_t i = 0;
    auto next = [&]() -> char32_t {
        if (i >= text.size())
            return kEnd;
        const auto b = static_cast<unsigned char>(text[i++]);
        if (b < 0x80)
            return b;
        int extra = 0;
        char32_t c = 0;
        // C0, C1, 0xF5 and up, and stray continuation bytes are not valid leads and fall to the
        // else branch.
        if (b >= 0xC2 && b < 0xE0) {
            extra = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b < 0xF0) {
            extra = 2;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b < 0xF5) {
            extra = 3;
            c = b & 0x07;
        } else {
            return 0xFFFD; // malformed UTF-8: no Shift-JIS form, counted as unmappable
        }
        for (int k = 0; k < extra; ++k) {
            // A bad continuation byte is not consumed, so it is read again as the start of the
            // next character.
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
                return 0xFFFD;
            c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
        }
        return c;
    };
    return encode(text.size(), next, unmappable);
}

size_t byteLength(std::u16string_view text)
{
    // The text is fully encoded just to count it; each unmappable character counts as the one byte
    // of its '?'.
    return fromUtf16(text).size();
}

} // namespace sheaf::sjis
