/*
 * Converts a window's bounds to and from the settings text "left,top,width,height", parsing each
 * item strictly as a decimal int.
 */
#include "core/settings/formposition.h"

#include "core/error.h"
#include "core/text/sjis.h"

#include <charconv>
#include <vector>

namespace sheaf::settings {

void parseFormPosition(const std::string& value, FormRect& rect)
{
    // Splitting at every comma keeps empty items, so "1,,3,4" fails on its empty second item.
    // Items after the fourth are ignored, so "1,2,3,4,5" parses.
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t comma = value.find(',', start);
        items.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    int* fields[] = { &rect.left, &rect.top, &rect.width, &rect.height };
    for (size_t i = 0; i < 4; ++i) {
        if (i >= items.size())
            throw SheafError(sjis::sj("項目が 4 つに足りません (") + std::to_string(items.size()) + ")");
        std::string item = items[i];
        // Only spaces are trimmed; a tab left in an item stops from_chars early, and that item
        // fails.
        while (!item.empty() && item.front() == ' ')
            item.erase(item.begin());
        while (!item.empty() && item.back() == ' ')
            item.pop_back();
        int v = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
        if (item.empty() || ec != std::errc() || end != item.data() + item.size())
            throw SheafError("'" + item + sjis::sj("' は正しい整数ではありません。"));
        *fields[i] = v;
    }
}

std::string formatFormPosition(const FormRect& r)
{
    // Only left and top are clamped. A negative width or height is written as is.
    return std::to_string(r.left < 0 ? 0 : r.left) + "," + std::to_string(r.top < 0 ? 0 : r.top) + ","
        + std::to_string(r.width) + "," + std::to_string(r.height);
}

} // namespace sheaf::settings
