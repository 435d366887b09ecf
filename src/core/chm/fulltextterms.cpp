#include "core/chm/fulltextterms.h"

#include "core/text/sjis.h"

#include <vector>

namespace sheaf::chm {
namespace {

enum class Kind { Separator, Latin, Japanese };

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isLatin(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isAsciiDigit(c) || c == u'_';
}

bool isJapanese(char16_t c)
{
    return (c >= 0x3041 && c <= 0x3096) || (c >= 0x309B && c <= 0x309F) // hiragana, sound marks
        || (c >= 0x30A1 && c <= 0x30FA) || (c >= 0x30FC && c <= 0x30FF) // katakana but the middle dot
        || (c >= 0x3005 && c <= 0x3007) // iteration mark, shime, zero
        || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)
        || (c >= 0xFF66 && c <= 0xFF9F) // half-width katakana
        || (c >= 0x0391 && c <= 0x03C9) || (c >= 0x0401 && c <= 0x0451); // Greek, Cyrillic
}

bool isSelector(char16_t c)
{
    return c >= 0xFE00 && c <= 0xFE0F;
}

// One character of text: a code unit and the variation selector that follows
// it (the codec marks duplicate Shift-JIS codes so).
struct Unit {
    std::size_t begin = 0;
    std::size_t end = 0;
    Kind kind = Kind::Separator;
};

// The character at text[i] and the selectors after it.
Unit unitAt(std::u16string_view text, std::size_t i)
{
    Unit u { i, i + 1, Kind::Separator };
    const char16_t c = text[i];
    if (isLatin(c))
        u.kind = Kind::Latin;
    else if (isJapanese(c))
        u.kind = Kind::Japanese;
    // A '.' between two digits stays in a number ("3.0").
    else if (c == u'.' && i > 0 && i + 1 < text.size() && isAsciiDigit(text[i - 1]) && isAsciiDigit(text[i + 1]))
        u.kind = Kind::Latin;
    while (u.end < text.size() && isSelector(text[u.end]))
        ++u.end;
    return u;
}

// A stretch of word characters longer than this is cut: a page of one
// endless run must not take memory by the character of the whole page.
constexpr std::size_t kMaxSegment = 1 << 16;

bool isHiragana(char16_t c)
{
    return c >= 0x3041 && c <= 0x309F;
}

class Cutter {
public:
    Cutter(std::u16string_view text, std::uint32_t position, const TermSink& sink)
        : m_text(text)
        , m_position(position)
        , m_sink(sink)
    {
    }

    std::uint32_t run()
    {
        std::vector<Unit> units; // of one stretch at a time
        for (std::size_t i = 0; i < m_text.size();) {
            Unit u = unitAt(m_text, i);
            if (u.kind == Kind::Separator) {
                i = u.end;
                continue;
            }
            units.clear();
            units.push_back(u);
            for (i = u.end; i < m_text.size() && units.size() < kMaxSegment; i = u.end) {
                u = unitAt(m_text, i);
                if (u.kind == Kind::Separator || endsRun(units.back(), u))
                    break;
                units.push_back(u);
            }
            segment(units.data(), units.size());
        }
        return m_position;
    }

private:
    // The particles を, は, が and の end a word when anything but hiragana
    // follows: "レイヤーの設定" is cut after の, "ものは" and "お気に入り" stay
    // whole. Pieces then seldom pass a particle, repeat from page to page and
    // make the index a third smaller; a phrase across a particle is no
    // longer found (a word that holds one, as 我が社, neither).
    bool endsRun(const Unit& before, const Unit& after) const
    {
        const char16_t a = m_text[before.begin];
        return (a == u'を' || a == u'は' || a == u'が' || a == u'の') && !isHiragana(m_text[after.begin]);
    }

