// Writing files: atomic replacement through a temporary beside the target,
// staged writes made durable together, renames, and the temporaries a killed
// writer leaves behind.
#include "core/fs/fsutil.h"

#include "core/error.h"
#include "core/fs/fsdetail.h"
#include "core/text/sjis.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace sheaf::fs {
namespace {

void syncFolder(const std::string& nativeFolder)
{
    const int dfd = ::open(nativeFolder.empty() ? "." : nativeFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace

void (*renameHook)(long count) = nullptr;

namespace {
void beforeRename()
{
    static long renames = 0;
    if (renameHook)
        renameHook(renames++);
}
} // namespace

bool renameFile(std::string_view from, std::string_view to, bool replace)
{
    beforeRename();
    const std::string nativeFrom = toNative(from);
    const std::string nativeTo = toNative(to);
    if (!replace) {
        if (::renameat2(AT_FDCWD, nativeFrom.c_str(), AT_FDCWD, nativeTo.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system without the flag: look first.
        struct stat st { };
        if (::lstat(nativeTo.c_str(), &st) == 0) {
            errno = EEXIST;
            return false;
        }
    }
    return ::rename(nativeFrom.c_str(), nativeTo.c_str()) == 0;
}

void syncFolderOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    syncFolder(slash == std::string_view::npos ? std::string(".") : toNative(path.substr(0, slash == 0 ? 1 : slash)));
}

namespace {

constexpr std::string_view kTempPrefix = ".sheaf~";
constexpr size_t kTempRandom = 6;

} // namespace

namespace detail {

bool writeAll(int fd, std::string_view data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string temporaryNameBeside(const std::string& nativeTarget)
{
    const size_t slash = nativeTarget.find_last_of('/');
    std::string name = slash == std::string::npos ? nativeTarget : nativeTarget.substr(slash + 1);
    if (name.size() > 200)
        name.resize(200); // the temporary name, process number and all, must stay within NAME_MAX
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 pick { std::random_device {}() };
    std::string random(kTempRandom, 'X');
    std::uint64_t bits = pick();
    for (size_t i = 0; i < kTempRandom; ++i, bits >>= 6)
        random[i] = kLetters[(bits & 63) % 62];
    // The writer's process in the name tells a cleaner whether the write
    // may still be going on (a forked child names its own).
    return (slash == std::string::npos ? std::string() : nativeTarget.substr(0, slash + 1)) + std::string(kTempPrefix)
        + random + "~@" + std::to_string(::getpid()) + "~" + name;
}

int createTemporaryBeside(const std::string& nativeTarget, std::string& temporary, mode_t mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryNameBeside(nativeTarget);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1; // errno EEXIST
}

} // namespace detail

namespace {

// The mode of a new file under the process's umask. The kernel tells the
// umask without changing it; setting it to read it back would, for a moment,
// let another thread create a file that anyone may write.
mode_t newFileMode()
{
    static const mode_t mask = [] {
        if (FILE* status = std::fopen("/proc/self/status", "re")) {
            char line[256];
            unsigned value = 0;
            while (std::fgets(line, sizeof line, status))
                if (std::sscanf(line, "Umask: %o", &value) == 1) {
                    std::fclose(status);
                    return static_cast<mode_t>(value);
                }
            std::fclose(status);
        }
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return 0666 & ~mask;
}

// The file a write to path really replaces: the target of a symbolic link.
std::string writeTarget(const std::string& native)
{
    struct stat st { };
    if (::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(native.c_str(), nullptr)) {
            std::string out(real);
            ::free(real);
            return out;
        }
    }
    return native;
}

} // namespace

namespace {
// The checks and the temporary file of an atomic write: the temporary's
// descriptor, with the permissions the file will keep; tmpl its path.
int temporaryFor(std::string_view path, const std::string& native, const std::string& failureMessage, std::string& tmpl,
    bool followLinks = true)
{
    const auto fail = [&](int err) { throw SheafError(failureText(failureMessage, path, reasonText(err))); };
    // Keep the permissions of the file being replaced; a new file gets the
    // usual ones rather than mkstemp's 0600. A file nobody may write to is
    // the writer's wish and is not replaced behind it.
    struct stat st { };
    mode_t mode;
    const bool found = followLinks ? ::stat(native.c_str(), &st) == 0 : ::lstat(native.c_str(), &st) == 0;
    if (found && S_ISLNK(st.st_mode)) {
        mode = newFileMode(); // the link goes, its target keeps its own
    } else if (found) {
        if (!S_ISREG(st.st_mode))
            throw SheafError(failureText(failureMessage, path,
                fileKindText(S_ISDIR(st.st_mode) ? FileKind::Directory
                        : S_ISFIFO(st.st_mode)   ? FileKind::Fifo
                                                 : FileKind::Device)));
        if ((st.st_mode & 0222) == 0 || ::access(native.c_str(), W_OK) != 0)
            throw SheafError(
                failureText(failureMessage, path, sjis::sj("書き込みが許可されていないファイルです（読み取り専用）")));
        mode = st.st_mode & 07777;
    } else {
        mode = newFileMode();
    }
    const int fd = detail::createTemporaryBeside(native, tmpl);
    if (fd < 0)
        fail(errno);
    (void)::fchmod(fd, mode); // a file system without modes still takes the data
    return fd;
}
} // namespace

namespace {
void writeAtomic(
    std::string_view path, std::string_view data, const std::string& failureMessage, bool sync, bool followLinks)
{
    const auto fail = [&](int err) { throw SheafError(failureText(failureMessage, path, reasonText(err))); };
    const std::string native = followLinks ? writeTarget(toNative(path)) : toNative(path);
    const size_t slash = native.find_last_of('/');
    const std::string nativeFolder = slash == std::string::npos ? std::string() : native.substr(0, slash);
    std::string tmpl;
    const int fd = temporaryFor(path, native, failureMessage, tmpl, followLinks);
    int err = 0;
    if (!detail::writeAll(fd, data) || (sync && ::fsync(fd) != 0))
        err = errno ? errno : EIO;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0) {
        beforeRename();
        if (::rename(tmpl.c_str(), native.c_str()) != 0)
            err = errno;
    }
    if (err != 0) {
        ::unlink(tmpl.c_str());
        fail(err);
    }
    if (sync)
        syncFolder(nativeFolder);
}
} // namespace

void writeFileAtomic(std::string_view path, std::string_view data, const std::string& failureMessage, bool sync)
{
    writeAtomic(path, data, failureMessage, sync, true);
}

void replaceFileAtomic(std::string_view path, std::string_view data, const std::string& failureMessage, bool sync)
{
    writeAtomic(path, data, failureMessage, sync, false);
}

StagedFile stageFile(std::string_view path, std::string_view data, const std::string& failureMessage)
{
    StagedFile staged { std::string(path), writeTarget(toNative(path)), {} };
    const int fd = temporaryFor(path, staged.native, failureMessage, staged.temporary);
    int err = 0;
    if (!detail::writeAll(fd, data))
        err = errno ? errno : EIO;
    // The disk starts on the data now; syncStaged waits for it.
    if (err == 0)
        (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        ::unlink(staged.temporary.c_str());
        throw SheafError(failureText(failureMessage, path, reasonText(err)));
    }
    return staged;
}

int syncStaged(const std::vector<StagedFile>& files)
{
    // Each file's write-back was started when it was staged, so these
    // waits overlap the disk's work instead of starting it one by one.
    for (const auto& f : files) {
        const int fd = ::open(f.temporary.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        const int err = ::fsync(fd) == 0 ? 0 : errno;
        ::close(fd);
        if (err != 0)
            return err;
    }
    return 0;
}

void commitStaged(const StagedFile& file, const std::string& failureMessage)
{
    beforeRename();
    if (::rename(file.temporary.c_str(), file.native.c_str()) != 0) {
        const int err = errno;
        ::unlink(file.temporary.c_str());
        throw SheafError(failureText(failureMessage, file.path, reasonText(err)));
    }
}

void discardStaged(const StagedFile& file)
{
    ::unlink(file.temporary.c_str());
}

void syncFoldersOf(const std::vector<StagedFile>& files)
{
    std::vector<std::string> folders;
    for (const auto& f : files) {
        const size_t slash = f.native.find_last_of('/');
        std::string folder = slash == std::string::npos ? std::string() : f.native.substr(0, slash);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    }
    for (const auto& folder : folders)
        syncFolder(folder);
}

bool isTemporaryName(std::string_view fileName)
{
    return fileName.size() > kTempPrefix.size() + kTempRandom + 1
        && fileName.substr(0, kTempPrefix.size()) == kTempPrefix && fileName[kTempPrefix.size() + kTempRandom] == '~';
}

namespace {
// The process named by a temporary's "@PID~", 0 when it names none.
long writerOf(std::string_view fileName)
{
    std::size_t at = kTempPrefix.size() + kTempRandom + 1;
    if (at >= fileName.size() || fileName[at] != '@')
        return 0;
    long pid = 0;
    for (++at; at < fileName.size() && fileName[at] >= '0' && fileName[at] <= '9' && pid < 100000000; ++at)
        pid = pid * 10 + (fileName[at] - '0');
    return at < fileName.size() && fileName[at] == '~' ? pid : 0;
}

bool writerRuns(long pid)
{
    return pid > 0 && (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}
} // namespace

std::size_t removeTemporaries(std::string_view folder)
{
    std::size_t removed = 0;
    DIR* dir = ::opendir(toNative(folder).c_str());
    if (!dir)
        return 0;
    const int dfd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        struct stat st { };
        if (isTemporaryName(e->d_name) && !writerRuns(writerOf(e->d_name))
            && ::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && ::unlinkat(dfd, e->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool createNewFile(std::string_view path, std::string_view data)
{
    const std::string native = toNative(path);
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool ok = detail::writeAll(fd, data) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok) {
        ::unlink(native.c_str());
        return false;
    }
    return true;
}

} // namespace sheaf::fs
