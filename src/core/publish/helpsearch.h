#pragma once
// Full-text search over a compiled help file. Every topic is read once,
// decoded from Shift-JIS, stripped of markup and folded; a query then scans
// that text. Japanese has no spaces between words, so a word is found
// wherever its characters stand in a row; Latin case is ignored and every
// word of a query must be in a topic.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sheaf::chm {
class ChmFile;
}

namespace sheaf::publish {

struct HelpTopic {
    std::string path; // inside the help file, without the leading '/': "html/P0000003.htm"
    std::string title; // Shift-JIS: the contents entry's name, else the page's title
};

struct HelpHit {
    std::size_t topic; // index into topics()
    std::size_t titleWords; // words of the query found in the title
    std::size_t count; // occurrences of the query's words in the text
};

// The words of a query: split at blanks (ASCII and full-width), folded, each once.
std::vector<std::u16string> queryWords(std::u16string_view query);

class HelpSearch {
public:
    // Reads every page of the help file: the contents' topics in their
    // order, then any other HTML page.
    explicit HelpSearch(const chm::ChmFile& chm);
    // For tests and the web help: topics given with their page bytes.
    HelpSearch() = default;
    void addTopic(HelpTopic topic, std::string_view sjisHtml);

    const std::vector<HelpTopic>& topics() const { return m_topics; }
    // The topics holding every word; title hits first, then by count, then
    // in contents order. An empty query finds nothing.
    std::vector<HelpHit> search(std::u16string_view query) const;

private:
    std::vector<HelpTopic> m_topics;
    std::vector<std::u16string> m_titles; // folded
    std::u16string m_text; // every topic's folded text, each followed by a NUL
    std::vector<std::size_t> m_starts; // where each topic's text begins in m_text
};

} // namespace sheaf::publish
