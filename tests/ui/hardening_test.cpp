// The main window as a new user meets it: nothing typed is ever lost, a
// second program cannot overwrite the first, input methods' characters are
// kept, and the window fits and reads in Japanese.
#include "common/fonts.h"
#include "common/qtext.h"
#include "main/newprojectdialog.h"
#include "common/statuspanels.h"
#include "main/treedrag.h"
#include "project/projectlock.h"
#include "support/lockholder.h"
#include "project/shffile.h"
#include "support/uifixture.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

// Turns a UTF-8 literal into a QString. It is used for the Japanese message texts compared below.
QString u8(const char* s) { return QString::fromUtf8(s); }

std::string hostName()
{
    // The buffer starts zeroed, and gethostname is given one byte less than its size, so the last
    // byte stays '\0' even if a long name is cut off.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

// Forks a child that exits at once and waits for it. The returned pid then belongs to a process
// that has already ended.
long deadProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

void writeLock(const std::string& project, const std::string& user, long pid)
{
    // The lock file holds three lines: user, host and pid. It sits at the path
    // ProjectLock::lockPath derives from the project.
    writeBytes(ProjectLock::lockPath(project), user + "\n" + hostName() + "\n" + std::to_string(pid) + "\n");
}

} // namespace

TEST_F(UiTest, aProjectOpenInAnotherLiveProgramIsOpenedOnlyWhenTheUserSaysSo)
{
    const std::string path = writeProject(home, "P", {{0, "a"}, {0, "b"}});
    // The other live program is played by a LockHolder holding the project's lock before this
    // window starts.
    LockHolder other(path);
    ASSERT_TRUE(other.taken());
    start({q(path)});
    ASSERT_FALSE(script->messages.empty());
    const RecordedMessage asked = script->messages.front();
    // The question must name this host and the holder's pid, so the user can tell which program
    // holds the project.
    EXPECT_TRUE(asked.text.contains(u8("、ホスト ") + q(hostName()) + u8("、プロセス ") + QString::number(other.pid())))
        << asked.text.toStdString();
    EXPECT_EQ(asked.defaultButton, ui::No);
    // No answer is queued, so the default No applies: nothing is opened and the holder's lock is
    // left alone.
    EXPECT_EQ(window->project().outline.size(), 0u) << "No is the default";
    window->close();
    window.reset();
    EXPECT_EQ(ProjectLock::owner(path)->pid, other.pid()) << "the other program's lock stays";

    script->messages.clear();
    // Yes opens the two items, and the lock's owner becomes this process.
    script->answers.push_back(ui::Yes);
    start({q(path)});
    EXPECT_EQ(window->project().outline.size(), 2u);
    EXPECT_EQ(ProjectLock::owner(path)->pid, ::getpid());
    // The other program takes the lock back; closing here leaves it alone.
    LockHolder back(path, true);
    ASSERT_TRUE(back.taken());
    window->close();
    EXPECT_TRUE(stdfs::exists(ProjectLock::lockPath(path))) << "only our own lock is removed";
}

TEST_F(UiTest, aStaleLockIsTakenOverWithANoteAndLeftoversGo)
{
    const std::string path = writeProject(home, "P", {{0, "a"}});
    // The lock names a pid that has already ended. The two files named with the ".sheaf~" prefix
    // sit next to the page and the project.
    writeLock(path, "someone", deadProcess());
    writeBytes(home.file("P/.sheaf~abcdef~P0000001.txt"), "half a page");
    writeBytes(home.file(".sheaf~abcdef~P.shf3"), "half a project");
    start({q(path)});
    // An owner that is no longer running gets no question. The lock is taken over, the status
    // panel says so, and both leftover files are deleted.
    EXPECT_TRUE(script->takeTexts().isEmpty()) << "no question for a dead owner";
    EXPECT_EQ(window->project().outline.size(), 1u);
    EXPECT_TRUE(widget<ui::StatusPanel>("StatusPanel0")->text().contains(u8("ロックを引き継ぎました")));
    EXPECT_EQ(ProjectLock::owner(path)->pid, ::getpid());
    EXPECT_FALSE(stdfs::exists(home.file("P/.sheaf~abcdef~P0000001.txt")));
    EXPECT_FALSE(stdfs::exists(home.file(".sheaf~abcdef~P.shf3")));
}

