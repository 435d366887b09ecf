#pragma once
// Pages and searches for the full-text index, with the answer worked out from
// the pages' text alone: a page is found when its title or text holds the
// query (ASCII case ignored), a Latin query at the start of a word.
#include "core/text/sjis.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sheaf::test {

struct TextPage {
    std::u16string title;
    std::u16string text; // plain text: no markup, no references
};

inline std::vector<TextPage> searchPages()
{
    return {
        { u"設定の基本", u"レイヤーの設定をする。余白は 10 mm です。Sudo apt-get install を使う。" },
        { u"レイとヤー", u"レイ ヤー と レイ、ヤー は別の語。設定する前に保存してください。" },
        { u"ひらがな", u"すべての ページ を ショートカット で開く。Windows版の手順。" },
        { u"Latin", u"The quick brown fox installs sudoers files." },
        { u"目次の使い方", u"本文には何もない。お気に入りに追加する。" },
        { u"余白の調整", u"上下の余白を広げる。" },
    };
}

struct SearchCase {
    const char* name;
    std::u16string query;
};

inline std::vector<SearchCase> searchCases()
{
    return {
        { "kanji word", u"設定" },
        { "single kanji", u"余" },
        { "katakana word (a page holds only its pieces apart)", u"レイヤー" },
        { "hiragana word", u"すべて" },
        { "kanji and kana", u"設定する" },
        { "katakana word of seven characters", u"ショートカット" },
        { "Latin in other case", u"SUDO" },
        { "start of a Latin word", u"inst" },
        { "Latin touching Japanese", u"Windows版" },
        { "word of a title only", u"使い方" },
        { "word holding a particle", u"お気に入り" },
        { "long vowel mark alone", u"ー" },
        { "Japanese on no page", u"存在" },
        { "Latin on no page", u"zebra" },
    };
}

inline char16_t lowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

inline bool isAsciiWordChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// The pages (their indexes) whose title or text holds the query.
inline std::vector<std::uint32_t> pagesHolding(const std::vector<TextPage>& pages, std::u16string query)
{
    for (char16_t& c : query)
        c = lowerAscii(c);
    std::vector<std::uint32_t> found;
    for (std::uint32_t i = 0; i < pages.size(); ++i) {
        std::u16string text = pages[i].title + u"\n" + pages[i].text;
        for (char16_t& c : text)
            c = lowerAscii(c);
        for (std::size_t at = text.find(query); at != std::u16string::npos; at = text.find(query, at + 1))
            if (!isAsciiWordChar(query[0]) || at == 0 || !isAsciiWordChar(text[at - 1])) {
                found.push_back(i);
                break;
            }
    }
    return found;
}

// Random Japanese text: runs of kanji and katakana cut by commas, so that
// the pieces of a large index are mostly distinct.
inline std::u16string randomJapanese(std::mt19937& rng, std::size_t chars)
{
    static const std::u16string kanji = [] {
        std::u16string k;
        for (char16_t c = 0x4E00; k.size() < 400; ++c) {
            std::size_t unmappable = 0;
            if (sjis::fromUtf16(std::u16string(1, c), &unmappable).size() == 2 && unmappable == 0)
                k += c;
        }
        return k;
    }();
    std::u16string s;
    std::uniform_int_distribution<int> pick(0, 99), kanjiAt(0, 399), kana(0x30A1, 0x30F3);
    while (s.size() < chars) {
        const int p = pick(rng);
        s += p < 8 ? u'、' : (p < 70 ? kanji[kanjiAt(rng)] : static_cast<char16_t>(kana(rng)));
    }
    return s;
}

} // namespace sheaf::test
