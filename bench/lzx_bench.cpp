// The LZX codec of compiled help files on the manual's pages and on 2,000
// generated Japanese pages (4 MB): MB/s both ways and the compressed size over the
// input ("ratio"), beside the ratio chmcmd reaches on the same pages when it
// is installed ("chmcmd_ratio": its compressed section over its input).
#include "core/chm/lzx.h"
#include "projectgen.h"

#include <benchmark/benchmark.h>
#ifdef SHEAF_HAVE_CHMLIB
#include <chm_lib.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

using namespace sheaf;

namespace {

const chm::LzxParams kParams { 16, 2 }; // as chmcmd writes them

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Pages as a help project holds them, keyed by name: the manual's page files
// each wrapped as HTML, or generated pages of about 2 KB.
std::map<std::string, std::string> manualPages()
{
    std::map<std::string, std::string> pages;
    for (const auto& entry : std::filesystem::directory_iterator(SHEAF_MANUAL_PAGES))
        if (entry.path().extension() == ".txt")
            pages["html/" + entry.path().stem().string() + ".htm"] = "<html><head><title></title></head><body><pre>\r\n"
                + readFile(entry.path().string()) + "</pre></body></html>\r\n";
    return pages;
}

// Pages of about 2 KB: the generator's markup page head, then lines of the
// manual drawn at random, so that repeats are as far apart as in a real set.
std::map<std::string, std::string> generatedPages()
{
    std::vector<std::string> lines;
    for (const auto& [name, page] : manualPages())
        for (std::size_t at = 0, end; (end = page.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(page.substr(at, end + 2 - at));
    std::mt19937 random(7);
    std::map<std::string, std::string> pages;
    for (std::size_t i = 0; i < 2000; ++i) {
        std::string page = bench::generatePage(i, 2000, 300);
        while (page.size() < 2048)
            page += lines[random() % lines.size()];
        pages["html/g" + std::to_string(i) + ".htm"] = page;
    }
    return pages;
}

std::string joined(const std::map<std::string, std::string>& pages)
{
    std::string all;
    for (const auto& [name, page] : pages)
        all += page;
    return all;
}

// chmcmd's compressed section over the bytes it compressed, 0 without chmcmd
// or chmlib to read its file.
double chmcmdRatio(const std::map<std::string, std::string>& pages)
{
#ifndef SHEAF_HAVE_CHMLIB
    (void)pages;
    return 0;
#else
    if (std::system("command -v chmcmd >/dev/null 2>&1") != 0)
        return 0;
    bench::ScratchFolder dir;
    std::string hhp = "[OPTIONS]\r\nCompiled file=x.chm\r\nFull-text search=NO\r\nTitle=x\r\n[FILES]\r\n";
    std::filesystem::create_directories(dir.path() + "/html");
    for (const auto& [name, page] : pages) {
        std::ofstream(dir.path() + "/" + name, std::ios::binary) << page;
        hhp += name + "\r\n";
    }
    std::ofstream(dir.path() + "/x.hhp", std::ios::binary) << hhp;
    if (std::system(("cd '" + dir.path() + "' && chmcmd x.hhp >/dev/null 2>&1").c_str()) != 0)
        return 0;
    chmFile* h = chm_open((dir.path() + "/x.chm").c_str());
    if (!h)
        return 0;
    double ratio = 0;
    chmUnitInfo content, table;
    if (chm_resolve_object(h, "::DataSpace/Storage/MSCompressed/Content", &content) == CHM_RESOLVE_SUCCESS
        && chm_resolve_object(h,
               "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/"
               "ResetTable",
               &table)
            == CHM_RESOLVE_SUCCESS) {
        unsigned char header[24] {};
        chm_retrieve_object(h, &table, header, 0, sizeof header);
        std::uint64_t uncompressed = 0;
        for (int i = 7; i >= 0; --i)
            uncompressed = uncompressed << 8 | header[16 + i];
        ratio = uncompressed ? static_cast<double>(content.length) / static_cast<double>(uncompressed) : 0;
    }
    chm_close(h);
    return ratio;
#endif
}

std::string decodeAll(const chm::LzxStream& s, std::size_t size)
{
    std::string out;
    const std::size_t frames = s.frameOffsets.size();
    for (std::size_t f = 0; f < frames; f += kParams.resetIntervalFrames) {
        const std::size_t from = s.frameOffsets[f];
        const std::size_t to = f + kParams.resetIntervalFrames < frames
            ? s.frameOffsets[f + kParams.resetIntervalFrames]
            : s.data.size();
        const std::size_t bytes = std::min(kParams.resetIntervalFrames * chm::kLzxFrameSize, size - out.size());
        out += chm::lzxDecompress(std::string_view(s.data).substr(from, to - from), bytes, kParams.windowBits);
    }
    return out;
}

void compress(benchmark::State& state, const std::map<std::string, std::string>& pages)
{
    const std::string input = joined(pages);
    std::size_t compressed = 0;
    for (auto _ : state) {
        const chm::LzxStream s = chm::lzxCompress(input, kParams);
        compressed = s.data.size();
        benchmark::DoNotOptimize(s.data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.counters["input_bytes"] = static_cast<double>(input.size());
    state.counters["ratio"] = static_cast<double>(compressed) / static_cast<double>(input.size());
    state.counters["chmcmd_ratio"] = chmcmdRatio(pages);
}

void decompress(benchmark::State& state, const std::map<std::string, std::string>& pages)
{
    const std::string input = joined(pages);
    const chm::LzxStream s = chm::lzxCompress(input, kParams);
    for (auto _ : state) {
        const std::string out = decodeAll(s, input.size());
        if (out.size() != input.size())
            state.SkipWithError("decoded size differs");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void compressManual(benchmark::State& state)
{
    compress(state, manualPages());
}
void decompressManual(benchmark::State& state)
{
    decompress(state, manualPages());
}
void compressGenerated(benchmark::State& state)
{
    compress(state, generatedPages());
}
void decompressGenerated(benchmark::State& state)
{
    decompress(state, generatedPages());
}

} // namespace

BENCHMARK(compressManual)->Unit(benchmark::kMillisecond);
BENCHMARK(decompressManual)->Unit(benchmark::kMillisecond);
BENCHMARK(compressGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK(decompressGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
