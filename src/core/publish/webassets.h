#pragma once
// The fixed files of the web help: its style sheet, its scripts, and the
// small script every topic page gets so that the frame around it follows
// the links read inside it.
#include <string>

namespace sheaf::publish {

extern const char* const kWebCss;
extern const char* const kWebScript; // sheaf-web.js: contents, keywords, tabs, topics
extern const char* const kSearchScript; // sheaf-search.js: the search and its results
extern const char* const kTopicScript; // sheaf-topic.js, loaded by every topic

// index.html for a help titled `title` (UTF-8, HTML-escaped here).
std::string webIndexPage(const std::string& titleUtf8);

} // namespace sheaf::publish
