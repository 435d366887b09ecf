/*
 * Prepares the lines of a page for HTML output: text is escaped while a fixed set of tags, and the
 * font, anchor and image tags found by htmlpatterns, keep working as markup.
 * convertMarkToStringName runs the steps in order. First protected tags are masked and font,
 * anchor and image tags are moved into an EmbeddedTagStore, each replaced by a numbered token.
 * Then the line is escaped, raw bytes become '<' and '>', and tokens are replaced by their stored
 * text again. One store serves the whole call, so a token's number indexes it across all lines of
 * the page.
 */
#include "core/html/inlinetags.h"

#include "core/html/htmlescape.h"

#include "core/error.h"
#include "core/html/htmlpatterns.h"
#include "core/text/sjis.h"

#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <unordered_map>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace sheaf::html {
namespace {

// The protected tag names without '<' and '>'. Index k here, in protectedTagsPlain and in
// protectedTagsMasked names the same tag, and replaceTagForms relies on that.
const std::vector<std::string>& tagNames()
{
    static const std::vector<std::string> names { "h1", "h2", "h3", "h4", "h5", "h6", "/h1", "/h2", "/h3", "/h4", "/h5",
        "/h6", "/pre", "code", "/code", "b", "/b", "i", "/i", "br", "hr", "/font", "/a" };
    return names;
}

// Replaces, left to right, each stretch from an `open` byte to the next
// `close` byte whose inner text is a protected tag name, by the form of the
// same tag in `to`.
void replaceTagForms(std::string& line, char open, char close, const std::vector<std::string>& to)
{
    // An inner text longer than this cannot be one of the names, so it is not compared.
    constexpr std::size_t kLongestName = 5; // "/code", "/font"
    std::size_t hit = line.find(open);
    if (hit == std::string::npos)
        return;
    std::string out;
    std::size_t done = 0;
    const auto& names = tagNames();
    for (; hit != std::string::npos; hit = line.find(open, hit + 1)) {
        // The stretch ends at the first close byte after the open byte. When no close byte is
        // left, no later stretch can close either.
        const std::size_t end = line.find(close, hit + 1);
        if (end == std::string::npos)
            break;
        // A stretch too long to be a name is left as it is, and the next open byte inside it is
        // tried, so in "<<b>" the second '<' yields "b".
        if (end - hit - 1 > kLongestName)
            continue;
        const std::string_view inner(line.data() + hit + 1, end - hit - 1);
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (names[k] == inner) {
                if (out.empty())
                    out.reserve(line.size());
                out.append(line, done, hit - done);
                out += to[k];
                done = end + 1;
                // Resuming after the close byte keeps replaced stretches from overlapping.
                hit = end;
                break;
            }
        }
    }
    // Any replacement sets done to at least 1, so done stays 0 only when nothing was replaced; the
    // line is then left as it was.
    if (done == 0)
        return;
    out.append(line, done);
    line = std::move(out);
}

// The marker, the decimal number and the marker again, so number 12 gives the marker, "12", the
// marker.
std::string token(char marker, std::size_t n)
{
    return marker + std::to_string(n) + marker;
}

// Numbers go by first occurrence in the line, and every occurrence of a tag
// text takes the number of its first: the same result as saving the leftmost
// tag and replacing all its occurrences, again and again, but in one pass.
template <typename Find, typename Saved>
bool embedAll(std::string& line, EmbeddedTagStore& store, char marker, Find find, Saved saved)
{
    std::string out;
    std::size_t i = 0;
    // The keys view into line itself, which is not changed until the loop ends, so they stay
    // valid.
    std::unordered_map<std::string_view, std::size_t> numbers;
    while (const std::optional<Match> m = find(line, i)) {
        out.append(line, i, m->pos - i);
        const std::string_view text(line.data() + m->pos, m->len);
        // A new text gets the next free store index, and a repeat reuses the index of its first
        // occurrence. With an empty store, "<font a>x<font b>y<font a>" gives tokens 0, 1 and 0
        // and stores two texts.
        auto [it, fresh] = numbers.try_emplace(text, store.size());
        if (fresh)
            store.push_back(saved(text));
        out += token(marker, it->second);
        i = m->pos + m->len;
    }
    // A match is never empty, so i stays 0 only when nothing matched.
    if (i == 0)
        return false;
    out.append(line, i);
    line = std::move(out);
    return true;
}

} // namespace

const std::vector<std::string>& protectedTagsPlain()
{
    static const std::vector<std::string> plain = [] {
        std::vector<std::string> v;
        for (const auto& name : tagNames())
            v.push_back("<" + name + ">");
        return v;
    }();
    return plain;
}

const std::vector<std::string>& protectedTagsMasked()
{
    static const std::vector<std::string> masked = [] {
        std::vector<std::string> v;
        for (const auto& name : tagNames())
            v.push_back(kMaskOpen + name + kMaskClose);
        return v;
    }();
    return masked;
}

void maskProtectedTags(std::string& line)
{
    replaceTagForms(line, '<', '>', protectedTagsMasked());
}

