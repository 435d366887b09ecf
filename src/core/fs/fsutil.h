#pragma once
// File system access with Shift-JIS paths. The file system itself names files
// in UTF-8, so every call converts the path at this one boundary.
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace sheaf::fs {

// UTF-8 path for the operating system.
std::string toNative(std::string_view sjisPath);
// Shift-JIS path from an operating-system path; throws SheafError when the
// path holds a character that Shift-JIS cannot hold.
std::string fromNative(std::string_view nativePath);

// Largest file the readers take: project records, pages and settings all
// hold byte counts as 32-bit integers.
inline constexpr std::int64_t kMaxReadBytes = 0x7FFFFFFF;

enum class FileKind { Missing, Regular, Directory, Fifo, Device, Socket, Other };
// What tells a file's content apart from its earlier ones without reading
// it: its size, file number, last-write time and last-change time (in
// nanoseconds; the change time moves on every write and every setting of the
// write time, and nothing sets it back).
struct FileStamp {
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// What the path names, symbolic links followed; *stamp (when given) of what it names.
FileKind fileKind(std::string_view path, std::int64_t* size = nullptr, FileStamp* stamp = nullptr);
// Looks at many files of a few folders: each look starts from the open
// folder of the look before when the folder is the same, so the folder's
// path is walked once and not for every file.
class FolderLooker {
public:
    FolderLooker() = default;
    ~FolderLooker();
    FolderLooker(const FolderLooker&) = delete;
    FolderLooker& operator=(const FolderLooker&) = delete;
    // As fileKind.
    FileKind kind(std::string_view path, std::int64_t* size = nullptr, FileStamp* stamp = nullptr);

private:
    std::string m_folder; // Shift-JIS, as the paths give it
    int m_fd = -1;
};
// "ディレクトリです", "名前付きパイプ (FIFO) です", ... for a kind that is no regular file.
std::string fileKindText(FileKind kind);
// The system's reason for errno, in Japanese where one is common.
std::string reasonText(int err);
// message, the path and the reason on separate lines.
std::string failureText(const std::string& message, std::string_view path, const std::string& reason);

bool exists(std::string_view path);
bool isFile(std::string_view path);
bool isDirectory(std::string_view path);
// Size in bytes; 0 for a file that is missing or cannot be opened.
std::int64_t fileSize(std::string_view path);
// Last-write time as "YYYY/MM/DD hh:mm:ss" in local time; nullopt when missing.
std::optional<std::string> lastWriteText(std::string_view path);

// Files are read only when they are regular files of at most maxBytes; a
// FIFO or device never blocks the reader (it is opened without waiting).
// Whole file; throws SheafError(failureText(message, path, reason)) when it
// cannot be read.
std::string readFile(std::string_view path, const std::string& failureMessage, std::int64_t maxBytes = kMaxReadBytes);
// Whole file, nullopt when it cannot be read; *reason (when given) says why.
std::optional<std::string> tryReadFile(
    std::string_view path, std::string* reason = nullptr, std::int64_t maxBytes = kMaxReadBytes);
// A file whose kind and size one look has just told: read without looking
// again (it may have grown or shrunk since; it is read to its end).
std::string readKnownFile(std::string_view path, std::int64_t size, const std::string& failureMessage);
// At most the first n bytes, nullopt when the file cannot be read.
std::optional<std::string> readPrefix(std::string_view path, std::size_t n, std::string* reason = nullptr);

// Replaces the file without ever leaving a half-written one: the data goes to
// a temporary file in the same folder, is flushed to disk and renamed over the
// target, and the folder is synced. A target without write permission, or one
// that is not a regular file, is refused; a symbolic link is followed, so the
// file it points at is replaced and the link stays. On failure the previous
// file is intact and SheafError(failureText(failureMessage, path, reason)) is
// thrown. Files that can be made again (the HTML pages) may skip the syncs:
// they are still never seen half written.
void writeFileAtomic(std::string_view path, std::string_view data, const std::string& failureMessage, bool sync = true);
// writeFileAtomic for the program's own bookkeeping files (locks, states,
// journals): never written through a symbolic link. A link at path (one a
// project folder from elsewhere may hold) is replaced by the new file and
// whatever it pointed at is left alone.
void replaceFileAtomic(
    std::string_view path, std::string_view data, const std::string& failureMessage, bool sync = true);

// writeFileAtomic for many files made durable together: each file's data goes
// to a temporary file beside it (stageFile: the same checks and permissions;
// its write to disk is started, not waited for), syncStaged waits until all
// are durable, then each is renamed over its file (commitStaged) and their
// folders are synced (syncFoldersOf). A run that dies before the renames
// leaves every file as it was, and temporary files that removeTemporaries
// clears.
struct StagedFile {
    std::string path; // as given
    std::string native; // the file the rename replaces
    std::string temporary; // native path of the data
};
// Throws SheafError(failureText(failureMessage, path, reason)).
StagedFile stageFile(std::string_view path, std::string_view data, const std::string& failureMessage);
// 0, or the errno of the first failure to make the data durable.
int syncStaged(const std::vector<StagedFile>& files);
void commitStaged(const StagedFile& file, const std::string& failureMessage);
void discardStaged(const StagedFile& file);
void syncFoldersOf(const std::vector<StagedFile>& files);

// The names (as the system spells them) of the entries of folder; nullopt
// when it cannot be listed.
std::optional<std::unordered_set<std::string>> nativeNamesIn(std::string_view folder);

// Temporary files of the atomic writes are named ".sheaf~XXXXXX~@PID~" + the
// target's name (PID the writer's process; older ones lack "@PID~"); a crash
// in the middle of a write may leave one behind.
bool isTemporaryName(std::string_view fileName);
// Removes the temporary files in folder whose writer has ended (or that name
// no writer); a temporary of a live process, this one included, is another
// run's write in progress and stays. Answers how many went.
std::size_t removeTemporaries(std::string_view folder);

// Creates a new file that must not exist yet; false when it exists or cannot be made.
bool createNewFile(std::string_view path, std::string_view data);

// Renames a file (Shift-JIS paths); false with errno on failure. Without
// replace, a file at the new name refuses it (EEXIST). Every multi-file change
// renames through here.
bool renameFile(std::string_view from, std::string_view to, bool replace = true);
// Flushes the folder that holds path, so that renames in it survive a crash.
void syncFolderOf(std::string_view path);
// Tests only: called before each renameFile and before the rename that puts
// an atomic write in place, with the number of such renames so far in this
// process; a test makes it kill the process at a chosen rename.
extern void (*renameHook)(long count);

// What a file is, whatever the spelling of its path: device and file number,
// symbolic links followed. Folders are told apart by it, never by their names.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
    friend auto operator<=>(const FileId&, const FileId&) = default;
};
std::optional<FileId> fileId(std::string_view path);
// True when both paths name one existing file or folder.
bool sameFile(std::string_view a, std::string_view b);
// The native path with every symbolic link and dot resolved; empty when it
// leads nowhere.
std::string realNativePath(std::string_view path);
// True when the resolved native path real is root itself or lies below it
// (both from realNativePath; an empty one is never within anything).
bool isWithin(std::string_view real, std::string_view root);
// True when path names a symbolic link (not followed).
bool isSymbolicLink(std::string_view path);

// Creates the folder and its missing parents; false when that fails.
bool makeDirectories(std::string_view path);
bool removeFile(std::string_view path);

// Makes a write past the process's file size limit fail with EFBIG, reported
// like any other failed write, instead of killing the program. Every program
// calls it first thing.
void ignoreFileSizeLimitSignal();
bool removeEmptyDirectory(std::string_view path);

} // namespace sheaf::fs
