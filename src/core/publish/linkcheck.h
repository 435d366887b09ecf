#pragma once
// The link check of a project's converted pages: every link to a local page,
// anchor or image that does not exist. External links are not followed.
#include "core/project/filedata.h"

#include <string>
#include <vector>

namespace sheaf::publish {

struct BrokenLink {
    enum class Kind {
        MissingFile, // no file at the target
        MissingAnchor, // the page is there, the anchor is not
        NotInProject, // a page of the html folder that no item owns (left from before a renumbering, say)
    };
    std::string page; // the page holding the link ("P0000002.htm")
    std::string target; // the link as written
    Kind kind;
};

// The HTML pages of the items (in tree order, each once) that exist are
// read; a page that cannot be read is a finding of its own (MissingFile with
// an empty target).
std::vector<BrokenLink> checkLinks(const project::ItemList& items, const std::string& htmlFolder);

// "ファイルがありません" and the like.
std::string kindText(BrokenLink::Kind kind);
// "P0000002.htm<TAB>P0000099.htm<TAB>ファイルがありません"
std::string findingLine(const BrokenLink& link);

} // namespace sheaf::publish
