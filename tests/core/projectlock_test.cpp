// The project lock: one winner among any number of takers, a dead owner's
// lock free again, and an override that the overridden owner respects.
#include "core/fs/fsutil.h"
#include "core/project/projectlock.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace sheaf;
using namespace sheaf::test;

// The holder out-parameter receives the owner's pid. Here both locks belong to this process, so
// that pid is getpid().
TEST(ProjectLock, aSecondTakerIsRefusedWithTheOwnersName)
{
    TempDir dir;
    const std::string project = dir.file("A.shf3");
    project::ProjectLock first;
    ASSERT_EQ(first.take(project, false), project::ProjectLock::Outcome::Taken);
    project::ProjectLock second;
    std::optional<project::LockOwner> holder;
    EXPECT_EQ(second.take(project, false, &holder), project::ProjectLock::Outcome::HeldByOther);
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->pid, ::getpid());
    first.release();
    // Releasing the lock removes the lock file, which lets the next taker succeed.
    EXPECT_FALSE(fs::exists(project::ProjectLock::lockPath(project)));
    EXPECT_EQ(second.take(project, false), project::ProjectLock::Outcome::Taken);
}

TEST(ProjectLock, anOverriddenOwnerLeavesTheNewLockInPlace)
{
    TempDir dir;
    const std::string project = dir.file("A.shf3");
    project::ProjectLock first;
    ASSERT_EQ(first.take(project, false), project::ProjectLock::Outcome::Taken);
    project::ProjectLock second;
    // true takes the lock even though another owner holds it.
    ASSERT_EQ(second.take(project, true), project::ProjectLock::Outcome::Taken);
    first.release();
    // The first owner finds the lock no longer its own, so its release leaves the file in place.
    EXPECT_TRUE(fs::exists(project::ProjectLock::lockPath(project)));
    project::ProjectLock third;
    EXPECT_EQ(third.take(project, false), project::ProjectLock::Outcome::HeldByOther);
}

TEST(ProjectLock, aDeadOwnersLockIsFree)
{
    TempDir dir;
    const std::string project = dir.file("A.shf3");
    const pid_t pid = ::fork();
    if (pid == 0) {
        project::ProjectLock lock;
        // SIGKILL ends the child without releasing, so the lock file stays behind.
        lock.take(project, false);
        ::raise(SIGKILL);
    }
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(fs::exists(project::ProjectLock::lockPath(project))); // left behind by the kill
    // liveOwner reports no owner because the pid in the file belongs to a process that has ended.
    EXPECT_FALSE(project::ProjectLock::liveOwner(project).has_value());
    project::ProjectLock lock;
    EXPECT_EQ(lock.take(project, false), project::ProjectLock::Outcome::Taken);
}

TEST(ProjectLock, takersStartingTogetherHaveOneWinner)
{
    TempDir dir;
    const std::string project = dir.file("A.shf3");
    int results[2], release[2];
    ASSERT_EQ(::pipe(results), 0);
    ASSERT_EQ(::pipe(release), 0);
    // All eight children sleep until the same instant 300 ms ahead, so their take calls overlap.
    const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    std::vector<pid_t> takers;
    for (int i = 0; i < 8; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(release[1]);
            // Each child closed its copy of release's write end. Once the parent closes its own
            // copy, every child's read sees end of file and the child exits.
            std::this_thread::sleep_until(start);
            project::ProjectLock lock;
            const bool won = lock.take(project, false) == project::ProjectLock::Outcome::Taken;
            (void)!::write(results[1], won ? "y" : "n", 1);
            // A winner holds on until every taker has tried.
            char c;
            (void)!::read(release[0], &c, 1);
            ::_exit(0);
        }
        takers.push_back(pid);
    }
    ::close(release[0]);
    // Each child writes exactly one byte, 'y' or 'n', so eight reads collect every outcome.
    int winners = 0;
    for (std::size_t i = 0; i < takers.size(); ++i) {
        char c = 'n';
        ASSERT_EQ(::read(results[0], &c, 1), 1);
        winners += c == 'y';
    }
    ::close(release[1]);
    // Reaping every child ensures no winner still holds the lock after the test ends.
    for (pid_t pid : takers)
        ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(winners, 1);
}
