// sheaf-convertdir DIR [ROUNDS] [SETTINGS]: the converter alone on every file
// of DIR (page text in Shift-JIS), read into memory first; each round converts
// every page as batch conversion does (one converter, the HTML handed on
// piece by piece into a reused buffer) and the best round's MB/s of page text
// is printed. For comparing with other converters on the same text.
#include "core/html/texttohtml.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: sheaf-convertdir DIR [ROUNDS] [SETTINGS]\n", stderr);
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
    std::vector<std::string> pages;
    std::size_t bytes = 0;
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::directory_iterator(argv[1]))
        if (e.is_regular_file())
            paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        pages.push_back(s.str());
        bytes += pages.back().size();
    }
    sheaf::html::TextToHtml converter(argc > 3 ? argv[3] : "/nonexistent/settings.ini");
    std::string html;
    std::size_t failed = 0;
    std::size_t htmlBytes = 0;
    double best = 0;
    for (int r = 0; r < rounds; ++r) {
        failed = 0;
        htmlBytes = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const auto& page : pages) {
            html.clear();
            try {
                converter.convertTextTo(std::string(page), [&html](std::string_view piece) { html += piece; });
            } catch (const std::exception&) {
                ++failed;
            }
            htmlBytes += html.size();
            converter.clearPageStores();
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::max(best, static_cast<double>(bytes) / s / 1e6);
    }
    std::printf(
        "sheaf: %.0f MB/s, %.1f ms a round (%zu pages, %zu bytes of Shift-JIS, %zu bytes of HTML, %zu failed, best of %d rounds)\n",
        best, static_cast<double>(bytes) / best / 1e3, pages.size(), bytes, htmlBytes, failed, rounds);
    return 0;
}