    // A stretch of word characters: its Latin words and, when it holds
    // Japanese, its run terms.
    void segment(const Unit* units, std::size_t count)
    {
        std::u16string& slice = m_slice;
        slice.clear();
        for (std::size_t k = 0; k < count; ++k)
            for (std::size_t i = units[k].begin; i < units[k].end; ++i) {
                const char16_t c = m_text[i];
                slice += c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
            }
        std::size_t unmappable = 0;
        const std::string bytes = sjis::fromUtf16(slice, &unmappable);
        std::vector<std::size_t>& starts = m_starts; // byte offset of each unit, then the end
        starts.clear();
        for (std::size_t b = 0; b < bytes.size() && unmappable == 0;) {
            starts.push_back(b);
            b += sjis::isLeadByte(static_cast<unsigned char>(bytes[b])) && b + 1 < bytes.size() ? 2 : 1;
        }
        if (unmappable != 0 || starts.size() != count) {
            splitAtUnmappable(units, count);
            return;
        }
        starts.push_back(bytes.size());
        emit(units, count, bytes, starts);
    }

    // Rare: a character without a Shift-JIS form (from a character
    // reference) ends the run, as a blank would.
    void splitAtUnmappable(const Unit* units, std::size_t count)
    {
        std::size_t from = 0;
        for (std::size_t k = 0; k <= count; ++k) {
            bool bad = k == count;
            if (!bad) {
                std::size_t unmappable = 0;
                const std::string one
                    = sjis::fromUtf16(m_text.substr(units[k].begin, units[k].end - units[k].begin), &unmappable);
                bad = unmappable != 0 || one.empty() || one.size() > 2;
            }
            if (bad) {
                if (k > from)
                    segment(units + from, k - from);
                from = k + 1;
            }
        }
    }

    void emit(const Unit* units, std::size_t count, const std::string& bytes, const std::vector<std::size_t>& starts)
    {
        bool hasJapanese = false;
        // Each Latin word and each Japanese character takes a position; a
        // run term starts at either.
        std::vector<std::size_t>& wordEnd = m_wordEnd; // for a unit that starts a Latin word: the unit after it
        std::vector<std::uint32_t>& positions = m_positions;
        wordEnd.assign(count, 0);
        positions.assign(count, 0);
        for (std::size_t k = 0; k < count;) {
            positions[k] = m_position++;
            if (units[k].kind == Kind::Japanese) {
                hasJapanese = true;
                wordEnd[k] = k + 1;
                ++k;
                continue;
            }
            std::size_t end = k;
            while (end < count && units[end].kind == Kind::Latin)
                ++end;
            wordEnd[k] = end;
            const std::string_view word(bytes.data() + starts[k], starts[end] - starts[k]);
            m_sink(word.substr(0, kMaxTermBytes), positions[k], false);
            k = end;
        }
        if (!hasJapanese)
            return;
        for (std::size_t k = 0; k < count; k = wordEnd[k]) {
            std::size_t end = k;
            for (std::size_t chars = 0; end < count && chars < kRunTermChars; ++chars) {
                if (starts[wordEnd[end]] - starts[k] > kMaxTermBytes)
                    break;
                end = wordEnd[end];
            }
            if (end == k) // a Latin word longer than a term: its own term has it
                continue;
            if (units[k].kind == Kind::Latin && end == wordEnd[k])
                continue; // the word alone: the same term as above
            m_sink(std::string_view(bytes.data() + starts[k], starts[end] - starts[k]), positions[k], true);
        }
    }

    std::u16string_view m_text;
    std::uint32_t m_position;
    const TermSink& m_sink;
    // Reused from segment to segment.
    std::u16string m_slice;
    std::vector<std::size_t> m_starts, m_wordEnd;
    std::vector<std::uint32_t> m_positions;
};

} // namespace

std::uint32_t cutTerms(std::u16string_view text, std::uint32_t firstPosition, const TermSink& sink)
{
    return Cutter(text, firstPosition, sink).run();
}

} // namespace sheaf::chm
