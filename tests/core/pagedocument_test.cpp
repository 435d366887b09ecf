// The page on screen as a document: what is written, when, and over what.
#include "core/project/pagedocument.h"
#include "core/project/pagefiles.h"
#include "core/text/sjis.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace sheaf;
using namespace sheaf::test;
using sheaf::sjis::sj;
namespace stdfs = std::filesystem;

namespace {

class PageDocumentTest : public testing::Test {
protected:
    // Declaration order gives construction order: dir is built before project and doc, and is
    // destroyed after them.
    TempDir dir;
    project::Project project;
    project::PageDocument doc;

    void SetUp() override
    {
        // create makes folder P with the first page P0000001.txt; the next line replaces that
        // page's contents with known bytes.
        project.create(dir.path(), "P");
        writeBytes(page(), "Title\r\nbody\r\n");
        item().sTitle = "Title";
        item().sKeyword1 = "key";
    }
    // The single item that create makes; returned by reference so title and keyword changes made
    // by doc are visible to the test.
    project::FILEDATA& item() { return *project.items[0]; }
    std::string page() const { return dir.file("P/P0000001.txt"); }
    // The HTML page lives in the html folder beside the page folder, with the page's base name and
    // the .htm extension.
    std::string html() const { return dir.file("html/P0000001.htm"); }
};

// How the page file is disturbed between open and save. Same leaves it alone. Changed writes other
// bytes. Touched deletes the file and writes identical bytes as a new file. Removed deletes it.
enum class Disk { Same, Changed, Touched, Removed };

// One row of the save table; fileAfter picks the expected file bytes, and "read" means the bytes
// found just before the save must survive it.
struct SaveCase {
    const char* name;
    bool typed;
    Disk disk;
    project::PageDocument::SaveKind kind;
    bool overwrite;
    project::PageDocument::Saved expected;
    const char* fileAfter; // "ours", "theirs", "read" or "none"
    // Whether the item's keyword 1 is still non-empty after the save.
    bool keywordKept;
};

} // namespace

// By these rows, keyword 1 is emptied only when typed text is written by a Command save, with or
// without overwrite. A Leaving save keeps it. A typed save over another program's change reports
// ChangedOnDisk and leaves their bytes unless overwrite is true. Touched counts as no outside
// change, because identity is judged by bytes.
TEST_F(PageDocumentTest, saveWritesOnlyWhatChangedAndNeverOverAnotherProgramsChangeUnasked)
{
    using K = project::PageDocument::SaveKind;
    using S = project::PageDocument::Saved;
    const SaveCase cases[] = {
        { "nothing typed, the item is left", false, Disk::Same, K::Leaving, false, S::Unchanged, "read", true },
        { "nothing typed, the save command: keyword 1 stays", false, Disk::Same, K::Command, false, S::Unchanged,
            "read", true },
        { "typed, the item is left: keyword 1 stays", true, Disk::Same, K::Leaving, false, S::Written, "ours", true },
        { "typed, the save command empties keyword 1", true, Disk::Same, K::Command, false, S::Written, "ours", false },
        { "nothing typed, another program saved meanwhile", false, Disk::Changed, K::Leaving, false, S::Unchanged,
            "theirs", true },
        { "typed, another program saved meanwhile", true, Disk::Changed, K::Command, false, S::ChangedOnDisk, "theirs",
            true },
        { "typed, overwrite on the writer's word", true, Disk::Changed, K::Command, true, S::Written, "ours", false },
        { "typed, the same bytes written anew is no change", true, Disk::Touched, K::Leaving, false, S::Written, "ours",
            true },
        { "typed, the file was removed: written again", true, Disk::Removed, K::Leaving, false, S::Written, "ours",
            true },
    };
    // Each row restores the page bytes and keyword, then reopens doc, so no row depends on the one
    // before.
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(page(), "Title\r\nbody\r\n");
        item().sKeyword1 = "key";
        ASSERT_EQ(doc.open(item(), project).outcome, project::PageDocument::Opened::Page);
        EXPECT_EQ(doc.text(), "Title\r\nbody\r\n");
        if (c.typed)
            doc.setText("Title\r\nours\r\n");
        // Only setText marks the document modified; open alone does not.
        EXPECT_EQ(doc.isModified(), c.typed);
        switch (c.disk) {
        case Disk::Same:
            break;
        case Disk::Changed:
            writeBytes(page(), "Title\r\ntheirs\r\n");
            break;
        case Disk::Touched:
            // A new file with the same bytes: the row expects a plain Written save, not
            // ChangedOnDisk.
            stdfs::remove(page());
            writeBytes(page(), "Title\r\nbody\r\n");
            break;
        case Disk::Removed:
            stdfs::remove(page());
            break;
        }
        // "none" stands for a removed file; the only Removed row expects "ours", so that value is
        // never compared.
        const std::string before = stdfs::exists(page()) ? readBytes(page()) : "none";
        const auto result = doc.save(c.kind, c.overwrite);
        EXPECT_EQ(result.status, c.expected);
        const std::string fileAfter = c.fileAfter;
        const std::string expectedFile = fileAfter == "ours" ? "Title\r\nours\r\n"
            : fileAfter == "theirs"                          ? "Title\r\ntheirs\r\n"
                                                             : before;
        EXPECT_EQ(readBytes(page()), expectedFile);
        EXPECT_EQ(item().sKeyword1.empty(), !c.keywordKept);
        // After a write the document is clean. A second Command save writes nothing and must not
        // empty keyword 1 again. For example, in the typed Leaving row the keyword stays "key"
        // across both saves.
        if (result.status == S::Written) {
            EXPECT_FALSE(doc.isModified());
            EXPECT_EQ(doc.save(K::Command).status, S::Unchanged) << "written once";
            EXPECT_EQ(item().sKeyword1.empty(), !c.keywordKept);
        }
    }
}

