// The text search's matching rules, the ranges, and the file replacer.
#include "core/error.h"
#include "core/project/treebuilder.h"
#include "core/search/searchpages.h"
#include "core/text/sjis.h"
#include "support/projectbuilder.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace sheaf;
using namespace sheaf::test;
using sheaf::sjis::sj;
namespace stdfs = std::filesystem;

// textContains and firstMatch must agree on every row. A trail byte is compared only as an exact
// byte. ア (83 41) holds the byte 'A', so "A" finds it but "a" does not, and once a match starts on
// that trail byte the rest of the needle must match exactly too. A CR belongs to the line unless
// it begins a CR LF.
TEST(Search, matchingRules)
{
    struct Case {
        const char* name;
        std::string text;
        std::string needle;
        bool matchCase;
        bool found;
    };
    const Case cases[] = {
        { "case folds when off", "xABCx", "abc", false, true },
        { "case counts when on", "xABCx", "abc", true, false },
        { "a match may begin on a trail byte", sj("ア"), "A", false, true },
        { "no match across LF", "a\nb", "ab", false, false },
        { "no match across CR LF", "a\r\nb", "a\r", true, false },
        { "a lone CR belongs to the line", "a\rb", "a\rb", true, true },
        { "the last line without a break", "one\r\ntwo", "two", true, true },
        { "text ending at an LF-terminated line", "one\ntwo\n", "two", true, true },
        { "only non-letters must match exactly", "a-b", "a_b", false, false },
        { "double-byte text", sj("本文に日本語があります"), sj("日本語"), false, true },
        { "a NUL does not end the text", std::string("x\0yz", 4), "yz", true, true },
        { "empty needle finds nothing", "abc", "", false, false },
        { "a trail byte is never folded", sj("ア"), "a", false, false },
        { "ア does not find ヂ", sj("ヂ"), sj("ア"), false, false },
        { "full-width letters fold", sj("ＸＹＺ"), sj("ｘｙｚ"), false, true },
        { "Greek and Cyrillic letters fold", sj("ΛЯ"), sj("λя"), false, true },
        { "no fold from a trail byte on", sj("ア") + "b", "AB", false, false },
        { "exact bytes from a trail byte on", sj("ア") + "b", "Ab", false, true },
        { "a capital first letter only in the text", "xx ZEBRA", "zebra", false, true },
        { "a small first letter only in the text", "xx zebra", "ZEBRA", false, true },
        { "neither form of the first letter", "xx ebra", "zebra", false, false },
        { "a half-width kana first", sj("ｱBC"), sj("ｱbc"), false, true },
        { "a first letter only as a trail byte", sj("ア") + "bc", "abc", false, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(search::textContains(c.text, c.needle, c.matchCase), c.found) << c.name;
        // The match a hit opens at is found by the same rule.
        EXPECT_EQ(search::firstMatch(c.text, c.needle, c.matchCase).has_value(), c.found) << c.name;
    }
}

// begin and end are byte offsets, with end exclusive. In "xア" + "b" the bytes are x 83 41 b. "Ab"
// matches bytes 2..4, and begin moves back to 1 so that the whole ア is marked. In "a\r\na\rb" the
// hit at 0 is refused because its CR starts a CR LF, which leaves 3..5.
TEST(Search, theFirstMatchIsMarkedInWholeCharacters)
{
    struct Case {
        const char* name;
        std::string text;
        std::string needle;
        bool matchCase;
        std::size_t begin, end;
    };
    const Case cases[] = {
        { "a folded match before the exact one", "aB ab", "ab", false, 0, 2 },
        { "exact case passes the folded one by", "aB ab", "ab", true, 3, 5 },
        { "a match from a trail byte marks its character", sj("xア") + "b", "Ab", true, 1, 4 },
        { "double-byte text", sj("本文日本語"), sj("日本"), false, 4, 8 },
        { "a CR of a CR LF is no match", "a\r\na\rb", "a\r", true, 3, 5 },
    };
    for (const auto& c : cases) {
        const auto span = search::firstMatch(c.text, c.needle, c.matchCase);
        ASSERT_TRUE(span.has_value()) << c.name;
        EXPECT_EQ(span->begin, c.begin) << c.name;
        EXPECT_EQ(span->end, c.end) << c.name;
    }
}

// The levels are a 0, b 1, c 2, d 1 and e 0. With case folded, page a holds abc three times, c
// holds ABC and e holds abc, so found is 0, 2, 4, with one entry per page.
TEST(Search, rangesResultLinesAndUnreadablePages)
{
    TempDir dir;
    project::ItemList items = makeItems({ { 0, "a" }, { 1, "b" }, { 2, "c" }, { 1, "d" }, { 0, "e" } }, dir.path());
    project::Outline outline;
    project::TreeBuilder(outline).execute(items);
    const char* texts[] = { "abc abc abc", "nothing", "ABC\r\n", "x", "abc" };
    for (std::size_t i = 0; i < items.size(); ++i)
        writeBytes(items[i]->sFileName, texts[i]);
    // a's modification time is set five hours back, so any write by the search would show as a
    // changed time.
    const auto old = stdfs::file_time_type::clock::now() - std::chrono::hours(5);
    stdfs::last_write_time(items[0]->sFileName, old);

    const auto all = search::rangeFor(outline, search::Range::AllPages, 1);
    auto r = search::findInPages(outline, all.first, all.last, "abc", false);
    EXPECT_EQ(r.found, (std::vector<std::size_t> { 0, 2, 4 })) << "three occurrences give one result";
    EXPECT_EQ(stdfs::last_write_time(items[0]->sFileName), old) << "pages are only read";
    EXPECT_EQ(stdfs::file_size(items[0]->sFileName), 11u);

    // SelectedAndBelow from b runs to the last item deeper than b. c at level 2 is included and d
    // at level 1 ends the range, which gives 1..2.
    const auto branch = search::rangeFor(outline, search::Range::SelectedAndBelow, 1);
    EXPECT_EQ(branch.first, 1u);
    EXPECT_EQ(branch.last, 2u) << "b and its child c";
    r = search::findInPages(outline, branch.first, branch.last, "abc", false);
    EXPECT_EQ(r.found, std::vector<std::size_t> { 2 });
    const auto leaf = search::rangeFor(outline, search::Range::SelectedAndBelow, 2);
    EXPECT_EQ(leaf.last, 2u) << "a leaf covers itself";

    // e's page becomes a folder and c's page is removed. Neither can be read, so both land in
    // skipped, in index order, and neither appears in found.
    stdfs::remove(items[4]->sFileName);
    stdfs::create_directory(items[4]->sFileName);
    stdfs::remove(items[2]->sFileName);
    r = search::findInPages(outline, 0, 4, "abc", false);
    EXPECT_EQ(r.found, std::vector<std::size_t> { 0 }) << "what cannot be read is never found";
    EXPECT_EQ(r.skipped, (std::vector<std::size_t> { 2, 4 }));

    // resultLine writes the index in parentheses, zero-padded to four digits, and writes a longer
    // index in full. indexOfResultLine reads the number back and gives -1 when the line has none.
    EXPECT_EQ(search::resultLine(7, sj("概要")), "(0007) " + sj("概要"));
    EXPECT_EQ(search::resultLine(12345, "x"), "(12345) x");
    EXPECT_EQ(search::indexOfResultLine("(12345) x"), 12345);
    EXPECT_EQ(search::indexOfResultLine("no number"), -1);
}

// An expected empty string means replaceText returned false, which also happens when the
// replacement gives back the same bytes, as b for b does. Matches are taken left to right without
// overlap, so aaaa with aa becomes bb.
TEST(Replace, rules)
{
    struct Case {
        const char* name;
        std::string text;
        std::string search;
        std::string replace;
        bool matchCase;
        std::string expected; // empty: the file is left alone
    };
    // sj("ア") + "\x83A" is two ア in a row, 83 41 83 41. The needle "A\x83" would only fit across
    // the border between them, so nothing is replaced. In アヂ (83 41 83 61), searching ア with case
    // off replaces only the first, because 61 is never folded to 41.
    const Case cases[] = {
        { "case folds when off", "ABC abc", "abc", "x", false, "x x" },
        { "only another case: untouched", "ABC", "abc", "x", false, "" },
        { "case counts when on", "ABC abc", "abc", "x", true, "ABC x" },
        { "matches do not overlap", "aaaa", "aa", "b", true, "bb" },
        { "an empty replacement deletes", "a-b-c", "-", "", true, "abc" },
        { "text after a NUL is kept", std::string("a\0b a", 5), "a", "x", true, std::string("x\0b x", 5) },
        { "longer replacement", "aaa", "a", "xyz", true, "xyzxyzxyz" },
        // 83 41 is ア: "A" inside it is not a match, in either mode.
        { "never inside a character, case off", sj("アA"), "A", "B", false, sj("アB") },
        { "never inside a character, case on", sj("アA"), "A", "B", true, sj("アB") },
        { "nor across two characters",
            sj("ア")
                + "\x83"
                  "A",
            "A\x83", "Z", true, "" },
        { "only inside a character: untouched", sj("ア"), "A", "B", true, "" },
        { "the same bytes back: untouched", "abc", "b", "b", true, "" },
        { "a case partner of a trail byte is no match", sj("アヂ"), sj("ア"), "X", false, "X" + sj("ヂ") },
        { "full-width letters fold", sj("ＡＢＣ ａｂｃ"), sj("ａｂｃ"), "x", false, "x x" },
        { "Greek letters fold", sj("ΣΩ σω"), sj("σω"), "x", false, "x x" },
        { "Cyrillic letters fold, also past the gap", sj("ЖО жо"), sj("жо"), "x", false, "x x" },
        { "full-width letters keep their case when on", sj("ＡＢＣ ａｂｃ"), sj("ａｂｃ"), "x", true,
            sj("ＡＢＣ ") + "x" },
    };
    for (const auto& c : cases) {
        std::string out;
        const bool replaced = search::replaceText(c.text, c.search, c.replace, c.matchCase, out);
        EXPECT_EQ(replaced ? out : std::string(), c.expected) << c.name;
    }
}

// Code page 932 has about a thousand characters whose trail byte is an ASCII
// letter. Flipping that letter's case gives another character (ア 83 41 and
// ヂ 83 61), never a case partner: neither search nor replace may take one
// for the other.
TEST(CaseFold, aTrailByteThatIsALetterNeverFolds)
{
    std::size_t pairs = 0;
    // Only the bytes from 0x81 to 0xFC that isLeadByte accepts begin a double-byte character, and
    // the others are passed over.
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!sjis::isLeadByte(static_cast<unsigned char>(lead)))
            continue;
        // The range 'A' to 'z' includes the six non-letters between 'Z' and 'a', which isalpha
        // drops.
        for (int trail = 'A'; trail <= 'z'; ++trail) {
            if (!std::isalpha(trail))
                continue;
            const std::string character { static_cast<char>(lead), static_cast<char>(trail) };
            // XOR with 0x20 flips an ASCII letter's case. The partner therefore shares the lead
            // byte and differs only in the case of the trail letter.
            const std::string partner { static_cast<char>(lead), static_cast<char>(trail ^ 0x20) };
            const std::string page = "<" + character + ">";
            std::string out;
            EXPECT_FALSE(search::replaceText(page, partner, "X", false, out)) << std::hex << lead << " " << trail;
            EXPECT_FALSE(search::textContains(page, partner, false)) << std::hex << lead << " " << trail;
            ++pairs;
        }
    }
    EXPECT_GT(pairs, 500u); // the table really was walked
}

