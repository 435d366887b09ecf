#pragma once
// The project open in the main window: its records and outline, the three
// marks, the paths, the record lock, the project file's identity on disk,
// new items and saving. The window shows it and asks the user; the rules
// live here.
#include "core/project/outlineedits.h"
#include "core/project/project.h"
#include "core/project/projectlock.h"

#include <array>
#include <optional>
#include <string>

namespace sheaf::project {

// Where the window stands, as the project file keeps it.
struct WindowBounds {
    std::int32_t left = 100;
    std::int32_t top = 100;
    std::int32_t width = 870;
    std::int32_t height = 460;
    std::int32_t treeWidth = 0;
};

class ProjectSession {
public:
    Project& project() { return m_project; }
    // The tree edits since this project was opened or made, for undo and
    // redo; reading or starting a project forgets them.
    OutlineEdits& edits() { return m_edits; }
    const Project& project() const { return m_project; }
    const ProjectPaths& paths() const { return m_project.paths; }
    bool isOpen() const { return !m_project.paths.projectPath.empty(); }

    // Reads a project file (Project::open); the marks come from its header.
    // Throws SheafError and leaves the session as it was.
    OpenResult open(const std::string& path);
    // Starts a new project at path: folders, the first page and its item,
    // marks cleared. The project file is written by save(). Throws SheafError
    // when the first page cannot be made (the session then has no item).
    OutlineNode* startNew(const std::string& path);
    // Forgets the project's records and outline (paths stay).
    void clearItems();

    // What taking the lock has to tell the writer.
    struct LockNote {
        enum Kind { None, TakenOver, Failed } kind = None;
        std::string text; // the lock file (Failed) or the ended owner (TakenOver)
    };
    // Takes the project's lock; whoever takes it over from an ended program
    // clears what that one left behind. A lock this program holds already
    // is kept as it is and tells nothing.
    LockNote takeLock();
    void releaseLock() { m_lock.release(); }

    // The three marks (0..2): serial 0 and the default text when not set.
    const ProjectMark& mark(int k) const { return m_marks[static_cast<std::size_t>(k)]; }
    void setMark(int k, std::int32_t serial, const std::string& text);
    void clearMark(int k) { setMark(k, 0, defaultMarkText(k)); }
    // Sets mark k on item, or clears it when set; answers whether it is set now.
    bool toggleMark(int k, const FILEDATA* item);
    // The node of the item mark k names; nullptr when unset or deleted.
    OutlineNode* markedNode(int k) const;
    // Clears every mark whose item is no longer in the outline (it was
    // deleted); answers whether one was cleared.
    bool clearMarksOfMissingItems();

    // A new item after `after` (at its depth; at the top when null) with a
    // new page file, and its node. Throws SheafError when no page can be made.
    OutlineNode* addNewItem(OutlineNode* after);
    // An item for an existing file (read in), after `after` at its depth.
    OutlineNode* addFileItem(OutlineNode* after, const std::string& path);

    // The records differ from what was last read or written.
    bool treeChangedSinceSave() const;
    // The file save() writes: for a legacy ".shf" project the ".shf3" beside it.
    std::string savePath() const { return m_project.savePath(); }
    // save() would write over a file that another program changed.
    FileIdentity::Change diskChange() const { return m_project.diskChange(); }
    // The file save() writes is another one than the project file read (a
    // legacy project): reading again must read that one.
    bool savesToAnotherFile() const { return savePath() != m_project.paths.projectPath; }
    // The header as it will be written: bounds, next serial and marks.
    PROJECTHEADER header(const WindowBounds& bounds) const;
    // Writes the project file. Throws SheafError (the file stays as it was).
    void save(const WindowBounds& bounds);
    // Save as: the project is called path from now on (its file not yet written).
    void rename(const std::string& path);
    // The file at savePath() becomes the one this session knows (replacing it was agreed to).
    void acceptDiskFile() { m_project.acceptDiskFile(); }
    // After save as: the folders of the new name, created.
    void takeNewPaths() { m_project.paths = setProjectPaths(m_project.paths.projectPath); }

    // The project file was written elsewhere (moving a branch's pages writes it).
    void markSaved() { m_savedImage = m_project.recordsImage(); }

private:
    Project m_project;
    OutlineEdits m_edits { m_project.outline };
    ProjectLock m_lock;
    std::array<ProjectMark, 3> m_marks { ProjectMark { 0, defaultMarkText(0) }, ProjectMark { 0, defaultMarkText(1) },
        ProjectMark { 0, defaultMarkText(2) } };
    std::string m_savedImage; // the records as last read or written
};

} // namespace sheaf::project
