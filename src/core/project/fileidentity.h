#pragma once
// What a program knows of the project file it last read or wrote: its stamp
// (device, inode, size, modification time) and a hash of its bytes. Before
// writing, the program asks whether the file is still that one, so that a
// change made meanwhile by another program, another machine on a shared
// folder or an older version is never overwritten without a question.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sheaf::project {

class FileIdentity {
public:
    enum class Change {
        None, // the file holds what was read or written
        Changed, // other bytes, or a file where there was none
        Removed, // the file is gone (deleted or renamed)
    };

    // Knows no file: check() answers None.
    FileIdentity() = default;

    // Reads path whole, its stamp taken first: a change during the read
    // leaves a stamp that differs at the next check, where the bytes decide.
    // nullopt (*reason set) when the file cannot be read.
    static std::optional<FileIdentity> read(
        const std::string& path, std::string* bytes = nullptr, std::string* reason = nullptr);
    // What this program has just written to path.
    static FileIdentity written(const std::string& path, std::string_view data);
    // path as it is now (absent, or unreadable, counts as absent).
    static FileIdentity current(const std::string& path);

    bool known() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }

    // How the file differs from what was remembered. A new stamp over the
    // same bytes (a rewrite that changed nothing, a copy back) is no change.
    Change check() const;

private:
    struct Stamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSec = 0;
        std::int64_t modifiedNsec = 0;
        bool operator==(const Stamp&) const = default;
    };
    static std::optional<Stamp> stampOf(const std::string& path);
    static std::uint64_t hashOf(std::string_view data);

    std::string m_path;
    bool m_exists = false;
    Stamp m_stamp;
    std::uint64_t m_hash = 0;
    std::int64_t m_size = 0;
};

} // namespace sheaf::project
