#pragma once
// Text made safe inside HTML: & < > " as character references, every other
// byte or unit as it is, so that the result may stand in element text and in
// a quoted attribute. None of the four bytes occurs inside a Shift-JIS
// character, so Shift-JIS text is escaped byte by byte.
#include <string>
#include <string_view>

namespace sheaf::html {

// In place: a text without any of the four is left untouched, without an
// allocation (the converter escapes every line).
void escapeHtmlInPlace(std::string& text);
std::string escapeHtml(std::string_view text);
std::u16string escapeHtml(std::u16string_view text);

} // namespace sheaf::html