// After a refused save, reload adopts the outside text and clears the modified flag. It also
// accepts the new disk state, so the next save is Written rather than refused again.
TEST_F(PageDocumentTest, reloadTakesTheOtherProgramsTextAndWritingGoesOnFromThere)
{
    doc.open(item(), project);
    doc.setText("Title\r\nours\r\n");
    writeBytes(page(), "Theirs\r\n");
    ASSERT_EQ(doc.save(project::PageDocument::SaveKind::Leaving).status, project::PageDocument::Saved::ChangedOnDisk);
    ASSERT_TRUE(doc.reload());
    EXPECT_EQ(doc.text(), "Theirs\r\n");
    EXPECT_FALSE(doc.isModified());
    doc.setText("Theirs\r\nand ours\r\n");
    EXPECT_EQ(doc.save(project::PageDocument::SaveKind::Leaving).status, project::PageDocument::Saved::Written);
    EXPECT_EQ(readBytes(page()), "Theirs\r\nand ours\r\n");
}

// setHeldOutside(true) turns every save into Unchanged, even a Command save of typed text: the
// file bytes and keyword 1 stay as they were.
TEST_F(PageDocumentTest, aPageHeldByAnOutsideEditorIsNeverWritten)
{
    doc.open(item(), project);
    doc.setText("stale text typed over\r\n");
    doc.setHeldOutside(true);
    EXPECT_EQ(doc.save(project::PageDocument::SaveKind::Command).status, project::PageDocument::Saved::Unchanged);
    EXPECT_EQ(readBytes(page()), "Title\r\nbody\r\n");
    EXPECT_EQ(item().sKeyword1, "key");
}

TEST_F(PageDocumentTest, titleFromTheFirstLine)
{
    doc.open(item(), project);
    // False because the first line, "Title", already equals the item's title.
    EXPECT_FALSE(doc.takeTitle());
    // The first line is wrapped in full-width spaces (U+3000), and sj converts the text to Shift
    // JIS; the next checks show both spaces are trimmed from the taken title.
    doc.setText(sj("\u3000新しい題\u3000\r\n本文"));
    EXPECT_TRUE(doc.takeTitle());
    EXPECT_EQ(item().sTitle, sj("新しい題"));
}

// When the page is missing, open makes the next serial page, P0000002.txt, and points the item at
// it. That page holds the item's title, a blank line, then a fixed label followed by the missing
// path. Because its first line equals the title, takeTitle changes nothing.
TEST_F(PageDocumentTest, aMissingPageIsReplacedByOneThatKeepsTheItemsTitle)
{
    item().sTitle = sj("ヘルプの作成");
    stdfs::remove(page());
    const auto opened = doc.open(item(), project);
    EXPECT_EQ(opened.outcome, project::PageDocument::Opened::Replaced);
    EXPECT_EQ(opened.missingPath, page());
    EXPECT_EQ(item().sFileName, dir.file("P/P0000002.txt"));
    EXPECT_EQ(doc.path(), item().sFileName);
    EXPECT_EQ(readBytes(item().sFileName), sj("ヘルプの作成\r\n\r\n元のファイル名: ") + page() + "\r\n");
    EXPECT_FALSE(doc.takeTitle()) << "leaving the item keeps its title";
    EXPECT_EQ(item().sTitle, sj("ヘルプの作成"));
}

