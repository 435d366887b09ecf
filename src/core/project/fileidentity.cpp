/*
 * Records a file's stat stamp and an FNV-1a hash of its bytes, and later tells whether the file
 * still holds them. read, written and current each build an identity. check compares by stamp
 * first and reads and hashes the file only when the stamp changed but the size did not.
 */
#include "core/project/fileidentity.h"

#include "core/fs/fsutil.h"

#include <sys/stat.h>

namespace sheaf::project {

std::optional<FileIdentity::Stamp> FileIdentity::stampOf(const std::string& path)
{
    struct stat st { };
    if (::stat(fs::toNative(path).c_str(), &st) != 0)
        return std::nullopt;
    Stamp s;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::int64_t>(st.st_size);
    s.modifiedSec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    s.modifiedNsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return s;
}

std::uint64_t FileIdentity::hashOf(std::string_view data)
{
    // FNV-1a: the bytes are compared with themselves, not guarded against
    // anyone, so a fast hash of 64 bits is plenty.
    std::uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : data) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::optional<FileIdentity> FileIdentity::read(const std::string& path, std::string* bytes, std::string* reason)
{
    FileIdentity id;
    id.m_path = path;
    const auto stamp = stampOf(path);
    auto data = fs::tryReadFile(path, reason);
    if (!data)
        return std::nullopt;
    id.m_exists = true;
    // When the read succeeded but stat did not, the stamp stays zeroed.
    id.m_stamp = stamp.value_or(Stamp {});
    id.m_hash = hashOf(*data);
    id.m_size = static_cast<std::int64_t>(data->size());
    if (bytes)
        *bytes = std::move(*data);
    return id;
}

FileIdentity FileIdentity::written(const std::string& path, std::string_view data)
{
    FileIdentity id;
    id.m_path = path;
    id.m_exists = true;
    id.m_stamp = stampOf(path).value_or(Stamp {});
    id.m_hash = hashOf(data);
    id.m_size = static_cast<std::int64_t>(data.size());
    return id;
}

FileIdentity FileIdentity::current(const std::string& path)
{
    if (auto id = read(path))
        return *id;
    FileIdentity absent;
    absent.m_path = path;
    return absent;
}

FileIdentity::Change FileIdentity::check() const
{
    if (!known())
        return Change::None;
    const auto now = stampOf(m_path);
    // A file that was absent and still is counts as unchanged; one that existed and no longer
    // stats counts as removed.
    if (!now)
        return m_exists ? Change::Removed : Change::None;
    if (!m_exists)
        return Change::Changed;
    if (*now == m_stamp)
        return Change::None;
    // An equal stamp needs no read, and a different size proves a change without one. Only an
    // equal size under a new stamp rehashes the bytes, and an unreadable file then counts as
    // changed.
    if (now->size != m_size)
        return Change::Changed;
    const auto data = fs::tryReadFile(m_path);
    return data && hashOf(*data) == m_hash ? Change::None : Change::Changed;
}

} // namespace sheaf::project
