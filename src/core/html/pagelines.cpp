#include "html/pagelines.h"

#include "common/error.h"

#include <cstring>
#include <limits>

namespace sheaf::html {
namespace {

PageLines::Line lineOf(const char* data, std::size_t size)
{
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw SheafError("Line too long (" + std::to_string(size) + " bytes)");
    const auto n = static_cast<std::uint32_t>(size);
    return {data, n, n};
}

} // namespace

PageLines::PageLines() : m_storage(std::make_unique<Storage>()) {}
PageLines::PageLines(PageLines&&) noexcept = default;
PageLines& PageLines::operator=(PageLines&&) noexcept = default;
PageLines::~PageLines() = default;

PageLines PageLines::fromText(std::string&& text)
{
    PageLines page;
    page.m_storage->text = std::move(text);
    const char* const begin = page.m_storage->text.data();
    const char* const end = begin + page.m_storage->text.size();
    // The breaks are found with memchr, the next CR and the next LF kept
    // apart, so each byte is looked at once for each of the two.
    const auto nextOf = [end](const char* from, char c) {
        const void* hit = from < end ? std::memchr(from, c, static_cast<std::size_t>(end - from)) : nullptr;
        return hit ? static_cast<const char*>(hit) : end;
    };
    const auto forEachLine = [&](auto&& line) {
        const char* cr = nextOf(begin, '\r');
        const char* lf = nextOf(begin, '\n');
        const char* start = begin;
        while (cr != end || lf != end) {
            if (lf < cr) {
                line(start, lf);
                start = lf + 1;
                lf = nextOf(start, '\n');
            } else if (cr + 1 == lf) { // CR LF
                line(start, cr);
                start = lf + 1;
                cr = nextOf(start, '\r');
                lf = nextOf(start, '\n');
            } else {
                line(start, cr);
                start = cr + 1;
                cr = nextOf(start, '\r');
            }
        }
        if (start < end)
            line(start, end);
    };
    // One allocation for the list: growing it by doubling would hold the old
    // and the new list at once.
    std::size_t count = 0;
    forEachLine([&count](const char*, const char*) { ++count; });
    page.m_lines.reserve(count);
    forEachLine([&page](const char* from, const char* to) {
        page.m_lines.push_back(lineOf(from, static_cast<std::size_t>(to - from)));
    });
    return page;
}

PageLines PageLines::fromLines(const std::vector<std::string>& lines)
{
    PageLines page;
    std::size_t total = 0;
    for (const auto& l : lines)
        total += l.size();
    std::string& text = page.m_storage->text;
    text.reserve(total);
    for (const auto& l : lines)
        text += l;
    page.m_lines.reserve(lines.size());
    std::size_t at = 0;
    for (const auto& l : lines) {
        page.m_lines.push_back(lineOf(text.data() + at, l.size()));
        at += l.size();
    }
    return page;
}

void PageLines::set(std::size_t i, std::string_view text)
{
    Line& line = m_lines[i];
    if (text.size() <= line.room) {
        // The room belongs to this line alone, so the new text may go over it.
        char* at = const_cast<char*>(line.data);
        if (!text.empty())
            std::memmove(at, text.data(), text.size());
        line.size = static_cast<std::uint32_t>(text.size());
        return;
    }
    line = make(text);
}

void PageLines::keepLifted(std::vector<Line>&& lifted) { m_storage->lifted.push_back(std::move(lifted)); }

PageLines::Line PageLines::make(std::string_view text)
{
    Line line = lineOf(nullptr, text.size());
    line.data = m_storage->arena.keep(text).data();
    return line;
}

} // namespace sheaf::html
