#pragma once
// The journal of a change that renames or moves several files (renumbering,
// moving a branch's page files, clean-up). It is written and made durable
// beside the project before the first file is touched; whoever opens the
// project next finds it when the change was cut short and finishes or undoes
// the change, so that every item points at an existing file with its text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sheaf::project {

struct JournalEntry {
    std::string from;
    std::string temporary; // empty when the file goes from -> to directly
    std::string to;
};

struct ChangeJournal {
    // RollBack: files are still going to their temporaries (or moving); a cut
    // puts each back where it was. RollForward: every file has left its old
    // name; a cut takes each on to its new name and writes the project file.
    enum class Direction { RollBack, RollForward };
    Direction direction = Direction::RollBack;
    std::vector<JournalEntry> entries;
    // The project file once the change is complete: a file that already holds
    // these bytes means that the change was done.
    std::string projectFile;
    std::optional<std::string> projectBytes;
    std::string legacyToRemove; // a ".shf" that the new ".shf3" replaces

    // "NAME.shf3.journal" beside the project (a legacy project's too).
    static std::string pathFor(const std::string& projectPath);
    // The journal that text holds; nullopt when it is no complete journal.
    static std::optional<ChangeJournal> parse(std::string_view text);
    // The journal's bytes as written.
    std::string text() const;
    // Written atomically and flushed with its folder; throws SheafError.
    void write(const std::string& projectPath) const;
    static void remove(const std::string& projectPath);
    // Flushes the folders of every entry, so that the renames done survive a crash.
    void syncFolders() const;
};

struct Recovery {
    bool found = false; // a journal was there
    bool done = false; // and the change is finished or undone
    std::string message; // what was done, or why nothing could be
};

// Finishes or undoes a change that a program left half done. Runs only while
// no other program holds the project's lock (this program's own lock is no
// hindrance). Nothing to do costs one look at the disk.
// A journal comes with the project folder, wherever that came from: it is
// acted on only when every file it names lies in the project's folder or a
// folder below it (the page and html folders, a branch's new folder), links
// resolved, the project file it writes is the project's own and no file it
// moves is a folder or a bookkeeping file. Else nothing is touched, the journal stays, and the
// message names the first path refused.
Recovery recoverInterruptedChange(const std::string& projectPath);

} // namespace sheaf::project
