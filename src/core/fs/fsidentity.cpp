// Telling files and folders apart by what they are, not by how a path
// spells them ("./Man/.", "Man", a link to Man are one folder).
#include "core/fs/fsutil.h"

#include <cstdlib>
#include <sys/stat.h>

namespace sheaf::fs {

std::optional<FileId> fileId(std::string_view path)
{
    struct stat st { };
    if (path.empty() || ::stat(toNative(path).c_str(), &st) != 0)
        return std::nullopt;
    return FileId { static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino) };
}

bool sameFile(std::string_view a, std::string_view b)
{
    const auto x = fileId(a);
    return x && x == fileId(b);
}

std::string realNativePath(std::string_view path)
{
    char* real = path.empty() ? nullptr : ::realpath(toNative(path).c_str(), nullptr);
    if (!real)
        return {};
    std::string out(real);
    std::free(real);
    return out;
}

bool isWithin(std::string_view real, std::string_view root)
{
    if (real.empty() || root.empty())
        return false;
    return real == root
        || (real.size() > root.size() && real.substr(0, root.size()) == root
            && (root == "/" || real[root.size()] == '/'));
}

bool isSymbolicLink(std::string_view path)
{
    struct stat st { };
    return !path.empty() && ::lstat(toNative(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace sheaf::fs
