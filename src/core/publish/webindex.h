#pragma once
// The search index of the web help: for every pair of neighbouring
// characters (a bigram) of the folded page texts, the pages holding it.
// Japanese has no spaces, so any word of two or more characters is found by
// its bigrams; a one-character word by every bigram it is part of. Written
// as a script that defines SHEAF_INDEX, loaded by a script tag so that it
// works from file:// where a page cannot fetch files.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sheaf::publish {

class WebIndex {
public:
    // Adds the next page (pages are numbered 0, 1, ... in the order added).
    void addPage(std::u16string_view text);
    // The script: SHEAF_INDEX={"bigram":"postings",...}; UTF-8.
    std::string script() const;
    // Characters a query is split at besides blanks (punctuation).
    static bool isSeparator(char16_t c);

private:
    std::map<std::u16string, std::vector<std::size_t>> m_postings;
    std::size_t m_pages = 0;
};

// Page numbers as ascending deltas in a base-32 variable length code over
// script-safe characters: a digit from "0-9A-V" ends a number, one from
// "W-Za-z-_" carries five more bits.
std::string encodePostings(const std::vector<std::size_t>& pages);
std::vector<std::size_t> decodePostings(std::string_view code);

// text as a JavaScript string literal's content (UTF-8; quotes, backslashes,
// controls and line separators escaped).
std::string jsString(std::u16string_view text);

} // namespace sheaf::publish
