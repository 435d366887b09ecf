#pragma once
// Small helpers that make item lists and outlines from a list of levels.
#include "core/project/filedata.h"
#include "core/project/outline.h"
#include "core/project/projectfile.h"
#include "core/project/treebuilder.h"
#include "support/tempdir.h"

#include <string>
#include <vector>

namespace sheaf::test {

struct ItemShape {
    int level;
    std::string title;
};

inline project::ItemList makeItems(const std::vector<ItemShape>& shapes, const std::string& folder = "/pages")
{
    project::ItemList items;
    int serial = 2;
    for (const auto& s : shapes) {
        auto d = std::make_unique<project::FILEDATA>();
        d->nLevel = s.level;
        d->nSerial = serial++;
        d->sTitle = s.title;
        d->sFileName = folder + "/" + s.title + ".txt";
        items.push_back(std::move(d));
    }
    return items;
}

// A project file at path holding items with their own levels (header
// zeroed but for the signature and the count).
inline void writeProjectFile(const std::string& path, const project::ItemList& items)
{
    std::string data = std::string("SHF3") + std::string(24, '\0');
    const std::int32_t count = static_cast<std::int32_t>(items.size());
    data.append(reinterpret_cast<const char*>(&count), 4);
    data.resize(project::kHeaderSize, '\0');
    for (const auto& item : items)
        data += project::encodeRecord(*item, item->nLevel);
    writeBytes(path, data);
}

// "title:depth" per node in pre-order, separated by blanks.
inline std::string dump(const project::Outline& outline)
{
    std::string out;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const project::OutlineNode* n = outline.nodeAt(i);
        if (!out.empty())
            out += ' ';
        out += n->data->sTitle + ":" + std::to_string(outline.depth(n));
    }
    return out;
}

inline project::OutlineNode* findNode(const project::Outline& outline, const std::string& title)
{
    for (std::size_t i = 0; i < outline.size(); ++i)
        if (outline.nodeAt(i)->data->sTitle == title)
            return outline.nodeAt(i);
    return nullptr;
}

} // namespace sheaf::test
