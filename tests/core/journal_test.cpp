// Multi-file changes killed at every rename: the next program to open the
// project finishes or undoes the change, every item then points at an
// existing file that holds its own text, and a rerun completes.
#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/project/journal.h"
#include "core/project/pagefilecommands.h"
#include "core/project/project.h"
#include "core/project/projectfile.h"
#include "core/project/projectlock.h"
#include "core/utility/maintenance.h"
#include "support/projectbuilder.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

long g_killAt = -1;
long g_renames = 0;

// Runs change in a child process killed just before its n-th rename (atomic
// writes count too); true when it was killed, false when it ran to its end.
bool killedAtRename(long n, const std::function<void()>& change)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        g_killAt = n;
        g_renames = 0;
        fs::renameHook = [](long) {
            if (g_renames++ == g_killAt)
                ::raise(SIGKILL);
        };
        try {
            change();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the change failed at rename " << n;
    return WIFSIGNALED(status);
}

// A project at dir/Book.shf3 with the given page files (relative to dir),
// each holding its item's title, at the given levels.
std::string makeProject(const TempDir& dir, const std::vector<std::pair<int, std::string>>& pages)
{
    project::ItemList items;
    int serial = 1;
    for (const auto& [level, name] : pages) {
        auto item = std::make_unique<project::FILEDATA>();
        item->nLevel = level;
        item->nSerial = serial++;
        item->sTitle = "title of " + name;
        item->sFileName = dir.file(name);
        writeBytes(item->sFileName, item->sTitle);
        items.push_back(std::move(item));
    }
    writeProjectFile(dir.file("Book.shf3"), items);
    return dir.file("Book.shf3");
}

// Opens the project as a program does and checks that every item's page is
// there with its own text; answers the number of items whose page is not.
std::size_t pagesAstray(const std::string& projectPath)
{
    project::Project project;
    project.open(projectPath);
    std::size_t astray = 0;
    for (const auto& item : project.items) {
        const auto text = fs::tryReadFile(item->sFileName);
        if (!text || *text != item->sTitle) {
            ADD_FAILURE() << item->sTitle << " at " << item->sFileName;
            ++astray;
        }
    }
    EXPECT_FALSE(fs::exists(project::ChangeJournal::pathFor(projectPath)));
    return astray;
}

// No hidden temporary of a renumbering may stay behind.
void expectNoRenumberTemporaries(const std::string& folder)
{
    for (const auto& e : stdfs::directory_iterator(folder))
        EXPECT_NE(e.path().filename().string().rfind(".sheafrenum-", 0), 0u) << e.path();
}

} // namespace

TEST(KilledChange, renumberingIsUndoneOrFinished)
{
    // Each new name is the old name of the item before it.
    std::vector<std::pair<int, std::string>> pages;
    for (int i = 0; i < 6; ++i)
        pages.emplace_back(0, "Book/Q000000" + std::to_string(i + 2) + ".txt");
    bool killed = true;
    long n = 0;
    for (; killed; ++n) {
        TempDir dir;
        const std::string path = makeProject(dir, pages);
        killed = killedAtRename(n, [&] { utility::renumber(path, "Q", 1); });
        EXPECT_EQ(pagesAstray(path), 0u) << "killed at rename " << n;
        expectNoRenumberTemporaries(dir.file("Book"));
        utility::renumber(path, "R", 1);
        EXPECT_EQ(pagesAstray(path), 0u) << "rerun after a kill at rename " << n;
        EXPECT_TRUE(fs::exists(dir.file("Book/R0000006.txt")));
    }
    EXPECT_GT(n, 12); // every rename of both phases was a kill point
}

TEST(KilledChange, movingABranchIsUndoneOrComplete)
{
    bool killed = true;
    for (long n = 0; killed; ++n) {
        TempDir dir;
        const std::string path = makeProject(dir,
            { { 0, "Book/P0000001.txt" }, { 1, "Book/P0000002.txt" }, { 2, "Book/P0000003.txt" },
                { 1, "Book/P0000004.txt" } });
        stdfs::create_directories(dir.file("Moved"));
        killed = killedAtRename(n, [&] {
            project::Project project;
            project.open(path);
            project::movePageFilesOfBranch(project, project.outline.nodeAt(1), dir.file("Moved"));
        });
        EXPECT_EQ(pagesAstray(path), 0u) << "killed at rename " << n;
        if (!killed) {
            project::Project project;
            project.open(path);
            EXPECT_EQ(fs::folderPart(project.outline.nodeAt(2)->data->sFileName), dir.file("Moved"));
            EXPECT_EQ(fs::folderPart(project.outline.nodeAt(3)->data->sFileName), dir.file("Book"));
        }
    }
}

TEST(KilledChange, cleanIsFinished)
{
    bool killed = true;
    for (long n = 0; killed; ++n) {
        TempDir dir;
        const std::string path = makeProject(dir, { { 0, "Book/P0000001.txt" }, { 0, "Book/P0000002.txt" } });
        for (const char* name : { "old1.txt", "old2.txt", "old3.txt" })
            writeBytes(dir.file(std::string("Book/") + name), name);
        killed = killedAtRename(n, [&] { utility::moveUnneededFiles(path, dir.file("Book")); });
        EXPECT_EQ(pagesAstray(path), 0u) << "killed at rename " << n;
        if (n > 0) { // the journal was written: the next open finished the clean-up
            for (const char* name : { "old1.txt", "old2.txt", "old3.txt" })
                EXPECT_EQ(readBytes(dir.file(std::string("Book/Backup/") + name)), name) << n;
        }
    }
}

// A journal is left alone while another program holds the project's lock:
// its change may be running.
TEST(KilledChange, aJournalOfARunningChangeIsLeftAlone)
{
    TempDir dir;
    const std::string path = makeProject(dir, { { 0, "Book/P0000001.txt" } });
    project::ChangeJournal journal;
    journal.entries.push_back({ dir.file("Book/P0000001.txt"), "", dir.file("Book/X.txt") });
    journal.write(path);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        project::ProjectLock lock;
        lock.take(path, false);
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const project::Recovery r = project::recoverInterruptedChange(path);
    EXPECT_TRUE(r.found);
    EXPECT_FALSE(r.done);
    EXPECT_TRUE(fs::exists(project::ChangeJournal::pathFor(path)));
    EXPECT_THROW(project::Project().open(path), SheafError);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(project::recoverInterruptedChange(path).done);
    EXPECT_FALSE(fs::exists(project::ChangeJournal::pathFor(path)));
}
