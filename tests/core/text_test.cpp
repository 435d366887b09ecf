/*
 * These tests cover the byte-level text and path helpers on Shift-JIS strings: trimming,
 * first-line titles, case-insensitive search, number formatting, line splitting, byte cutting, tab
 * expansion, path parts, and how error messages are decoded. Many cases check that a trail byte
 * such as 0x5C or 0x40 is never taken for the ASCII character it equals.
 */
#include "core/error.h"
#include "core/fs/paths.h"
#include "core/text/sjis.h"
#include "core/text/text.h"

#include <gtest/gtest.h>

using namespace sheaf;
using sheaf::sjis::sj;

namespace {
struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

// Runs fn on each row's input and names the row in any failure through SCOPED_TRACE.
void runTable(std::initializer_list<Case> cases, std::string (*fn)(std::string_view))
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fn(c.input), c.expected);
    }
}
} // namespace

TEST(TextHelpers, trimEx)
{
    // The full-width space is 81 40, and it is trimmed only where it starts a character. In the
    // row with ａ followed by @, the bytes 81 40 straddle ａ's last byte and the @, so they stay.
    runTable({ { "empty", "", "" }, { "blanks and controls", " \t a b \r\n", "a b" },
                 { "two blanks around one letter", "  a  ", "a" },
                 { "full-width spaces around text", sj("\u3000\u3000本文\u3000"), sj("本文") },
                 { "full-width space inside stays", sj("\u3000A\u3000B\u3000"), sj("A\u3000B") },
                 { "only blanks and full-width spaces", sj(" \u3000 \u3000"), "" },
                 { "0x81 not followed by 0x40 ends the skipping", sj("\u3001x"), sj("\u3001x") },
                 { "trail byte 0x40 of another character stays", sj("x\u30A1"), sj("x\u30A1") },
                 { "81 40 inside a character is no full-width space", sj("x\uFF41") + "@", sj("x\uFF41") + "@" },
                 { "81 40 after a double-byte character is one", sj("\uFF41\u3000"), sj("\uFF41") },
                 { "mark bytes are blanks outside the converter",
                     "\x07"
                     "b\x08",
                     "b" } },
        [](std::string_view s) { return text::trimEx(s); });
    // With the second argument true, the bytes 0x07 and 0x08 mark a tag. The tags at both ends are
    // kept whole instead of being trimmed as blanks.
    const std::string masked = "\x07"
                               "b\x08x\x07/b\x08";
    EXPECT_EQ(text::trimEx(" " + masked + " ", true), masked) << "masked tags at both ends stay whole";
}

TEST(TextHelpers, titleFromFirstLine)
{
    // Titles longer than 80 bytes are cut and given "...". In a79 + 日本 the lead byte of 日 is the
    // 80th byte, and keeping it would split the character, so the cut falls at 79.
    const std::string a85(85, 'a');
    const std::string a79(79, 'a');
    runTable({ { "blank line", "   ", "(untitled)" }, { "one character with blanks", " x ", "x" },
                 { "85 single bytes", a85, std::string(80, 'a') + "..." },
                 { "lead byte at byte 80", a79 + sj("日本"), a79 + "..." },
                 { "exactly 80 bytes", std::string(80, 'b'), std::string(80, 'b') },
                 { "full-width spaces trimmed", sj("\u3000\u3000見出し\u3000"), sj("見出し") } },
        [](std::string_view s) { return text::titleFromFirstLine(s); });
}

TEST(TextHelpers, caseInsensitiveFindNeverStartsOnATrailByte)
{
    // "ア" is 0x83 0x41: its trail byte is an 'A'.
    const std::string katakanaA = sj("ア");
    // ア is 83 41, so "a" could only match its trail byte. In ア + "xA" the first real A is at byte
    // 3.
    EXPECT_EQ(text::findNoCase(katakanaA, "a"), std::string::npos);
    EXPECT_EQ(text::findNoCase(katakanaA + "xA", "a"), 3u);
    EXPECT_EQ(text::findNoCase("Hello World", "WORLD"), 6u);
    EXPECT_EQ(text::findNoCase(sj("表\\"), "\\"), 2u); // 0x5C as a trail byte of 表 is skipped
    EXPECT_EQ(text::asciiLower(katakanaA + "AB"), katakanaA + "ab");
    EXPECT_TRUE(text::equalsNoCase("KeyWord", "keyword"));
    EXPECT_FALSE(text::equalsNoCase("keyword:", "keyword"));
}

TEST(TextHelpers, numberFormatting)
{
    EXPECT_EQ(text::formatNumber(std::int64_t { 1234567 }), "1,234,567");
    EXPECT_EQ(text::formatNumber(std::int64_t { 0 }), "0");
    EXPECT_EQ(text::formatNumber(std::int64_t { -1000 }), "-1,000");
    EXPECT_EQ(text::formatNumber(1234.5, 2, "Size "), "Size 1,234.50");
    EXPECT_EQ(text::formatNumber(999.0, 0, {}), "999");
}