TEST_F(UiTest, aTruncatedProjectIsShownAsAFailureAndNeverWrittenBack)
{
    const std::string path = writeProject(home, "P", {{0, "a"}, {0, "b"}, {0, "c"}});
    const std::string full = readBytes(path);
    // Cutting the last 10 bytes makes the project fail to read. One message names the path, the
    // outline stays empty, and the title stays "Sheaf".
    writeBytes(path, full.substr(0, full.size() - 10));
    start({q(path)});
    const QStringList texts = script->takeTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(u8("指定の SHF ファイルをオープンできませんでした\n") + q(path)));
    EXPECT_EQ(window->project().outline.size(), 0u);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Sheaf"));
    // Closing must not write anything over the cut file, which keeps its shortened bytes.
    window->close();
    EXPECT_EQ(readBytes(path), full.substr(0, full.size() - 10));
}

TEST_F(UiTest, aFileThatIsNoProjectCreatesNothingAndGetsOneMessage)
{
    writeBytes(home.file("notes.shf3"), "these are notes");
    start();
    // A file that is not a project gives exactly one message. No "notes" page folder or "html"
    // folder is created next to it.
    script->files.push_back(q(home.file("notes.shf3")));
    trigger("actFileOpen");
    const QStringList texts = script->takeTexts();
    ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts[0].startsWith(u8("正しい Sheaf3 用ファイルではありません")));
    for (const char* made : {"notes", "html"})
        EXPECT_FALSE(stdfs::exists(home.file(made))) << made;
}

TEST_F(UiTest, charactersOfInputMethodsAreSavedAsTheirCodes)
{
    const std::string path = writeProject(home, "P", {{0, "a"}, {0, "b"}});
    start({q(path)});
    // The text holds two characters that input methods produce. Selecting node 1 is what writes
    // page P0000001.txt, and its bytes are then compared in full.
    textEditor()->setText(QStringLiteral("a\u301C\u2212b\r\n"));
    window->selectNode(node(1));
    EXPECT_EQ(readBytes(home.file("P/P0000001.txt")), "a\x81\x60\x81\x7C" "b\r\n");
    EXPECT_TRUE(script->takeTexts().isEmpty()) << "nothing was replaced by '?'";
}

TEST_F(UiTest, htmlEditsAreSavedWhenTheWindowCloses)
{
    const std::string path = writeProject(home, "P", {{0, "a"}});
    start({q(path)});
    // Page 1 is the HTML editor. Typing there sets tag 1 on the item at once.
    pages()->setCurrentIndex(1);
    htmlEditor()->setFocus();
    htmlEditor()->insert(QStringLiteral("<!-- by hand -->"));
    QApplication::processEvents();
    EXPECT_EQ(node(0)->data->bTag1, 1);
    // Closing asks about tag 1 and writes the HTML page. The file must contain the inserted
    // comment.
    window->close();
    EXPECT_TRUE(script->takeTexts().contains(u8("HTML を編集しましたが、タグ１をオンにしますか？")));
    EXPECT_NE(readBytes(home.file("html/P0000001.htm")).find("<!-- by hand -->"), std::string::npos);
}

TEST_F(UiTest, openingAnotherProjectOffersToSaveAChangedTree)
{
    const std::string first = writeProject(home, "P", {{0, "a"}, {0, "b"}});
    const std::string second = writeProject(home, "Q", {{0, "x"}});
    start({q(first)});

    // Unchanged: no question.
    script->files.push_back(q(second));
    // The tree is unchanged, so opening the second project asks nothing.
    trigger("actFileOpen");
    EXPECT_TRUE(script->takeTexts().isEmpty());

    script->files.push_back(q(first));
    trigger("actFileOpen");
    window->selectNode(node(0));
    // Moving "a" below "b" changes the tree. Opening the second project then asks to save, with
    // Yes as the default.
    trigger("actEditDown");
    ASSERT_EQ(titles(), "b:0 a:0");
    script->files.push_back(q(second));
    trigger("actFileOpen");
    ASSERT_EQ(script->messages.size(), 1u);
    EXPECT_EQ(script->messages[0].text, u8("現在の SHF3 ファイルのツリーは変更されています。保存しますか？"));
    EXPECT_EQ(script->messages[0].defaultButton, ui::Yes);
    script->messages.clear();
    ItemList items;
    // No answer was queued, so the default Yes saved the tree. The file on disk now starts with
    // "b".
    ASSERT_TRUE(CReadSHFFile(items, first).ReadFile(true));
    EXPECT_EQ(items[0]->sTitle, "b") << "Yes saved the moved tree";
}

