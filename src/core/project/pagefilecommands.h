#pragma once
// Moving and renaming page files: nothing is ever lost on the way, and no
// page of another item is replaced.
#include "core/project/outline.h"
#include "core/project/project.h"

#include <string>
#include <vector>

namespace sheaf::project {

// Moves a file: a rename where the file system allows, else a complete copy
// that is flushed to disk before the original is removed. A file at the
// target is replaced. Throws SheafError naming the files and the reason.
void movePageFile(const std::string& from, const std::string& to);

struct BranchMove {
    std::size_t moved = 0;
    // Items left where they were: their file name in the target folder is
    // the page file of another item of the project.
    std::vector<const FILEDATA*> kept;
    // Items whose move failed, with the message.
    std::vector<std::pair<const FILEDATA*, std::string>> failed;
};

// Moves the page files of node and every node below it into folder, under
// their own names, points the items at their new paths and saves the project
// file (with the header as it stands in project). The moves are journaled: a
// program killed on the way leaves the next one to open the project to put
// the files back. Throws SheafError when the journal or the project file
// cannot be written (the files moved then keep their new paths in memory).
BranchMove movePageFilesOfBranch(Project& project, const OutlineNode* node, const std::string& folder);

// Paths in the locale order without regard to case (the read-in order).
std::vector<std::string> sortedNoCase(std::vector<std::string> paths);

} // namespace sheaf::project
