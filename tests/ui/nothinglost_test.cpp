// Nothing a writer has typed is lost and no program overwrites another's work:
// a project held by a live program opens only when the user says so, a stale
// lock is taken over, a damaged project is never written back, input
// methods' characters are saved as their codes, and a page that cannot be
// written keeps its item and its text.
#include "core/project/projectfile.h"
#include "core/project/projectlock.h"
#include "support/lockholder.h"
#include "support/uifixture.h"
#include "ui/common/qtext.h"
#include "ui/common/statuspanels.h"

#include <filesystem>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

// Returns this machine's host name; the buffer starts zeroed and one byte is held back from
// gethostname, so the result stays terminated even when the name fills the rest.
std::string hostName()
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

// Yields the id of a process that has already ended: the child exits at once and waitpid reaps it
// before its id is returned, so the id names no running process unless the system hands it out
// again.
long deadProcess()
{
    const pid_t child = ::fork();
    // In the child, _exit ends it without running the atexit handlers or stream flushes it
    // inherited from the parent.
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Writes a lock file of three lines (user, host, pid), each ended by a newline; the host is this
// machine's, so the pid refers to a process here.
void writeLock(const std::string& project, const std::string& user, long pid)
{
    writeBytes(project::ProjectLock::lockPath(project), user + "\n" + hostName() + "\n" + std::to_string(pid) + "\n");
}

} // namespace

// A LockHolder plays the other live program. On the first start no answer is queued, so the
// question's default button decides, nothing loads and the foreign lock is kept. On the second
// start Yes is queued, the project loads and this process becomes the lock's owner.
TEST_F(UiTest, aProjectOpenInAnotherLiveProgramIsOpenedOnlyWhenTheUserSaysSo)
{
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 0, "b" } });
    LockHolder other(path);
    ASSERT_TRUE(other.taken());
    start({ q(path) });
    ASSERT_FALSE(script->messages.empty());
    const RecordedMessage asked = script->messages.front();
    // The question must name both the other holder's host and its pid, so the user can find that
    // program.
    EXPECT_TRUE(asked.text.contains(u8("、ホスト ") + q(hostName()) + u8("、プロセス ") + QString::number(other.pid())))
        << asked.text.toStdString();
    EXPECT_EQ(asked.defaultButton, ui::No);
    EXPECT_EQ(window->project().outline.size(), 0u) << "No is the default";
    window->close();
    // Destroying the window lets all of its teardown finish before the lock file is read.
    window.reset();
    EXPECT_EQ(project::ProjectLock::owner(path)->pid, other.pid()) << "the other program's lock stays";

    // Drops the first run's messages so the checks below see only the second run, and queues Yes
    // as the answer to the coming question.
    script->messages.clear();
    script->answers.push_back(ui::Yes);
    start({ q(path) });
    EXPECT_EQ(window->project().outline.size(), 2u);
    EXPECT_EQ(project::ProjectLock::owner(path)->pid, ::getpid());
    // The other program takes the lock back; closing here leaves it alone.
    LockHolder back(path, true);
    // The take-back must have succeeded for the check after close to prove that close left a lock
    // it does not own.
    ASSERT_TRUE(back.taken());
    window->close();
    EXPECT_TRUE(stdfs::exists(project::ProjectLock::lockPath(path))) << "only our own lock is removed";
}

// The lock names this host and a reaped pid, so its owner is dead: no question is asked, a status
// note is shown instead, and the two tilde-named leftovers, one in the page folder and one beside
// the project file, are deleted.
TEST_F(UiTest, aStaleLockIsTakenOverWithANoteAndLeftoversGo)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    writeLock(path, "someone", deadProcess());
    writeBytes(home.file("P/.sheaf~abcdef~P0000001.txt"), "half a page");
    writeBytes(home.file(".sheaf~abcdef~P.shf3"), "half a project");
    start({ q(path) });
    EXPECT_TRUE(script->takeTexts().isEmpty()) << "no question for a dead owner";
    EXPECT_EQ(window->project().outline.size(), 1u);
    EXPECT_TRUE(widget<ui::StatusPanel>("StatusPanel0")->text().contains(u8("ロックを引き継ぎました")));
    EXPECT_EQ(project::ProjectLock::owner(path)->pid, ::getpid());
    EXPECT_FALSE(stdfs::exists(home.file("P/.sheaf~abcdef~P0000001.txt")));
    EXPECT_FALSE(stdfs::exists(home.file(".sheaf~abcdef~P.shf3")));
}

