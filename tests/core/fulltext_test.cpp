// The full-text index of compiled help files: its number codes, how topics
// are cut into terms, the index read back by our reader (every entry, the
// descent readers make, damaged bytes) and a table of searches.
#include "core/chm/fulltextcodes.h"
#include "core/chm/fulltextindex.h"
#include "core/chm/fulltextreader.h"
#include "core/chm/fulltextterms.h"
#include "core/text/sjis.h"
#include "support/fulltextpages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

using namespace sheaf;
using namespace sheaf::chm;
using sjis::sj;
using namespace sheaf::test;

namespace {

// Writes the first count bits as 0 and 1 characters, most significant bit of each byte first, the
// order the expected strings use.
std::string bits(const std::string& bytes, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += (static_cast<unsigned char>(bytes[i / 8]) >> (7 - i % 8)) & 1 ? '1' : '0';
    return out;
}

std::u16string u16(const char* utf8)
{
    return sjis::toUtf16(sj(utf8));
}

} // namespace

// A value below 2 to the power root takes a 0 and root bits; otherwise n ones and a 0, then the
// low root + n - 1 bits of a value in [2^(root+n-1), 2^(root+n)). For 8 with root 2, n is 2: 110
// then 000.
TEST(FullTextCodes, scaleAndRootCodesAsReadersDecodeThem)
{
    struct Case {
        std::uint32_t value;
        unsigned root;
        std::string bits;
    } cases[] = {
        { 0, 0, "0" },
        { 1, 0, "10" },
        { 0, 2, "000" },
        { 3, 2, "011" },
        { 4, 2, "1000" },
        { 5, 2, "1001" },
        { 8, 2, "110000" },
        { 1, 4, "00001" },
        { 17, 4, "100001" },
        { 0xFFFFFFFFu, 31, "10" + std::string(31, '1') },
    };
    for (const Case& c : cases) {
        std::string out;
        BitWriter w(out);
        w.putScaleRoot(c.value, c.root);
        EXPECT_EQ(bits(out, c.bits.size()), c.bits) << c.value << " root " << c.root;
        // scaleRootBits must give the same length the writer used.
        EXPECT_EQ(scaleRootBits(c.value, c.root), c.bits.size());
    }
    // Round trip, each list starting on a byte as the readers expect.
    std::mt19937 rng(7);
    // Roots 0, 3, up to 30; values shifted right by a random amount spread over all bit lengths,
    // and writer and reader align after the same values.
    for (unsigned root = 0; root <= 32; root += 3) {
        std::vector<std::uint32_t> values;
        for (int i = 0; i < 200; ++i)
            values.push_back(rng() >> (rng() % 32));
        std::string out;
        BitWriter w(out);
        for (std::size_t i = 0; i < values.size(); ++i) {
            w.putScaleRoot(values[i], root);
            if (i % 7 == 6)
                w.align();
        }
        BitReader r(out);
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(r.getScaleRoot(root), values[i]) << "root " << root << " value " << i;
            if (i % 7 == 6)
                r.align();
        }
    }
    // Bits that run out give nothing, never a read past the end.
    BitReader cutShort(std::string_view("\xff\xff", 2));
    // Sixteen ones with no closing 0 and no value bits must give an empty result.
    EXPECT_FALSE(cutShort.getScaleRoot(2));
}

// Seven bits a byte, low group first, high bit set while more follow: 300 gives 0xAC (the low bits
// 0x2C with the high bit) then 0x02.
TEST(FullTextCodes, countsLowGroupFirst)
{
    struct Case {
        std::uint64_t value;
        std::string bytes;
    } cases[] = { { 0, std::string(1, '\0') }, { 127, "\x7f" }, { 128, "\x80\x01" }, { 300, "\xac\x02" },
        { 0xFFFFFFFFu, "\xff\xff\xff\xff\x0f" } };
    for (const Case& c : cases) {
        std::string out;
        appendCount(out, c.value);
        EXPECT_EQ(out, c.bytes) << c.value;
        std::size_t at = 0;
        EXPECT_EQ(readCount(out, at), c.value);
        // at ends just past the last byte read.
        EXPECT_EQ(at, out.size());
    }
    std::size_t at = 0;
    EXPECT_FALSE(readCount(std::string_view("\x80\x80", 2), at)) << "cut short";
    at = 0;
    // A fifth group of 0x1F sets a bit above the 32nd, which must be refused; 0x0F is the most it
    // can carry.
    EXPECT_FALSE(readCount(std::string_view("\xff\xff\xff\xff\x1f"), at)) << "past 32 bits";
}

