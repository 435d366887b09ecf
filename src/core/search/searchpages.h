#pragma once
// Text search over the page files of a range of items, and the replacement
// of a string throughout a page file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sheaf::project {
class Outline;
}

namespace sheaf::search {

// The three ranges of the search and the tool runner, over absolute indexes.
enum class Range { CurrentPage = 0, SelectedAndBelow = 1, AllPages = 2 };
struct IndexRange {
    std::size_t first = 0;
    std::size_t last = 0; // inclusive
    bool empty = true;
};
IndexRange rangeFor(const project::Outline& outline, Range range, std::size_t selected);

// The text search's rule for one page: a match of the bytes of needle lies
// within one line (a line ends at LF or CR LF, which belong to no line; the
// text after the last line break is a line too). The exact bytes may match
// anywhere, also from the trail byte of a character; with matchCase off, a
// match that starts where a character starts also compares whole characters
// folded (casefold.h), so ア never matches ヂ.
bool textContains(std::string_view text, std::string_view needle, bool matchCase);

// The first match of needle in text by the rule of textContains, widened to
// whole characters (a match from a trail byte marks the character it starts
// in): bytes [begin, end); nullopt when the text holds none.
struct MatchSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};
std::optional<MatchSpan> firstMatch(std::string_view text, std::string_view needle, bool matchCase);

// The message that refuses a search text, nullopt when it can be used: a
// text that ends in a lone lead byte could only match by splitting a character.
std::optional<std::string> searchTextProblem(std::string_view text);
// The search dialogs' check of a typed search text: empty, then
// searchTextProblem. (The commands refuse an empty text as a usage error.)
std::optional<std::string> checkSearchText(std::string_view text);
struct SearchResult {
    std::vector<std::size_t> found; // absolute indexes, ascending
    std::vector<std::size_t> skipped; // pages that could not be opened
};

// Searches the page files of the items first..last (throws SheafError for a
// text that searchTextProblem refuses). Files are only read:
// opened read-only, never lengthened, re-dated or locked. step() runs after
// each item.
SearchResult findInPages(const project::Outline& outline, std::size_t first, std::size_t last, std::string_view text,
    bool matchCase, const std::function<void()>& step = {});

// "(0037) " + caption: the result line of an absolute index.
std::string resultLine(std::size_t absoluteIndex, const std::string& caption);
// The absolute index in a result line; -1 when it holds none.
long indexOfResultLine(const std::string& line);

// Replaces search by replace throughout a file (PageReplacer): nothing when
// the file lacks search in exact case where a character starts, or when the
// replacement would give the same bytes; matches never overlap, never start
// inside a double-byte character, and compare whole characters folded when
// matchCase is off; every byte of the file is kept (also after a NUL). The
// file is replaced atomically with its permissions kept.
class PageReplacer {
public:
    explicit PageReplacer(std::string path)
        : m_path(std::move(path))
    {
    }
    enum class Outcome { Unchanged, Replaced, Failed };
    // Failed: error() tells why (the file and the system's reason).
    Outcome replaceInPage(const std::string& search, const std::string& replace, bool matchCase);
    const std::string& error() const { return m_error; }

private:
    std::string m_path;
    std::string m_error;
};

// The replaced text in out; false (out undefined) when the file would stay as it is.
bool replaceText(
    std::string_view text, const std::string& search, const std::string& replace, bool matchCase, std::string& out);

struct ReplaceResult {
    std::vector<std::string> rewritten; // page paths, in index order
    std::vector<std::string> titles; // the title each rewritten page's new text gives
    std::vector<std::pair<std::string, std::string>> failed; // path, message
};
// Runs the replacement over the page files of first..last (missing files skipped).
ReplaceResult replacePages(const project::Outline& outline, std::size_t first, std::size_t last,
    const std::string& search, const std::string& replace, bool matchCase, const std::function<void()>& step = {});

// The items first..last whose page file the replacement rewrote, ascending;
// each takes the title of its page's new first line, as a visit would.
std::vector<std::size_t> takeRewrittenTitles(
    project::Outline& outline, std::size_t first, std::size_t last, const ReplaceResult& result);

} // namespace sheaf::search
