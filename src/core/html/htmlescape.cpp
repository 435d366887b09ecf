#include "core/html/htmlescape.h"

namespace sheaf::html {
namespace {

template <typename Char> std::basic_string_view<Char> reference(Char c)
{
    static constexpr Char amp[] = { '&', 'a', 'm', 'p', ';', 0 };
    static constexpr Char lt[] = { '&', 'l', 't', ';', 0 };
    static constexpr Char gt[] = { '&', 'g', 't', ';', 0 };
    static constexpr Char quot[] = { '&', 'q', 'u', 'o', 't', ';', 0 };
    switch (c) {
    case '&':
        return amp;
    case '<':
        return lt;
    case '>':
        return gt;
    case '"':
        return quot;
    default:
        return {};
    }
}

// Appends text to out from its first special unit at i on.
template <typename Char>
void appendEscaped(std::basic_string<Char>& out, std::basic_string_view<Char> text, std::size_t i)
{
    std::size_t run = 0;
    for (; i < text.size(); ++i) {
        const auto entity = reference(text[i]);
        if (entity.empty())
            continue;
        out.append(text, run, i - run);
        out += entity;
        run = i + 1;
    }
    out.append(text, run);
}

template <typename Char> std::size_t firstSpecial(std::basic_string_view<Char> text)
{
    std::size_t i = 0;
    while (i < text.size() && reference(text[i]).empty())
        ++i;
    return i;
}

template <typename Char> std::basic_string<Char> escaped(std::basic_string_view<Char> text)
{
    std::basic_string<Char> out;
    out.reserve(text.size() + text.size() / 8);
    appendEscaped(out, text, 0);
    return out;
}

} // namespace

void escapeHtmlInPlace(std::string& text)
{
    const std::size_t first = firstSpecial(std::string_view(text));
    if (first == text.size())
        return;
    // Built in a buffer kept for the thread, which then trades buffers with
    // the text: neither is made anew for the next line.
    thread_local std::string out;
    out.clear();
    out.reserve(text.size() + text.size() / 4);
    appendEscaped(out, std::string_view(text), first);
    text.swap(out);
}

std::string escapeHtml(std::string_view text)
{
    return escaped(text);
}

std::u16string escapeHtml(std::u16string_view text)
{
    return escaped(text);
}

} // namespace sheaf::html