// Both setups leave open with no usable page. The document must ignore typing, must not save, must
// not touch the item's file name or keyword 1, and must create no replacement page file.
TEST_F(PageDocumentTest, pagesThatCannotBeShownTakeNothingTyped)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* errorHolds;
    };
    const Case cases[] = {
        { "missing, the serial counter at its end",
            [&] {
                stdfs::remove(page());
                // At 999999 no page name is free (see the PageFiles tests), so a replacement page
                // cannot be made.
                project.nextSerial = 999999;
            },
            "999999" },
        { "a folder in the page's place",
            [&] {
                stdfs::remove(page());
                stdfs::create_directory(page());
            },
            "ディレクトリ" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const auto opened = doc.open(item(), project);
        EXPECT_EQ(opened.outcome, project::PageDocument::Opened::NoPage);
        EXPECT_NE(opened.error.find(sj(c.errorHolds)), std::string::npos) << opened.error;
        EXPECT_FALSE(doc.isEditable());
        doc.setText("typed\r\n");
        EXPECT_EQ(doc.text(), "");
        EXPECT_EQ(doc.save(project::PageDocument::SaveKind::Command).status, project::PageDocument::Saved::Unchanged);
        EXPECT_EQ(item().sFileName, page());
        EXPECT_EQ(item().sKeyword1, "key");
        EXPECT_FALSE(doc.takeTitle());
        EXPECT_FALSE(stdfs::exists(dir.file("P/P0000002.txt")));
        std::error_code ec;
        // The error_code form does not throw when the page is already gone (first row), and it
        // removes the folder of the second row.
        stdfs::remove_all(page(), ec);
    }
}

// Without tag 1, showHtml converts the page and writes the result to the html file. The first line
// "Guide" becomes an h3 heading. A hand edit switches tag 1 on once. saveHtml refuses to overwrite
// an outside change unless asked. With tag 1 on, the tab shows the file from disk, or a warning
// and empty text when the file is missing.
TEST_F(PageDocumentTest, anHtmlEditIsKeptUntilWrittenAndTurnsTag1On)
{
    doc.open(item(), project);
    doc.setText("Guide\r\n");
    auto view = doc.showHtml();
    ASSERT_TRUE(view.shown);
    EXPECT_NE(doc.htmlText().find("<h3>Guide</h3>"), std::string::npos);
    // The text on screen and the file written are the same bytes, so the HTML does not count as
    // modified yet.
    EXPECT_EQ(readBytes(html()), doc.htmlText()) << "a page without tag 1 gets a fresh conversion";
    EXPECT_FALSE(doc.isHtmlModified());

    const std::string edited = doc.htmlText() + "<!-- by hand -->\r\n";
    // setHtmlText returns true only when it is the call that turned tag 1 on.
    EXPECT_TRUE(doc.setHtmlText(edited));
    EXPECT_EQ(item().bTag1, 1);
    EXPECT_FALSE(doc.setHtmlText(edited)) << "tag 1 goes on once";
    doc.showHtml();
    EXPECT_EQ(doc.htmlText(), edited) << "showing the tab again keeps the edit";

    // Another program rewrote the HTML page: asked, not overwritten.
    writeBytes(html(), "<p>theirs</p>\r\n");
    EXPECT_EQ(doc.saveHtml().status, project::PageDocument::Saved::ChangedOnDisk);
    EXPECT_EQ(readBytes(html()), "<p>theirs</p>\r\n");
    // Passing true writes over the outside change.
    EXPECT_EQ(doc.saveHtml(true).status, project::PageDocument::Saved::Written);
    EXPECT_EQ(readBytes(html()), edited);
    EXPECT_FALSE(doc.isHtmlModified());

    // With tag 1 on, the tab reads the hand-made page back.
    doc.showHtml();
    EXPECT_EQ(doc.htmlText(), edited);
    stdfs::remove(html());
    view = doc.showHtml();
    EXPECT_EQ(view.warning, sj("タグ１はオンですが、対応する HTML ファイルがありません。"));
    EXPECT_EQ(doc.htmlText(), "");
}

// followItemPath makes doc adopt the item's new sFileName, so the save goes to the moved file and
// the old name is not recreated.
TEST_F(PageDocumentTest, aMoveOfThePageFileIsFollowed)
{
    doc.open(item(), project);
    const std::string moved = dir.file("moved.txt");
    stdfs::rename(page(), moved);
    item().sFileName = moved;
    doc.followItemPath();
    doc.setText("Title\r\nmoved\r\n");
    EXPECT_EQ(doc.save(project::PageDocument::SaveKind::Leaving).status, project::PageDocument::Saved::Written);
    EXPECT_EQ(readBytes(moved), "Title\r\nmoved\r\n");
    EXPECT_FALSE(stdfs::exists(page()));
}