TEST_F(UiTest, aTruncatedProjectIsShownAsAFailureAndNeverWrittenBack)
{
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 0, "b" }, { 0, "c" } });
    const std::string full = readBytes(path);
    // Cutting the last 10 bytes makes the file unreadable; the final check compares the file byte
    // for byte with this cut copy, so any write on close would show.
    writeBytes(path, full.substr(0, full.size() - 10));
    start({ q(path) });
    const QStringList texts = script->takeTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(u8("指定の SHF ファイルをオープンできませんでした\n") + q(path)));
    EXPECT_EQ(window->project().outline.size(), 0u);
    // The title keeps the bare program name because no project was taken on.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Sheaf"));
    window->close();
    EXPECT_EQ(readBytes(path), full.substr(0, full.size() - 10));
}

// A file with the project extension but other content gets exactly one message, and none of the
// folders a project would use (notes, html) is created.
TEST_F(UiTest, aFileThatIsNoProjectCreatesNothingAndGetsOneMessage)
{
    writeBytes(home.file("notes.shf3"), "these are notes");
    start();
    // script->files queues the name the open-file dialog returns.
    script->files.push_back(q(home.file("notes.shf3")));
    trigger("actFileOpen");
    const QStringList texts = script->takeTexts();
    ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts[0].startsWith(u8("正しい Sheaf3 用ファイルではありません")));
    for (const char* made : { "notes", "html" })
        EXPECT_FALSE(stdfs::exists(home.file(made))) << made;
}

TEST_F(UiTest, charactersOfInputMethodsAreSavedAsTheirCodes)
{
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 0, "b" } });
    start({ q(path) });
    // Selecting another item is what writes the page out; the raw bytes on disk are then compared,
    // so the two characters between a and b must come out exactly as the given codes.
    textEditor()->setText(QStringLiteral("a\u301C\u2212b\r\n"));
    window->selectNode(node(1));
    EXPECT_EQ(readBytes(home.file("P/P0000001.txt")),
        "a\x81\x60\x81\x7C"
        "b\r\n");
    EXPECT_TRUE(script->takeTexts().isEmpty()) << "nothing was replaced by '?'";
}

TEST_F(UiTest, htmlEditsAreSavedWhenTheWindowCloses)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    start({ q(path) });
    // Page 1 is the HTML editor; typing there sets bTag1 once the event loop has run. Closing then
    // asks about tag 1 and writes the inserted text into the item's HTML file.
    pages()->setCurrentIndex(1);
    htmlEditor()->setFocus();
    htmlEditor()->insert(QStringLiteral("<!-- by hand -->"));
    QApplication::processEvents();
    EXPECT_EQ(node(0)->data->bTag1, 1);
    window->close();
    EXPECT_TRUE(script->takeTexts().contains(u8("HTML を編集しましたが、タグ１をオンにしますか？")));
    EXPECT_NE(readBytes(home.file("html/P0000001.htm")).find("<!-- by hand -->"), std::string::npos);
}

// Reopening from an unchanged tree asks nothing. After actEditDown moves a below b, opening Q asks
// whether to save with Yes as default; since no answer is queued, Yes is taken and the new order
// is written.
TEST_F(UiTest, openingAnotherProjectOffersToSaveAChangedTree)
{
    const std::string first = writeProject(home, "P", { { 0, "a" }, { 0, "b" } });
    const std::string second = writeProject(home, "Q", { { 0, "x" } });
    start({ q(first) });

    // Unchanged: no question.
    script->files.push_back(q(second));
    trigger("actFileOpen");
    EXPECT_TRUE(script->takeTexts().isEmpty());

    // Reopens P so that the move below starts from its saved order.
    script->files.push_back(q(first));
    trigger("actFileOpen");
    window->selectNode(node(0));
    trigger("actEditDown");
    ASSERT_EQ(titles(), "b:0 a:0");
    script->files.push_back(q(second));
    trigger("actFileOpen");
    ASSERT_EQ(script->messages.size(), 1u);
    EXPECT_EQ(script->messages[0].text, u8("現在の SHF3 ファイルのツリーは変更されています。保存しますか？"));
    EXPECT_EQ(script->messages[0].defaultButton, ui::Yes);
    script->messages.clear();
    project::ItemList items;
    // The project file is read back directly, without the window, to check what was actually
    // saved.
    ASSERT_TRUE(project::ProjectReader(items, first).readAllRecords(true));
    EXPECT_EQ(items[0]->sTitle, "b") << "Yes saved the moved tree";
}

