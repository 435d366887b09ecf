/*
 * Byte-level helpers for Shift-JIS strings: trimming, cutting to a byte count, ASCII case handling
 * and search, replacement, number formatting, and splitting, joining and tab expansion of lines.
 * Most walk the text character by character with the lead-byte test and step two bytes over a lead
 * byte. A trail byte that equals an ASCII letter or '@' is therefore never taken for one. CR and
 * LF lie below the trail range, so splitLines can scan raw bytes.
 */
#include "core/text/text.h"

#include "core/text/sjis.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace sheaf::text {

std::string_view trimExView(std::string_view s, bool keepMarkBytes)
{
    // Bytes up to 0x20 are blanks, except the converter's mark bytes while
    // they stand for masked tags.
    const auto blank = [keepMarkBytes](unsigned char b) {
        // Bytes above 0x20 are never blank.
        if (b > 0x20)
            return false;
        return !keepMarkBytes
            || !(b == 0x01 || b == 0x02 || b == 0x07 || b == 0x08 || b == 0x15 || b == 0x16 || b == 0x17);
    };
    // This only tests the bytes; each caller makes sure i is a character start.
    const auto fullWidthSpace = [&](size_t i) {
        return static_cast<unsigned char>(s[i]) == 0x81 && i + 1 < s.size()
            && static_cast<unsigned char>(s[i + 1]) == 0x40;
    };
    size_t begin = 0;
    // Scanning from the front only skips single blanks or whole two-byte spaces, so begin always
    // stays on a character start.
    while (begin < s.size()) {
        if (blank(static_cast<unsigned char>(s[begin])))
            ++begin;
        else if (fullWidthSpace(begin))
            begin += 2;
        else
            break;
    }
    // The end is found walking characters from the front: 81 40 is a
    // full-width space only where it starts a character ("ａ@" is 82 81 40).
    size_t end = begin;
    // end marks one past the last non-blank character. For "ab" followed by 81 40 and a blank, end
    // is 2.
    for (size_t i = begin; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // A lead byte at the very end is taken as a one-byte character; it is above 0x20, so it is
        // kept.
        if (sjis::isLeadByte(b) && i + 1 < s.size()) {
            if (!fullWidthSpace(i))
                end = i + 2;
            i += 2;
        } else {
            if (!blank(b))
                end = i + 1;
            ++i;
        }
    }
    // When every character is blank, begin has reached the end and the view is empty.
    return s.substr(begin, end - begin);
}

std::string trimEx(std::string_view s, bool keepMarkBytes)
{
    return std::string(trimExView(s, keepMarkBytes));
}

std::string_view cutBytes(std::string_view s, size_t n)
{
    if (s.size() <= n)
        return s;
    size_t i = 0;
    while (i < n) {
        // With n = 3 on "a", 82 A0, 82 A2: i goes 0 to 1 to 3 and the first two characters are
        // kept. With n = 2 the second character would end at 3, so only "a" is kept.
        const size_t width = sjis::isLeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1;
        if (i + width > n)
            break;
        i += width;
    }
    return s.substr(0, i);
}

std::string titleFromFirstLine(std::string_view firstLine)
{
    std::string s = trimEx(firstLine);
    // A cut title is therefore at most 83 bytes.
    if (s.size() > 80)
        s = std::string(cutBytes(s, 80)) + "...";
    if (s.empty())
        s = "(untitled)";
    return s;
}

std::string asciiLower(std::string_view s)
{
    std::string out(s);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        // A lead byte at the end is not skipped, but it is not in A-Z, so it is left unchanged.
        if (sjis::isLeadByte(b) && i + 1 < out.size())
            ++i;
        else if (b >= 'A' && b <= 'Z')
            out[i] = static_cast<char>(b + 32);
    }
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // The sizes are equal, so a match at 0 covers every byte of both strings.
    return a.size() == b.size() && findNoCase(a, b) == 0;
}

namespace {
inline unsigned char lowerByte(unsigned char b)
{
    return (b >= 'A' && b <= 'Z') ? b + 32 : b;
}
} // namespace

