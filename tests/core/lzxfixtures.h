#pragma once
// Inputs and helpers shared by the LZX tests: pages of the manual, data of
// several kinds, decoding a section interval by interval as a reader does.
#include "core/chm/lzx.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace sheaf::test {

// The manual's pages (Shift-JIS, CR LF) as HTML, five to a page, repeated
// with a serial number until they reach `total` bytes, plus some bytes that do
// not compress. Few large pages: chmcmd's directory goes wrong beyond ~150.
inline std::map<std::string, std::string> helpPages(std::size_t total)
{
    std::vector<std::string> texts;
    for (const auto& entry : std::filesystem::directory_iterator(SHEAF_MANUAL_PAGES))
        if (entry.path().extension() == ".txt")
            texts.push_back(readBytes(entry.path().string()));
    std::sort(texts.begin(), texts.end());
    std::map<std::string, std::string> pages;
    std::size_t size = 0;
    for (int n = 0; size < total; ++n) {
        const std::string name = "html/p" + std::to_string(n) + ".htm";
        std::string page = "<html><head><title>" + std::to_string(n) + "</title></head><body><pre>\r\n";
        for (std::size_t k = 0; k < 5; ++k)
            page += texts[(n * 5 + k) % texts.size()];
        page += "</pre></body></html>\r\n";
        size += page.size();
        pages[name] = std::move(page);
    }
    std::mt19937 random(7);
    std::string noise(40000, '\0');
    for (auto& c : noise)
        c = static_cast<char>(random());
    pages["html/noise.bin"] = noise;
    return pages;
}

inline std::string manualText()
{
    std::string all;
    for (const auto& [name, page] : helpPages(150000))
        if (name != "html/noise.bin")
            all += page;
    return all;
}

inline std::string randomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (auto& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Records of 16 bytes whose fields repeat from a few records back: matches
// at distances that are multiples of 8, which aligned-offset blocks code well.
inline std::string records(std::size_t size)
{
    std::mt19937 random(3);
    std::string bytes;
    while (bytes.size() < size) {
        std::string record = randomBytes(8, static_cast<unsigned>(random()));
        if (bytes.size() >= 16 * 300) {
            const std::size_t back = 16 * (1 + random() % 300);
            record += bytes.substr(bytes.size() - back + 8, 8);
        } else {
            record += randomBytes(8, static_cast<unsigned>(random()));
        }
        bytes += record;
    }
    bytes.resize(size);
    return bytes;
}

// Decodes every reset interval of a compressed section the way a reader
// does: from the frame where it starts, for as many bytes as it holds.
inline std::string decodeStream(const chm::LzxStream& s, std::size_t size, const chm::LzxParams& params)
{
    std::string out;
    const std::size_t frames = (size + chm::kLzxFrameSize - 1) / chm::kLzxFrameSize;
    EXPECT_EQ(s.frameOffsets.size(), frames);
    for (std::size_t f = 0; f < s.frameOffsets.size(); ++f) {
        EXPECT_EQ(s.frameOffsets[f] % 2, 0u);
        if (f) {
            EXPECT_GT(s.frameOffsets[f], s.frameOffsets[f - 1]);
        }
    }
    for (std::size_t f = 0; f < frames; f += params.resetIntervalFrames) {
        const std::size_t from = static_cast<std::size_t>(s.frameOffsets[f]);
        const std::size_t to = f + params.resetIntervalFrames < frames
            ? static_cast<std::size_t>(s.frameOffsets[f + params.resetIntervalFrames])
            : s.data.size();
        const std::size_t bytes = std::min(params.resetIntervalFrames * chm::kLzxFrameSize, size - out.size());
        out += chm::lzxDecompress(std::string_view(s.data).substr(from, to - from), bytes, params.windowBits);
    }
    return out;
}

// The type of the block at the start of each frame (one block a frame).
inline std::vector<int> blockTypes(const chm::LzxStream& s, std::size_t intervalFrames)
{
    std::vector<int> types;
    for (std::size_t f = 0; f < s.frameOffsets.size(); ++f) {
        const auto at = static_cast<std::size_t>(s.frameOffsets[f]);
        const unsigned word = static_cast<unsigned char>(s.data[at]) | static_cast<unsigned char>(s.data[at + 1]) << 8;
        const int skip = f % intervalFrames == 0 ? 1 : 0; // the E8 header bit
        types.push_back(static_cast<int>(word >> (13 - skip)) & 7);
    }
    return types;
}

// Cuts and flipped bits anywhere in a stream: LzxError or an output of the
// asked size, never a crash, a hang or a read outside the data (run under
// the sanitizers to see the last).
inline void expectSurvivesDamage(const std::string& stream, std::size_t size, int windowBits)
{
    std::size_t refusedCuts = 0, cuts = 0;
    for (std::size_t cut = 0; cut < stream.size(); cut += 1 + stream.size() / 300) {
        ++cuts;
        try {
            EXPECT_EQ(chm::lzxDecompress(std::string_view(stream).substr(0, cut), size, windowBits).size(), size);
        } catch (const chm::LzxError& e) {
            EXPECT_NE(std::string(e.what()).find("the compressed data is damaged at byte"), std::string::npos);
            ++refusedCuts;
        }
    }
    EXPECT_GE(refusedCuts * 10, cuts * 9) << "nearly every cut is noticed";
    std::mt19937 random(1);
    for (int round = 0; round < 400; ++round) {
        std::string damaged = stream;
        for (int flips = 1 + round % 4; flips > 0; --flips)
            damaged[random() % damaged.size()] ^= static_cast<char>(1 << (random() % 8));
        try {
            EXPECT_EQ(chm::lzxDecompress(damaged, size, windowBits).size(), size);
        } catch (const chm::LzxError&) {
        }
    }
}

} // namespace sheaf::test
