#pragma once
// Another program that holds a project's lock: a child process that takes it
// (over a live owner when told so) and waits until it is stopped.
#include "core/project/projectlock.h"

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace sheaf::test {

class LockHolder {
public:
    explicit LockHolder(const std::string& projectPath, bool takeOver = false)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            project::ProjectLock lock;
            const bool taken = lock.take(projectPath, takeOver) == project::ProjectLock::Outcome::Taken;
            (void)!::write(ready[1], taken ? "y" : "n", 1);
            for (;;)
                ::pause();
        }
        char c = 'n';
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        m_taken = c == 'y';
    }
    ~LockHolder() { stop(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool taken() const { return m_taken; }
    long pid() const { return m_pid; }
    // The holder dies without releasing its lock, as a killed program does.
    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    bool m_taken = false;
};

// The process number of a process that has ended: a lock owner no one holds.
inline long deadPid()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

} // namespace sheaf::test