// Positions count terms: an ASCII word takes one, each Japanese character one, and characters that
// end a run take none. Each position of a run starts a piece, so in Windows版で3月 windows is at 0, 版
// at 1, 3 at 3 and 月 at 4.
TEST(FullTextTerms, cutsLatinWordsAndJapaneseRuns)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<std::string> terms;
    } cases[] = {
        { "Latin lowered, split at non-word characters", u"Sudo apt-get, file_name 3.0 v1.2.",
            { "sudo@0", "apt@1", "get@2", "file_name@3", "3.0@4", "v1.2@5" } },
        { "every character of a run starts a piece", u"設定する", { "設定する@0", "定する@1", "する@2", "る@3" } },
        { "pieces stop at ten characters", u"一二三四五六七八九十百千",
            { "一二三四五六七八九十@0", "二三四五六七八九十百@1", "三四五六七八九十百千@2", "四五六七八九十百千@3",
                "五六七八九十百千@4", "六七八九十百千@5", "七八九十百千@6", "八九十百千@7", "九十百千@8", "十百千@9",
                "百千@10", "千@11" } },
        { "を, は, が and の end a run before anything but hiragana", u"色の設定は画面が見えるものはお気に入り",
            { "色の@0", "の@1", "設定は@2", "定は@3", "は@4", "画面が@5", "面が@6", "が@7", "見えるものはお気に入@8",
                "えるものはお気に入り@9", "るものはお気に入り@10", "ものはお気に入り@11", "のはお気に入り@12",
                "はお気に入り@13", "お気に入り@14", "気に入り@15", "に入り@16", "入り@17", "り@18" } },
        { "blanks and punctuation end a run", u"レイ ヤー、余白。",
            { "レイ@0", "イ@1", "ヤー@2", "ー@3", "余白@4", "白@5" } },
        { "the middle dot ends a run", u"ページ・ファイル",
            { "ページ@0", "ージ@1", "ジ@2", "ファイル@3", "ァイル@4", "イル@5", "ル@6" } },
        { "ASCII words touching Japanese join its run", u"Windows版で3月",
            { "windows@0", "3@3", "windows版で3月@0", "版で3月@1", "で3月@2", "3月@3", "月@4" } },
        { "full-width letters and half-width kana stay as they are", u"ＡＢｶﾅ",
            { "ＡＢｶﾅ@0", "Ｂｶﾅ@1", "ｶﾅ@2", "ﾅ@3" } },
        { "a character Shift-JIS cannot hold ends a run", u"前\U0001F600後", { "前@0", "後@1" } },
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        // cutTerms takes the first position to use; the callback gets each term as Shift-JIS
        // bytes, its position and whether it is a piece, which is not checked here.
        cutTerms(c.text, 0, [&](std::string_view term, std::uint32_t position, bool) {
            got.push_back(sjis::toUtf8(term) + "@" + std::to_string(position));
        });
        EXPECT_EQ(got, c.terms) << c.name;
    }
}

TEST(FullTextTerms, walksWholeShiftJisCharacters)
{
    // ア is 83 41: its trail byte is an ASCII capital and must not be lowered.
    const auto one = [](std::string_view sjisText) {
        std::vector<std::string> terms;
        cutTerms(
            sjis::toUtf16(sjisText), 0, [&](std::string_view term, std::uint32_t, bool) { terms.emplace_back(term); });
        return terms;
    };
    EXPECT_EQ(one("\x83\x41\x83\x43"), (std::vector<std::string> { "\x83\x41\x83\x43", "\x83\x43" }));
    // A duplicate code (NEC-selected row) keeps its own bytes.
    EXPECT_EQ(one("\xED\x40\x88\x9F"), (std::vector<std::string> { "\xED\x40\x88\x9F", "\x88\x9F" }));
    // Bytes that decode to no character end the run.
    EXPECT_EQ(one("\x88\x9F\xA0\x88\x9F"), (std::vector<std::string> { "\x88\x9F", "\x88\x9F" }));
}

