#pragma once
// The search data of the web help, written as script files so that a page
// opened from disk (file://), which cannot fetch files, loads them with
// script tags, and only on the first search:
//  - search/index-K.js: for every one- and two-character piece of the folded
//    page texts (title and text; pieces never span a blank), the pages
//    holding it and how often. Japanese has no spaces, so any word is found
//    by its pieces. A word of one or two characters is its own piece and
//    needs nothing more; a longer one gets candidates from its pieces, which
//    the page text then confirms.
//    The pieces are spread over the shards by pieceShard(), so a query loads
//    only the shards of its own pieces.
//  - search/text-N.js: the page texts, in runs of consecutive pages, for
//    confirming candidates, counting and excerpts.
//  - a manifest (SHEAF_SEARCH) naming the shards, kept in toc.js.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sheaf::publish {

struct Posting {
    std::uint32_t page = 0;
    std::uint32_t count = 1; // occurrences, none overlapping the one before
};

struct WebSearchFiles {
    std::string manifest; // SHEAF_SEARCH={...};
    std::vector<std::string> indexShards; // search/index-K.js
    std::vector<std::string> textShards; // search/text-N.js
};

class WebIndex {
public:
    // Adds the next page (pages are numbered 0, 1, ... in the order added).
    void addPage(std::u16string_view title, std::u16string_view text);
    std::size_t pages() const { return m_texts.size(); }
    // The scripts, UTF-8. Shards aim at about shardBytes each.
    WebSearchFiles files(std::size_t shardBytes = 96 * 1024) const;

private:
    std::unordered_map<std::uint64_t, std::vector<Posting>> m_postings;
    std::vector<std::u16string> m_texts;
};

// The shard of a piece of one or two UTF-16 units; the page's script computes
// the same.
std::size_t pieceShard(std::u16string_view piece, std::size_t shards);

// Postings as numbers in a base-32 variable length code over script-safe
// characters (a digit from "0-9A-V" ends a number, one from "W-Za-z-_"
// carries five more bits): for each page its distance from the page before
// (ascending), then its count less one.
std::string encodePostings(const std::vector<Posting>& postings);
std::vector<Posting> decodePostings(std::string_view code);

// text as a JavaScript string literal's content (UTF-8; quotes, backslashes,
// controls and line separators escaped).
std::string jsString(std::u16string_view text);

} // namespace sheaf::publish