void unmaskProtectedTags(std::string& line)
{
    replaceTagForms(line, kMaskOpen, kMaskClose, protectedTagsPlain());
}

// Does what the string overload does, but in place. Only the two delimiter bytes of a matched
// stretch are rewritten, so the buffer keeps its size and nothing is allocated. A stretch that is
// not a name moves the search on by one byte.
void unmaskProtectedTags(char* data, std::size_t size)
{
    constexpr std::size_t kLongestName = 5; // "/code", "/font"
    const auto& names = tagNames();
    char* const end = data + size;
    for (char* hit = static_cast<char*>(std::memchr(data, kMaskOpen, size)); hit;) {
        char* const close
            = static_cast<char*>(std::memchr(hit + 1, kMaskClose, static_cast<std::size_t>(end - hit - 1)));
        if (!close)
            break;
        char* next = hit + 1;
        const std::size_t length = static_cast<std::size_t>(close - hit - 1);
        if (length <= kLongestName) {
            const std::string_view inner(hit + 1, length);
            for (const auto& name : names)
                if (name == inner) {
                    *hit = '<';
                    *close = '>';
                    next = close + 1;
                    break;
                }
        }
        // next lies past the end when the close byte was the last byte.
        hit = next < end ? static_cast<char*>(std::memchr(next, kMaskOpen, static_cast<std::size_t>(end - next)))
                         : nullptr;
    }
}

void embedFontTags(std::string& line, EmbeddedTagStore& store)
{
    // The substring check spares lines without any font tag the map and copies of embedAll.
    if (line.find("<font ") != std::string::npos)
        embedAll(
            line, store, kFontMarker, [](std::string_view s, std::size_t from) { return findFont(s, from); },
            [](std::string_view text) { return std::string(text); });
}

void embedAnchorTags(std::string& line, EmbeddedTagStore& store)
{
    if (line.find("<a href") != std::string::npos)
        embedAll(
            line, store, kAnchorMarker, [](std::string_view s, std::size_t from) { return findAnchor(s, from); },
            [](std::string_view text) { return std::string(text); });
}

void embedImageTags(std::string& line, EmbeddedTagStore& store)
{
    // Only one extension is handled per round: the first in this list that occurs anywhere in the
    // line.
    static const std::string_view extensions[] = { ".gif", ".jpg", ".bmp", ".png" };
    if (line.find('.') == std::string::npos)
        return;
    // Each round embeds every image tag with the chosen extension. The stored text drops the
    // match's leading '<' and puts "<img src=" before the rest, so < "a.gif"> is kept as <img src=
    // "a.gif">.
    for (;;) {
        std::string_view ext;
        for (std::string_view e : extensions)
            if (line.find(e) != std::string::npos) {
                ext = e;
                break;
            }
        // The first extension that occurs decides; when it finds no tag, the step ends.
        if (ext.empty()
            || !embedAll(
                line, store, kImageMarker,
                [ext](std::string_view s, std::size_t from) { return findImage(s, ext, from); },
                [](std::string_view text) { return "<img src=" + std::string(text.substr(1)); }))
            return;
    }
}

void restoreEmbedded(std::string& line, char marker, const EmbeddedTagStore& store)
{
    std::size_t first = line.find(marker);
    if (first == std::string::npos)
        return;
    // The prefix tells the error messages which kind of token failed.
    const char* prefix = marker == kFontMarker ? "RestoreEmbeddedTag_Font error "
        : marker == kAnchorMarker              ? "RestoreEmbeddedTag_A error "
                                               : "RestoreEmbeddedTag_Img ";
    std::string out;
    std::size_t done = 0;
    for (; first != std::string::npos; first = line.find(marker, done)) {
        const std::size_t second = line.find(marker, first + 1);
        // A marker byte without a partner aborts the whole conversion with an error.
        if (second == std::string::npos)
            throw SheafError(prefix + sjis::sj("対になる区切りのない埋め込みタグの印があります"));
        const std::string_view digits(line.data() + first + 1, second - first - 1);
        std::size_t n = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // The text between the two markers must be all decimal digits and must name an existing
        // store entry; anything else throws.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
            throw SheafError(prefix + ("'" + std::string(digits) + "' is not a valid integer value"));
        if (n >= store.size())
            throw SheafError(prefix + ("List index out of bounds (" + std::string(digits) + ")"));
        out.append(line, done, first - done);
        out += store[n];
        // The search resumes after the second marker, so text brought in from the store is not
        // scanned again in this call.
        done = second + 1;
    }
    out.append(line, done);
    line = std::move(out);
}

