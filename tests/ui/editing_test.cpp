// The page editor's line commands and box selection, the function keys, the
// view toggles and the shortcut list.
#include "core/settings/inifile.h"
#include "support/uifixture.h"
#include "ui/search/treesearchdialog.h"
#include "ui/settings/shortcutlistwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>

using namespace sheaf;
using namespace sheaf::test;

namespace {

// Selects from (line, index) to (line, index) in the editor.
void select(ui::PageEditor* e, int l1, int i1, int l2, int i2)
{
    // Both ends are given as a line and an index within that line. The end (l2, i2) is where the
    // selection stops, not a line that is always included.
    e->setSelection(l1, i1, l2, i2);
}

} // namespace

// Each case sets the text, clears the undo history, selects, and runs the command. If the text
// changed, one undo must restore the case's starting text exactly.
TEST_F(UiTest, lineCommandsAreOneUndoStepEach)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    start({ q(path) });
    struct Case {
        const char* name;
        QString text;
        int l1, i1, l2, i2;
        const char* command;
        QString expected;
    };
    // For example, "ascending" selects from (0,0) to (2,1) over b, A, c and gives A, b, c. In
    // "join up to a line start", the end (2,0) leaves "ef" out, so only "ab" and "cd" join. In
    // "space delete takes one indent's width", four leading spaces lose two and a single space
    // loses one.
    const Case cases[] = {
        { "ascending", "b\r\nA\r\nc", 0, 0, 2, 1, "actPop2Sort1", "A\r\nb\r\nc" },
        { "descending", "b\r\nA\r\nc", 0, 0, 2, 1, "actPop2Sort2", "c\r\nb\r\nA" },
        { "a selection inside one row sorts nothing", "b\r\nA\r\nc", 0, 0, 0, 1, "actPop2Sort1", "b\r\nA\r\nc" },
        { "Japanese join keeps no blank", u8("日本語の\r\n  文章です。\r\n"), 0, 0, 2, 0, "actPop2DeleteReturn0",
            u8("日本語の文章です。\r\n") },
        { "a blank line survives as one", u8("一つ目\r\n\r\n二つ目"), 0, 0, 2, 3, "actPop2DeleteReturn0",
            u8("一つ目\r\n\r\n二つ目") },
        { "English join with a space", "This is\r\na test.", 0, 0, 1, 7, "actPop2DeleteReturn1", "This is a test." },
        { "tab insert", "a\r\nb\r\nc", 0, 0, 2, 0, "actPop2IndentTabInsert", "\ta\r\n\tb\r\nc" },
        { "tab delete on lines without a tab", "a\r\n\tb\r\nc", 0, 0, 2, 0, "actPop2IndentTabDelete", "a\r\nb\r\nc" },
        { "space insert", "a\r\nb", 0, 0, 1, 1, "actPop2IndentSpaceInsert", "  a\r\n  b" },
        { "space delete", "  a\r\n  b", 0, 0, 1, 3, "actPop2IndentSpaceDelete", "a\r\nb" },
        // A selection that ends at the start of a line does not take that line.
        { "join up to a line start duplicates nothing", "ab\r\ncd\r\nef", 0, 0, 2, 0, "actPop2DeleteReturn0",
            "abcd\r\nef" },
        { "join with a space up to a line start", "ab\r\ncd\r\n\r\nef", 0, 0, 2, 0, "actPop2DeleteReturn1",
            "ab cd\r\n\r\nef" },
        { "sort leaves the empty line below", "b\r\na\r\n\r\nx", 0, 0, 2, 0, "actPop2Sort1", "a\r\nb\r\n\r\nx" },
        { "space delete leaves the line below", "  a\r\n  b", 0, 0, 1, 0, "actPop2IndentSpaceDelete", "a\r\n  b" },
        // Space indent touches spaces only: tabs separate table columns.
        { "space insert keeps tabs", "\ta\tb\r\n\tc", 0, 0, 1, 2, "actPop2IndentSpaceInsert", "  \ta\tb\r\n  \tc" },
        { "space delete keeps tabs", "  \ta\r\n\tb", 0, 0, 1, 2, "actPop2IndentSpaceDelete", "\ta\r\n\tb" },
        { "space delete takes one indent's width", "    a\r\n b", 0, 0, 1, 2, "actPop2IndentSpaceDelete", "  a\r\nb" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        textEditor()->setText(c.text);
        textEditor()->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        select(textEditor(), c.l1, c.i1, c.l2, c.i2);
        trigger(c.command);
        EXPECT_EQ(textEditor()->text(), c.expected);
        // A case that leaves the text unchanged has no step to undo, so undo is tried only when
        // the text changed.
        if (c.expected != c.text) {
            textEditor()->undo();
            EXPECT_EQ(textEditor()->text(), c.text) << "one undo step";
        }
    }
    textEditor()->setText(QStringLiteral("abc\r\ndef"));
    trigger("actPop2EndPos");
    // "abc\r\ndef" has 8 characters, so the end position is 8 and the start is 0.
    EXPECT_EQ(textEditor()->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 8);
    trigger("actPop2StartPos");
    EXPECT_EQ(textEditor()->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 0);

    // A box selection sorts the lines it covers.
    textEditor()->setText(QStringLiteral("zz\r\nyy\r\nxx\r\nww"));
    textEditor()->SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONANCHOR, 1UL);
    textEditor()->SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONCARET,
        static_cast<unsigned long>(textEditor()->positionFromLineIndex(2, 1)));
    trigger("actPop2Sort1");
    EXPECT_EQ(textEditor()->text(), QStringLiteral("xx\r\nyy\r\nzz\r\nww"));
}

