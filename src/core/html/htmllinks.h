#pragma once
// The links and anchors of an HTML page, read from its Shift-JIS bytes.
// Markup characters never occur as trail bytes, so tags are found byte by
// byte; attribute values are taken whole, so text inside them is never
// mistaken for markup.
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace sheaf::html {

struct PageLinks {
    std::vector<std::string> targets; // href and src values, references decoded, in page order
    std::unordered_set<std::string> anchors; // id values, and name values of <a>
};
PageLinks scanLinks(std::string_view html);

// A link's target split into its parts: "P2.htm?x=1#intro" gives path
// "P2.htm" and fragment "intro" (both percent-decoded).
struct LinkTarget {
    bool external = false; // a scheme (http:, mailto:, ...) or "//host"
    std::string path; // empty for an anchor in the same page
    std::string fragment;
};
LinkTarget splitTarget(std::string_view target);

} // namespace sheaf::html
