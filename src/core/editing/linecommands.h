#pragma once
// The text editor's line commands on Shift-JIS lines: sorting and joining,
// and which lines a selection hands them.
#include <string>
#include <vector>

namespace sheaf::editing {

// Lines first..last, 0-based, both included.
struct LineSpan {
    int first = 0;
    int last = 0;
};

// The lines a line command takes from a selection that runs from line
// startLine to line endLine, ending at column endColumn of that line. A
// selection that ends at the start of a later line does not take that line:
// selecting whole lines with the mouse or Shift+Down ends there.
LineSpan takenLines(int startLine, int endLine, int endColumn);

// Sorted in the locale order without regard to case (ties keep their order); descending
// is the ascending order reversed.
std::vector<std::string> sortLines(std::vector<std::string> lines, bool descending);

// The lines joined into paragraphs: each trimmed (trimEx); a non-empty line
// but the last contributes itself and the separator, an empty one two line
// breaks (CR LF CR LF), so that a blank line between paragraphs survives;
// the last contributes itself, or one line break when it is empty.
std::string joinLines(const std::vector<std::string>& lines, const std::string& separator);

} // namespace sheaf::editing
