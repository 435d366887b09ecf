// What the main window writes, and when: keywords survive saving and
// closing, an HTML edit survives a tab change, a page another program changed
// is never overwritten unasked, a legacy project beside a newer one can be
// closed, and a missing page keeps its item's title.
#include "core/project/projectfile.h"
#include "core/project/treebuilder.h"
#include "support/uifixture.h"
#include "ui/common/statuspanels.h"

#include <QTextBrowser>

#include <filesystem>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

// Button labels of the question asked when a page changed on disk. The tests pick by index: as
// their checks show, choice 0 reads the file again and choice 1 writes over it.
const QStringList kChangedAnswers { u8("読み込み直す(&R)"), u8("上書きする(&O)"), u8("キャンセル") };

// Reads every record straight from the project file into a new list, so the checks see what was
// saved rather than what the window holds.
project::ItemList itemsIn(const std::string& path)
{
    project::ItemList items;
    project::ProjectReader(items, path).readAllRecords(project::isCurrentLayoutPath(path));
    return items;
}

// A project whose items carry keywords, written and read back through the project reader.
std::string projectWithKeywords(const TempDir& home)
{
    const std::string path = writeProject(home, "P", { { 0, "first" }, { 0, "second" } });
    project::ItemList items = itemsIn(path);
    project::Outline outline;
    // The keywords are set after the outline is built, so they reach the file written below only
    // through item objects the outline shares with the list.
    project::TreeBuilder(outline).execute(items);
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i]->sKeyword1 = "keyword " + std::to_string(i);
    project::PROJECTHEADER h;
    h.nLeft = 100;
    h.nTop = 100;
    h.nWidth = 870;
    h.nHeight = 460;
    h.nNextSerial = 4;
    for (int k = 0; k < 3; ++k)
        h.marks[static_cast<std::size_t>(k)] = { 0, project::defaultMarkText(k) };
    project::ProjectWriter(path).writeFile(h, outline);
    return path;
}

// An editor as desktops have it: the one with text/plain in the MIME database.
void useEditor(const TempDir& home, const std::string& body)
{
    ::unsetenv("VISUAL");
    ::unsetenv("EDITOR");
    ::setenv("XDG_DATA_DIRS", home.file("nowhere").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", home.file("nowhere").c_str(), 1);
    // The editor is a shell script in the temp dir, made executable by its owner.
    const std::string script = home.file("editor.sh");
    writeBytes(script, "#!/bin/sh\n" + body);
    stdfs::permissions(script, stdfs::perms::owner_all);
    stdfs::create_directories(home.file("data/applications"));
    // A desktop entry whose Exec line passes the file path to the script, with mimeapps.list
    // making it the default for text/plain. With the system directories pointed at a path that
    // does not exist, only these entries can be chosen.
    writeBytes(home.file("data/applications/ed.desktop"),
        "[Desktop Entry]\nType=Application\nName=Ed\nExec=" + script + " %F\nTerminal=false\n");
    stdfs::create_directories(home.file("config"));
    writeBytes(home.file("config/mimeapps.list"), "[Default Applications]\ntext/plain=ed.desktop\n");
}

} // namespace

