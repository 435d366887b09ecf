#include "publish/webindex.h"

#include "publish/htmltext.h"

#include <cstdio>
#include <unordered_set>

namespace sheaf::publish {
namespace {

constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

bool WebIndex::isSeparator(char16_t c)
{
    if (isBlank(c))
        return true;
    if (c < 0x80)
        return !((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_');
    // Japanese punctuation and full-width ASCII punctuation.
    return (c >= 0x3000 && c <= 0x3003) || (c >= 0x3008 && c <= 0x3011) || c == 0x30FB ||
           (c >= 0xFF01 && c <= 0xFF0F && c != 0xFF0D) || (c >= 0xFF1A && c <= 0xFF20) || c == 0x2026;
}

void WebIndex::addPage(std::u16string_view text)
{
    std::u16string folded(text);
    foldCase(folded);
    std::unordered_set<std::u16string> seen;
    for (std::size_t i = 0; i + 1 < folded.size(); ++i) {
        if (isSeparator(folded[i]) || isSeparator(folded[i + 1]))
            continue;
        std::u16string gram = folded.substr(i, 2);
        if (seen.insert(gram).second)
            m_postings[gram].push_back(m_pages);
    }
    // A word of one character between separators has no bigram of its own.
    for (std::size_t i = 0; i < folded.size(); ++i) {
        const bool alone = !isSeparator(folded[i]) && (i == 0 || isSeparator(folded[i - 1])) &&
                           (i + 1 == folded.size() || isSeparator(folded[i + 1]));
        if (alone) {
            std::u16string gram(1, folded[i]);
            if (seen.insert(gram).second)
                m_postings[gram].push_back(m_pages);
        }
    }
    ++m_pages;
}

std::string WebIndex::script() const
{
    std::string out = "SHEAF_INDEX={";
    bool first = true;
    for (const auto& [gram, pages] : m_postings) {
        if (!first)
            out += ',';
        first = false;
        out += '"';
        out += jsString(gram);
        out += "\":\"";
        out += encodePostings(pages);
        out += '"';
    }
    out += "};\n";
    return out;
}

std::string encodePostings(const std::vector<std::size_t>& pages)
{
    std::string out;
    std::size_t previous = 0;
    for (std::size_t page : pages) {
        std::size_t delta = page - previous;
        previous = page;
        char digits[16];
        int n = 0;
        digits[n++] = kDigits[delta & 31];
        for (delta >>= 5; delta; delta >>= 5)
            digits[n++] = kDigits[32 + (delta & 31)];
        while (n)
            out += digits[--n];
    }
    return out;
}

std::vector<std::size_t> decodePostings(std::string_view code)
{
    std::vector<std::size_t> pages;
    std::size_t value = 0, page = 0;
    for (char c : code) {
        const std::size_t d = kDigits.find(c);
        if (d == std::string_view::npos)
            break;
        if (d >= 32) {
            value = value * 32 + (d - 32);
        } else {
            page += value * 32 + d;
            pages.push_back(page);
            value = 0;
        }
    }
    return pages;
}

std::string jsString(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x2028 || c == 0x2029 || c == u'<') {
            // '<' keeps "</script>" out of a script.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

} // namespace sheaf::publish