// A search text that ends in a lead byte with nothing after it is reported as a problem, while a
// complete character such as ア followed by A is not. replaceText just returns false for such a
// text, whereas replacePages and findInPages throw SheafError.
TEST(Replace, refusesATextThatEndsInALoneLeadByte)
{
    EXPECT_TRUE(search::searchTextProblem("ab\x83").has_value());
    EXPECT_FALSE(search::searchTextProblem(sj("アA")).has_value());
    std::string out;
    EXPECT_FALSE(search::replaceText(sj("ア"), "\x83", "x", true, out));
    project::ItemList items = makeItems({ { 0, "a" } });
    project::Outline outline;
    project::TreeBuilder(outline).execute(items);
    EXPECT_THROW(search::replacePages(outline, 0, 0, "\x83", "x", true), SheafError);
    EXPECT_THROW(search::findInPages(outline, 0, 0, "\x83", true), SheafError);
}

// The output is sized by the matches there are: one short match replaced by
// a long text in a large page needs little more than the page.
TEST(Replace, aLongReplacementOfOneMatchInALargePage)
{
    // The page is 1 MiB of x with one @@ in the middle, which is the only match.
    std::string page(1 << 20, 'x');
    page.replace(page.size() / 2, 2, "@@");
    const std::string replacement(100 * 1024, 'r');
    // The address space is capped at 512 MiB and the hard limit is kept. An output reserved for
    // every possible two-byte match (524,288 of them, times 100 KiB) could not be allocated under
    // this cap, while one sized by the single match needs about 1.1 MiB.
    rlimit old {};
    getrlimit(RLIMIT_AS, &old);
    const rlimit capped { 512u << 20, old.rlim_max };
    setrlimit(RLIMIT_AS, &capped);
    std::string out;
    bool replaced = false;
    EXPECT_NO_THROW(replaced = search::replaceText(page, "@@", replacement, true, out));
    setrlimit(RLIMIT_AS, &old);
    EXPECT_TRUE(replaced);
    // The expected size is 1,048,576 - 2 + 102,400 = 1,150,974 bytes.
    EXPECT_EQ(out.size(), page.size() - 2 + replacement.size());
}