TEST_F(UiTest, savingTheProjectOrClosingKeepsEveryKeywordWhenNothingWasTyped)
{
    const std::string path = projectWithKeywords(home);
    start({ q(path) });
    const std::string page = readBytes(home.file("P/P0000001.txt"));
    window->activateWindow();
    textEditor()->setFocus();
    QApplication::processEvents();
    // Sends Ctrl+M to the focused editor; focus is set and events are processed first so the key
    // lands there. The check right after reads from disk that keyword 0 is still there.
    QTest::keyClick(textEditor(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(itemsIn(path)[0]->sKeyword1, "keyword 0");
    trigger("actFileSave"); // disabled: nothing to save, nothing emptied
    // Closing writes the project, yet both keywords and the page bytes must come back unchanged.
    window->close();
    ASSERT_FALSE(window->isVisible());
    const project::ItemList saved = itemsIn(path);
    EXPECT_EQ(saved[0]->sKeyword1, "keyword 0");
    EXPECT_EQ(saved[1]->sKeyword1, "keyword 1");
    EXPECT_EQ(readBytes(home.file("P/P0000001.txt")), page);
}

TEST_F(UiTest, anHtmlEditSurvivesThePreviewAndTheTextTab)
{
    const std::string path = writeProject(home, "P", { { 0, "first" }, { 0, "second" } });
    start({ q(path) });
    // Leaves the HTML tab once for the preview (2) and once for the text tab (0), each after its
    // own edit.
    for (int other : { 2, 0 }) {
        SCOPED_TRACE(other);
        pages()->setCurrentIndex(1);
        htmlEditor()->setFocus();
        // Moves the caret to the end so the insert appends.
        htmlEditor()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        const QString mark = QStringLiteral("<p>edit %1</p>").arg(other);
        htmlEditor()->insert(mark);
        // Lets the editor's change signals reach the window before the tab changes.
        QApplication::processEvents();
        pages()->setCurrentIndex(other);
        if (other == 2) {
            EXPECT_TRUE(widget<QTextBrowser>("wbPreview")->toPlainText().contains(QStringLiteral("edit 2")));
        }
        pages()->setCurrentIndex(1);
        EXPECT_TRUE(htmlEditor()->text().contains(mark));
        // Leaving the tab wrote the edit into alpha's HTML file, and tag 1 is on afterwards.
        EXPECT_NE(readBytes(home.file("html/P0000001.htm")).find(mark.toStdString()), std::string::npos);
        EXPECT_EQ(node(0)->data->bTag1, 1);
    }
    // Going to another item and back reloads alpha's HTML, so both loop edits must be in it.
    window->selectNode(node(1));
    window->selectNode(node(0));
    pages()->setCurrentIndex(1);
    EXPECT_TRUE(htmlEditor()->text().contains(QStringLiteral("<p>edit 2</p>")));
    EXPECT_TRUE(htmlEditor()->text().contains(QStringLiteral("<p>edit 0</p>")));
}

TEST_F(UiTest, aPageChangedByAnotherProgramIsNeverOverwrittenUnasked)
{
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 0, "b" } });
    const std::string page = home.file("P/P0000001.txt");
    start({ q(path) });

    // Nothing typed: leaving the item leaves their text alone, and asks nothing.
    writeBytes(page, "a\r\ntheirs\r\n");
    window->selectNode(node(1));
    EXPECT_EQ(readBytes(page), "a\r\ntheirs\r\n");
    EXPECT_TRUE(script->takeTexts().isEmpty());
    window->selectNode(node(0));
    // Coming back shows the other program's text.
    EXPECT_EQ(textEditor()->text(), QStringLiteral("a\r\ntheirs\r\n"));

    // Typed: the save asks; the default writes nothing.
    textEditor()->setText(QStringLiteral("a\r\nours\r\n"));
    // The file changes again after our typing, so both sides now differ.
    writeBytes(page, "a\r\ntheirs again\r\n");
    QApplication::processEvents();
    trigger("actFileSave");
    // Exactly one question with the three labels appears. No choice was queued, so the default is
    // taken, and it writes nothing.
    ASSERT_EQ(script->choiceLabels.size(), 1u);
    EXPECT_EQ(script->choiceLabels[0], kChangedAnswers);
    // The message names the page file's path.
    EXPECT_TRUE(script->takeTexts().front().contains(q(page)));
    EXPECT_EQ(readBytes(page), "a\r\ntheirs again\r\n");
    // Leaving the item asks too; cancel keeps the item and the text.
    window->selectNode(node(1));
    // Leaving the item is refused as well, and the selection stays.
    EXPECT_EQ(window->selectedNode(), node(0));
    EXPECT_EQ(readBytes(page), "a\r\ntheirs again\r\n");
    // Reading again shows their text; overwriting writes ours.
    script->choices.push_back(0);
    trigger("actFileSave");
    EXPECT_EQ(textEditor()->text(), QStringLiteral("a\r\ntheirs again\r\n"));
    textEditor()->setText(QStringLiteral("a\r\nours\r\n"));
    writeBytes(page, "a\r\nthird\r\n");
    // Choice 1 writes our text over theirs; here leaving the item is what raises the question.
    script->choices.push_back(1);
    window->selectNode(node(1));
    EXPECT_EQ(readBytes(page), "a\r\nours\r\n");
    // After the overwrite, the selection moves on.
    EXPECT_EQ(window->selectedNode(), node(1));

    // The HTML page is guarded the same way.
    script->takeTexts();
    pages()->setCurrentIndex(1);
    htmlEditor()->setFocus();
    htmlEditor()->insert(QStringLiteral("<!-- ours -->"));
    QApplication::processEvents();
    // Writes beta's HTML file from outside after our unsaved edit in the HTML editor.
    writeBytes(home.file("html/P0000002.htm"), "<p>theirs</p>\r\n");
    window->selectNode(node(0));
    EXPECT_EQ(readBytes(home.file("html/P0000002.htm")), "<p>theirs</p>\r\n");
    EXPECT_EQ(window->selectedNode(), node(1)) << "cancel keeps the item and its HTML edit";
}

