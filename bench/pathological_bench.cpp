// Pages built to be slow: 64 KB to 1 MB of one piece of markup repeated
// ("&", "<", "<script>", "<!--", "<script></script>"), through every scan a
// command makes over a page: the converter (`sheaf html`), the text
// extraction (`sheaf web`, `sheaf helpsearch`), the web help's copy of a
// topic (`sheaf web`), the link scan (`sheaf check
// --links`) and the text search (`sheaf search`). Each is fitted to O(n): a
// scan that reads the rest of the page again at every piece shows as O(n^2)
// and takes seconds at 1 MB instead of milliseconds.
#include "core/html/htmllinks.h"
#include "core/html/htmltext.h"
#include "core/html/texttohtml.h"
#include "core/publish/webtopic.h"
#include "core/search/searchpages.h"
#include "core/text/sjis.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace sheaf;

namespace {

const char* const kPieces[] = { "&", "<", "<script>", "<!--", "<script></script>" };

std::string page(const std::string& piece, std::size_t bytes)
{
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes)
        out += piece;
    out.resize(bytes);
    return out;
}

void finish(benchmark::State& state)
{
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void convertPage(benchmark::State& state, const std::string& piece)
{
    const std::string text = page(piece, static_cast<std::size_t>(state.range(0)));
    html::TextToHtml converter(""); // the default settings
    for (auto _ : state) {
        std::size_t out = 0;
        converter.convertTextTo(std::string(text), [&](std::string_view part) { out += part.size(); });
        converter.clearPageStores();
        benchmark::DoNotOptimize(out);
    }
    finish(state);
}

void extractText(benchmark::State& state, const std::string& piece)
{
    const std::string text = page(piece, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(html::extractText(text));
    finish(state);
}

void topicCopy(benchmark::State& state, const std::string& piece)
{
    const std::string text = page(piece, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(publish::webTopicCopy(text));
    finish(state);
}

void scanLinks(benchmark::State& state, const std::string& piece)
{
    const std::string text = page(piece, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(html::scanLinks(text));
    finish(state);
}

void searchText(benchmark::State& state, const std::string& piece)
{
    const std::string text = page(piece, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(search::textContains(text, "<scripz", false));
    finish(state);
}

} // namespace

int main(int argc, char** argv)
{
    using Scan = void (*)(benchmark::State&, const std::string&);
    const std::pair<const char*, Scan> scans[] = { { "html", convertPage }, { "text", extractText },
        { "web", topicCopy }, { "links", scanLinks }, { "search", searchText } };
    for (const auto& [name, scan] : scans)
        for (const char* piece : kPieces)
            benchmark::RegisterBenchmark((std::string(name) + "/" + piece).c_str(), scan, std::string(piece))
                ->RangeMultiplier(4)
                ->Range(64 << 10, 1 << 20)
                ->Unit(benchmark::kMillisecond)
                ->Complexity(benchmark::oN);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
