/*
 * Holds the open project with its tree edits, marks, record lock and last saved records image.
 * open and startNew reset edits and marks; save folds bounds, next serial and marks into the
 * header, writes, then takes the image treeChangedSinceSave compares against. Marks keep an item
 * serial, found again by searching the outline.
 */
#include "core/project/projectsession.h"

#include "core/project/pagefiles.h"

namespace sheaf::project {

OpenResult ProjectSession::open(const std::string& path)
{
    // A throw from Project::open leaves before anything below, so edits, marks and the saved image
    // stay untouched.
    OpenResult result = m_project.open(path);
    m_edits.clear();
    // Marks the file does not set are cleared: serials of another project
    // would jump to unrelated items.
    for (int k = 0; k < 3; ++k) {
        const ProjectMark& stored = m_project.header.marks[static_cast<std::size_t>(k)];
        if (stored.serial > 0)
            setMark(k, stored.serial, stored.text);
        else
            clearMark(k);
    }
    // This image is the baseline: treeChangedSinceSave stays false until the records change.
    markSaved();
    return result;
}

void ProjectSession::clearItems()
{
    m_edits.clear();
    m_project.outline.clear();
    clearItemList(m_project.items);
    m_project.unattached = {};
}

OutlineNode* ProjectSession::startNew(const std::string& path)
{
    clearItems();
    m_project.paths = setProjectPaths(path);
    m_project.acceptDiskFile(); // replacing a file there was agreed to
    m_project.nextSerial = 1;
    m_project.header = PROJECTHEADER {};
    for (int k = 0; k < 3; ++k)
        clearMark(k);
    m_savedImage.clear();
    OutlineNode* first = addNewItem(nullptr);
    m_edits.clear(); // the first item cannot be undone: a project has at least one
    return first;
}

ProjectSession::LockNote ProjectSession::takeLock()
{
    const std::string& path = m_project.paths.projectPath;
    // Reading the project again keeps the lock this program has.
    if (m_lock.holds(path))
        return {};
    // Read before acquire, which puts this program's own name in the file; afterwards the earlier
    // owner could no longer be read.
    const auto previous = ProjectLock::owner(path);
    const bool live = ProjectLock::liveOwner(path).has_value();
    // What an interrupted write left behind goes, unless another program may
    // be writing right now.
    if (!live)
        m_project.removeTemporaries();
    if (!m_lock.acquire(path))
        return { LockNote::Failed, ProjectLock::lockPath(path) };
    // Only a file left by another, ended process gives a note, for example one naming process 123
    // that is gone.
    if (previous && !live && !previous->isThisProcess())
        return { LockNote::TakenOver, previous->describe() };
    return {};
}

void ProjectSession::setMark(int k, std::int32_t serial, const std::string& text)
{
    // A serial of 0 or below is stored as 0, which markedNode and toggleMark read as unset.
    m_marks[static_cast<std::size_t>(k)] = { serial > 0 ? serial : 0, text };
}

bool ProjectSession::toggleMark(int k, const FILEDATA* item)
{
    // A set mark is cleared whatever item is given; a null item also clears.
    if (mark(k).serial > 0 || !item) {
        clearMark(k);
        return false;
    }
    setMark(k, item->nSerial, item->sTitle);
    return true;
}

OutlineNode* ProjectSession::markedNode(int k) const
{
    const std::int32_t serial = mark(k).serial;
    if (serial <= 0)
        return nullptr;
    const Outline& outline = m_project.outline;
    // Linear search of the outline by serial; a deleted item's serial matches no node.
    for (std::size_t i = 0; i < outline.size(); ++i)
        if (outline.nodeAt(i)->data->nSerial == serial)
            return outline.nodeAt(i);
    return nullptr;
}

bool ProjectSession::clearMarksOfMissingItems()
{
    bool cleared = false;
    for (int k = 0; k < 3; ++k)
        if (mark(k).serial > 0 && !markedNode(k)) {
            clearMark(k);
            cleared = true;
        }
    return cleared;
}

OutlineNode* ProjectSession::addNewItem(OutlineNode* after)
{
    // The page takes the next free name; the item takes the serial after it.
    const std::string page = createPageFile(m_project.paths.pageFolder, m_project.nextSerial);
    const int level = after ? m_project.outline.depth(after) : 0;
    const std::size_t index = addItemRecord(m_project.items, level, page, m_project.nextSerial);
    OutlineNode* node = m_project.outline.insertAfter(after, m_project.items[index].get());
    m_edits.inserted(node);
    return node;
}

OutlineNode* ProjectSession::addFileItem(OutlineNode* after, const std::string& path)
{
    // The serial is advanced first, so the record gets the value after the one nextSerial held.
    ++m_project.nextSerial;
    const int level = after ? m_project.outline.depth(after) : 0;
    const std::size_t index = addItemRecord(m_project.items, level, path, m_project.nextSerial);
    OutlineNode* node = m_project.outline.insertAfter(after, m_project.items[index].get());
    m_edits.inserted(node);
    return node;
}

bool ProjectSession::treeChangedSinceSave() const
{
    return isOpen() && m_project.recordsImage() != m_savedImage;
}

PROJECTHEADER ProjectSession::header(const WindowBounds& bounds) const
{
    PROJECTHEADER h = m_project.header;
    h.nLeft = bounds.left;
    h.nTop = bounds.top;
    h.nWidth = bounds.width;
    h.nHeight = bounds.height;
    h.nTreeWidth = bounds.treeWidth;
    h.nNextSerial = m_project.nextSerial;
    h.marks = m_marks;
    return h;
}

void ProjectSession::save(const WindowBounds& bounds)
{
    // The header is stored before writing; markSaved runs only when save returns, so a throwing
    // save keeps the old image.
    m_project.header = header(bounds);
    m_project.save();
    markSaved();
}

void ProjectSession::rename(const std::string& path)
{
    // Only a new path drops the known disk identity; the same path keeps it, so diskChange still
    // sees another program's write.
    const bool sameFile = path == m_project.paths.projectPath;
    m_project.paths.projectPath = path;
    if (!sameFile)
        m_project.acceptDiskFile(); // absent, or replacing it was agreed to
}

} // namespace sheaf::project
