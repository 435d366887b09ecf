#pragma once
// The help project of a project: its contents (.hhc), index (.hhk) and
// project (.hhp) files, byte for byte, and the keywords they are built from.
#include "core/project/filedata.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sheaf::help {

// Keyword 1 from the title wherever it is empty (what opening a project in
// the help maker does).
void fillKeywordsFromTitles(project::ItemList& items);

// "P0000131.htm" for the page file ".../P0000131.txt".
std::string htmlPageName(const std::string& pagePath);

// One item of the help project: its record and its tree position.
struct HelpEntry {
    const project::FILEDATA* item;
    std::size_t position;
};

// Position (0-based) of the first item, in tree order, whose HTML page is
// missing in htmlFolder; nullopt when every page is there.
std::optional<std::size_t> firstMissingPage(const project::ItemList& items, const std::string& htmlFolder);
// The message for it: "3 番目のファイルに対応する HTML ファイルがありません。"
std::string missingPageMessage(std::size_t position);

// Told as the three files are written, so that a window can show each pass
// (its status text before the file is written, then one step per entry).
class HelpProgress {
public:
    enum class Pass { Contents, Index, Project };
    virtual ~HelpProgress() = default;
    virtual void startPass(Pass pass, std::size_t entries) = 0;
    virtual void step() = 0;
    virtual void endPass() = 0;
};

// A level that jumps by more than one stops the outline there: the contents
// would leave out the items after it. The refusal names that item and its
// level; nullopt when the outline holds every item.
std::optional<std::string> brokenLevelMessage(const project::ItemList& items);

// The three files as Shift-JIS bytes with CR LF; items in tree order. The
// contents nest by the outline's depths and throw SheafError with
// brokenLevelMessage when the outline stops short.
std::string contentsFile(const project::ItemList& items, HelpProgress* progress = nullptr);
std::string indexFile(const project::ItemList& items, HelpProgress* progress = nullptr);
std::string projectFile(const std::string& baseName, const project::ItemList& items, HelpProgress* progress = nullptr);

// Entries sorted by keyword 1 in the locale order (letter case told apart),
// equal keywords by tree position.
std::vector<HelpEntry> sortedByKeyword(const project::ItemList& items);

struct HelpFiles {
    std::string hhc, hhk, hhp, chm; // full paths
};
// Paths of the files beside the project, named after its base name.
HelpFiles helpFilesFor(const std::string& projectPath);

// Writes the three files (each replaced atomically). Throws SheafError
// naming the file and the reason when one cannot be written.
HelpFiles writeHelpProject(
    const std::string& projectPath, const project::ItemList& items, HelpProgress* progress = nullptr);

} // namespace sheaf::help
