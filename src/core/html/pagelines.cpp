#include "core/html/pagelines.h"

#include "core/error.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <limits>

namespace sheaf::html {
namespace {

PageLines::Line lineOf(const char* data, std::size_t size)
{
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw SheafError("Line too long (" + std::to_string(size) + " bytes)");
    const auto n = static_cast<std::uint32_t>(size);
    return { data, n, n };
}

} // namespace

PageLines::PageLines()
    : m_storage(std::make_unique<Storage>())
{
}
PageLines::PageLines(PageLines&&) noexcept = default;
PageLines& PageLines::operator=(PageLines&&) noexcept = default;
PageLines::~PageLines() = default;

PageLines PageLines::fromText(std::string&& text)
{
    PageLines page;
    page.m_storage->text = std::move(text);
    const char* const begin = page.m_storage->text.data();
    const char* const end = begin + page.m_storage->text.size();
    // Every CR and LF byte in order, found sixteen bytes at a time; an LF
    // right after a CR belongs to the line the CR ended.
    const auto forEachLine = [&](auto&& line) {
        const char* start = begin;
        const auto atBreak = [&](const char* at) {
            if (at < start)
                return; // the LF of a CR LF
            line(start, at);
            start = at + (*at == '\r' && at + 1 < end && at[1] == '\n' ? 2 : 1);
        };
        const char* p = begin;
#ifdef __SSE2__
        for (; end - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            auto bits = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))));
            while (bits) {
                atBreak(p + __builtin_ctz(bits));
                bits &= bits - 1;
            }
        }
#endif
        for (; p < end; ++p)
            if (*p == '\r' || *p == '\n')
                atBreak(p);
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

void PageLines::keepLifted(std::vector<Line>&& lifted)
{
    m_storage->lifted.push_back(std::move(lifted));
}

PageLines::Line PageLines::make(std::string_view text)
{
    Line line = lineOf(nullptr, text.size());
    line.data = m_storage->arena.keep(text).data();
    return line;
}

} // namespace sheaf::html
