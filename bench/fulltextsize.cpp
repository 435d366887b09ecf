// sheaf-fulltextsize DIR...: the full-text index of a compiled help file over
// the HTML pages of the folders (each page a topic, in name order): its size
// against the pages' text, its figures and the time to build it. For the
// manual: build/manual/html; for generated pages: sheaf-genproject with
// --pages, then sheaf html.
#include "core/chm/fulltextindex.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: sheaf-fulltextsize DIR...\n", stderr);
        return 2;
    }
    std::vector<std::filesystem::path> pages;
    for (int i = 1; i < argc; ++i)
        for (const auto& e : std::filesystem::recursive_directory_iterator(argv[i]))
            if (e.path().extension() == ".htm" || e.path().extension() == ".html")
                pages.push_back(e.path());
    std::sort(pages.begin(), pages.end());
    const auto start = std::chrono::steady_clock::now();
    std::vector<sheaf::chm::FullTextTopic> topics;
    std::uint64_t htmlBytes = 0, textChars = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::ifstream in(pages[i], std::ios::binary);
        const std::string html(std::istreambuf_iterator<char>(in), {});
        htmlBytes += html.size();
        topics.push_back(sheaf::chm::fullTextTopic(static_cast<std::uint32_t>(i), "", html));
        textChars += topics.back().title.size() + topics.back().text.size();
    }
    const auto extracted = std::chrono::steady_clock::now();
    sheaf::chm::FullTextStats stats;
    const std::string index = sheaf::chm::buildFullTextIndex(topics, &stats);
    const auto built = std::chrono::steady_clock::now();
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::printf("pages %zu, HTML %llu bytes, text %llu characters\n", pages.size(),
        static_cast<unsigned long long>(htmlBytes), static_cast<unsigned long long>(textChars));
    std::printf("index %zu bytes (%.2f a character of text), %llu terms, %llu places, %llu leaves, depth %u\n",
        index.size(), textChars ? static_cast<double>(index.size()) / static_cast<double>(textChars) : 0.0,
        static_cast<unsigned long long>(stats.terms), static_cast<unsigned long long>(stats.occurrences),
        static_cast<unsigned long long>(stats.leaves), stats.depth);
    std::printf(
        "text %.0f ms, index %.0f ms, peak %ld KB\n", ms(start, extracted), ms(extracted, built), usage.ru_maxrss);
    return 0;
}
