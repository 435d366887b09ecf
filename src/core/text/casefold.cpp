/*
 * Folds case in Shift-JIS text without splitting double-byte characters. ASCII A-Z and the
 * full-width Latin, Greek and Cyrillic capitals become small; every other byte is copied
 * unchanged. The output always has the input's length, since a double-byte letter keeps its lead
 * byte and changes only its trail. Every scan steps two bytes at a lead byte that has a following
 * byte and one byte otherwise, so a lone lead byte at the end counts as a single byte.
 */
#include "core/text/casefold.h"

#include "core/text/sjis.h"

#include <array>

namespace sheaf::text {
namespace {

// The small form of a double-byte letter as its trail byte; the lead byte
// stays (each alphabet has both forms under one lead byte). 0 when the
// character has no case partner or is small already.
unsigned char smallTrail(unsigned char lead, unsigned char trail)
{
    switch (lead) {
    case 0x82: // Ａ-Ｚ 8260-8279, ａ-ｚ 8281-829A
        // For example, Ａ at 8260 plus 0x21 gives 8281, ａ.
        return trail >= 0x60 && trail <= 0x79 ? static_cast<unsigned char>(trail + 0x21) : 0;
    case 0x83: // Α-Ω 839F-83B6, α-ω 83BF-83D6
        return trail >= 0x9F && trail <= 0xB6 ? static_cast<unsigned char>(trail + 0x20) : 0;
    case 0x84: { // А-Я 8440-8460, а-я 8470-8491 without 847F
        if (trail < 0x40 || trail > 0x60)
            return 0;
        const int i = trail - 0x40;
        // Small Cyrillic skips trail 7F, so capitals from index 15 land one further. For example,
        // 844F (index 15) gives 0x70 + 15 + 1 = 0x80, and 8460 gives 0x91.
        return static_cast<unsigned char>(0x70 + i + (i >= 15 ? 1 : 0));
    }
    default:
        return 0;
    }
}

bool isSmallLetter(unsigned char lead, unsigned char trail)
{
    switch (lead) {
    case 0x82:
        return trail >= 0x81 && trail <= 0x9A;
    case 0x83:
        return trail >= 0xBF && trail <= 0xD6;
    case 0x84:
        return trail >= 0x70 && trail <= 0x91 && trail != 0x7F;
    default:
        return false;
    }
}

const std::array<unsigned char, 256> kLowerAscii = [] {
    std::array<unsigned char, 256> t {};
    for (int b = 0; b < 256; ++b)
        t[b] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
    return t;
}();

} // namespace

void foldCaseInto(std::string_view s, std::string& out)
{
    // out is resized rather than cleared, and every byte is then written, so a caller can reuse
    // one buffer across calls.
    out.resize(s.size());
    const auto* in = reinterpret_cast<const unsigned char*>(s.data());
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = in[i];
        if (sjis::isLeadByte(b) && i + 1 < n) {
            const unsigned char t = in[i + 1];
            // A trail byte is never run through the ASCII table, so a trail byte that falls in A-Z
            // stays as it is.
            const unsigned char small = (b >= 0x82 && b <= 0x84) ? smallTrail(b, t) : 0;
            o[i] = b;
            o[i + 1] = small ? small : t;
            i += 2;
        } else {
            o[i] = kLowerAscii[b];
            ++i;
        }
    }
}

std::string foldCase(std::string_view s)
{
    std::string out;
    foldCaseInto(s, out);
    return out;
}

bool hasCaseLetters(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (sjis::isLeadByte(b) && i + 1 < s.size()) {
            const auto t = static_cast<unsigned char>(s[i + 1]);
            // A double-byte letter counts whether it is capital (smallTrail non-zero) or small.
            if (smallTrail(b, t) || isSmallLetter(b, t))
                return true;
            i += 2;
        } else {
            // OR-ing in 0x20 maps A-Z onto a-z, so this test matches exactly the ASCII letters of
            // either case.
            if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z')
                return true;
            ++i;
        }
    }
    return false;
}

bool endsInLoneLeadByte(std::string_view s)
{
    // The scan runs from the start because whether a byte is a lead or a trail depends on all the
    // bytes before it. A trail byte whose value is also a lead-byte value is therefore not taken
    // for one.
    std::size_t i = 0;
    while (i < s.size()) {
        if (sjis::isLeadByte(static_cast<unsigned char>(s[i]))) {
            if (i + 1 == s.size())
                return true;
            i += 2;
        } else {
            ++i;
        }
    }
    return false;
}

bool CharBoundaries::at(std::size_t pos)
{
    // m_pos only moves forward, keeping the last boundary reached, so each call resumes where the
    // last one ended. A pos inside a double-byte character, or below the boundary already reached,
    // gives false.
    while (m_pos < pos) {
        const bool lead = sjis::isLeadByte(static_cast<unsigned char>(m_text[m_pos]));
        m_pos += lead && m_pos + 1 < m_text.size() ? 2 : 1;
    }
    return m_pos == pos;
}

} // namespace sheaf::text
