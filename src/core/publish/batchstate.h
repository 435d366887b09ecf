#pragma once
// What the last batch conversion made, kept in a small file in the HTML
// folder: for each page its path and stamp, and the stamp of the HTML file
// made from it, under a fingerprint of everything else the HTML depends on
// (the settings, the header lines, the converter's version). A page whose
// file and HTML file both still have the stamps noted, under the same
// fingerprint, would convert to the bytes its HTML file holds: the next run
// neither reads nor converts it. Any difference converts the page.
#include "core/fs/fsutil.h"
#include "core/html/htmlsettings.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sheaf::publish {

// The file's name in the HTML folder.
inline constexpr const char* kBatchStateName = ".sheaf-html-state";

// Everything besides the page text that decides a page's HTML.
std::string conversionFingerprint(const html::HtmlSettings& settings);

class BatchState {
public:
    explicit BatchState(std::string fingerprint = {});

    // The state the folder holds for this fingerprint; nothing noted when
    // there is none, it is unreadable, or it was made under another fingerprint.
    static BatchState read(const std::string& htmlFolder, const std::string& fingerprint);
    // The same from the file's text.
    static BatchState parse(std::string text, const std::string& fingerprint);

    // True when the HTML file (its name in the folder) was made from the page
    // at pagePath with this stamp and still has the stamp noted for it.
    bool upToDate(std::string_view htmlName, std::string_view pagePath, const fs::FileStamp& page,
        const fs::FileStamp& html) const;
    // Whether the state read notes anything for the HTML file.
    bool knows(std::string_view htmlName) const { return find(htmlName) != nullptr; }
    bool empty() const { return m_read.empty(); }

    // Notes, for the state this run leaves, a page it has put in place or
    // found up to date. A page whose file was written so recently that a
    // later write could keep its stamp is not noted (it converts next time).
    void note(
        const std::string& htmlName, const std::string& pagePath, const fs::FileStamp& page, const fs::FileStamp& html);

    // Writes the pages noted by this run (nothing when the folder holds the
    // same state already, as previous read it). A state that cannot be
    // written costs only the next run's time: false, and nothing else happens.
    bool write(const std::string& htmlFolder, const BatchState& previous) const;

private:
    struct Entry {
        std::string_view htmlName; // views into m_readText
        std::string_view pagePath;
        fs::FileStamp page;
        fs::FileStamp html;
    };
    // Runs ask in the order the state was noted: the entry after the last
    // one found is tried first, and an index is made only when that fails.
    const Entry* find(std::string_view htmlName) const;

    std::string m_fingerprint;
    std::string m_readText;
    std::vector<Entry> m_read;
    mutable std::size_t m_cursor = 0;
    mutable std::unordered_map<std::string_view, std::size_t> m_index;
    std::string m_noted; // the file this run leaves, line by line
    std::int64_t m_recentNs; // pages written after this are not noted
};

} // namespace sheaf::publish
