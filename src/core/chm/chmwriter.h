#pragma once
// The built-in help compiler: a compiled help file from a help project file
// (.hhp), the contents and index files it names and the pages and images of
// its folder.
#include "core/chm/chmcontainer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sheaf::chm {

// A topic as the full-text index sees it: its number in the topic table,
// its title (Shift-JIS), its path ("html/P0000001.htm") and its HTML bytes.
struct IndexedTopic {
    std::uint32_t number;
    std::string_view title;
    std::string_view url;
    std::string_view html;
};
// Builds the full-text index object ("/$FIftiMain") over the topics; an
// empty result leaves the file without one.
using FullTextIndexer = std::function<std::string(const std::vector<IndexedTopic>&)>;

struct ChmWriteOptions {
    SectionCompressor compressor; // none: every object stored
    FullTextIndexer fullText; // none: no full-text index
    std::uint32_t timestamp = 0; // 0: now
};

// What a compile put into the file, for the caller's check.
struct CompiledHelp {
    std::string data; // the whole file
    std::vector<std::string> objects; // "/html/P0000001.htm", ... every object of the project
    // Files the pages link to that are not there, or lie outside the
    // project's folder (through a symbolic link), as the pages name them.
    std::vector<std::string> skipped;
};

// Compiles the project file at hhpPath (a Shift-JIS path). The files it
// names are read from its folder; pages and images the pages link to are
// taken too, as long as they really lie within that folder (symbolic links
// resolved). Throws SheafError naming the file when a listed file cannot be
// read.
CompiledHelp compileProject(const std::string& hhpPath, const ChmWriteOptions& options);

// The compressor and the full-text indexer the built-in compiler uses.
SectionCompressor defaultCompressor();
FullTextIndexer defaultFullTextIndexer();

} // namespace sheaf::chm
