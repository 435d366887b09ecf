/*
 * Derives a project's folders from its file path, checks user-typed names, and creates, opens and
 * saves a Project. create builds a one-page outline and writes the file before it replaces any
 * member, while a CreatedPaths guard removes the folders and the page it made if anything throws
 * before keep(). open refuses incomplete or unrecoverable files before touching this object, then
 * builds the outline; records past the part the tree builder attached are re-encoded into
 * unattached, which save and image write after the outline's records. diskChange and
 * acceptDiskFile compare the remembered FileIdentity with the file that ProjectWriter targets.
 */
#include "core/project/project.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/project/pagefiles.h"
#include "core/project/projectrecords.h"
#include "core/project/treebuilder.h"
#include "core/text/sjis.h"
#include <algorithm>
#include <cerrno>

using sheaf::sjis::sj;

namespace sheaf::project {

// Works on strings only: for "D/B.shf3" the page folder is the project's folder joined with its
// base name, "D/B", the ini path is "D/B.ini", and both html folders sit under "D".
ProjectPaths projectPathsFor(const std::string& projectPath)
{
    ProjectPaths p;
    p.projectPath = projectPath;
    const std::string folder = fs::folderPart(projectPath);
    p.pageFolder = fs::joinPath(folder, fs::fileBaseName(projectPath));
    p.htmlFolder = fs::joinPath(folder, "html");
    p.imagesFolder = fs::joinPath(p.htmlFolder, "images");
    p.htmlIniPath = fs::changeExtension(projectPath, ".ini");
    return p;
}

ProjectPaths setProjectPaths(const std::string& projectPath)
{
    ProjectPaths p = projectPathsFor(projectPath);
    // Folders are tried in order, and errno is read right after the failing makeDirectories so
    // that the reason fits that folder; folders made before the failure stay.
    for (const std::string* folder : { &p.pageFolder, &p.htmlFolder, &p.imagesFolder })
        if (!fs::isDirectory(*folder) && !fs::makeDirectories(*folder))
            throw SheafError(fs::failureText(sj("フォルダを作成できませんでした"), *folder, fs::reasonText(errno)));
    return p;
}

std::string projectNameFromInput(const std::string& input)
{
    std::string name = input;
    // At most one ending is dropped, ".shf3" being tested first; comparing the lower-cased
    // extension makes "A.SHF" give "A".
    for (const char* ext : { ".shf3", ".shf" })
        if (fs::extensionLower(name) == ext) {
            // The extension matched differs from ext only in case, so ext's length is the length
            // to cut.
            name.resize(name.size() - std::char_traits<char>::length(ext));
            break;
        }
    bool separator = false;
    // A lead byte in the last position has no trail byte, so it falls through and is tested as a
    // separator itself.
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (sjis::isLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size())
            ++i; // 0x5C as a trail byte is part of a character, not a separator
        else if (fs::isSeparator(name[i]))
            separator = true;
    }
    // Tested after the ending is dropped, so an input of ".shf3" becomes empty and is refused; the
    // message quotes the input as typed.
    if (name.empty() || name == "." || name == ".." || separator)
        throw SheafError(sj("プロジェクト名として使えない名前です: ") + (input.empty() ? sj("（空）") : input)
            + sj("\n空の名前、「.」「..」、「/」や「\\」を含む名前は使えません。"));
    return name;
}

std::string newProjectPath(const std::string& folder, const std::string& name)
{
    // For folder "D" and name "Notes.SHF" this gives "D/Notes.shf3"; a bad name throws here before
    // anything is made.
    return fs::joinPath(folder, projectNameFromInput(name) + ".shf3");
}

void checkProjectFile(const std::string& path)
{
    const fs::FileKind kind = fs::fileKind(path);
    if (kind != fs::FileKind::Regular)
        throw SheafError(
            fs::failureText(sj("指定の SHF ファイルをオープンできませんでした"), path, fs::fileKindText(kind)));
    std::string message;
    // When the file opens but does not start with "shf", message stays empty and the generic text
    // is shown instead.
    if (!isProjectFile(path, &message))
        throw SheafError(
            message.empty() ? fs::failureText(sj("正しい Sheaf3 用ファイルではありません"), path, {}) : message);
}