TEST_F(UiTest, functionKeysRunTheirCommandsWithTheBarShownOrHidden)
{
    const std::string path = writeProject(home, "P", { { 0, "one" }, { 0, "abc" }, { 0, "two" }, { 0, "abc again" } });
    start({ q(path) });
    auto* f3 = widget<QPushButton>("btnFuncKey3");
    EXPECT_EQ(f3->text(), u8("F3 次検索"));
    EXPECT_EQ(widget<QPushButton>("btnFuncKey12")->text(), u8("F12 全選択"));
    // The queued handler runs when actSearchTree opens its dialog. It types "abc" and searches,
    // which selects the first matching item, node 1 ("abc").
    script->dialogs.push_back([](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("cmbSearch"))->setEditText(QStringLiteral("abc"));
        static_cast<ui::TreeSearchDialog&>(d).btnSearchClick();
        return d.result();
    });
    trigger("actSearchTree");
    EXPECT_EQ(window->selectedNode(), node(1));
    // The key goes to the editor, and the next match is node 3 ("abc again").
    QTest::keyClick(textEditor(), Qt::Key_F3);
    EXPECT_EQ(window->selectedNode(), node(3)) << "the key F3, even from inside the editor";

    // This hides the function-key bar, Panel1. The keys must keep working while it is hidden.
    trigger("actShowFuncKey");
    EXPECT_FALSE(widget<QWidget>("Panel1")->isVisible());
    f3->click(); // the match was the last item: this press only resets the start
    EXPECT_TRUE(script->takeTexts().isEmpty());
    // The press before only reset the start point, so this F3 finds "abc" again from the top: node
    // 1.
    QTest::keyClick(textEditor(), Qt::Key_F3);
    EXPECT_EQ(window->selectedNode(), node(1)) << "keys work with the bar hidden";

    // The layout: three groups of four, a 4-pixel gap after each group.
    trigger("actShowFuncKey");
    window->resize(820, 460);
    QApplication::processEvents();
    // Each button is a twelfth of the width left after 8 pixels. For example, at a width of 820
    // this gives w = 812 / 12 = 67, so buttons 5 and 9 start at 2 + 268 + 4 = 274 and 2 + 536 + 8
    // = 546.
    const int w = (window->width() - 8) / 12;
    EXPECT_EQ(widget<QPushButton>("btnFuncKey1")->geometry().left(), 2);
    EXPECT_EQ(widget<QPushButton>("btnFuncKey5")->geometry().left(), 2 + 4 * w + 4);
    EXPECT_EQ(widget<QPushButton>("btnFuncKey9")->geometry().left(), 2 + 8 * w + 8);
    EXPECT_EQ(widget<QPushButton>("btnFuncKey1")->width(), w);
}

