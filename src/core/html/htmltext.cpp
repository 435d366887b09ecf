/*
 * Turns Shift-JIS HTML into UTF-16 searchable text, and supplies the reference decoding and case
 * folding that search uses. extractText converts the page once and walks it tag by tag, sending
 * text runs to the body, the title or the first heading. Only after the walk does it decode
 * references and collapse blanks, so a decoded "&lt;" is never taken for a tag. decodeEntities
 * hands each '&' to decodeOne, and decodeEntitiesSjis wraps it for byte strings. foldChar and
 * foldCase work on one UTF-16 unit at a time, using ranges rather than a table.
 */
#include "core/html/htmltext.h"

#include "core/text/sjis.h"

#include <array>
#include <cstdint>

namespace sheaf::html {
namespace {

// One named reference: the name without '&' and ';', compared case-sensitively, and the single
// unit it stands for.
struct Named {
    std::u16string_view name;
    char16_t value;
};
constexpr std::array<Named, 14> kNamed { { { u"amp", u'&' }, { u"lt", u'<' }, { u"gt", u'>' }, { u"quot", u'"' },
    { u"apos", u'\'' }, { u"nbsp", u'\u00a0' }, { u"copy", u'\u00a9' }, { u"reg", u'\u00ae' }, { u"yen", u'\u00a5' },
    { u"times", u'\u00d7' }, { u"divide", u'\u00f7' }, { u"hellip", u'\u2026' }, { u"mdash", u'\u2014' },
    { u"ndash", u'\u2013' } } };

// Writes cp as one unit below 0x10000, else as a surrogate pair. For 0x1F600, subtracting 0x10000
// leaves 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00. decodeOne passes no
// value above 0x10FFFF and no surrogate.
void appendCodePoint(std::u16string& out, std::uint32_t cp)
{
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Decodes the reference starting at text[at] == '&' into out; answers the
// number of units used, 0 when it is no reference.
std::size_t decodeOne(std::u16string_view text, std::size_t at, std::u16string& out)
{
    // A reference is short: the ';' is looked for only that far, or a page
    // of '&' without one would be read to its end from every '&'.
    const std::size_t semi = text.substr(0, std::min(text.size(), at + 13)).find(u';', at + 1);
    // Since ';' is searched only below at + 13, the body between '&' and ';' is at most 11 units
    // long. "&;" is no reference.
    if (semi == std::u16string_view::npos || semi == at + 1)
        return 0;
    const std::u16string_view body = text.substr(at + 1, semi - at - 1);
    // body is not empty here, so body[0] exists.
    if (body[0] == u'#') {
        const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
        std::uint32_t cp = 0;
        std::size_t digits = 0;
        // Digits start after "#" or "#x". Any other unit in the body rejects the whole reference.
        for (std::size_t i = hex ? 2 : 1; i < body.size(); ++i, ++digits) {
            const char16_t c = body[i];
            int d = -1;
            if (c >= u'0' && c <= u'9')
                d = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                d = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                d = c - u'A' + 10;
            if (d < 0)
                return 0;
            cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
            // Stopping as soon as cp passes 0x10FFFF also keeps cp * 16 + 15 inside 32 bits on the
            // next round.
            if (cp > 0x10FFFF)
                return 0;
        }
        // Rejects "&#;" and "&#x;", the value zero, and the surrogate range.
        if (digits == 0 || cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF))
            return 0;
        appendCodePoint(out, cp);
        // The units used include '&' and ';': "&#65;" at 0 has semi 4 and uses 5.
        return semi - at + 1;
    }
    for (const Named& n : kNamed)
        if (n.name == body) {
            out += n.value;
            return semi - at + 1;
        }
    return 0;
}

// Only text is lowered, so lowerWord must already be lower case. at must not exceed text.size(),
// or the subtraction wraps.
bool startsWithNoCase(std::u16string_view text, std::size_t at, std::u16string_view lowerWord)
{
    if (text.size() - at < lowerWord.size())
        return false;
    for (std::size_t i = 0; i < lowerWord.size(); ++i) {
        char16_t c = text[at + i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
        if (c != lowerWord[i])
            return false;
    }
    return true;
}

// The position after the element that starts with "<name" at `at` ends with
// "</name>"; the end of the text when it is never closed.
std::size_t skipElement(std::u16string_view text, std::size_t at, std::u16string_view closeTag)
{
    // The search starts after the opening '<'. The close tag is matched by its prefix, and the
    // element ends at the first '>' after that prefix.
    for (std::size_t i = text.find(u'<', at + 1); i != std::u16string_view::npos; i = text.find(u'<', i + 1))
        if (startsWithNoCase(text, i, closeTag)) {
            const std::size_t end = text.find(u'>', i);
            return end == std::u16string_view::npos ? text.size() : end + 1;
        }
    return text.size();
}

// The name is read after an optional '/', lowered, and cut at 8 letters. A digit ends it, so
// "<h1>" reads as "h" and counts as a block tag, as do "<br>", "<p>" and "<!DOCTYPE" (empty name).
bool isInlineTag(std::u16string_view h, std::size_t at)
{
    std::size_t i = at + 1;
    if (i < h.size() && h[i] == u'/')
        ++i;
    std::u16string name;
    while (i < h.size() && name.size() < 8 && ((h[i] >= u'a' && h[i] <= u'z') || (h[i] >= u'A' && h[i] <= u'Z')))
        name += static_cast<char16_t>(h[i++] | 0x20);
    static constexpr std::u16string_view kInline[] = { u"a", u"b", u"i", u"u", u"em", u"strong", u"span", u"font",
        u"code", u"small", u"big", u"sub", u"sup", u"tt", u"kbd", u"var", u"s", u"strike", u"ruby", u"rb" };
    for (std::u16string_view n : kInline)
        if (n == name)
            return true;
    return false;
}

std::u16string collapse(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    // Starting as blank drops leading blanks, and the one trailing blank is removed after the
    // loop, so "  a   b " gives "a b".
    bool blank = true; // no blank at the start
    for (char16_t c : text) {
        if (isBlank(c)) {
            if (!blank)
                out += u' ';
            blank = true;
        } else {
            out += c;
            blank = false;
        }
    }
    if (!out.empty() && out.back() == u' ')
        out.pop_back();
    return out;
}

} // namespace

std::u16string decodeEntities(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == u'&')
            if (const std::size_t used = decodeOne(text, i, out)) {
                i += used;
                continue;
            }
        out += text[i++];
    }
    return out;
}