namespace {

// Remembers what a creation made, so that a failure can take it back.
class CreatedPaths {
public:
    // Undoes in reverse recording order, so a page goes before its folder and a child folder
    // before its parent; when removeFile fails on a folder, removeEmptyDirectory leaves one that
    // still holds something.
    ~CreatedPaths()
    {
        if (m_keep)
            return;
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            if (!fs::removeFile(*it))
                fs::removeEmptyDirectory(*it);
    }
    // Records the folder and every parent that does not exist yet.
    void folder(const std::string& path)
    {
        // Walks up until an existing ancestor: for "D/html/images" with only "D" present, missing
        // is images then html, and the reversed append records html first, so the destructor
        // removes images first. It must run before the folders are made.
        std::vector<std::string> missing;
        for (std::string p = path; !p.empty() && !fs::exists(p); p = fs::folderPart(p))
            missing.push_back(p);
        m_made.insert(m_made.end(), missing.rbegin(), missing.rend());
    }
    void file(const std::string& path) { m_made.push_back(path); }
    void keep() { m_keep = true; }

private:
    std::vector<std::string> m_made;
    bool m_keep = false;
};

} // namespace

void Project::create(const std::string& folder, const std::string& name, bool replaceExisting)
{
    const std::string path = newProjectPath(folder, name);
    if (!replaceExisting && fs::exists(path))
        throw SheafError(fs::failureText(sj("その名前の SHF3 ファイルはすでにあります。上書きはしません。"), path, {}));
    // Declared before any folder is made, so a throw from setProjectPaths, createPageFile or
    // writeFile runs its destructor and removes what this call made.
    CreatedPaths made;
    const ProjectPaths wanted = projectPathsFor(path);
    // Recorded from projectPathsFor before setProjectPaths creates the folders; afterwards they
    // would exist and nothing would be recorded.
    for (const std::string* f : { &wanted.pageFolder, &wanted.htmlFolder, &wanted.imagesFolder })
        made.folder(*f);
    ProjectPaths newPaths = setProjectPaths(path);
    // The same variable passes through createPageFile and addItemRecord and is then stored as both
    // the header's and this object's next serial.
    std::int32_t serial = 1;
    const std::string page = createPageFile(newPaths.pageFolder, serial);
    made.file(page);

    ItemList newItems;
    const std::size_t index = addItemRecord(newItems, 0, page, serial);
    // A local outline is written, so this object stays as it was if the write throws; the member
    // outline is rebuilt only after the items move in.
    Outline newOutline;
    newOutline.insertAfter(nullptr, newItems[index].get());
    PROJECTHEADER h;
    // Default window bounds of a new project; the tree width keeps its default of 0.
    h.nLeft = 100;
    h.nTop = 100;
    h.nWidth = 870;
    h.nHeight = 460;
    // Each mark starts unset, with serial 0 and its default text.
    for (int k = 0; k < 3; ++k)
        h.marks[static_cast<size_t>(k)] = { 0, defaultMarkText(k) };
    h.nNextSerial = serial;
    const FileIdentity written = ProjectWriter(path).writeFile(h, newOutline);
    // The write succeeded, so the folders and page stay; every later step only assigns members.
    made.keep();

    // Cleared before the items are replaced, so that no node refers to a record of the old list.
    outline.clear();
    items = std::move(newItems);
    paths = newPaths;
    unattached = {};
    fileIdentity = written;
    nextSerial = serial;
    header = h;
    outline.insertAfter(nullptr, items[index].get());
}

