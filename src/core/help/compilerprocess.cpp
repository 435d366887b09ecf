#include "core/help/compilerprocess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sheaf::help {
namespace {

// What the signal handler needs; set only while a compiler runs.
std::atomic<pid_t> g_group { 0 };
char g_leftovers[2][4096];

constexpr int kSignals[] = { SIGINT, SIGTERM, SIGHUP };

void endWithCompiler(int signal)
{
    const pid_t group = g_group.load();
    if (group > 0)
        ::kill(-group, SIGKILL);
    for (const char* leftover : g_leftovers)
        if (leftover[0] != '\0')
            ::unlink(leftover);
    // End by the same signal, as if no handler had been there.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

class SignalGuard {
public:
    SignalGuard(pid_t group, const std::vector<std::string>& leftovers)
    {
        for (std::size_t i = 0; i < std::size(g_leftovers); ++i) {
            const std::string leftover = i < leftovers.size() ? leftovers[i] : std::string();
            // A path too long for the buffer is left for the next clean-up.
            const bool fits = leftover.size() < sizeof g_leftovers[i];
            std::memcpy(g_leftovers[i], leftover.data(), fits ? leftover.size() : 0);
            g_leftovers[i][fits ? leftover.size() : 0] = '\0';
        }
        g_group.store(group);
        struct sigaction action { };
        action.sa_handler = endWithCompiler;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &action, &m_previous[i]);
    }
    ~SignalGuard()
    {
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &m_previous[i], nullptr);
        g_group.store(0);
        for (char* leftover : g_leftovers)
            leftover[0] = '\0';
    }
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

private:
    struct sigaction m_previous[std::size(kSignals)] {};
};

} // namespace

CompilerRun runCompiler(const std::string& program, const std::string& argument, const std::string& folder,
    const std::vector<std::string>& leftovers)
{
    CompilerRun run;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        run.startError = errno;
        return run;
    }
    // The child reports a failed exec through this pipe; a successful exec
    // closes it.
    int execFds[2];
    if (::pipe2(execFds, O_CLOEXEC) != 0) {
        run.startError = errno;
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return run;
    }
    char* argv[] = { const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr };
    // Signals stay blocked until the child has its group, so that a kill in
    // between cannot miss it.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &previous);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec from here on.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127); // the parent died before the line above
        for (int s = 1; s < NSIG; ++s)
            ::signal(s, SIG_DFL);
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0)
            ::dup2(devNull, 0);
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        int err = 0;
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            err = errno;
        if (err == 0) {
            ::execve(program.c_str(), argv, environ);
            err = errno;
        }
        ::write(execFds[1], &err, sizeof err);
        ::_exit(127);
    }
    const int forkError = pid < 0 ? errno : 0;
    if (pid > 0)
        ::setpgid(pid, pid); // also from here, whichever runs first
    std::optional<SignalGuard> guard;
    if (pid > 0)
        guard.emplace(pid, leftovers);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(pipeFds[1]);
    ::close(execFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(execFds[0]);
        run.startError = forkError;
        return run;
    }
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        run.output.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int execError = 0;
    while (::read(execFds[0], &execError, sizeof execError) < 0 && errno == EINTR) { }
    ::close(execFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (execError != 0) {
        run.startError = execError;
        return run;
    }
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace sheaf::help