TEST_F(UiTest, aPageThatCannotBeWrittenKeepsTheItemAndItsText)
{
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 0, "b" } });
    const std::string page = home.file("P/P0000001.txt");
    const std::string before = readBytes(page);
    ::chmod(page.c_str(), 0444);
    start({ q(path) });
    textEditor()->setText(QStringLiteral("a\r\ntyped text\r\n"));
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
    // A real mouse click goes through the view's own selection handling, another path than
    // selectNode below; both must be refused.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(second).center());
    QApplication::processEvents();
    // The click retries the save, which fails again with one message.
    EXPECT_EQ(script->takeTexts().size(), 1);
    EXPECT_EQ(window->selectedNode(), node(0));
    EXPECT_EQ(shown(), QStringList { QStringLiteral("a") }) << "the highlight stays with the editor";
    EXPECT_EQ(tree()->currentIndex().row(), 0);
    window->selectNode(node(1)); // the command path
    script->takeTexts();
    EXPECT_EQ(shown(), QStringList { QStringLiteral("a") });

    // Once the page may be written again, leaving works.
    ::chmod(page.c_str(), 0644);
    window->selectNode(node(1));
    EXPECT_EQ(window->selectedNode(), node(1));
    EXPECT_EQ(readBytes(page), "a\r\ntyped text\r\n");
}

TEST_F(UiTest, closingAsksBeforeDroppingAPageThatCannotBeWritten)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    start({ q(path) });
    textEditor()->setText(QStringLiteral("a\r\nunsaved\r\n"));
    // With the folder gone, every write fails. The first close asks before dropping the page with
    // No as default, so the window stays. Ok and Yes are then queued for the messages of the
    // second close, which hides the window.
    stdfs::remove_all(home.file("P")); // the page folder is gone: no write can succeed
    window->close();
    EXPECT_TRUE(window->isVisible()) << "No is the default: the text stays on screen";
    EXPECT_TRUE(script->takeTexts().contains(u8("編集中のページを保存できませんでした。保存せずに終了しますか？")));
    script->answers.push_back(ui::Ok);
    script->answers.push_back(ui::Yes);
    window->close();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(UiTest, anUnchangedPageIsNotRewritten)
{
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 0, "b" } });
    const std::string page = home.file("P/P0000001.txt");
    // The page's modification time is set a day back; leaving the item without an edit must keep
    // that exact time, so an unchanged page is not rewritten.
    const auto old = stdfs::file_time_type::clock::now() - std::chrono::hours(24);
    stdfs::last_write_time(page, old);
    start({ q(path) });
    window->selectNode(node(1));
    EXPECT_EQ(stdfs::last_write_time(page), old);
}

TEST_F(UiTest, aPageThatIsNoRegularFileIsReportedAsSuch)
{
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 0, "b" } });
    // Page 2 is replaced by a folder of the same name. Selecting it gives one message naming a
    // directory, puts no new page in its place and makes the editor read-only. Moving back to item
    // 0 makes the editor writable again and leaves the folder as it is.
    stdfs::remove(home.file("P/P0000002.txt"));
    stdfs::create_directory(home.file("P/P0000002.txt"));
    start({ q(path) });
    window->selectNode(node(1));
    const QStringList texts = script->takeTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(u8("ディレクトリです"))) << texts[0].toStdString();
    EXPECT_EQ(node(1)->data->sFileName, home.file("P/P0000002.txt")) << "no replacement page";
    EXPECT_TRUE(textEditor()->isReadOnly());
    window->selectNode(node(0));
    EXPECT_TRUE(stdfs::is_directory(home.file("P/P0000002.txt")));
    EXPECT_FALSE(textEditor()->isReadOnly());
}
