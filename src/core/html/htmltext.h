#pragma once
// The readable text of an HTML page: what search looks at. Pages are
// Shift-JIS bytes; the text is UTF-16 with tags, comments, scripts and
// style sheets removed and character references decoded.
#include <string>
#include <string_view>

namespace sheaf::html {

// &amp; &lt; &gt; &quot; &apos; &nbsp; &copy; &reg; and numeric references
// decoded; an unknown or unterminated reference stays as it is.
std::u16string decodeEntities(std::u16string_view text);
// The same over Shift-JIS bytes (a character without a Shift-JIS form becomes '?').
std::string decodeEntitiesSjis(std::string_view bytes);

struct PageText {
    std::u16string title; // the <title>, else the first heading; entities decoded
    std::u16string text; // the body's text, runs of white space made one blank
};
PageText extractText(std::string_view sjisHtml);

// Latin letters lowered (ASCII, full-width, Latin-1 and Greek/Cyrillic
// capitals), one UTF-16 unit at a time: search ignores their case.
char16_t foldChar(char16_t c);
void foldCase(std::u16string& text);

// True for characters that separate words in a query (ASCII and full-width blanks).
inline bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\u3000' || c == u'\u00a0';
}

} // namespace sheaf::html