TEST_F(UiTest, anEditorThatReturnsAtOnceKeepsItsSave)
{
    // The editor hands the file to a running instance, which saves a little later.
    useEditor(home, "( sleep 0.5; printf 'from the editor\\r\\n' >> \"$1\" ) &\nexit 0\n");
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 0, "b" } });
    const std::string page = home.file("P/P0000001.txt");
    start({ q(path) });
    trigger("actToolTextEditor");
    // Waits up to ten seconds for the editor to be writable again after the outside editor was
    // started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !textEditor()->isReadOnly(); }, 10000));
    // Then waits for the delayed append to reach the file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readBytes(page).find("from the editor") != std::string::npos; }, 10000));
    window->selectNode(node(1));
    // Leaving the item must not write the editor's older text over the appended line.
    EXPECT_EQ(readBytes(page), "a\r\nbody of a\r\nfrom the editor\r\n");
    window->selectNode(node(0));
    EXPECT_EQ(textEditor()->text(), QStringLiteral("a\r\nbody of a\r\nfrom the editor\r\n"));
    ::unsetenv("XDG_DATA_DIRS");
    ::unsetenv("XDG_CONFIG_DIRS");
}

TEST_F(UiTest, aLegacyProjectBesideANewerShf3CanBeClosedOrReadFromThatFile)
{
    // The legacy file: header to 160, packed tags, no keyword strings.
    std::string data = "SHF ";
    // Appends one 32-bit value in the machine's byte order.
    auto put = [&](std::int32_t v) { data.append(reinterpret_cast<const char*>(&v), 4); };
    for (std::int32_t v : { 100, 100, 870, 460, 150, 5, 1 })
        put(v);
    for (int k = 0; k < 6; ++k)
        put(0);
    // Pads with zero bytes up to offset 160, where the header ends, as the comment above says.
    data.resize(160, '\0');
    const std::string page = home.file("P/P0000001.txt");
    data += std::string("\x01\x00\x00", 3); // tags packed
    // One record: two values, then the page path and then the title "legacy", each with its byte
    // length in front (6 for "legacy").
    put(0);
    put(3);
    put(static_cast<std::int32_t>(page.size()));
    data += page;
    put(6);
    data += "legacy";
    // P.shf is written after writeProject, so nothing that writeProject writes can replace the
    // legacy bytes.
    writeProject(home, "P", { { 0, "newer" }, { 0, "two" } });
    writeBytes(home.file("P.shf"), data);
    // A snapshot of the newer file, to check that closing leaves it untouched.
    const std::string newer = readBytes(home.file("P.shf3"));

    for (int answer : { 2, 0 }) { // close without writing; read again
        SCOPED_TRACE(answer);
        script->choiceLabels.clear();
        start({ q(home.file("P.shf")) });
        // Only the legacy record is loaded, not the items of P.shf3.
        ASSERT_EQ(window->project().outline.size(), 1u);
        window->close();
        ASSERT_EQ(script->choiceLabels.size(), 1u);
        EXPECT_EQ(script->choiceLabels[0].size(), 4) << "closing offers to close without writing";
        EXPECT_TRUE(script->takeTexts().front().contains(q(home.file("P.shf3"))));
        // With no choice queued, the default keeps the window open.
        EXPECT_TRUE(window->isVisible()) << "cancel is the default";
        script->choiceLabels.clear();
        // The second close takes the queued answer.
        script->choices.push_back(answer);
        window->close();
        if (answer == 2) {
            EXPECT_FALSE(window->isVisible());
            EXPECT_EQ(readBytes(home.file("P.shf3")), newer);
        } else {
            // The file named is read: the question does not come back.
            EXPECT_EQ(titles(), "newer:0 two:0");
            EXPECT_EQ(window->project().paths.projectPath, home.file("P.shf3"));
            script->choiceLabels.clear();
            window->close();
            EXPECT_TRUE(script->choiceLabels.empty());
            EXPECT_FALSE(window->isVisible());
        }
        // Destroys the window so that the next round starts from a fresh one.
        window.reset();
    }
    // Neither round changed a byte of the legacy file.
    EXPECT_EQ(readBytes(home.file("P.shf")), data);
}

