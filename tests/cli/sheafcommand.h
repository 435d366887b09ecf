#pragma once
// What the command tests share: running sheaf in a scratch folder, and a
// project file written record by record.
#include "core/project/projectfile.h"
#include "support/projectbuilder.h"
#include "support/sheafrun.h"
#include "support/tempdir.h"

#include <string>
#include <vector>

namespace sheaf::test {

inline CommandResult sheafCommand(const TempDir& dir, const std::vector<std::string>& args)
{
    return runSheaf(dir, args, "", 30);
}

// As sheafCommand, with shell set-up (a ulimit) before it.
inline CommandResult shellCommand(const TempDir& dir, const std::string& setup, const std::vector<std::string>& args)
{
    return runSheaf(dir, args, setup, 30);
}

// Writes a project whose records carry the given levels and titles, pages in dir/p.
inline void writeProject(const std::string& path, const std::vector<ItemShape>& shapes, const std::string& pageFolder)
{
    project::ItemList items = makeItems(shapes, pageFolder);
    project::PROJECTHEADER h;
    std::string data = std::string("SHF3") + std::string(24, '\0');
    std::int32_t count = static_cast<std::int32_t>(items.size());
    data.append(reinterpret_cast<const char*>(&count), 4);
    for (int k = 0; k < 3; ++k)
        data += std::string(8, '\0');
    data.resize(project::kHeaderSize, '\0');
    for (const auto& item : items)
        data += project::encodeRecord(*item, item->nLevel);
    writeBytes(path, data);
}

} // namespace sheaf::test
