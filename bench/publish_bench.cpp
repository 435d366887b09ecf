// Publishing on the scale of an 8,000-page manual: opening its help file
// (what the viewer does today), reading every topic for the full-text search,
// a query once that is done, and the web help's search index beside the text
// it indexes. The help file is compiled by chmcmd once, in the set-up (about
// half a minute). The web help's query time in Chromium is measured by
// bench/webhelp-chromium.sh.
#include "projectgen.h"

#include "core/chm/chmfile.h"
#include "core/help/helpcompiler.h"
#include "core/help/helpproject.h"
#include "core/project/project.h"
#include "core/project/projectfile.h"
#include "core/publish/batch.h"
#include "core/publish/helpsearch.h"
#include "core/publish/webhelp.h"
#include "core/text/sjis.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

using namespace sheaf;

namespace {

constexpr std::size_t kPages = 8000;

struct Published {
    bench::ScratchFolder dir;
    std::string project;
    std::string chm;
    project::ItemList items;
    Published()
    {
        project = bench::generateProject(dir.path(), "manual", kPages, true);
        project::Project p;
        p.open(project);
        publish::BatchHandler handler;
        handler.continueWithoutSettings = [] { return true; };
        handler.ignoreMissingPage = [](const std::string&) { return true; };
        publish::convertAll(p.outline, p.paths, handler);
        project::ProjectReader(items, project).readAllRecords(true);
        help::fillKeywordsFromTitles(items);
        help::writeHelpProject(project, items);
        const auto compiler = help::findCompilerOnPath();
        if (!compiler) {
            std::fputs("chmcmd is not installed\n", stderr);
            std::exit(1);
        }
        const auto r = help::compileHelp(*compiler, project, items);
        if (!r.ok) {
            std::fprintf(stderr, "the compile failed: %s\n", sjis::toUtf8(r.problem).c_str());
            std::exit(1);
        }
        chm = r.chmPath;
    }
};

Published& published()
{
    static Published p;
    return p;
}

// What the viewer does today when it opens: the file, its contents and index.
void BM_OpenHelpFile(benchmark::State& state)
{
    const std::string path = published().chm;
    for (auto _ : state) {
        chm::ChmFile chm;
        chm.open(path);
        benchmark::DoNotOptimize(chm::parseSitemap(*chm.read(chm.contentsFile())).size()
            + chm::parseSitemap(*chm.read(chm.indexFile())).size());
    }
}
BENCHMARK(BM_OpenHelpFile)->Unit(benchmark::kMillisecond);

// What the first search adds: every topic read, decoded, stripped and folded.
void BM_ReadTopicsForSearch(benchmark::State& state)
{
    chm::ChmFile chm;
    chm.open(published().chm);
    std::size_t topics = 0;
    for (auto _ : state)
        topics = publish::HelpSearch(chm).topics().size();
    state.counters["topics"] = static_cast<double>(topics);
}
BENCHMARK(BM_ReadTopicsForSearch)->Unit(benchmark::kMillisecond);

void query(benchmark::State& state, const char* words)
{
    chm::ChmFile chm;
    chm.open(published().chm);
    static const publish::HelpSearch search(chm);
    const std::u16string q = sjis::toUtf16(sjis::sj(words));
    std::size_t hits = 0;
    for (auto _ : state)
        hits = search.search(q).size();
    state.counters["hits"] = static_cast<double>(hits);
}
void BM_QueryEverywhere(benchmark::State& s)
{
    query(s, "見出し");
}
void BM_QueryTwoWords(benchmark::State& s)
{
    query(s, "見出し 項目");
}
void BM_QueryAbsent(benchmark::State& s)
{
    query(s, "存在しない語");
}
void BM_QueryLatinFolded(benchmark::State& s)
{
    query(s, "HREF");
}
BENCHMARK(BM_QueryEverywhere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryTwoWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryAbsent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryLatinFolded)->Unit(benchmark::kMillisecond);

// The web help: its index must be no larger than the text it indexes.
void BM_WriteWebHelp(benchmark::State& state)
{
    Published& p = published();
    publish::WebHelpResult r;
    for (auto _ : state)
        r = publish::writeWebHelp(p.project, p.items, publish::defaultWebFolder(p.project));
    state.counters["textBytes"] = static_cast<double>(r.textBytes);
    state.counters["indexBytes"] = static_cast<double>(r.indexBytes);
    state.counters["indexPerText"] = static_cast<double>(r.indexBytes) / static_cast<double>(r.textBytes);
}
BENCHMARK(BM_WriteWebHelp)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
