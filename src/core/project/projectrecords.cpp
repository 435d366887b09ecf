/*
 * Reads a project file into ProjectRecords: recovery runs first, then the reader fills items,
 * header and identity, and page paths found elsewhere are replaced in place.
 */
#include "core/project/projectrecords.h"

#include "core/project/pagefiles.h"
#include "core/project/project.h"

#include <utility>

namespace sheaf::project {

ProjectRecords readProjectRecords(const std::string& path, ProjectReader::Flavor flavor)
{
    ProjectRecords r;
    r.recovery = recoverInterruptedChange(path);
    ProjectReader reader(r.items, path, flavor);
    r.complete = reader.readAllRecords(isCurrentLayoutPath(path), &r.identity);
    r.headerComplete = reader.headerComplete();
    r.header = reader.header();
    if (!r.complete)
        r.error = reader.errorMessage();
    const std::string pageFolder = projectPathsFor(path).pageFolder;
    for (std::size_t i = 0; i < r.items.size(); ++i) {
        std::string resolved = resolvePagePath(r.items[i]->sFileName, pageFolder);
        // relocated[j] pairs with stored[j]: the record's index and the path the file held, which
        // std::exchange hands back as the resolved path replaces it.
        if (resolved != r.items[i]->sFileName) {
            r.relocated.push_back(i);
            r.stored.push_back(std::exchange(r.items[i]->sFileName, std::move(resolved)));
        }
    }
    return r;
}

} // namespace sheaf::project