TEST_F(UiTest, readingTheProjectAgainTellsNothingOfLocks)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    start({ q(path) });
    // Adds a second item to the project file behind the window's back.
    writeProject(home, "P", { { 0, "a" }, { 0, "theirs" } });
    // The queued choice 0 answers the question that the save-all raises, and after it the window
    // holds both items.
    script->choices.push_back(0);
    trigger("actFileSaveAll");
    ASSERT_EQ(titles(), "a:0 theirs:0");
    EXPECT_FALSE(widget<ui::StatusPanel>("StatusPanel0")->text().contains(u8("ロック")));
}

TEST_F(UiTest, aMissingPageKeepsItsTitleAndAPageThatCannotBeMadeTakesNothing)
{
    const std::string path = writeProject(home, "P", { { 0, "first" }, { 0, "second" }, { 0, "third" } });
    // Removes the second item's page file before the project is opened.
    stdfs::remove(home.file("P/P0000002.txt"));
    start({ q(path) });
    window->selectNode(node(1));
    // Selecting the item with no file shows exactly one message.
    EXPECT_EQ(script->takeTexts().size(), 1);
    // The editor starts with the title line, so the title is not lost.
    EXPECT_TRUE(textEditor()->text().startsWith(QStringLiteral("second\r\n")));
    window->selectNode(node(0));
    EXPECT_EQ(title(1), "second");
    // Closing saves, and the stored title is still "second".
    window->close();
    ASSERT_FALSE(window->isVisible());
    EXPECT_EQ(itemsIn(path)[1]->sTitle, "second");
    window.reset();

    // No replacement can be made: the editor is empty and read-only, and the
    // message names the serial counter.
    stdfs::remove(home.file("P/P0000003.txt"));
    start({ q(path) });
    // With the counter at 999999, the test expects no page to be made and the last message to show
    // that number.
    window->project().nextSerial = 999999;
    window->selectNode(node(2));
    const QStringList texts = script->takeTexts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.last().contains(QStringLiteral("999999"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(textEditor()->text().isEmpty());
    EXPECT_TRUE(textEditor()->isReadOnly());
    window->selectNode(node(0));
    EXPECT_EQ(title(2), "third");
    // The title stays, and no file is created for the third item.
    EXPECT_FALSE(stdfs::exists(home.file("P/P0000003.txt")));
}
