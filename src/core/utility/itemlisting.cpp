#include "core/utility/itemlisting.h"

#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/text/text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>

namespace sheaf::utility {

namespace {
std::string printfInt(const char* format, long long value)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// Items whose keys are equal, each group in item order, the groups in the
// order of their first items. The items are sorted by a hash of their keys
// (16 bytes an item, no table to grow), and only items of equal hashes have
// their keys compared, so a million items take ten times as long as a
// hundred thousand and little memory.
template <typename Key, typename KeyOf>
std::vector<std::vector<std::size_t>> groupDuplicates(const project::ItemList& items, KeyOf keyOf)
{
    std::vector<std::pair<std::uint64_t, std::size_t>> hashed(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        hashed[i] = { std::hash<Key> {}(keyOf(*items[i])), i };
    std::sort(hashed.begin(), hashed.end());
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t a = 0; a < hashed.size();) {
        std::size_t b = a + 1;
        while (b < hashed.size() && hashed[b].first == hashed[a].first)
            ++b;
        if (b - a > 1) {
            // Equal hashes: the keys decide (in item order, so each group is).
            std::vector<std::pair<Key, std::size_t>> run;
            for (std::size_t k = a; k < b; ++k)
                run.emplace_back(keyOf(*items[hashed[k].second]), hashed[k].second);
            std::vector<bool> taken(run.size(), false);
            for (std::size_t x = 0; x < run.size(); ++x) {
                if (taken[x])
                    continue;
                std::vector<std::size_t> group { run[x].second };
                for (std::size_t y = x + 1; y < run.size(); ++y)
                    if (!taken[y] && run[y].first == run[x].first) {
                        taken[y] = true;
                        group.push_back(run[y].second);
                    }
                if (group.size() > 1)
                    groups.push_back(std::move(group));
            }
        }
        a = b;
    }
    std::sort(groups.begin(), groups.end(), [](const auto& x, const auto& y) { return x.front() < y.front(); });
    return groups;
}
} // namespace

std::vector<ListingRow> listItems(const project::ItemList& items)
{
    std::vector<ListingRow> rows;
    rows.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const project::FILEDATA& d = *items[i];
        ListingRow row;
        const auto written = fs::lastWriteText(d.sFileName);
        row.fileMissing = !written.has_value();
        row.columns = { d.sTitle, printfInt("%5lld", static_cast<long long>(i)), printfInt("%8lld", d.nSerial),
            std::to_string(d.nLevel), std::to_string(d.bTag1), std::to_string(d.bTag2), std::to_string(d.bTag3), "",
            fs::fileNamePart(d.sFileName), fs::folderPart(d.sFileName), written.value_or("0") };
        char size[64];
        std::snprintf(size, sizeof size, "%12s", text::formatNumber(fs::fileSize(d.sFileName)).c_str());
        row.columns[7] = size;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::vector<std::size_t>> duplicateFileNames(const project::ItemList& items)
{
    return groupDuplicates<std::string>(
        items, [](const project::FILEDATA& d) { return text::asciiLower(fs::fileNamePart(d.sFileName)); });
}

std::vector<std::vector<std::size_t>> duplicateSerials(const project::ItemList& items)
{
    return groupDuplicates<std::int32_t>(items, [](const project::FILEDATA& d) { return d.nSerial; });
}

} // namespace sheaf::utility
