/*
 * Finds the link targets and anchor names of a page by walking its bytes from one '<' to the next,
 * and splits a single target into its parts. scanLinks skips comments and reads each tag's name.
 * It then hands the tag's attributes to readAttributes through a callback, which files href and
 * src values as targets and id values, plus name values on <a>, as anchors. It jumps over the
 * content of script and style with findCloseTag. splitTarget does not use the scan: it takes one
 * target string, decides whether it is external, and percent-decodes the local parts.
 */
#include "core/html/htmllinks.h"

#include "core/html/htmltext.h"
#include "core/text/text.h"

namespace sheaf::html {
namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}
bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes %XX where both are hex digits of either case, so "%41" gives "A". A '%' not followed by
// two hex digits is copied as it is, so "%4" and "%zz" stay. The result may hold any byte, zero
// included.
std::string percentDecoded(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Reads the attributes of the tag whose name ends at `at`, up to its '>'.
// Calls take(name, value) with the name lower-cased; answers the position after '>'.
template <typename Take> std::size_t readAttributes(std::string_view html, std::size_t at, Take take)
{
    const std::size_t n = html.size();
    while (at < n) {
        // Blanks and stray '/' (as in "<br/>" or "<a/ href>") only separate attributes.
        while (at < n && (isSpace(html[at]) || html[at] == '/'))
            ++at;
        if (at >= n)
            break;
        if (html[at] == '>')
            return at + 1;
        const std::size_t nameStart = at;
        while (at < n && !isSpace(html[at]) && html[at] != '=' && html[at] != '>' && html[at] != '/')
            ++at;
        const std::string name = text::asciiLower(html.substr(nameStart, at - nameStart));
        while (at < n && isSpace(html[at]))
            ++at;
        std::string_view value;
        if (at < n && html[at] == '=') {
            ++at;
            while (at < n && isSpace(html[at]))
                ++at;
            if (at < n && (html[at] == '"' || html[at] == '\'')) {
                const char quote = html[at];
                const std::size_t end = html.find(quote, at + 1);
                // An unclosed quote runs the value to the end of the page, which also ends the
                // attribute loop.
                const std::size_t stop = end == std::string_view::npos ? n : end;
                value = html.substr(at + 1, stop - at - 1);
                at = stop == n ? n : stop + 1;
            } else {
                const std::size_t start = at;
                while (at < n && !isSpace(html[at]) && html[at] != '>')
                    ++at;
                value = html.substr(start, at - start);
            }
        }
        // An attribute with no '=' gets an empty value. An empty name occurs only right before
        // '=', and that attribute is dropped.
        if (!name.empty())
            take(name, value);
    }
    // No '>' before the end: the tag is taken to run to the end of the page.
    return n;
}

// Where "</tag" (any case) starts at or after `at`, the end when nowhere.
// Looks at each byte once: a copy of the rest of the page per <script> made
// a page of many of them quadratic.
std::size_t findCloseTag(std::string_view html, std::size_t at, std::string_view lowerTag)
{
    for (std::size_t i = html.find("</", at); i != std::string_view::npos; i = html.find("</", i + 1)) {
        // When fewer bytes follow this "</" than the tag name has, no later "</" can fit either.
        // Bytes are lowered with | 0x20, so "</SCRIPT" matches; the byte after the name is not
        // looked at.
        if (html.size() - i - 2 < lowerTag.size())
            break;
        bool same = true;
        for (std::size_t k = 0; k < lowerTag.size() && same; ++k)
            same = (html[i + 2 + k] | 0x20) == lowerTag[k];
        if (same)
            return i;
    }
    return html.size();
}

} // namespace

PageLinks scanLinks(std::string_view html)
{
    PageLinks links;
    std::size_t at = 0;
    while ((at = html.find('<', at)) != std::string_view::npos) {
        if (html.compare(at, 4, "<!--") == 0) {
            const std::size_t end = html.find("-->", at + 4);
            // An unclosed comment hides the rest of the page: nothing after it is scanned.
            if (end == std::string_view::npos)
                break;
            at = end + 3;
            continue;
        }
        std::size_t nameEnd = at + 1;
        while (nameEnd < html.size() && (isAsciiAlpha(html[nameEnd]) || (html[nameEnd] >= '0' && html[nameEnd] <= '9')))
            ++nameEnd;
        // A '<' not followed by a letter or digit (a closing tag, "<!DOCTYPE", a lone '<') is
        // stepped over by one byte.
        if (nameEnd == at + 1) {
            ++at;
            continue;
        }
        const std::string tag = text::asciiLower(html.substr(at + 1, nameEnd - at - 1));
        at = readAttributes(html, nameEnd, [&](const std::string& name, std::string_view value) {
            if (name == "href" || name == "src")
                links.targets.push_back(decodeEntitiesSjis(value));
            else if (name == "id" || (name == "name" && tag == "a"))
                links.anchors.insert(decodeEntitiesSjis(value));
        });
        // The scan resumes at the "</" of the closing tag, which the next round steps over because
        // '/' is no name byte. With no closing tag, the scan resumes at the end of the page.
        if (tag == "script" || tag == "style") {
            // Their content is no markup.
            at = findCloseTag(html, at, tag);
        }
    }
    return links;
}

LinkTarget splitTarget(std::string_view target)
{
    LinkTarget t;
    const std::string_view trimmed = text::trimExView(target);
    // A leading "//" is a host without a scheme.
    if (trimmed.rfind("//", 0) == 0) {
        t.external = true;
        return t;
    }
    // A scheme is two letters or more, so "C:\..." stays a path.
    std::size_t i = 0;
    while (i < trimmed.size()
        && (isAsciiAlpha(trimmed[i])
            || (i > 0
                && ((trimmed[i] >= '0' && trimmed[i] <= '9') || trimmed[i] == '+' || trimmed[i] == '-'
                    || trimmed[i] == '.'))))
        ++i;
    // Examples: "mailto:x" stops at i = 6 on ':' and is external; "C:\a" stops at i = 1 and stays
    // a path; "P2.htm" runs to the end with no ':' and is a path.
    if (i >= 2 && i < trimmed.size() && trimmed[i] == ':') {
        t.external = true;
        return t;
    }
    std::string_view rest = trimmed;
    // The fragment is cut off first, so in "a#b?c" the fragment is "b?c". A query before the '#'
    // is then dropped, which turns "P2.htm?x=1#intro" into the path "P2.htm".
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        t.fragment = percentDecoded(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const std::size_t query = rest.find('?'); query != std::string_view::npos)
        rest = rest.substr(0, query);
    t.path = percentDecoded(rest);
    return t;
}

} // namespace sheaf::html
