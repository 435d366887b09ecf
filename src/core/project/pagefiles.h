#pragma once
// Page text files: "P" + at least seven digits + ".txt" in the page folder.
#include "core/project/filedata.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sheaf::project {

// "P0000012.txt" for 12.
std::string pageFileName(std::int32_t number);

// The first page file name in folder, from start on and below 999999, that
// does not exist yet; nullopt when there is none.
std::optional<std::string> nextPageFileName(const std::string& folder, std::int32_t start);

// Creates a new page file in pageFolder and advances nextSerial by one. The
// file holds firstLine, else its base name (P0000007), without a line end;
// with a former path it goes on with a line end, an empty line and
// "元のファイル名: " + the former path. Never overwrites a file; throws
// SheafError naming the cause when no page file can be made.
std::string createPageFile(const std::string& pageFolder, std::int32_t& nextSerial, const std::string& formerPath = {},
    const std::string& firstLine = {});

// Appends a new record (serial = nextSerial, title = fileBaseName of the path) and
// answers its index in the list.
std::size_t addItemRecord(ItemList& items, std::int32_t level, const std::string& path, std::int32_t nextSerial);

// Which file is an item's page: the stored path when it names a file, else the
// file of the same name in the project's page folder when there is one (a
// project written on another machine stores paths such as
// C:\doc\Manual\P0000001.txt), else the stored path. Every program and
// command asks this one question the same way.
std::string resolvePagePath(const std::string& stored, const std::string& pageFolder);

} // namespace sheaf::project
