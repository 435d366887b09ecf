// The locale order on 100,000 keywords (mixed Latin, kana and kanji, some
// repeated in another letter case): the help index's sort, the sort of lines,
// and a plain byte sort of the same texts as the floor.
#include "core/editing/linecommands.h"
#include "core/help/helpproject.h"
#include "core/text/collate.h"
#include "core/text/sjis.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

using namespace sheaf;

namespace {

// Used both as the number of keywords generated and in the items-processed figure of every
// benchmark, so the reported rate matches the list's real size.
constexpr std::size_t kKeywords = 100000;

std::vector<std::string> makeKeywords()
{
    const char* const stems[] = { "印刷", "設定", "プレビュー", "ファイル", "Outline", "page", "ヘルプ", "検索", "HTML",
        "置換", "しおり", "Tag", "番号", "ツール", "ﾃｷｽﾄ", "ＡＢＣ" };
    // A fixed seed gives every run, and every benchmark in it, the same 100,000 keywords in the
    // same order.
    std::mt19937 rng(42);
    std::vector<std::string> out;
    out.reserve(kKeywords);
    for (std::size_t i = 0; i < kKeywords; ++i) {
        // Each keyword is two stems plus a number from 0 to 4999, which is 16 × 16 × 5000 =
        // 1,280,000 combinations for 100,000 draws, so some keywords repeat.
        std::string k = sjis::sj(stems[rng() % std::size(stems)]);
        k += sjis::sj(stems[rng() % std::size(stems)]);
        k += std::to_string(rng() % 5000);
        // One keyword in four has each byte from 'a' to 'z' lowered by 32. For example, "page"
        // becomes "PAGE", which gives the case variants that a case-ignoring order must put side
        // by side.
        if (rng() % 4 == 0)
            std::transform(k.begin(), k.end(), k.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
        out.push_back(std::move(k));
    }
    return out;
}

const std::vector<std::string>& keywords()
{
    // The static is built on the first call only. Later calls inside the timed loops just return
    // the reference, so generation is never charged to a sort.
    static const std::vector<std::string> k = makeKeywords();
    return k;
}

void helpIndexSort(benchmark::State& state)
{
    // The item list is filled before the loop, so only sortedByKeyword is timed.
    project::ItemList items;
    for (const std::string& k : keywords()) {
        items.push_back(std::make_unique<project::FILEDATA>());
        items.back()->sKeyword1 = k;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(help::sortedByKeyword(items));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kKeywords));
}

void sortLinesIgnoringCase(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(editing::sortLines(keywords(), false));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kKeywords));
}

void pairwiseCompareSort(benchmark::State& state)
{
    // Without keys: every comparison decodes both texts again.
    for (auto _ : state) {
        // The copy is made inside the timed loop here and in byteSortFloor alike, so both carry
        // the same copying cost.
        std::vector<std::string> v = keywords();
        std::stable_sort(v.begin(), v.end(),
            [](const std::string& a, const std::string& b) { return text::localeCompare(a, b) < 0; });
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kKeywords));
}

void byteSortFloor(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<std::string> v = keywords();
        // Plain byte-wise operator< with no locale gives the lower bound for the other sorts.
        std::stable_sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kKeywords));
}

} // namespace

BENCHMARK(helpIndexSort)->Unit(benchmark::kMillisecond);
BENCHMARK(sortLinesIgnoringCase)->Unit(benchmark::kMillisecond);
BENCHMARK(pairwiseCompareSort)->Unit(benchmark::kMillisecond);
BENCHMARK(byteSortFloor)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