TEST_F(UiTest, storedAssignmentsTogglesAndTheShortcutList)
{
    settings::IniFile ini(home.file("settings/Sheaf3.ini"));
    // The list has fourteen numbers, one per key in order. The first decides F1's label, and the
    // last two fall past F12 and are dropped.
    ini.writeString("Customize", "FunctionKey", "15,1,2,3,4,5,6,7,8,9,10,11,12,13");
    start();
    EXPECT_EQ(widget<QPushButton>("btnFuncKey1")->text(), QStringLiteral("F1 Perl"));
    EXPECT_EQ(widget<QPushButton>("btnFuncKey12")->text(), u8("F12 全選択")) << "items past the twelfth are dropped";
    // Both toggles are switched off here. The restart below shows they are stored, while the
    // status bar stays visible.
    trigger("actShowFuncKey");
    trigger("actShowToolbar");
    window->close();
    window.reset();
    start();
    EXPECT_FALSE(widget<QWidget>("Panel1")->isVisible()) << "hidden after a restart";
    EXPECT_FALSE(widget<QWidget>("ToolBar1")->isVisible());
    EXPECT_TRUE(window->statusBar()->isVisible());

    // Key F1 takes entry 3. The "x" is not a number, so no later entries apply, F2 keeps its
    // default label, and one message reports the bad entry.
    ini.writeString("Customize", "FunctionKey", "3,x,4");
    window->close();
    window.reset();
    start();
    EXPECT_EQ(widget<QPushButton>("btnFuncKey1")->text(), u8("F1 新ページ"));
    EXPECT_EQ(widget<QPushButton>("btnFuncKey2")->text(), u8("F2 文末へ")) << "a bad item stops the assignment";
    EXPECT_EQ(script->takeTexts().size(), 1);

    // Each Ctrl+/ press creates a new list window as a child of the main window. Two presses give
    // two windows.
    QTest::keyClick(window.get(), Qt::Key_Slash, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(window->findChildren<ui::ShortcutListWindow*>().size(), 2) << "one window per press";
    ui::ShortcutListWindow* list = window->findChildren<ui::ShortcutListWindow*>().front();
    EXPECT_EQ(list->windowTitle(), u8("キーボードのショートカット一覧"));
    // rows() is a static table of 28 key and description pairs. Row 2 has an empty key column.
    EXPECT_EQ(ui::ShortcutListWindow::rows().size(), 28u);
    EXPECT_STREQ(ui::ShortcutListWindow::rows()[2].first, "");
    // Ctrl+Z undoes and Ctrl+Y redoes, in the editor and in the tree.
    EXPECT_STREQ(ui::ShortcutListWindow::rows()[14].first, "[Ctrl] + Z");
    EXPECT_STREQ(ui::ShortcutListWindow::rows()[14].second, "元に戻す");
    EXPECT_STREQ(ui::ShortcutListWindow::rows()[15].first, "[Ctrl] + Y");
    EXPECT_STREQ(ui::ShortcutListWindow::rows()[15].second, "やり直し");
    list->show();
    QApplication::processEvents();
    // The OK button must sit below 28 rows, each one font height plus 2 pixels high, starting at
    // 10. For example, a font height of 16 puts the bound at 10 + 28 × 18 = 514.
    EXPECT_GT(list->findChild<QPushButton*>("btnOK")->y(), 10 + 28 * (list->fontMetrics().height() + 2))
        << "the button lies below the last row";
    list->show();
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible()) << "Escape closes the list";
}

