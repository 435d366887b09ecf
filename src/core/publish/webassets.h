#pragma once
// The fixed files of the web help: its style sheet, its script, and the
// small script every topic page gets so that the frame around it follows
// the links read inside it.
#include <string>

namespace sheaf::publish {

extern const char* const kWebCss;
extern const char* const kWebScript;
extern const char* const kTopicScript;

// index.html for a help titled `title` (UTF-8, HTML-escaped here).
std::string webIndexPage(const std::string& titleUtf8);

} // namespace sheaf::publish