TEST(Replace, filesAreReplacedWholeOrNotAtAll)
{
    TempDir dir;
    const std::string page = dir.file("P0000001.txt");
    writeBytes(page, "abc abc\r\n");
    ::chmod(page.c_str(), 0640);
    search::PageReplacer file(page);
    EXPECT_EQ(file.replaceInPage("abc", "x", true), search::PageReplacer::Outcome::Replaced);
    EXPECT_EQ(readBytes(page), "x x\r\n");
    struct stat st { };
    ::stat(page.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "permissions kept";
    EXPECT_EQ(file.replaceInPage("zzz", "x", true), search::PageReplacer::Outcome::Unchanged);

    // A write limit makes the write fail: the old file stays and the failure is told.
    writeBytes(page, std::string(3000, 'a'));
    // The write limit is set in a child process so that it does not touch the test runner, and the
    // child reports its result only through its exit status.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With 1024 bytes allowed, rewriting 3000 a's as 6000 b's must fail. SIGXFSZ is ignored
        // above so that the write returns an error instead of ending the child.
        rlimit limit { 1024, 1024 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        search::PageReplacer limited(page);
        const bool failed = limited.replaceInPage("a", "bb", true) == search::PageReplacer::Outcome::Failed
            && limited.error().find(sj("ファイルサイズの上限を超えました")) != std::string::npos;
        ::_exit(failed ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child exits 0 only when the outcome was Failed and the error text held the file-size
    // message.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readBytes(page), std::string(3000, 'a'));
    // At this point only the page is in the folder, so any other entry would be a leftover staged
    // copy.
    for (const auto& e : stdfs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename(), "P0000001.txt") << "no temporary file is left";

    // Pages that cannot be rewritten are collected; the others are still done.
    project::ItemList items = makeItems({ { 0, "a" }, { 0, "b" }, { 0, "c" } }, dir.path());
    project::Outline outline;
    project::TreeBuilder(outline).execute(items);
    for (const auto& item : items)
        writeBytes(item->sFileName, "old text");
    ::chmod(items[1]->sFileName.c_str(), 0444);
    // Page b's file was set to mode 0444 above. It is expected in failed with its text unchanged,
    // while a and c are rewritten and listed in outline order.
    const auto r = search::replacePages(outline, 0, 2, "old", "new", true);
    EXPECT_EQ(r.rewritten, (std::vector<std::string> { items[0]->sFileName, items[2]->sFileName }));
    ASSERT_EQ(r.failed.size(), 1u);
    EXPECT_EQ(r.failed[0].first, items[1]->sFileName);
    EXPECT_EQ(readBytes(items[1]->sFileName), "old text");
    EXPECT_EQ(readBytes(items[2]->sFileName), "new text");

    // A page file that two items share is replaced once, and the staged
    // copies leave nothing behind.
    project::ItemList shared = makeItems({ { 0, "s" }, { 0, "t" } }, dir.path());
    // Both items point at one file. Rewriting it once turns a-a into aa-aa, whereas a second pass
    // over the same file would double it again to aaaa-aaaa.
    shared[1]->sFileName = shared[0]->sFileName;
    project::Outline sharedOutline;
    project::TreeBuilder(sharedOutline).execute(shared);
    writeBytes(shared[0]->sFileName, "a-a");
    const auto twice = search::replacePages(sharedOutline, 0, 1, "a", "aa", true);
    EXPECT_EQ(twice.rewritten, std::vector<std::string> { shared[0]->sFileName });
    EXPECT_EQ(readBytes(shared[0]->sFileName), "aa-aa");
    for (const auto& e : stdfs::directory_iterator(dir.path()))
        EXPECT_FALSE(e.path().filename().string().starts_with(".sheaf~")) << e.path();
}
