#pragma once
// A loaded project: its paths, records, outline, serial counter and header.
// The main window, the help maker and the command line share it.
#include "core/project/filedata.h"
#include "core/project/outline.h"
#include "core/project/projectfile.h"

#include <optional>
#include <string>
#include <vector>

namespace sheaf::project {

struct ProjectPaths {
    std::string projectPath; // D/B.shf3
    std::string pageFolder; // D/B
    std::string htmlFolder; // D/html
    std::string imagesFolder; // D/html/images
    std::string htmlIniPath; // D/B.ini
};

// The paths derived from a project path, without touching the disk.
ProjectPaths projectPathsFor(const std::string& projectPath);

// As projectPathsFor, creating the three folders with their parents.
// Throws SheafError naming the folder that could not be made.
ProjectPaths setProjectPaths(const std::string& projectPath);

// The project name in what the user typed: a ".shf3" or ".shf" ending is
// dropped, every other dot kept ("dots.in.name"). Throws SheafError for what
// is no name: empty, ".", "..", or holding "/" or "\".
std::string projectNameFromInput(const std::string& input);

// folder + "/" + projectNameFromInput(name) + ".shf3"
std::string newProjectPath(const std::string& folder, const std::string& name);

// Removes the temporary files that a killed writer left beside the project,
// in its page folder and in its html folder; for whoever has just taken the
// project's lock. Answers how many went.
std::size_t removeProjectTemporaries(const std::string& projectPath);

// Throws SheafError with the message to show when path names no project file
// that can be read: missing, not a regular file, or not starting with "shf".
// Nothing is created on the way.
void checkProjectFile(const std::string& path);

struct OpenResult {
    std::optional<std::string> treeWarning; // "Execute:Execute error"
    std::size_t unattached = 0; // records without a node, kept for saving
    std::vector<std::size_t> relocated; // records pointed at the local page folder
    std::optional<std::string> recovered; // a change cut short was finished or undone
};

class Project {
public:
    ProjectPaths paths;
    ItemList items;
    Outline outline;
    std::int32_t nextSerial = 1;
    PROJECTHEADER header; // window bounds, tree width and marks as last read or set
    KeptRecords unattached; // records the tree could not take, written back unchanged
    FileIdentity fileIdentity; // the project file as last read or written

    bool isOpen() const { return !paths.projectPath.empty() && !items.empty(); }

    // Creates folder/name.shf3 with its folders and first page (P0000001.txt,
    // serial 2, next serial 2) and writes the project file. An existing
    // project file is refused unless replaceExisting; on failure the folders
    // and the page made on the way are removed again.
    void create(const std::string& folder, const std::string& name, bool replaceExisting = false);

    // Checks and reads the project file (layout by extension). A file that was
    // not read completely is refused with the reader's message and leaves this
    // project as it was, so that it can never be written back shortened. Then
    // the folders are made, moved page files relocated and the outline built.
    // Throws SheafError "TreeBuilder:Execute error" when the file holds no item.
    // Records after a level jump get no node; they are kept as read and
    // written back after the tree's records by save().
    // A change that a killed program left half done is finished or undone
    // first (journal.h); one that cannot be is refused with its message.
    OpenResult open(const std::string& path);

    // Removes the temporary files that an interrupted write left beside the
    // project, in its page folder and in its html folder. Only safe when no
    // other program has the project open.
    std::size_t removeTemporaries() const;

    // Writes the project file from the outline, then the unattached records
    // (a legacy path as ".shf3" beside it), and remembers what it wrote.
    void save();

    // The file save() would write, as it differs from what this project last
    // read or wrote there: None, or a change made by someone else meanwhile.
    // A file this project never knew counts as changed when it exists.
    FileIdentity::Change diskChange() const;
    // The file save() would write becomes the one this project knows, as it
    // is now: after the user agreed to replace it.
    void acceptDiskFile();
    // The path and bytes that save() writes.
    std::string savePath() const;
    std::string image() const;

    // The records as the project file holds them, in tree order with their
    // depths: equal images mean that nothing stored about the items changed.
    std::string recordsImage() const;
};

} // namespace sheaf::project
