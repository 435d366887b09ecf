#include "core/project/pagefiles.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/text/sjis.h"

#include <cstdio>

namespace sheaf::project {

std::string pageFileName(std::int32_t number)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "P%07d.txt", number);
    return buf;
}

std::optional<std::string> nextPageFileName(const std::string& folder, std::int32_t start)
{
    for (std::int32_t n = start < 0 ? 0 : start; n < 999999; ++n) {
        std::string candidate = fs::joinPath(folder, pageFileName(n));
        if (!fs::exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::string createPageFile(const std::string& pageFolder, std::int32_t& nextSerial, const std::string& formerPath,
    const std::string& firstLine)
{
    // Names come from the serial counter on: free names below it are never
    // taken, or two items could share a serial. Its end is the real cause.
    const auto noName = [&] {
        if (nextSerial >= 999999)
            return SheafError(
                sjis::sj("項目の通し番号が上限の 999999 に達しているため、新しいページファイルを作成できません: ")
                + pageFolder);
        return SheafError(sjis::sj("項目の通し番号 ") + std::to_string(nextSerial)
            + sjis::sj(
                " から P0999998.txt までのページファイル名がすべて使われているため、新しいページファイルを作成できません: ")
            + pageFolder);
    };
    if (nextSerial >= 999999)
        throw noName();
    static const std::string cannotCreate = sjis::sj("新しいページファイルを作成できませんでした: ");
    static const std::string formerLabel = sjis::sj("元のファイル名: ");
    std::int32_t start = nextSerial;
    // Another program may take a name between the look-up and the creation;
    // the creation itself refuses to replace a file, so look again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto path = nextPageFileName(pageFolder, start);
        if (!path)
            throw noName();
        std::string content = firstLine.empty() ? fs::fileBaseName(*path) : firstLine;
        if (!formerPath.empty())
            content += "\r\n\r\n" + formerLabel + formerPath + "\r\n";
        if (fs::createNewFile(*path, content)) {
            ++nextSerial;
            return *path;
        }
        if (!fs::exists(*path))
            throw SheafError(cannotCreate + *path);
        start = std::stoi(fs::fileBaseName(*path).substr(1)) + 1;
    }
    throw SheafError(cannotCreate + pageFolder);
}

std::size_t addItemRecord(ItemList& items, std::int32_t level, const std::string& path, std::int32_t nextSerial)
{
    auto item = std::make_unique<FILEDATA>();
    item->nLevel = level;
    item->nSerial = nextSerial;
    item->sFileName = path;
    item->sTitle = fs::fileBaseName(path);
    items.push_back(std::move(item));
    return items.size() - 1;
}

std::string resolvePagePath(const std::string& stored, const std::string& pageFolder)
{
    if (stored.empty())
        return stored;
    std::string local = fs::joinPath(pageFolder, fs::fileNamePart(stored));
    // A page already in the page folder has nowhere else to be: one look at the disk.
    if (local == stored || fs::exists(stored))
        return stored;
    return fs::isFile(local) ? local : stored;
}

} // namespace sheaf::project