TEST_F(UiTest, aDamagedWindowPositionIsReportedAndWhatCameBeforeIsApplied)
{
    const std::string iniPath = home.file("settings/Sheaf3.ini");
    // The second of the four values is not an integer. The window still takes x = 5 from before
    // it, and the message quotes the whole entry and names the bad item.
    settings::IniFile(iniPath).writeString("FormPosition", "KeyboardForm", "5,x,7,8");
    ui::ShortcutListWindow list(nullptr, iniPath);
    EXPECT_EQ(list.x(), 5);
    EXPECT_EQ(script->takeTexts(),
        QStringList { u8("設定ファイルのウィンドウ位置 [FormPosition] KeyboardForm=5,x,7,8 が正しくありません。\n"
                         "'x' は正しい整数ではありません。") });
    // Only two values are given where four are needed. The message reports the count found, 2.
    settings::IniFile(iniPath).writeString("FormPosition", "KeyboardForm", "5,6");
    ui::ShortcutListWindow shortList(nullptr, iniPath);
    EXPECT_EQ(script->takeTexts(),
        QStringList { u8("設定ファイルのウィンドウ位置 [FormPosition] KeyboardForm=5,6 が正しくありません。\n"
                         "項目が 4 つに足りません (2)") });
}

TEST_F(UiTest, aFunctionKeyRunsItsCommandAlsoWhenTheActionIsDisabled)
{
    const std::string path = writeProject(home, "P", { { 0, "one" } });
    start({ q(path) });
    // The text editor has no selection, so actEditCopy, whose state follows the text editor, is
    // disabled. The selection is made in the HTML editor instead.
    textEditor()->setText(QStringLiteral("plain\r\n"));
    pages()->setCurrentIndex(1);
    htmlEditor()->setFocus();
    htmlEditor()->setSelection(0, 0, 0, 4);
    QApplication::processEvents();
    ASSERT_FALSE(window->action("actEditCopy")->isEnabled()) << "the copy action follows the text editor";
    // The clipboard is emptied first, so any text in it afterwards can only come from the F9
    // press.
    QApplication::clipboard()->clear();
    QTest::keyClick(htmlEditor(), Qt::Key_F9); // F9 copies by default
    EXPECT_EQ(QApplication::clipboard()->text(), htmlEditor()->selectedText());
    EXPECT_FALSE(QApplication::clipboard()->text().isEmpty());
    EXPECT_FALSE(window->action("actEditCopy")->isEnabled()) << "its state is kept";
}

TEST_F(UiTest, boxSelectionStaysOnForTheMouseAndShiftArrows)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    start({ q(path) });
    ui::PageEditor* editor = textEditor();
    editor->setText(QStringLiteral("abcdef\r\nghijkl\r\nmnopqr\r\n"));
    window->action("actEditBoxMode")->setChecked(true);
    QWidget* view = editor->viewport();
    // This converts a line and column to a viewport pixel. SCI_FINDCOLUMN gives the document
    // position, the two point queries give its x and y, and the 3 added pixels move the point down
    // from the line's top edge into the line.
    const auto pointOf = [&](int line, int column) {
        const long pos = editor->SendScintilla(QsciScintilla::SCI_FINDCOLUMN, line, column);
        return QPoint(static_cast<int>(editor->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, pos)),
            static_cast<int>(editor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, pos)) + 3);
    };
    QTest::mousePress(view, Qt::LeftButton, {}, pointOf(0, 1));
    // The move event reports the left button as held, so the view treats it as a drag from (0,1)
    // to (2,4).
    QMouseEvent move(QEvent::MouseMove, pointOf(2, 4), view->mapToGlobal(pointOf(2, 4)), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, pointOf(2, 4));
    EXPECT_TRUE(editor->SendScintilla(QsciScintilla::SCI_SELECTIONISRECTANGLE)) << "a drag makes a box";
    EXPECT_EQ(editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONS), 3);
    QTest::mouseClick(view, Qt::LeftButton, {}, pointOf(1, 2), 1000);
    EXPECT_TRUE(editor->boxSelection()) << "a click keeps the mode";
    EXPECT_TRUE(window->action("actEditBoxMode")->isChecked());

    editor->setCursorPosition(0, 0);
    QTest::keyClick(editor, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(editor->SendScintilla(QsciScintilla::SCI_SELECTIONISRECTANGLE)) << "Shift+arrows make a box";

    // With the action unchecked, Shift+Down from (0,0) must give an ordinary stream selection.
    window->action("actEditBoxMode")->setChecked(false);
    editor->setCursorPosition(0, 0);
    QTest::keyClick(editor, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_FALSE(editor->SendScintilla(QsciScintilla::SCI_SELECTIONISRECTANGLE)) << "off again: a stream";
}