TEST_F(UiTest, aPageThatCannotBeWrittenKeepsTheItemAndItsText)
{
    const std::string path = writeProject(home, "P", {{0, "a"}, {0, "b"}});
    const std::string page = home.file("P/P0000001.txt");
    const std::string before = readBytes(page);
    ::chmod(page.c_str(), 0444);
    start({q(path)});
    textEditor()->setText(QStringLiteral("a\r\ntyped text\r\n"));
    // The failed write gives one message with the path and the read-only reason. Node 0 stays
    // selected with the typed text, and the page file is unchanged.
    window->selectNode(node(1));
    const QStringList texts = script->takeTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(u8("テキストのファイルへの出力に失敗しました\n") + q(page) + QStringLiteral("\n")));
    EXPECT_TRUE(texts[0].contains(u8("読み取り専用")));
    EXPECT_EQ(window->selectedNode(), node(0)) << "the item stays selected";
    EXPECT_EQ(textEditor()->text(), QStringLiteral("a\r\ntyped text\r\n"));
    EXPECT_EQ(readBytes(page), before) << "a read-only page is not replaced";

    // A click on another item: the tree keeps showing the item being edited.
    const auto shown = [this] {
        QStringList rows;
        for (const QModelIndex& i : tree()->selectionModel()->selectedIndexes())
            rows << i.data().toString();
        return rows;
    };
    const QModelIndex second = tree()->model()->index(1, 0);
    // A real mouse click on row 1 tries to leave the page again. It gives one more message, and
    // both the highlight and the current row stay on row 0.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(second).center());
    QApplication::processEvents();
    EXPECT_EQ(script->takeTexts().size(), 1);
    EXPECT_EQ(window->selectedNode(), node(0));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("a")}) << "the highlight stays with the editor";
    EXPECT_EQ(tree()->currentIndex().row(), 0);
    // Selecting through the window's own call also fails, and the highlight stays on "a".
    window->selectNode(node(1)); // the command path
    script->takeTexts();
    EXPECT_EQ(shown(), QStringList{QStringLiteral("a")});

    // Once the page may be written again, leaving works.
    ::chmod(page.c_str(), 0644);
    window->selectNode(node(1));
    EXPECT_EQ(window->selectedNode(), node(1));
    EXPECT_EQ(readBytes(page), "a\r\ntyped text\r\n");
}

TEST_F(UiTest, closingAsksBeforeDroppingAPageThatCannotBeWritten)
{
    const std::string path = writeProject(home, "P", {{0, "a"}});
    start({q(path)});
    textEditor()->setText(QStringLiteral("a\r\nunsaved\r\n"));
    // The page folder is removed, so the page cannot be written. With no answer queued, the quit
    // question's default No keeps the window open.
    stdfs::remove_all(home.file("P")); // the page folder is gone: no write can succeed
    window->close();
    EXPECT_TRUE(window->isVisible()) << "No is the default: the text stays on screen";
    EXPECT_TRUE(script->takeTexts().contains(u8("編集中のページを保存できませんでした。保存せずに終了しますか？")));
    // The answers are queued in the order this close shows its messages. Yes, given to the quit
    // question, lets the window close without the page.
    script->answers.push_back(ui::Ok);
    script->answers.push_back(ui::Yes);
    window->close();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(UiTest, anUnchangedPageIsNotRewritten)
{
    const std::string path = writeProject(home, "P", {{0, "a"}, {0, "b"}});
    const std::string page = home.file("P/P0000001.txt");
    // The page's modification time is set a day back. If leaving the unchanged page rewrote it,
    // the time would move.
    const auto old = stdfs::file_time_type::clock::now() - std::chrono::hours(24);
    stdfs::last_write_time(page, old);
    start({q(path)});
    window->selectNode(node(1));
    EXPECT_EQ(stdfs::last_write_time(page), old);
}

TEST_F(UiTest, aPageThatIsNoRegularFileIsReportedAsSuch)
{
    const std::string path = writeProject(home, "P", {{0, "a"}, {0, "b"}});
    // A directory replaces page 2's file. Selecting it reports a directory, keeps the item's file
    // name, and makes the editor read-only.
    stdfs::remove(home.file("P/P0000002.txt"));
    stdfs::create_directory(home.file("P/P0000002.txt"));
    start({q(path)});
    window->selectNode(node(1));
    const QStringList texts = script->takeTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(u8("ディレクトリです"))) << texts[0].toStdString();
    EXPECT_EQ(node(1)->data->sFileName, home.file("P/P0000002.txt")) << "no replacement page";
    EXPECT_TRUE(textEditor()->isReadOnly());
    // Going back to node 0 makes the editor writable again and leaves the directory in place.
    window->selectNode(node(0));
    EXPECT_TRUE(stdfs::is_directory(home.file("P/P0000002.txt")));
    EXPECT_FALSE(textEditor()->isReadOnly());
}

