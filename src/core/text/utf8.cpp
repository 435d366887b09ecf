/*
 * Decodes UTF-8 to UTF-16 strictly, giving nullopt for the whole text on any malformed input: bad
 * lead or continuation bytes, truncated sequences, overlong forms, surrogates and values past
 * U+10FFFF. Supplementary code points are split into surrogate pairs. escapedBytes keeps printable
 * ASCII and writes every other byte as \xHH.
 */
#include "core/text/utf8.h"

#include <cstdio>

namespace sheaf::text {

std::optional<std::u16string> decodeUtf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i++]);
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            continue;
        }
        int extra = 0;
        char32_t c = 0;
        char32_t least = 0; // below this the form is overlong
        // C0 and C1 could only start overlong two-byte forms, and stray continuation bytes 80-BF
        // match no branch, so both are rejected.
        if (b >= 0xC2 && b < 0xE0) {
            extra = 1;
            c = b & 0x1F;
            least = 0x80;
        } else if (b >= 0xE0 && b < 0xF0) {
            extra = 2;
            c = b & 0x0F;
            least = 0x800;
        } else if (b >= 0xF0 && b < 0xF5) {
            extra = 3;
            c = b & 0x07;
            least = 0x10000;
        } else {
            return std::nullopt;
        }
        for (int k = 0; k < extra; ++k) {
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
        }
        // For example, E0 80 80 yields 0, which is below 0x800, so it is rejected as overlong.
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return std::nullopt;
        // U+1F600 minus 0x10000 is 0xF600, which gives the pair D83D DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string escapedBytes(std::string_view bytes)
{
    std::string out;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x7F) {
            out += ch;
        } else {
            char hex[8];
            // Each escaped byte writes four characters plus the terminator, which fits in hex.
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

} // namespace sheaf::text
