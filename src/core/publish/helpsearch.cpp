/*
 * Builds a searchable text of a compiled help file and ranks topics for a query. The constructor
 * gathers topic paths from the contents sitemap, with fragments and the leading slash stripped and
 * case-insensitive duplicates dropped. It then adds the file's other HTML objects in sorted order
 * and passes each readable page to addTopic. addTopic appends the folded title and text to one
 * string, ending each topic with a NUL, and records where each topic starts. search scans that
 * string for the longest query word, maps each match to its topic through the start offsets, drops
 * topics that lack another word, and ranks the rest.
 */
#include "core/publish/helpsearch.h"

#include "core/chm/chmfile.h"
#include "core/html/htmltext.h"
#include "core/text/sjis.h"
#include "core/text/text.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace sheaf::publish {
namespace {

bool isHtmlObject(const std::string& path)
{
    const std::string lower = text::asciiLower(path);
    // A name that is only ".htm" is not taken.
    return lower.size() > 4 && (lower.ends_with(".htm") || lower.ends_with(".html"));
}

std::size_t countIn(std::u16string_view text, std::u16string_view word)
{
    std::size_t n = 0;
    // Counts matches that do not overlap: "aa" in "aaa" counts once. The words passed come from
    // queryWords, which never yields an empty word.
    for (std::size_t at = text.find(word); at != std::u16string_view::npos; at = text.find(word, at + word.size()))
        ++n;
    return n;
}

} // namespace

std::vector<std::u16string> queryWords(std::u16string_view query)
{
    std::vector<std::u16string> words;
    std::size_t at = 0;
    while (at < query.size()) {
        while (at < query.size() && html::isBlank(query[at]))
            ++at;
        std::size_t end = at;
        while (end < query.size() && !html::isBlank(query[end]))
            ++end;
        // A run of blanks gives no word.
        if (end > at) {
            std::u16string word(query.substr(at, end - at));
            html::foldCase(word);
            // Duplicates are compared after folding, so "Help help" gives one word.
            if (std::find(words.begin(), words.end(), word) == words.end())
                words.push_back(std::move(word));
        }
        at = end;
    }
    return words;
}

HelpSearch::HelpSearch(const chm::ChmFile& chm)
{
    std::vector<std::string> paths;
    std::unordered_map<std::string, std::string> names;
    std::set<std::string> seen;
    // Without a readable contents file, only the other HTML objects are indexed, titled by their
    // pages.
    if (const auto contents = chm.read(chm.contentsFile()))
        for (const auto& entry : chm::parseSitemap(*contents)) {
            std::string path = entry.local;
            // "a.htm#top" and "/a.htm" both become "a.htm", the form HelpTopic keeps.
            if (const std::size_t hash = path.find('#'); hash != std::string::npos)
                path.resize(hash);
            if (!path.empty() && path.front() == '/')
                path.erase(0, 1);
            // seen is lower-cased, so "A.htm" and "a.htm" make one topic, and names keeps the
            // first spelling's entry name.
            if (!path.empty() && seen.insert(text::asciiLower(path)).second) {
                paths.push_back(path);
                names[path] = entry.name;
            }
        }
    std::vector<std::string> others;
    // Object names are compared and kept without their first character, the leading '/'.
    for (const std::string& object : chm.objects())
        if (isHtmlObject(object) && !seen.count(text::asciiLower(object.substr(1))))
            others.push_back(object.substr(1));
    // Sorted so that pages outside the contents come after it in a fixed order.
    std::sort(others.begin(), others.end());
    paths.insert(paths.end(), others.begin(), others.end());

    for (const std::string& path : paths)
        if (const auto page = chm.read("/" + path)) {
            const auto name = names.find(path);
            addTopic({ path, name == names.end() ? std::string() : name->second }, *page);
        }
}

void HelpSearch::addTopic(HelpTopic topic, std::string_view sjisHtml)
{
    html::PageText page = html::extractText(sjisHtml);
    if (topic.title.empty())
        topic.title = page.title.empty() ? topic.path : sjis::fromUtf16(page.title);
    std::u16string title = sjis::toUtf16(topic.title);
    html::foldCase(title);
    html::foldCase(page.text);
    // The start is recorded before appending, so m_starts[i] is where topic i begins.
    m_starts.push_back(m_text.size());
    // The title is searched with the text: a contents name need not be on the page.
    m_text += title;
    m_text += u' ';
    m_text += page.text;
    // The NUL keeps a match from running out of one topic into the next.
    m_text += u'\0';
    m_topics.push_back(std::move(topic));
    m_titles.push_back(std::move(title));
}

std::vector<HelpHit> HelpSearch::search(std::u16string_view query) const
{
    std::vector<std::u16string> words = queryWords(query);
    std::vector<HelpHit> hits;
    if (words.empty() || m_topics.empty())
        return hits;
    // The longest word is the rarest as a rule: one pass over all text finds
    // its topics, and only those are searched for the other words.
    std::stable_sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    const std::u16string_view text = m_text;
    const std::u16string& first = words.front();
    std::size_t topic = 0;
    for (std::size_t at = text.find(first); at != std::u16string_view::npos; at = text.find(first, at + first.size())) {
        // Matches come in rising order, so the topic index only moves forward across the whole
        // scan.
        while (topic + 1 < m_starts.size() && m_starts[topic + 1] <= at)
            ++topic;
        // Further matches in the same topic add to its last hit.
        if (hits.empty() || hits.back().topic != topic)
            hits.push_back({ topic, 0, 0 });
        ++hits.back().count;
    }
    std::erase_if(hits, [&](HelpHit& hit) {
        const std::size_t begin = m_starts[hit.topic];
        // The last topic runs to the end of m_text.
        const std::size_t end = hit.topic + 1 < m_starts.size() ? m_starts[hit.topic + 1] : m_text.size();
        const std::u16string_view slice = text.substr(begin, end - begin);
        // Word 0 was counted in the scan. Any other word missing from the topic removes the hit.
        for (std::size_t w = 1; w < words.size(); ++w) {
            const std::size_t n = countIn(slice, words[w]);
            if (n == 0)
                return true;
            hit.count += n;
        }
        // Every query word found in the folded title counts, the first word included.
        for (const auto& word : words)
            if (m_titles[hit.topic].find(word) != std::u16string::npos)
                ++hit.titleWords;
        return false;
    });
    // Stable, so ties keep topic order. Hits with (titleWords, count) of (0, 5) and (1, 2) come
    // out as (1, 2) first.
    std::stable_sort(hits.begin(), hits.end(), [](const HelpHit& a, const HelpHit& b) {
        if (a.titleWords != b.titleWords)
            return a.titleWords > b.titleWords;
        return a.count > b.count;
    });
    return hits;
}

} // namespace sheaf::publish