TEST_F(UiTest, boxSelectionStaysOnForTheMouseAndShiftArrows)
{
    const std::string path = writeProject(home, "P", {{0, "a"}});
    start({q(path)});
    ui::PageEditor* editor = textEditor();
    editor->setText(QStringLiteral("abcdef\r\nghijkl\r\nmnopqr\r\n"));
    window->action("actEditBoxMode")->setChecked(true);
    QWidget* view = editor->viewport();
    // This maps a line and column to a viewport point, 3 pixels below the line's top edge, through
    // Scintilla's position queries.
    const auto pointOf = [&](int line, int column) {
        const long pos = editor->SendScintilla(QsciScintilla::SCI_FINDCOLUMN, line, column);
        return QPoint(static_cast<int>(editor->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, pos)),
                      static_cast<int>(editor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, pos)) + 3);
    };
    QTest::mousePress(view, Qt::LeftButton, {}, pointOf(0, 1));
    QMouseEvent move(QEvent::MouseMove, pointOf(2, 4), view->mapToGlobal(pointOf(2, 4)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, pointOf(2, 4));
    EXPECT_TRUE(editor->SendScintilla(QsciScintilla::SCI_SELECTIONISRECTANGLE)) << "a drag makes a box";
    EXPECT_EQ(editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONS), 3);
    // A later single click must keep both the editor's box mode and the action's checked state.
    QTest::mouseClick(view, Qt::LeftButton, {}, pointOf(1, 2), 1000);
    EXPECT_TRUE(editor->boxSelection()) << "a click keeps the mode";
    EXPECT_TRUE(window->action("actEditBoxMode")->isChecked());

    editor->setCursorPosition(0, 0);
    QTest::keyClick(editor, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(editor->SendScintilla(QsciScintilla::SCI_SELECTIONISRECTANGLE)) << "Shift+arrows make a box";

    // Turning the action off makes Shift+arrows select a stream again.
    window->action("actEditBoxMode")->setChecked(false);
    editor->setCursorPosition(0, 0);
    QTest::keyClick(editor, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_FALSE(editor->SendScintilla(QsciScintilla::SCI_SELECTIONISRECTANGLE)) << "off again: a stream";
}

TEST_F(UiTest, theToolBarFitsTheDefaultWidthAndKeepsItsButtons)
{
    start();
    ASSERT_EQ(window->width(), 870);
    auto* bar = widget<QToolBar>("ToolBar1");
    // The toolbar is laid out before the hidden extension button is checked. Every button,
    // including the search box, must fit the 870-pixel width.
    QApplication::processEvents();
    auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->isVisible()) << "nothing is hidden behind the extension button";
    EXPECT_TRUE(widget<QWidget>("cmbSearch")->isVisible());
    EXPECT_TRUE(widget<QWidget>("tbSearchPage")->isVisible());

    const std::string path = writeProject(home, "P", {{0, "a"}});
    script->files.push_back(q(path));
    trigger("actFileOpen");
    auto* tag1 = widget<QToolButton>("tbCheck1");
    const QString before = tag1->text();
    const QSize size = tag1->sizeHint();
    // The tag 1 button sets the flag on node 0, the project's only item, and keeps its text and
    // size hint.
    tag1->click();
    EXPECT_TRUE(tag1->isChecked());
    EXPECT_EQ(node(0)->data->bTag1, 1);
    EXPECT_EQ(tag1->text(), before) << "the button keeps its short look";
    EXPECT_EQ(tag1->sizeHint(), size);
    EXPECT_EQ(tag1->toolTip(), u8("タグ 1 をオン/オフ(W)"));
}