size_t findNoCase(std::string_view hay, std::string_view needle, size_t from)
{
    // An empty needle is found at from itself, as long as from lies within hay.
    if (needle.empty())
        return from <= hay.size() ? from : std::string_view::npos;
    const size_t n = needle.size();
    // Compare the needle as a character sequence: a lead byte in the needle
    // pairs with the next byte, which must match exactly.
    for (size_t i = from; i + n <= hay.size();) {
        size_t k = 0;
        while (k < n) {
            const auto h = static_cast<unsigned char>(hay[i + k]);
            const auto c = static_cast<unsigned char>(needle[k]);
            // The lead test is made on the hay byte: both bytes of that pair must match exactly,
            // so case folding never touches a trail byte.
            if (sjis::isLeadByte(h) && k + 1 < n) {
                if (h != c || hay[i + k + 1] != needle[k + 1])
                    break;
                k += 2;
            } else if (lowerByte(h) == lowerByte(c)) {
                ++k;
            } else {
                break;
            }
        }
        if (k == n)
            return i;
        // Candidates advance by whole hay characters. In hay 83 41 'a' with needle "a", position 1
        // (41, 'A') is never tried and the match is at 2.
        i += (sjis::isLeadByte(static_cast<unsigned char>(hay[i])) && i + 1 < hay.size()) ? 2 : 1;
    }
    return std::string_view::npos;
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to)
{
    // An empty from would match at every position without advancing, so the text is returned as
    // is.
    if (from.empty())
        return std::string(s);
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t hit = s.find(from, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(s, pos, hit - pos);
        out.append(to);
        // The search resumes after the match, so replaced text is not scanned again. "aaa" with
        // from "aa" gives to + "a".
        pos = hit + from.size();
    }
    // No match was found, so s is copied whole.
    if (pos == 0)
        return std::string(s);
    out.append(s, pos);
    return out;
}

namespace {
// "1234567.50" -> "1,234,567.50"; digits holds no sign.
std::string groupThousands(const std::string& digits)
{
    const size_t dot = digits.find('.');
    const size_t intLen = dot == std::string::npos ? digits.size() : dot;
    std::string grouped;
    for (size_t i = 0; i < intLen; ++i) {
        // A comma goes before a digit whenever the number of integer digits left is a multiple of
        // three. In "1234567" commas go before index 1 (6 left) and index 4 (3 left).
        if (i > 0 && (intLen - i) % 3 == 0)
            grouped.push_back(',');
        grouped.push_back(digits[i]);
    }
    if (dot != std::string::npos)
        grouped += digits.substr(dot);
    return grouped;
}
} // namespace

std::string formatNumber(double value, int decimals, std::string_view prefix)
{
    char buf[400];
    // The magnitude is printed and the sign added afterwards; negative decimals count as 0.
    std::snprintf(buf, sizeof buf, "%.*f", decimals < 0 ? 0 : decimals, std::fabs(value));
    std::string grouped = groupThousands(buf);
    // The minus is added only when a nonzero digit remains, so -0.001 with 2 decimals gives
    // "0.00", not "-0.00".
    if (value < 0 && grouped.find_first_not_of("0.,") != std::string::npos)
        grouped.insert(grouped.begin(), '-');
    return std::string(prefix) + grouped;
}

std::string formatNumber(std::int64_t value)
{
    // Negating in unsigned arithmetic also handles the smallest int64: its magnitude is 2^63.
    const auto magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return (value < 0 ? "-" : "") + groupThousands(std::to_string(magnitude));
}

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    // One allocation for the list: growing it by doubling would hold the old
    // and the new list at once, which for a large page costs more than the text.
    std::size_t breaks = 0;
    // CR LF counts once (at its LF), and a lone CR counts on its own.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++breaks;
    // The +1 leaves room for a last line without a line end.
    lines.reserve(breaks + 1);
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // A CR directly followed by LF ends one line, not two.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    // A final line end adds no empty line, but "a\n\n" still gives "a" and "".
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    size_t total = 0;
    // Each line needs 2 more bytes for its CR LF.
    for (const auto& l : lines)
        total += l.size() + 2;
    std::string out;
    out.reserve(total);
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

std::string expandTabs(std::string_view line, int tabWidth)
{
    if (tabWidth < 1)
        tabWidth = 1;
    std::string out;
    out.reserve(line.size());
    std::size_t column = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(line[i]);
        if (b == '\t') {
            // This is the next multiple of tabWidth: column 5 with width 4 goes to 8, adding 3
            // blanks.
            const std::size_t next = (column / tabWidth + 1) * tabWidth;
            out.append(next - column, ' ');
            column = next;
        } else if (sjis::isLeadByte(b) && i + 1 < line.size()) {
            out += line.substr(i, 2);
            column += 2;
            ++i;
        } else {
            out += static_cast<char>(b);
            ++column;
        }
    }
    return out;
}

} // namespace sheaf::text
