// The locale order that every sorted list shares, and the lists that use it.
#include "core/editing/linecommands.h"
#include "core/help/helpproject.h"
#include "core/project/pagefilecommands.h"
#include "core/text/collate.h"
#include "core/text/sjis.h"
#include "core/tools/toolsettings.h"

#include <gtest/gtest.h>

using namespace sheaf;
using sheaf::sjis::sj;

namespace {

// Runs each UTF-8 literal through sj, keeping the given order, so expectations are in the same
// form as the texts handed to the sort functions.
std::vector<std::string> sjAll(std::initializer_list<const char*> texts)
{
    std::vector<std::string> out;
    for (const char* t : texts)
        out.push_back(sj(t));
    return out;
}

// One sort case; the lambda given to INSTANTIATE_TEST_SUITE_P turns name into the test name's
// suffix, so each name must be a distinct identifier.
struct OrderCase {
    const char* name;
    text::LetterCase letterCase;
    std::vector<std::string> input; // UTF-8
    std::vector<std::string> expected; // UTF-8, stable order of equal texts
};

class LocaleOrder : public ::testing::TestWithParam<OrderCase> { };

// Both lists go through sj before sorting; since expected fixes the order of texts that compare
// equal, the case also checks that localeSorted keeps their input order.
TEST_P(LocaleOrder, sortsAsTheJapaneseLocale)
{
    const OrderCase& c = GetParam();
    std::vector<std::string> in, expected;
    for (const auto& t : c.input)
        in.push_back(sj(t));
    for (const auto& t : c.expected)
        expected.push_back(sj(t));
    EXPECT_EQ(localeSorted(in, c.letterCase), expected);
}

// In caseTiesKeepTheirOrder, abc, ABC and Abc tie when case is ignored and come out in input
// order; with Respect lower case comes first, giving apple, Apple, APPLE.
const OrderCase kOrderCases[] = {
    { "lettersBeforeCase", text::LetterCase::Ignore, { "Banana", "apple", "cherry", "Apricot" },
        { "apple", "Apricot", "Banana", "cherry" } },
    { "caseTiesKeepTheirOrder", text::LetterCase::Ignore, { "abc", "ABC", "b", "Abc" }, { "abc", "ABC", "Abc", "b" } },
    { "caseToldApartLowerFirst", text::LetterCase::Respect, { "Apple", "b", "apple", "APPLE" },
        { "apple", "Apple", "APPLE", "b" } },
    { "fullWidthLettersAmongHalfWidth", text::LetterCase::Ignore, { "c", "Ｂ", "a" }, { "a", "Ｂ", "c" } },
    { "hiraganaAndKatakanaInterleave", text::LetterCase::Ignore, { "う", "イ", "あ" }, { "あ", "イ", "う" } },
    { "latinThenKanaThenKanji", text::LetterCase::Ignore, { "漢字", "かな", "abc" }, { "abc", "かな", "漢字" } },
    // ソ is 83 5C: a byte fold would read its trail byte as a backslash.
    { "trailBytesAreNotLetters", text::LetterCase::Ignore, { "ソz", "ソA", "ゼ" }, { "ゼ", "ソA", "ソz" } },
    { "prefixFirst", text::LetterCase::Ignore, { "abc", "ab", "" }, { "", "ab", "abc" } },
};

INSTANTIATE_TEST_SUITE_P(Collate, LocaleOrder, ::testing::ValuesIn(kOrderCases),
    [](const auto& info) { return std::string(info.param.name); });

// localeCompare gives a sign and ignores case unless given Respect, under which ABC sorts after
// abc; localeSortKey must order the same pairs the same way.
TEST(Collate, compareKeyAndOrderAgree)
{
    EXPECT_LT(text::localeCompare(sj("apple"), sj("Apricot")), 0);
    EXPECT_EQ(text::localeCompare(sj("ABC"), sj("abc")), 0);
    EXPECT_GT(text::localeCompare(sj("ABC"), sj("abc"), text::LetterCase::Respect), 0);
    EXPECT_LT(text::localeSortKey(sj("apple")), text::localeSortKey(sj("Apricot")));
    EXPECT_EQ(text::localeSortKey(sj("ABC")), text::localeSortKey(sj("abc")));
    // Bytes that are no character still sort, in a fixed place.
    const std::string broken("\x80\xFF\x81", 3);
    EXPECT_EQ(text::localeCompare(broken, broken), 0);
    EXPECT_NE(text::localeCompare(broken, "a"), 0);
    const std::vector<std::string_view> texts { "b", "a", "B" };
    // localeOrder gives indices, not texts: a (index 1) first, then b and B, which tie and keep
    // their input order, 0 before 2.
    EXPECT_EQ(text::localeOrder(texts), (std::vector<std::size_t> { 1, 0, 2 }));
}

TEST(Collate, everyTextListUsesIt)
{
    const auto expected = sjAll({ "apple", "Apricot", "Banana", "cherry" });
    EXPECT_EQ(editing::sortLines(sjAll({ "Banana", "apple", "cherry", "Apricot" }), false), expected);
    // Passing true must give exactly the ascending order reversed.
    EXPECT_EQ(editing::sortLines(sjAll({ "Banana", "apple", "cherry", "Apricot" }), true),
        std::vector<std::string>(expected.rbegin(), expected.rend()));
    EXPECT_EQ(project::sortedNoCase(sjAll({ "/d/Banana.txt", "/d/apple.txt", "/d/Apricot.txt" })),
        sjAll({ "/d/apple.txt", "/d/Apricot.txt", "/d/Banana.txt" }));

    std::vector<tools::APPSDATA> scripts(3);
    scripts[0].Name = "Banana.pl";
    scripts[1].Name = "apple.pl";
    scripts[2].Name = "Apricot.pl";
    tools::sortByName(scripts);
    EXPECT_EQ(scripts[0].Name, "apple.pl");
    EXPECT_EQ(scripts[1].Name, "Apricot.pl");
    EXPECT_EQ(scripts[2].Name, "Banana.pl");
}

// Items 1 and 5 are both apple and keep tree order; Apple (4) follows them yet still precedes
// Apricot (3), so case only separates keywords that are otherwise equal.
TEST(Collate, theHelpIndexOrder)
{
    project::ItemList items;
    for (const char* k : { "Banana", "apple", "cherry", "Apricot", "Apple", "apple" }) {
        items.push_back(std::make_unique<project::FILEDATA>());
        items.back()->sKeyword1 = k;
    }
    std::vector<std::size_t> order;
    for (const help::HelpEntry& e : help::sortedByKeyword(items))
        order.push_back(e.position);
    // Equal keywords keep their tree order; "apple" and "Apple" stay apart so
    // that each keyword's items stay together under one index entry.
    EXPECT_EQ(order, (std::vector<std::size_t> { 1, 5, 4, 3, 0, 2 }));
}

} // namespace