std::string decodeEntitiesSjis(std::string_view bytes)
{
    // No trail byte is '&', so a page without one needs no round trip.
    if (bytes.find('&') == std::string_view::npos)
        return std::string(bytes);
    return sjis::fromUtf16(decodeEntities(sjis::toUtf16(bytes)));
}

PageText extractText(std::string_view sjisHtml)
{
    const std::u16string html = sjis::toUtf16(sjisHtml);
    const std::u16string_view h = html;
    std::u16string raw, title, heading;
    std::u16string* titleSink = nullptr;
    raw.reserve(h.size());
    bool inHeading = false;
    for (std::size_t i = 0; i < h.size();) {
        const char16_t c = h[i];
        // A text run up to the next '<' goes to the title while inside <title>. Otherwise it goes
        // to the body and, inside the first heading, to the heading as well.
        if (c != u'<') {
            const std::size_t next = std::min(h.find(u'<', i), h.size());
            const std::u16string_view run = h.substr(i, next - i);
            if (titleSink)
                *titleSink += run;
            else {
                raw += run;
                if (inHeading)
                    heading += run;
            }
            i = next;
            continue;
        }
        if (h.compare(i, 4, u"<!--") == 0) {
            const std::size_t end = h.find(u"-->", i + 4);
            // An unclosed comment drops the rest of the page.
            i = end == std::u16string_view::npos ? h.size() : end + 3;
            continue;
        }
        if (startsWithNoCase(h, i, u"<script")) {
            i = skipElement(h, i, u"</script");
            continue;
        }
        if (startsWithNoCase(h, i, u"<style")) {
            i = skipElement(h, i, u"</style");
            continue;
        }
        const std::size_t end = h.find(u'>', i);
        // A '<' with no '>' after it ends the walk, and the text from there on is not kept.
        if (end == std::u16string_view::npos)
            break;
        // inHeading turns on only while heading is still empty, so only the first heading that
        // holds text is kept. The "</h" test also matches "</head" and "</html", which only turn
        // it off.
        if (startsWithNoCase(h, i, u"<title"))
            titleSink = &title;
        else if (startsWithNoCase(h, i, u"</title"))
            titleSink = nullptr;
        else if (h.size() > i + 2 && startsWithNoCase(h, i, u"<h") && h[i + 2] >= u'1' && h[i + 2] <= u'6')
            inHeading = heading.empty();
        else if (startsWithNoCase(h, i, u"</h"))
            inHeading = false;
        // A block tag separates words (a table cell, a line break, a
        // paragraph); an inline one (<b>, <a>, <font>) does not.
        if (!isInlineTag(h, i))
            raw += u' ';
        i = end + 1;
    }
    PageText page;
    // References are decoded before collapsing so that &nbsp;, which becomes U+00A0 and counts as
    // a blank to isBlank, merges with the spaces around it.
    page.text = collapse(decodeEntities(raw));
    // An empty <title> counts as none, and the first heading is used instead.
    page.title = collapse(decodeEntities(title.empty() ? heading : title));
    return page;
}

// Every mapped capital is moved up by 32: 'A' 0x41 to 0x61, full-width U+FF21 to U+FF41, Latin-1
// U+00C0 to U+00E0. Latin-1 U+00D7 is left alone, the Greek range skips U+03A2, and Cyrillic
// U+0401 goes to U+0451 on its own because it lies outside the 0x410 block. Other units come back
// unchanged.
char16_t foldChar(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    if (c >= 0xFF21 && c <= 0xFF3A) // full-width A-Z
        return static_cast<char16_t>(c + 32);
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) // Latin-1 capitals
        return static_cast<char16_t>(c + 32);
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) // Greek capitals
        return static_cast<char16_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F) // Cyrillic capitals
        return static_cast<char16_t>(c + 32);
    if (c == 0x401) // Cyrillic Io
        return 0x451;
    return c;
}

void foldCase(std::u16string& text)
{
    for (char16_t& c : text)
        c = foldChar(c);
}

} // namespace sheaf::html