namespace {

// Topics together with the index built from them.
struct Built {
    std::vector<FullTextTopic> topics;
    std::string index;
};

// Topics of random Japanese and Latin words, with titles; topic numbers
// leave gaps, as pages that are not topics would.
Built randomTopics(std::size_t count, std::size_t chars, unsigned seed)
{
    std::mt19937 rng(seed);
    const char16_t* latin[] = { u"Sudo", u"apt", u"install", u"file_name", u"Windows", u"3.0", u"x" };
    Built b;
    for (std::size_t i = 0; i < count; ++i) {
        FullTextTopic t;
        // Numbers rise by 1 or 2 each time and so stay strictly increasing; buildFullTextIndex
        // throws invalid_argument on a repeated or falling number.
        t.index = static_cast<std::uint32_t>(i * 2 + rng() % 2);
        t.title = randomJapanese(rng, 6) + u" " + latin[rng() % 7];
        t.text = randomJapanese(rng, chars) + u" " + latin[rng() % 7] + u" " + randomJapanese(rng, chars / 4);
        b.topics.push_back(std::move(t));
    }
    b.index = buildFullTextIndex(b.topics);
    return b;
}

// Built once and shared: 300 topics of 400 characters give the three-level index that several
// tests need.
const Built& deepIndex()
{
    static const Built b = randomTopics(300, 400, 11);
    return b;
}

// The order entries() must follow: case-folded terms first, then exact bytes, then for the same
// term the body entry before the title entry; gives -1, 0 or 1.
int compareEntries(const FullTextIndexReader::Entry& a, const FullTextIndexReader::Entry& b)
{
    if (const int c = compareFolded(a.term, b.term); c != 0)
        return c;
    if (const int c = a.term.compare(b.term); c != 0)
        return c < 0 ? -1 : 1;
    return a.inTitle == b.inTitle ? 0 : (a.inTitle ? 1 : -1);
}

} // namespace

TEST(FullTextIndex, everyTermReadsBackInOrderWithItsTopicsAndPlaces)
{
    struct Case {
        const char* name;
        std::size_t topics, chars;
        std::uint16_t minDepth, maxDepth;
    } cases[] = {
        { "one leaf", 3, 20, 1, 1 },
        { "leaves under one index node", 40, 300, 2, 2 },
        { "index nodes under index nodes", 300, 400, 3, 3 },
    };
    for (const Case& c : cases) {
        const Built& b
            = std::string(c.name).starts_with("index nodes") ? deepIndex() : randomTopics(c.topics, c.chars, 3);
        const FullTextIndexReader reader(b.index);
        EXPECT_GE(reader.depth(), c.minDepth) << c.name;
        EXPECT_LE(reader.depth(), c.maxDepth) << c.name;
        EXPECT_EQ(reader.topicCount(), b.topics.size()) << c.name;
        EXPECT_EQ(reader.codePage(), 932u);
        EXPECT_EQ(reader.language(), 0x411u);
        // Strictly increasing neighbours also mean no term appears twice with the same title flag.
        const std::vector<FullTextIndexReader::Entry> entries = reader.entries();
        ASSERT_FALSE(entries.empty()) << c.name;
        for (std::size_t i = 1; i < entries.size(); ++i)
            ASSERT_LT(compareEntries(entries[i - 1], entries[i]), 0) << c.name << ": entry " << i << " out of order";

        // What the cutter gives each topic, worked out apart from the index.
        std::map<std::pair<std::uint32_t, bool>, std::set<std::pair<std::string, std::uint32_t>>> cutPieces, cutWords;
        for (const FullTextTopic& t : b.topics) {
            // Title terms are numbered from 0 and counted as both title and body terms; the body
            // then goes on from the position cutTerms returned for the title.
            const std::uint32_t next = cutTerms(t.title, 0, [&](std::string_view term, std::uint32_t pos, bool piece) {
                for (const bool inTitle : { false, true })
                    (piece ? cutPieces : cutWords)[{ t.index, inTitle }].insert({ std::string(term), pos });
            });
            cutTerms(t.text, next, [&](std::string_view term, std::uint32_t pos, bool piece) {
                (piece ? cutPieces : cutWords)[{ t.index, false }].insert({ std::string(term), pos });
            });
        }
        // Every place in the index is one the cutter gave; every word the
        // cutter gave is there; every piece begins a term of its topic.
        std::map<std::pair<std::uint32_t, bool>, std::set<std::string>> indexed;
        std::size_t places = 0;
        for (const auto& e : entries) {
            std::uint32_t previousTopic = 0;
            for (std::size_t k = 0; k < e.postings.size(); ++k) {
                const auto& p = e.postings[k];
                // Within an entry, topics strictly rise and each has at least one position.
                ASSERT_TRUE(k == 0 || p.topic > previousTopic) << c.name;
                previousTopic = p.topic;
                ASSERT_FALSE(p.positions.empty()) << c.name;
                indexed[{ p.topic, e.inTitle }].insert(e.term);
                for (const std::uint32_t pos : p.positions) {
                    const auto& words = cutWords[{ p.topic, e.inTitle }];
                    const auto& pieces = cutPieces[{ p.topic, e.inTitle }];
                    // A position is accepted if the cutter gave that term there, as a word or as a
                    // piece.
                    ASSERT_TRUE(words.count({ e.term, pos }) || pieces.count({ e.term, pos }))
                        << c.name << ": " << sjis::toUtf8(e.term) << " at " << pos << " of topic " << p.topic;
                    ++places;
                }
            }
        }
        for (const auto& [key, words] : cutWords)
            for (const auto& [term, pos] : words)
                ASSERT_TRUE(indexed[key].count(term)) << c.name << ": word " << term;
        for (const auto& [key, pieces] : cutPieces) {
            const auto& terms = indexed[key];
            for (const auto& [piece, pos] : pieces) {
                // In byte order, terms beginning with piece are the first ones not less than it,
                // so checking the lower_bound result alone is enough.
                const auto it = terms.lower_bound(piece);
                ASSERT_TRUE(it != terms.end() && it->starts_with(piece))
                    << c.name << ": piece " << sjis::toUtf8(piece) << " of topic " << key.first;
            }
        }
        EXPECT_GT(places, 0u);
    }
}

