// Writing, reading and building the outline of a 100,000-item project.
#include "projectgen.h"

#include "core/project/outline.h"
#include "core/project/projectfile.h"
#include "core/project/treebuilder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

using namespace sheaf;

namespace {

constexpr std::size_t kItems = 100000;

const std::string& benchFolder()
{
    // One scratch folder is created on first use and shared by all benchmarks for the whole run.
    // BM_ReadProject reads the big.shf3 that BM_WriteProject leaves there, so it needs the write
    // benchmark to run first.
    static const bench::ScratchFolder folder;
    return folder.path();
}

project::PROJECTHEADER header()
{
    project::PROJECTHEADER h;
    // Only marks 0 to 2 get their default text.
    for (int k = 0; k < 3; ++k)
        h.marks[static_cast<std::size_t>(k)].text = project::defaultMarkText(k);
    return h;
}

void reportMemory(benchmark::State& state)
{
    state.counters["peak_rss_MiB"] = bench::peakRssMiB();
}

void BM_WriteProject(benchmark::State& state)
{
    project::ItemList items = bench::generateItems(kItems, benchFolder() + "/big");
    project::Outline outline;
    // The outline is built once, outside the loop, so each iteration times only the writer and the
    // header's construction.
    project::TreeBuilder(outline).execute(items);
    const std::string path = benchFolder() + "/big.shf3";
    for (auto _ : state)
        project::ProjectWriter(path).writeFile(header(), outline);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kItems));
    reportMemory(state);
}
BENCHMARK(BM_WriteProject)->Unit(benchmark::kMillisecond);

void BM_ReadProject(benchmark::State& state)
{
    const std::string path = benchFolder() + "/big.shf3";
    for (auto _ : state) {
        project::ItemList items;
        project::ProjectReader reader(items, path);
        // Any failed read or wrong record count marks the benchmark as skipped rather than
        // reporting a time.
        if (!reader.readAllRecords(true) || items.size() != kItems)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kItems));
    reportMemory(state);
}
BENCHMARK(BM_ReadProject)->Unit(benchmark::kMillisecond);

void BM_BuildOutline(benchmark::State& state)
{
    project::ItemList items = bench::generateItems(kItems, "/pages");
    for (auto _ : state) {
        // A new outline each iteration, so every build starts from empty.
        project::Outline outline;
        project::TreeBuilder(outline).execute(items);
        // Asking for the last node keeps the build from being optimized away.
        benchmark::DoNotOptimize(outline.nodeAt(kItems - 1));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kItems));
    reportMemory(state);
}
BENCHMARK(BM_BuildOutline)->Unit(benchmark::kMillisecond);

// The common tree edits on a large outline: each is one structural change plus
// the index look-up that follows it.
void BM_MoveAndLookUp(benchmark::State& state)
{
    project::ItemList items = bench::generateItems(kItems, "/pages");
    project::Outline outline;
    project::TreeBuilder(outline).execute(items);
    // A middle node leaves room to move both up and down.
    project::OutlineNode* node = outline.nodeAt(kItems / 2);
    bool down = true;
    for (auto _ : state) {
        // When a move fails, the direction flips. That iteration then makes no move and times only
        // the look-up.
        if (!(down ? outline.moveDown(node) : outline.moveUp(node)))
            down = !down;
        benchmark::DoNotOptimize(outline.indexOf(node));
    }
    reportMemory(state);
}
// Microseconds, because each iteration is a single edit plus one look-up.
BENCHMARK(BM_MoveAndLookUp)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
