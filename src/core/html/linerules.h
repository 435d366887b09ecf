#pragma once
// Classification of the lines of a page.
#include <string>
#include <string_view>
#include <vector>

#include "core/html/pagelines.h"

namespace sheaf::html {

enum class LineStyle { RawHeading, Placeholder, Rule, Bullet, Numbered, TableRow, Empty, Plain };

LineStyle checkPatternStyle(std::string_view line);

// Cells separated by runs of tabs.
std::vector<std::string> splitWithTab(std::string_view line);
// The same as views into the line.
std::vector<std::string_view> splitWithTabViews(std::string_view line);

bool isKeywordLine(std::string_view line, const std::vector<std::string>& keywords);

// Deletes every line whose first five bytes are "-----".
void deleteDottedLine(PageLines& lines);

// trimEx on every line.
void trimAllList(PageLines& lines);

// True when the last character (not just the last byte) is the full-width "＠".
bool endsWithAtMark(std::string_view line);
// The first bytes are compared before anything is called: most lines differ there.
inline bool startsWith(std::string_view line, std::string_view prefix)
{
    return line.size() >= prefix.size()
        && (prefix.empty() || (line[0] == prefix[0] && line.compare(0, prefix.size(), prefix) == 0));
}

} // namespace sheaf::html