namespace {

// The descent of the widespread readers, faithfully: the place in a node
// where they stop is where they start reading its child.
std::uint32_t descendKeepingPlace(const std::string& index, const std::string& query)
{
    const auto u16at = [&](std::size_t at) {
        return static_cast<unsigned>(
            static_cast<unsigned char>(index[at]) | static_cast<unsigned char>(index[at + 1]) << 8);
    };
    const auto u32at = [&](std::size_t at) { return u16at(at) | u16at(at + 2) << 16; };
    // Header fields are little-endian: the root node offset at 0x14, the depth at 0x18 and the
    // node size at 0x2E.
    std::uint32_t offset = u32at(0x14);
    unsigned depth = u16at(0x18);
    const std::size_t nodeSize = u32at(0x2E);
    std::size_t i = 2;
    std::string word;
    // The loop runs depth - 1 times, once per level of index nodes above the leaves.
    while (--depth) {
        // A node's first two bytes hold its unused space, so used marks where its entries end.
        const std::size_t used = nodeSize - u16at(offset);
        bool chosen = false;
        while (i < used) {
            if (offset + i + 8 > index.size())
                return 0;
            const std::size_t length = static_cast<unsigned char>(index[offset + i]);
            const std::size_t same = static_cast<unsigned char>(index[offset + i + 1]);
            // An entry holds a length byte, a count of bytes shared with the previous word and
            // length - 1 new bytes; the child offset follows, and the entry takes length + 7
            // bytes.
            word = word.substr(0, same) + index.substr(offset + i + 2, length - 1);
            // The first entry whose word is not below the query, folded, names the child to enter;
            // finding none gives 0, as does an entry running past the data.
            if (compareFolded(query, word) <= 0) {
                offset = u32at(offset + i + length + 1);
                chosen = true;
                break;
            }
            i += length + 7;
        }
        if (!chosen)
            return 0;
    }
    return offset;
}

} // namespace

TEST(FullTextIndex, readersThatKeepTheirPlaceGoingDownReachTheRightLeaf)
{
    const Built& b = deepIndex();
    const FullTextIndexReader reader(b.index);
    ASSERT_GE(reader.depth(), 3);
    const auto entries = reader.entries();
    for (std::size_t k = 0; k < entries.size(); k += 53) {
        const std::string& term = entries[k].term;
        const std::uint32_t leaf = descendKeepingPlace(b.index, term);
        ASSERT_NE(leaf, 0u) << k;
        // The leaf reached holds the term (or, for a term that ends a leaf
        // and begins the next, the leaf before it).
        const std::size_t used = 4096
            - (static_cast<unsigned char>(b.index[leaf + 6]) | static_cast<unsigned char>(b.index[leaf + 7]) << 8);
        std::string word;
        bool found = false;
        for (std::size_t at = 8; at < used && !found;) {
            const std::size_t length = static_cast<unsigned char>(b.index[leaf + at]);
            const std::size_t same = static_cast<unsigned char>(b.index[leaf + at + 1]);
            word = word.substr(0, same) + b.index.substr(leaf + at + 2, length - 1);
            found = word == term;
            // Skips the word, then one byte, a count, six bytes and another count to reach the
            // next entry.
            at += 2 + length;
            std::size_t cursor = leaf + at;
            readCount(b.index, cursor);
            cursor += 6;
            readCount(b.index, cursor);
            at = cursor - leaf;
        }
        EXPECT_TRUE(found) << "entry " << k << " " << sjis::toUtf8(term);
    }
}

