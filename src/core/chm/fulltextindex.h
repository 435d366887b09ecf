#pragma once
// The full-text index of a compiled help file (its $FIftiMain object): a
// tree of the terms of every topic (fulltextterms.h), each term with the
// topics that hold it and the positions where.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sheaf::chm {

struct FullTextTopic {
    std::uint32_t index = 0; // the topic's entry in the topic table (#TOPICS)
    std::u16string title; // as the topic table holds it
    std::u16string text; // the page's readable text (html::extractText)
};

// The topic of a page: its text and, when title is empty, the page's own title.
FullTextTopic fullTextTopic(std::uint32_t index, std::string_view sjisTitle, std::string_view sjisHtml);

struct FullTextStats {
    std::uint64_t topics = 0;
    std::uint64_t occurrences = 0; // terms indexed, each occurrence counted
    std::uint64_t terms = 0; // distinct terms (a term in titles counts again)
    std::uint64_t leaves = 0;
    std::uint16_t depth = 0; // levels of the tree counting the leaves
};

// The bytes of the $FIftiMain object for the given topics, with Shift-JIS
// terms (code page 932, language 0x411). Topics come in increasing order of
// index (std::invalid_argument otherwise); a topic without text adds nothing,
// and no topics give a valid index that finds nothing. A title's terms are
// listed apart for readers' search of titles and also with the text's.
// Readers find a topic by any Latin word of it (ASCII case ignored) and by
// any piece of a run of Japanese up to kRunTermChars characters
// (fulltextterms.h), searching the index by prefix. Throws SheafError when
// the index would pass 4 GB. stats, when given, receives its figures.
std::string buildFullTextIndex(const std::vector<FullTextTopic>& topics, FullTextStats* stats = nullptr);

} // namespace sheaf::chm
