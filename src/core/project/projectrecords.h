#pragma once
// Reading a project's records the way every program and command starts: a
// change that was cut short is finished or undone first, and the page paths
// are resolved (pagefiles.h), so that all of them see the same pages.
#include "core/project/filedata.h"
#include "core/project/journal.h"
#include "core/project/projectfile.h"

#include <string>
#include <vector>

namespace sheaf::project {

struct ProjectRecords {
    ItemList items;
    PROJECTHEADER header;
    bool complete = false; // the whole file was read
    bool headerComplete = false; // the header fields may be applied
    std::string error; // the reader's message when not complete
    std::vector<std::size_t> relocated; // records whose page was found in the page folder
    std::vector<std::string> stored; // their paths as the file holds them
    FileIdentity identity; // the file as read
    Recovery recovery;
};

// Never throws for the file's content (complete and error tell).
ProjectRecords readProjectRecords(const std::string& path, ProjectReader::Flavor flavor = ProjectReader::Flavor::Main);

} // namespace sheaf::project