namespace {
// Which of the bytes that the inline pass cares about a line holds, found in
// one scan so that most lines of prose skip every step.
enum : unsigned { kHasLess = 1, kHasDot = 2, kHasEscapable = 4, kHasRaw = 8, kHasMarker = 16 };

// Looks up each byte's flags in a 256-entry table built once and ORs them together; '<' counts as
// escapable too.
unsigned scanBytes(const char* p, std::size_t n)
{
    static const auto table = [] {
        std::array<unsigned char, 256> t {};
        t['<'] = kHasLess | kHasEscapable;
        t['.'] = kHasDot;
        t['&'] = t['>'] = t['"'] = kHasEscapable;
        t[static_cast<unsigned char>(kRawLess)] = t[static_cast<unsigned char>(kRawGreater)] = kHasRaw;
        t[static_cast<unsigned char>(kFontMarker)] = t[static_cast<unsigned char>(kAnchorMarker)]
            = t[static_cast<unsigned char>(kImageMarker)] = kHasMarker;
        return t;
    }();
    unsigned flags = 0;
    for (std::size_t i = 0; i < n; ++i)
        flags |= table[static_cast<unsigned char>(p[i])];
    return flags;
}

#ifdef __SSE2__
// Sixteen bytes at a time: one comparison for each byte value of interest.
unsigned scanLine(std::string_view line)
{
    const char* p = line.data();
    std::size_t n = line.size();
    __m128i less = _mm_setzero_si128(), dot = less, escapable = less, raw = less, marker = less;
    const auto is = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    // Each compare gives 0xFF in the bytes equal to c. ORing the results keeps, for each class,
    // whether any chunk had such a byte.
    for (; n >= 16; p += 16, n -= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        less = _mm_or_si128(less, is(v, '<'));
        dot = _mm_or_si128(dot, is(v, '.'));
        escapable = _mm_or_si128(escapable, _mm_or_si128(_mm_or_si128(is(v, '&'), is(v, '>')), is(v, '"')));
        raw = _mm_or_si128(raw, _mm_or_si128(is(v, kRawLess), is(v, kRawGreater)));
        marker = _mm_or_si128(
            marker, _mm_or_si128(_mm_or_si128(is(v, kFontMarker), is(v, kAnchorMarker)), is(v, kImageMarker)));
    }
    // The last 0 to 15 bytes go through the table. Then any set byte in a class register sets that
    // class's flag, which gives the same flags as scanBytes over the whole line.
    unsigned flags = scanBytes(p, n);
    if (_mm_movemask_epi8(less))
        flags |= kHasLess | kHasEscapable;
    if (_mm_movemask_epi8(dot))
        flags |= kHasDot;
    if (_mm_movemask_epi8(escapable))
        flags |= kHasEscapable;
    if (_mm_movemask_epi8(raw))
        flags |= kHasRaw;
    if (_mm_movemask_epi8(marker))
        flags |= kHasMarker;
    return flags;
}
#else
unsigned scanLine(std::string_view line)
{
    return scanBytes(line.data(), line.size());
}
#endif
} // namespace

void convertMarkToStringName(PageLines& lines, EmbeddedTagStore& store)
{
    try {
        std::string line; // one working copy, its buffer reused line after line
        // The lines the second pass has to look at: those with raw or marker
        // bytes, and those the first pass may have given tokens (a bit a
        // line, so that a large page of short lines is not charged for it).
        std::vector<bool> second(lines.size(), false);
        // First pass: mask, embed and escape, line by line.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const unsigned flags = scanLine(lines[i]);
            // A '<' alone marks the line for the second pass, because embedding writes marker
            // tokens that must be restored there.
            if (flags & (kHasRaw | kHasMarker | kHasLess))
                second[i] = true;
            // Lines shorter than 4 bytes, and lines with none of & < > ", are not changed in this
            // pass.
            if (lines[i].size() < 4 || !(flags & (kHasLess | kHasEscapable)))
                continue;
            line.assign(lines[i]);
            if (flags & kHasLess) {
                // Masking comes first, so the protected tags lose their '<' and '>' before
                // escaping; this function leaves them masked. Font, then anchor, then image tags
                // become tokens, so escapeHtmlInPlace never sees their markup.
                maskProtectedTags(line);
                embedFontTags(line, store);
                embedAnchorTags(line, store);
                // Image tags need a '.' for their extension.
                if (flags & kHasDot)
                    embedImageTags(line, store);
            }
            if (flags & kHasEscapable)
                escapeHtmlInPlace(line);
            lines.set(i, line);
        }
        // Second pass, after all escaping: raw bytes become real '<' and '>', which stay markup
        // because escaping is already done.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!second[i])
                continue;
            // The flags are taken again from the changed line, since the first pass may have added
            // tokens.
            const unsigned flags = scanLine(lines[i]);
            if (!(flags & (kHasRaw | kHasMarker)))
                continue;
            line.assign(lines[i]);
            if (flags & kHasRaw) {
                for (char& c : line) {
                    if (c == kRawLess)
                        c = '<';
                    else if (c == kRawGreater)
                        c = '>';
                }
            }
            // Tokens are restored kind by kind in this order, and each stored text goes back in as
            // it was, unescaped.
            if (flags & kHasMarker)
                for (char marker : { kFontMarker, kAnchorMarker, kImageMarker })
                    restoreEmbedded(line, marker, store);
            lines.set(i, line);
        }
    } catch (const std::exception& e) {
        // A std::exception from either pass leaves as a SheafError whose message begins with this
        // line.
        throw SheafError(std::string("ConvertMarkToStringName error\n") + e.what());
    }
}

} // namespace sheaf::html
