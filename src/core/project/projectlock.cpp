#include "project/projectlock.h"

#include "common/fsutil.h"
#include "common/sjis.h"
#include "common/text.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sheaf {
namespace {

std::string hostName()
{
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0)
        return "localhost";
    return buf;
}

std::string userName()
{
    const char* user = std::getenv("USER");
    return user && *user ? user : std::to_string(::getuid());
}

bool processRuns(long pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

struct flock wholeFile(short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    return fl;
}

std::optional<LockOwner> ownerOfFile(const std::string& lockFile)
{
    const auto content = fs::tryReadFile(lockFile, nullptr, 4096);
    if (!content)
        return std::nullopt;
    const auto lines = splitLines(*content);
    if (lines.size() < 3)
        return std::nullopt;
    return LockOwner{lines[0], lines[1], std::strtol(lines[2].c_str(), nullptr, 10)};
}

bool isSelf(const LockOwner& o) { return o.isThisProcess(); }

// Where the file system has no record locks, the owner's process tells
// (a lock written on another host counts as live: from here it cannot be told).
std::optional<LockOwner> liveByProcess(const std::string& lockFile)
{
    auto o = ownerOfFile(lockFile);
    if (!o || isSelf(*o))
        return std::nullopt;
    if (o->host != hostName() || processRuns(o->pid))
        return o;
    return std::nullopt;
}

} // namespace

std::string ProjectLock::lockPath(const std::string& projectPath) { return projectPath + ".lock"; }

ProjectLock::Outcome ProjectLock::take(const std::string& projectPath, bool takeOverLive, std::optional<LockOwner>* holder)
{
    const Outcome o = takeFile(lockPath(projectPath), takeOverLive, holder);
    if (o == Outcome::Taken)
        m_project = projectPath;
    return o;
}

ProjectLock::Outcome ProjectLock::takeFile(const std::string& lockFile, bool takeOverLive, std::optional<LockOwner>* holder)
{
    release();
    const std::string native = fs::toNative(lockFile);
    const std::string content = userName() + "\n" + hostName() + "\n" + std::to_string(::getpid()) + "\n";
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return Outcome::Failed;
        struct flock fl = wholeFile(F_WRLCK);
        if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
            const int err = errno;
            if (err != EAGAIN && err != EACCES) {
                // No record locks here (some network file systems): the
                // owner's process decides, as it did before record locks.
                ::close(fd);
                if (auto live = liveByProcess(lockFile); live && !takeOverLive) {
                    if (holder)
                        *holder = live;
                    return Outcome::HeldByOther;
                }
                try {
                    fs::writeFileAtomic(lockFile, content, "lock", false);
                } catch (const std::exception&) {
                    return Outcome::Failed;
                }
                m_lockFile = lockFile;
                return Outcome::Taken;
            }
            auto owner = ownerOfFile(lockFile);
            ::close(fd);
            if (!takeOverLive) {
                if (holder)
                    *holder = owner ? owner : LockOwner{"?", "?", 0};
                return Outcome::HeldByOther;
            }
            // Overriding a live owner: a new lock file in place of its own.
            ::unlink(native.c_str());
            continue;
        }
        // The name may have been removed or replaced between the open and the
        // lock (its owner released it): only a lock on the file that the name
        // still names counts.
        struct stat mine {}, named {};
        if (::fstat(fd, &mine) != 0 || ::stat(native.c_str(), &named) != 0 || mine.st_ino != named.st_ino ||
            mine.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size())) {
            ::unlink(native.c_str());
            ::close(fd);
            return Outcome::Failed;
        }
        m_fd = fd;
        m_lockFile = lockFile;
        return Outcome::Taken;
    }
    return Outcome::Failed;
}

void ProjectLock::release()
{
    if (m_lockFile.empty())
        return;
    const std::string native = fs::toNative(m_lockFile);
    if (m_fd >= 0) {
        // Only our own lock file goes: another program may have replaced it.
        struct stat mine {}, named {};
        if (::fstat(m_fd, &mine) == 0 && ::stat(native.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
            mine.st_dev == named.st_dev)
            ::unlink(native.c_str());
        ::close(m_fd);
    } else if (const auto o = ownerOfFile(m_lockFile); o && isSelf(*o)) {
        fs::removeFile(m_lockFile);
    }
    m_fd = -1;
    m_lockFile.clear();
    m_project.clear();
}

std::optional<LockOwner> ProjectLock::owner(const std::string& projectPath) { return ownerOfFile(lockPath(projectPath)); }

std::optional<LockOwner> ProjectLock::liveOwner(const std::string& projectPath)
{
    return liveOwnerOfFile(lockPath(projectPath));
}

std::optional<LockOwner> ProjectLock::liveOwnerOfFile(const std::string& lockFile)
{
    const int fd = ::open(fs::toNative(lockFile).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    struct flock fl = wholeFile(F_WRLCK);
    const int rc = ::fcntl(fd, F_OFD_GETLK, &fl);
    ::close(fd);
    if (rc != 0)
        return liveByProcess(lockFile);
    if (fl.l_type == F_UNLCK)
        return std::nullopt;
    auto o = ownerOfFile(lockFile);
    if (!o)
        return LockOwner{"?", "?", 0};
    // This program's own lock (another window of the same process) is no other owner.
    if (isSelf(*o))
        return std::nullopt;
    return o;
}

bool LockOwner::isThisProcess() const { return host == hostName() && pid == ::getpid(); }

std::string LockOwner::describe() const
{
    return sjis::sj("ユーザー ") + user + sjis::sj("、ホスト ") + host + sjis::sj("、プロセス ") + std::to_string(pid);
}

std::string lockHeldMessage(const LockOwner& owner)
{
    return sjis::sj("このプロジェクトは別のプログラムが開いています（") + owner.describe() + sjis::sj("）。");
}

} // namespace sheaf
