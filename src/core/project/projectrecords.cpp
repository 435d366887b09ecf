#include "project/projectrecords.h"

#include "project/pagefiles.h"
#include "project/project.h"

namespace sheaf {

ProjectRecords readProjectRecords(const std::string& path, CReadSHFFile::Flavor flavor)
{
    ProjectRecords r;
    r.recovery = recoverInterruptedChange(path);
    CReadSHFFile reader(r.items, path, flavor);
    r.complete = reader.ReadFile(isCurrentLayoutPath(path), &r.identity);
    r.headerComplete = reader.headerComplete();
    r.header = reader.header();
    if (!r.complete)
        r.error = reader.errorMessage();
    r.relocated = relocatePageFiles(r.items, projectPathsFor(path).pageFolder);
    return r;
}

} // namespace sheaf