OpenResult Project::open(const std::string& path)
{
    checkProjectFile(path);
    ProjectRecords read = readProjectRecords(path);
    // A change cut short that could not be finished or undone: writing this
    // project now would put its items at odds with the files.
    if (read.recovery.found && !read.recovery.done)
        throw SheafError(read.recovery.message);
    if (!read.complete)
        throw SheafError(read.error);
    // Each refusal throws before any member is assigned, so a failed open leaves the loaded
    // project untouched.
    if (read.items.empty())
        throw SheafError("CCreateTree:Execute error");
    // Folders are made only for a file that was accepted; this can still throw before any member
    // changes.
    ProjectPaths newPaths = setProjectPaths(path);

    OpenResult result;
    outline.clear();
    items = std::move(read.items);
    paths = std::move(newPaths);
    fileIdentity = read.identity;
    header = read.header;
    nextSerial = read.header.nNextSerial;
    if (read.recovery.done)
        result.recovered = read.recovery.message;
    TreeBuilder builder(outline);
    // The builder attaches a leading run of items; attached() tells how many, and the records
    // after it get no node.
    result.treeWarning = builder.execute(items);
    // What the tree could not take is kept as read, stored paths included, and
    // written back after the tree's records: nothing in the window can reach
    // these records.
    unattached = {};
    // With 10 items and 7 attached, indices 7 to 9 are encoded and count becomes 3.
    for (std::size_t i = builder.attached(); i < items.size(); ++i) {
        FILEDATA asRead = *items[i];
        // relocated and stored are parallel: the position of i in relocated picks the file name
        // the record held on disk, so a relocation made on reading is not written back.
        const auto at = std::find(read.relocated.begin(), read.relocated.end(), i);
        if (at != read.relocated.end())
            asRead.sFileName = read.stored[static_cast<std::size_t>(at - read.relocated.begin())];
        // Encoded with its level as read, as it has no depth in the tree.
        unattached.bytes += encodeRecord(asRead, asRead.nLevel);
        ++unattached.count;
    }
    result.unattached = static_cast<std::size_t>(unattached.count);
    result.relocated = std::move(read.relocated);
    return result;
}

std::string Project::recordsImage() const
{
    std::string image;
    // The same pre-order records with depths that fileImage writes, without the header, so changes
    // to window bounds or marks leave this image equal.
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const OutlineNode* node = outline.nodeAt(i);
        image += encodeRecord(*node->data, outline.depth(node));
    }
    return image;
}

std::size_t Project::removeTemporaries() const
{
    return removeProjectTemporaries(paths.projectPath);
}

std::size_t removeProjectTemporaries(const std::string& projectPath)
{
    // Uses projectPathsFor only, so it creates no folder while cleaning.
    const ProjectPaths paths = projectPathsFor(projectPath);
    std::size_t n = fs::removeTemporaries(fs::folderPart(paths.projectPath));
    for (const std::string* f : { &paths.pageFolder, &paths.htmlFolder })
        n += fs::removeTemporaries(*f);
    return n;
}

std::string Project::savePath() const
{
    // The writer changes the extension, so a legacy "B.shf" project answers "B.shf3".
    return ProjectWriter(paths.projectPath).path();
}

std::string Project::image() const
{
    // The copy carries the current counter, so serials taken since the last read are written; the
    // header member keeps its values as read.
    PROJECTHEADER h = header;
    h.nNextSerial = nextSerial;
    return ProjectWriter::fileImage(h, outline, unattached);
}

void Project::save()
{
    PROJECTHEADER h = header;
    h.nNextSerial = nextSerial;
    // fileIdentity changes only when the write returns, so after a throw diskChange still compares
    // against the last successful read or write.
    fileIdentity = ProjectWriter(paths.projectPath).writeFile(h, outline, unattached);
}

FileIdentity::Change Project::diskChange() const
{
    const std::string target = ProjectWriter(paths.projectPath).path();
    // The known file is the target, so its identity decides.
    if (fileIdentity.path() == target)
        return fileIdentity.check();
    // Another file than the one read (a legacy project's ".shf3", a new name).
    return fs::exists(target) ? FileIdentity::Change::Changed : FileIdentity::Change::None;
}

void Project::acceptDiskFile()
{
    // Takes the identity of whatever is at the target now, so diskChange answers None until the
    // file changes again.
    fileIdentity = FileIdentity::current(ProjectWriter(paths.projectPath).path());
}

} // namespace sheaf::project