TEST(TextHelpers, lines)
{
    // Each of CR LF, LF and CR ends a line, and a final break adds no empty line, so a\r\n\r\n
    // gives a and one empty string. joinLines ends every line, including the last, with CR LF.
    EXPECT_EQ(text::splitLines("a\r\nb\nc\rd"), (std::vector<std::string> { "a", "b", "c", "d" }));
    EXPECT_EQ(text::splitLines("a\r\n"), (std::vector<std::string> { "a" }));
    EXPECT_EQ(text::splitLines("a\r\n\r\n"), (std::vector<std::string> { "a", "" }));
    EXPECT_TRUE(text::splitLines("").empty());
    EXPECT_EQ(text::joinLines({ "a", "" }), "a\r\n\r\n");
    // ab日本 is a and b followed by two bytes for each kanji. A cut at 3 would split 日 and falls
    // back to 2, while a cut at 4 keeps 日 whole.
    EXPECT_EQ(text::cutBytes(sj("ab日本"), 3), "ab");
    EXPECT_EQ(text::cutBytes(sj("ab日本"), 4), sj("ab日"));
}

TEST(TextHelpers, expandTabsCountsDoubleByteCharactersAsTwoColumns)
{
    // A double-byte character counts as two columns and a half-width kana as one. After 表 the
    // column is 2, so the tab pads two blanks to reach 4; after ｱ the column is 1, so it pads
    // three. A tab that sits on a stop, as after abcd at column 4, still moves a whole tab width.
    runTable({ { "tab at the start", "\tx", "    x" }, { "to the next stop", "ab\tc", "ab  c" },
                 { "a full stop gives a whole tab", "abcd\te", "abcd    e" },
                 { "double-byte characters are two columns", sj("表\t1"), sj("表  1") },
                 { "half-width kana are one column", sj("ｱ\t1"), sj("ｱ   1") },
                 { "a trail byte is never a tab", sj("ソ\tz"), sj("ソ  z") },
                 { "no tab, no change", sj("日本語 text"), sj("日本語 text") } },
        [](std::string_view s) { return text::expandTabs(s, 4); });
    EXPECT_EQ(text::expandTabs("a\tb", 8), "a       b");
}

TEST(PathHelpers, nameParts)
{
    EXPECT_EQ(fs::fileNamePart("C:\\doc\\Manual\\P0000001.txt"), "P0000001.txt");
    EXPECT_EQ(fs::fileNamePart("/doc/manual/P0000001.txt"), "P0000001.txt");
    EXPECT_EQ(fs::fileNamePart(sj("C:\\doc\\表.txt")), sj("表.txt")); // 0x5C trail byte is no separator
    EXPECT_EQ(fs::folderPart("/doc/manual/P1.txt"), "/doc/manual");
    EXPECT_EQ(fs::folderPart("/P1.txt"), "/");
    // fileBaseName drops only the last extension and ignores a dot in a folder name.
    // changeExtension appends the extension when there is none.
    EXPECT_EQ(fs::fileBaseName("/doc/manual.tar.gz"), "manual.tar");
    EXPECT_EQ(fs::fileBaseName("/doc/README"), "README");
    EXPECT_EQ(fs::fileBaseName("/doc.d/README"), "README");
    EXPECT_EQ(fs::extensionLower("/x/a.SHF3"), ".shf3");
    EXPECT_EQ(fs::changeExtension("/x/a.shf", ".shf3"), "/x/a.shf3");
    EXPECT_EQ(fs::changeExtension("/x.y/a", ".ini"), "/x.y/a.ini");
    EXPECT_EQ(fs::joinPath("/doc/", "P1.txt"), "/doc/P1.txt");
    EXPECT_EQ(fs::joinPath("/", "P1.txt"), "/P1.txt");
    EXPECT_EQ(fs::htmlFileName("/doc/html", "C:\\doc\\Manual\\P0000012.txt"), "/doc/html/P0000012.htm");
}

TEST(PathHelpers, shortenFolder)
{
    // shortenFolder keeps the root and the first folder, cut at a blank, so C:\My Documents\x
    // gives C:\My. The two-byte D: and a single component are returned unchanged.
    runTable({ { "two bytes", "D:", "D:" }, { "drive and folder", "D:\\work\\pages", "D:\\work" },
                 { "first folder with a blank", "C:\\My Documents\\x", "C:\\My" },
                 { "slash path", "/work/pages/x", "/work" }, { "single component", "pages", "pages" } },
        fs::shortenFolder);
}

// One decoding of every exception's message for the command line and the
// windows: a SheafError carries Shift-JIS, a library's exception UTF-8.
TEST(ErrorMessages, eachKindOfExceptionIsReadInItsOwnEncoding)
{
    const std::string sjisText = sj("ファイルを読み込めませんでした: 表.txt"); // 表 ends in byte 5C
    // A SheafError's Shift-JIS text is returned as it is. The runtime_error carries the same words
    // as UTF-8 and comes back converted to the same Shift-JIS bytes, and an ASCII message is
    // unchanged.
    EXPECT_EQ(errorMessage(SheafError(sjisText)), sjisText) << "passed through, never read as UTF-8";
    EXPECT_EQ(errorMessage(std::runtime_error("ファイルを読み込めませんでした: 表.txt")), sjisText);
    EXPECT_EQ(errorMessage(std::out_of_range("stoi")), "stoi");
}
