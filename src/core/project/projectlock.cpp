#include "core/project/projectlock.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/text/sjis.h"
#include "core/text/text.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sheaf::project {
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
    struct flock fl { };
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    return fl;
}

std::optional<LockOwner> ownerOfFile(const std::string& lockFile)
{
    const auto content = fs::tryReadFile(lockFile, nullptr, 4096);
    if (!content)
        return std::nullopt;
    const auto lines = text::splitLines(*content);
    if (lines.size() < 3)
        return std::nullopt;
    return LockOwner { lines[0], lines[1], std::strtol(lines[2].c_str(), nullptr, 10) };
}

bool isSelf(const LockOwner& o)
{
    return o.isThisProcess();
}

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

std::string ProjectLock::lockPath(const std::string& projectPath)
{
    return projectPath + ".lock";
}

ProjectLock::Outcome ProjectLock::take(
    const std::string& projectPath, bool takeOverLive, std::optional<LockOwner>* holder)
{
    const Outcome o = takeFile(lockPath(projectPath), takeOverLive, holder);
    if (o == Outcome::Taken)
        m_project = projectPath;
    return o;
}

ProjectLock::Outcome ProjectLock::takeFile(
    const std::string& lockFile, bool takeOverLive, std::optional<LockOwner>* holder)
{
    release();
    const std::string native = fs::toNative(lockFile);
    const std::string content = userName() + "\n" + hostName() + "\n" + std::to_string(::getpid()) + "\n";
    m_failure.clear();
    const auto failed = [&](const std::string& reason) {
        m_failure = reason;
        return Outcome::Failed;
    };
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Without waiting: a FIFO in the lock file's place must not block.
        const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        if (fd < 0) {
            const int err = errno;
            struct stat st { };
            // A link where the lock file belongs is no lock of anybody's: it
            // goes, and what it points at stays untouched.
            if (err == ELOOP && ::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
                if (::unlink(native.c_str()) == 0)
                    continue;
                return failed(sjis::sj("通常のファイルではなく、シンボリックリンクです（") + fs::reasonText(errno)
                    + sjis::sj("）"));
            }
            return failed(fs::reasonText(err));
        }
        struct stat opened { };
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return failed(fs::fileKindText(S_ISDIR(opened.st_mode)       ? fs::FileKind::Directory
                    : S_ISFIFO(opened.st_mode)                           ? fs::FileKind::Fifo
                    : S_ISSOCK(opened.st_mode)                           ? fs::FileKind::Socket
                    : S_ISCHR(opened.st_mode) || S_ISBLK(opened.st_mode) ? fs::FileKind::Device
                                                                         : fs::FileKind::Other));
        }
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
                    fs::replaceFileAtomic(lockFile, content, "lock", false);
                } catch (const SheafError& e) {
                    const std::string text = e.what();
                    return failed(text.substr(text.rfind('\n') + 1));
                }
                m_lockFile = lockFile;
                return Outcome::Taken;
            }
            auto owner = ownerOfFile(lockFile);
            ::close(fd);
            if (!takeOverLive) {
                if (holder)
                    *holder = owner ? owner : LockOwner { "?", "?", 0 };
                return Outcome::HeldByOther;
            }
            // Overriding a live owner: a new lock file in place of its own.
            ::unlink(native.c_str());
            continue;
        }
        // The name may have been removed or replaced between the open and the
        // lock (its owner released it): only a lock on the file that the name
        // still names counts.
        struct stat mine {
        }, named {};
        if (::fstat(fd, &mine) != 0 || ::stat(native.c_str(), &named) != 0 || mine.st_ino != named.st_ino
            || mine.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        if (::ftruncate(fd, 0) != 0
            || ::pwrite(fd, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size())) {
            const int err = errno;
            ::unlink(native.c_str());
            ::close(fd);
            return failed(fs::reasonText(err));
        }
        m_fd = fd;
        m_lockFile = lockFile;
        return Outcome::Taken;
    }
    return failed(sjis::sj("ほかのプログラムがロックファイルを作り直し続けています"));
}

void ProjectLock::release()
{
    if (m_lockFile.empty())
        return;
    const std::string native = fs::toNative(m_lockFile);
    if (m_fd >= 0) {
        // Only our own lock file goes: another program may have replaced it.
        struct stat mine {
        }, named {};
        if (::fstat(m_fd, &mine) == 0 && ::stat(native.c_str(), &named) == 0 && mine.st_ino == named.st_ino
            && mine.st_dev == named.st_dev)
            ::unlink(native.c_str());
        ::close(m_fd);
    } else if (const auto o = ownerOfFile(m_lockFile); o && isSelf(*o)) {
        fs::removeFile(m_lockFile);
    }
    m_fd = -1;
    m_lockFile.clear();
    m_project.clear();
}

std::optional<LockOwner> ProjectLock::owner(const std::string& projectPath)
{
    return ownerOfFile(lockPath(projectPath));
}

std::optional<LockOwner> ProjectLock::liveOwner(const std::string& projectPath)
{
    return liveOwnerOfFile(lockPath(projectPath));
}

std::optional<LockOwner> ProjectLock::liveOwnerOfFile(const std::string& lockFile)
{
    const int fd = ::open(fs::toNative(lockFile).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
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
        return LockOwner { "?", "?", 0 };
    // This program's own lock (another window of the same process) is no other owner.
    if (isSelf(*o))
        return std::nullopt;
    return o;
}

bool LockOwner::isThisProcess() const
{
    return host == hostName() && pid == ::getpid();
}

std::string LockOwner::describe() const
{
    return sjis::sj("ユーザー ") + user + sjis::sj("、ホスト ") + host + sjis::sj("、プロセス ") + std::to_string(pid);
}

std::string lockFailedMessage(const std::string& lockFile, const std::string& reason)
{
    return fs::failureText(sjis::sj("ロックファイルを作成できませんでした"), lockFile, reason);
}

std::string lockHeldMessage(const LockOwner& owner)
{
    return sjis::sj("このプロジェクトは別のプログラムが開いています（") + owner.describe() + sjis::sj("）。");
}

} // namespace sheaf::project