TEST(FullTextIndex, noTopicsOrNoTextGiveAnIndexThatFindsNothing)
{
    for (const std::vector<FullTextTopic>& topics :
        { std::vector<FullTextTopic> {}, std::vector<FullTextTopic> { { 0, u"", u"" }, { 1, u"、。", u" \u3000" } } }) {
        const std::string index = buildFullTextIndex(topics);
        const FullTextIndexReader reader(index);
        EXPECT_TRUE(reader.entries().empty());
        EXPECT_TRUE(reader.search(sj("設定")).empty());
        EXPECT_TRUE(reader.search("a").empty());
    }
    // A repeated topic number or a falling one is refused.
    EXPECT_THROW(buildFullTextIndex({ { 1, u"", u"a" }, { 1, u"", u"b" } }), std::invalid_argument);
    EXPECT_THROW(buildFullTextIndex({ { 2, u"", u"a" }, { 1, u"", u"b" } }), std::invalid_argument);
}

TEST(FullTextSearch, findsTheTopicsWhoseTextHoldsTheWord)
{
    const std::vector<TextPage> pages = searchPages();
    std::vector<FullTextTopic> topics;
    for (std::uint32_t i = 0; i < pages.size(); ++i)
        topics.push_back({ i, pages[i].title, pages[i].text });
    const std::string index = buildFullTextIndex(topics);
    const FullTextIndexReader reader(index);
    for (const SearchCase& c : searchCases())
        EXPECT_EQ(reader.search(sjis::fromUtf16(c.query)), pagesHolding(pages, c.query)) << c.name;
    // Titles alone.
    EXPECT_EQ(reader.search(sj("設定"), false, true), (std::vector<std::uint32_t> { 0 }));
    // A whole term: a Latin word, not the words it begins.
    EXPECT_EQ(reader.search("sudo", true), (std::vector<std::uint32_t> { 0 }));
    // Our reader compares whole characters: イ (83 43) is not ツ (83 63),
    // though readers that ignore ASCII case byte by byte take one for the other.
    const std::string index2 = buildFullTextIndex({ { 0, u"", u"レツヤー" }, { 1, u"", u"レイヤー" } });
    EXPECT_EQ(FullTextIndexReader(index2).search(sj("レイヤー")), (std::vector<std::uint32_t> { 1 }));
}

TEST(FullTextReader, damagedIndexGivesAnErrorNeverAReadOutside)
{
    const Built b = randomTopics(40, 300, 5);
    ASSERT_GE(FullTextIndexReader(b.index).depth(), 2);
    // Only FullTextFormatError is caught; any other exception escapes and fails the test.
    const auto tryRead = [](const std::string& data) {
        try {
            const FullTextIndexReader reader(data);
            reader.entries();
            reader.search(sj("一"));
            reader.search("sudo", true);
        } catch (const FullTextFormatError&) {
        }
    };
    std::mt19937 rng(9);
    for (int round = 0; round < 300; ++round) {
        std::string data = b.index;
        // Each round overwrites 1 to 5 random bytes, then also tries a random truncation of the
        // intact index.
        for (int k = 0; k < 1 + round % 5; ++k)
            data[rng() % data.size()] = static_cast<char>(rng());
        tryRead(data);
        tryRead(b.index.substr(0, rng() % b.index.size()));
    }
    // Damage a reader must name rather than follow.
    struct Case {
        const char* name;
        std::size_t at;
        std::string bytes;
    } cases[] = {
        { "root outside", 0x14, std::string("\xff\xff\xff\x7f", 4) },
        { "no levels", 0x18, std::string(2, '\0') },
        { "unknown number codes", 0x1E, std::string(1, '\3') },
        { "node size zero", 0x2E, std::string(4, '\0') },
    };
    for (const Case& c : cases) {
        std::string data = b.index;
        data.replace(c.at, c.bytes.size(), c.bytes);
        EXPECT_THROW(FullTextIndexReader(data).entries(), FullTextFormatError) << c.name;
    }
    // A leaf that names itself as the next one.
    std::string circle = buildFullTextIndex({ { 0, u"", u"設定" } });
    ASSERT_EQ(FullTextIndexReader(circle).depth(), 1);
    // With depth 1 the root is the only leaf; two bytes of its offset suffice for an index this
    // small, and writing them into the leaf's first two bytes makes it name itself.
    const std::uint32_t leaf = static_cast<unsigned char>(circle[0x14]) | static_cast<unsigned char>(circle[0x15]) << 8;
    circle[leaf] = circle[0x14];
    circle[leaf + 1] = circle[0x15];
    // Following that link would revisit the same leaf, so entries() must throw instead.
    EXPECT_THROW(FullTextIndexReader(circle).entries(), FullTextFormatError);
}
