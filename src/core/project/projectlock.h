#pragma once
// The lock of a project ("NAME.shf3.lock": user, host, process), held by every
// program that changes the project or its pages. The lock is an advisory
// record lock on the lock file: two takers can never both win, and the lock
// of a program that died goes with it. The file's text names the owner for
// the messages.
#include <optional>
#include <string>

namespace sheaf::project {

struct LockOwner {
    std::string user;
    std::string host;
    long pid = 0;
    // "ユーザー u、ホスト h、プロセス 123" for the messages.
    std::string describe() const;
    bool isThisProcess() const;
};

class ProjectLock {
public:
    ProjectLock() = default;
    ~ProjectLock() { release(); }
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

    enum class Outcome { Taken, HeldByOther, Failed };
    // Takes the lock of projectPath (releasing any held before). A live owner
    // refuses it (its name in *holder) unless takeOverLive: then its lock file
    // is replaced by ours, and it will not remove ours when it ends. Failed:
    // the lock file cannot be made (failure() says why). A symbolic link in
    // the lock file's place is replaced, its target left alone.
    Outcome take(const std::string& projectPath, bool takeOverLive, std::optional<LockOwner>* holder = nullptr);
    // The same for any lock file (the html folder's).
    Outcome takeFile(const std::string& lockFile, bool takeOverLive, std::optional<LockOwner>* holder = nullptr);
    // take(projectPath, true) == Taken: the caller has asked the user first
    // when the owner was alive.
    bool acquire(const std::string& projectPath) { return take(projectPath, true) == Outcome::Taken; }
    // Removes the lock file, but only while it is still this program's own.
    void release();
    bool holds(const std::string& projectPath) const { return m_fd >= 0 && m_project == projectPath; }
    const std::string& lockedProject() const { return m_project; }
    // Why the last take failed ("通常のファイルではなく、名前付きパイプ (FIFO) です", ...).
    const std::string& failure() const { return m_failure; }

    static std::string lockPath(const std::string& projectPath);
    // The lock's owner, when a lock file names one.
    static std::optional<LockOwner> owner(const std::string& projectPath);
    // The owner when another program holds the lock now.
    static std::optional<LockOwner> liveOwner(const std::string& projectPath);
    static std::optional<LockOwner> liveOwnerOfFile(const std::string& lockFile);
    static bool heldByOther(const std::string& projectPath) { return liveOwner(projectPath).has_value(); }

private:
    std::string m_project;
    std::string m_lockFile;
    std::string m_failure;
    int m_fd = -1;
};

// The message that names the owner of a live lock.
std::string lockHeldMessage(const LockOwner& owner);
// "ロックファイルを作成できませんでした", the lock file and the reason.
std::string lockFailedMessage(const std::string& lockFile, const std::string& reason);

} // namespace sheaf::project