TEST_F(UiTest, theEditorFontIsAMonospacedJapaneseFont)
{
    const QFont font = ui::makeFont(u8("ＭＳ ゴシック"), 10);
    const QFontInfo info(font);
    // The requested Japanese font name must resolve to IPAGothic.
    EXPECT_EQ(info.family(), QStringLiteral("IPAGothic"));
    // Latin letters take one column and kana two, so tab tables line up.
    const QFontMetricsF m(font);
    EXPECT_DOUBLE_EQ(m.horizontalAdvance(QStringLiteral("iiii")), m.horizontalAdvance(QStringLiteral("WWWW")))
        << m.horizontalAdvance(QStringLiteral("i")) << " " << m.horizontalAdvance(QStringLiteral("W"));
    // A kana character takes the width of two Latin letters, which keeps tab-separated columns
    // aligned.
    EXPECT_DOUBLE_EQ(m.horizontalAdvance(u8("あ")), 2 * m.horizontalAdvance(QStringLiteral("a")));
}

TEST_F(UiTest, standardButtonsReadJapanese)
{
    // These Japanese texts show that Qt's translation for standard buttons is installed.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u8("キャンセル"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), u8("はい(&Y)"));
}

TEST_F(UiTest, newProjectsOfferTheDocumentsFolderAndNeverReplaceUnasked)
{
    stdfs::create_directories(home.file("Documents"));
    stdfs::remove_all(home.file("Desktop"));
    start();
    script->dialogs.push_back([&](QDialog& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtFolderName"))->text(), q(home.file("Documents")));
        auto* shortcut = d.findChild<QCheckBox*>(QStringLiteral("chkShortcut"));
        // Without a Desktop folder, the shortcut option is both unchecked and disabled.
        EXPECT_FALSE(shortcut->isChecked()) << "no desktop folder";
        EXPECT_FALSE(shortcut->isEnabled());
        d.findChild<QLineEdit*>(QStringLiteral("edtShfFileName"))->setText(QStringLiteral("Manual"));
        return int(QDialog::Accepted);
    });
    trigger("actFileNew");
    EXPECT_TRUE(script->takeTexts().isEmpty());
    ASSERT_TRUE(stdfs::exists(home.file("Documents/Manual.shf3")));
    const std::string made = readBytes(home.file("Documents/Manual.shf3"));
    window->close();
    window.reset();

    start();
    script->dialogs.push_back([&](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("edtShfFileName"))->setText(QStringLiteral("Manual"));
        return int(QDialog::Accepted);
    });
    // The second request for Manual.shf3 asks before replacing it. The default No leaves the first
    // file's bytes and opens no project.
    trigger("actFileNew");
    ASSERT_EQ(script->messages.size(), 1u);
    EXPECT_TRUE(script->messages[0].text.contains(u8("はすでにあります。置き換えますか？")));
    EXPECT_EQ(script->messages[0].defaultButton, ui::No);
    EXPECT_EQ(readBytes(home.file("Documents/Manual.shf3")), made);
    EXPECT_EQ(window->project().outline.size(), 0u);
}

TEST_F(UiTest, boundsOfZerosGiveTheDefaultWindow)
{
    const std::string path = writeProject(home, "P", {{0, "a"}});
    std::string data = readBytes(path);
    // Offsets 4 to 19 are zeroed, and the window must open at 100, 100 with size 870 × 460.
    std::fill(data.begin() + 4, data.begin() + 20, '\0');
    writeBytes(path, data);
    start({q(path)});
    EXPECT_EQ(window->geometry(), QRect(100, 100, 870, 460));
}

TEST_F(UiTest, aSelectedTag3ItemIsDrawnInTheTreesTextColourOnSilver)
{
    const std::string path = writeProject(home, "P", {{0, "a"}});
    start({q(path)});
    node(0)->data->bTag3 = 1;
    auto* delegate = qobject_cast<ui::TreeItemDelegate*>(tree()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QStyleOptionViewItem option;
    option.initFrom(tree());
    option.state |= QStyle::State_Selected;
    // The delegate styles index 0 as selected. Tag 3 gives a silver highlight with the tree's
    // normal text colour.
    delegate->initStyleOption(&option, tree()->model()->index(0, 0));
    EXPECT_EQ(option.palette.color(QPalette::Highlight), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(option.palette.color(QPalette::HighlightedText), tree()->palette().color(QPalette::Text));
}
