#pragma once
// Web help: a static site made from a project and its converted pages, to be
// read in any browser, also straight from disk (file://). index.html holds
// the contents and the keyword index (the same entries as the help
// project's .hhc and .hhk), a search over the page texts (webindex.h), and
// the topic in a frame; the topics are the converted pages (Shift-JIS, with
// what webTopicCopy adds), the pages around them are UTF-8.
#include "core/error.h"
#include "core/project/filedata.h"

#include <cstddef>
#include <string>
#include <vector>

namespace sheaf::publish {

struct WebHelpResult {
    std::string indexPath; // DIR/index.html
    std::size_t pages = 0;
    std::size_t textBytes = 0; // the indexed text, as UTF-8
    std::size_t indexBytes = 0; // search/*.js: index and text shards
    std::vector<std::string> skipped; // links of the images folder not followed, one line each
};

// "web" beside the project.
std::string defaultWebFolder(const std::string& projectPath);

// Writes the site into outFolder (created when missing); the pages come
// from the project's html folder. Throws SheafError with the help maker's
// message when an item has no HTML page, when outFolder is one of the
// project's own folders or another run writes into it, or naming a file that
// cannot be read or written.
// The failure of an item without its converted page, so that a caller can
// say how to convert the pages.
class UnconvertedPage : public SheafError {
public:
    using SheafError::SheafError;
};

WebHelpResult writeWebHelp(
    const std::string& projectPath, const project::ItemList& items, const std::string& outFolder);

} // namespace sheaf::publish
