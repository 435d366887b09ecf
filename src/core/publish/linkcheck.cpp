/*
 * Checks the links in the HTML file of each project page in the html folder. checkLinks takes each
 * distinct page name once, case-insensitively, and reads the pages that exist. It classifies every
 * internal link as a missing target file, an HTML target in the folder that no project item makes,
 * or a fragment with no such anchor. AnchorCache holds the anchors of pages already scanned or
 * read, so each target is read at most once. kindText and findingLine turn a finding into a
 * tab-separated line.
 */
#include "core/publish/linkcheck.h"

#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/help/helpproject.h"
#include "core/html/htmllinks.h"
#include "core/text/sjis.h"
#include "core/text/text.h"

#include <map>
#include <set>

namespace sheaf::publish {
namespace {

using sjis::sj;

bool isHtmlName(const std::string& path)
{
    const std::string ext = fs::extensionLower(path);
    return ext == ".htm" || ext == ".html";
}

// "a/./b/../c" made "a/c", so that a page met under two spellings is read once.
std::string normalized(const std::string& path)
{
    // ".." that cannot be undone is kept in a relative path, so "../../z" stays. In a rooted path
    // it is dropped, so "/x/../../y" gives "/y".
    std::vector<std::string> parts;
    std::size_t at = 0;
    const bool rooted = !path.empty() && path.front() == '/';
    // The <= lets the last part, and an empty path, go through once. "a/" gives "a".
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!rooted)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out = rooted ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? "/" : "") + parts[i];
    return out;
}

// A page written on Windows may link with '\\'; 0x5C is also a trail byte,
// so the walk goes by characters.
std::string slashed(std::string path)
{
    for (std::size_t i = 0; i < path.size(); ++i) {
        // The byte after a lead byte is skipped, so a trail byte equal to 0x5C stays as it is.
        if (sjis::isLeadByte(static_cast<unsigned char>(path[i])))
            ++i;
        else if (path[i] == '\\')
            path[i] = '/';
    }
    return path;
}

// Anchors of the pages that links point into, read once each.
class AnchorCache {
public:
    const std::unordered_set<std::string>* anchorsOf(const std::string& path)
    {
        auto it = m_pages.find(path);
        // An unreadable page is stored as nullopt, so it is not read again and gives nullptr.
        if (it == m_pages.end()) {
            std::optional<std::unordered_set<std::string>> anchors;
            if (const auto text = fs::tryReadFile(path))
                anchors = html::scanLinks(*text).anchors;
            it = m_pages.emplace(path, std::move(anchors)).first;
        }
        return it->second ? &*it->second : nullptr;
    }
    // A page the main loop has scanned gives its anchors here, so a later link to it needs no
    // second read.
    void add(const std::string& path, std::unordered_set<std::string> anchors) { m_pages[path] = std::move(anchors); }

private:
    std::map<std::string, std::optional<std::unordered_set<std::string>>> m_pages;
};

} // namespace

std::vector<BrokenLink> checkLinks(const project::ItemList& items, const std::string& htmlFolder)
{
    // Targets are normalized the same way, so their folder part can be compared with this text.
    const std::string folder = normalized(htmlFolder);
    std::vector<std::string> pages;
    std::set<std::string> projectPages; // lower-cased names: the file system may fold them elsewhere
    for (const auto& item : items) {
        const std::string name = help::htmlPageName(item->sFileName);
        // Two items whose page names differ only in case are checked once.
        if (projectPages.insert(text::asciiLower(name)).second)
            pages.push_back(name);
    }

    std::vector<BrokenLink> found;
    AnchorCache anchors;
    for (const std::string& page : pages) {
        const std::string pagePath = fs::joinPath(folder, page);
        if (!fs::exists(pagePath))
            continue; // the help maker's page check reports missing pages
        std::string reason;
        const auto text = fs::tryReadFile(pagePath, &reason);
        if (!text) {
            // An empty target marks the page itself as unreadable, which findingLine reports on
            // its own terms.
            found.push_back({ page, std::string(), BrokenLink::Kind::MissingFile });
            continue;
        }
        html::PageLinks links = html::scanLinks(*text);
        for (const std::string& written : links.targets) {
            const html::LinkTarget t = html::splitTarget(written);
            if (t.external)
                continue;
            // A link such as "#intro" is checked against this page's anchors. A bare "#" is
            // ignored.
            if (t.path.empty()) {
                if (!t.fragment.empty() && !links.anchors.count(t.fragment))
                    found.push_back({ page, written, BrokenLink::Kind::MissingAnchor });
                continue;
            }
            const std::string path = slashed(t.path);
            // A rooted path is taken as it stands. Any other path is resolved against the html
            // folder.
            const std::string target = normalized(path.front() == '/' ? path : fs::joinPath(folder, path));
            if (!fs::isFile(target)) {
                found.push_back({ page, written, BrokenLink::Kind::MissingFile });
                continue;
            }
            // The html folder by identity: a link may reach it by another spelling.
            const bool inHtmlFolder = fs::folderPart(target) == folder || fs::sameFile(fs::folderPart(target), folder);
            // File names are compared lower-cased, as projectPages holds them.
            if (isHtmlName(target) && inHtmlFolder && !projectPages.count(text::asciiLower(fs::fileNamePart(target)))) {
                found.push_back({ page, written, BrokenLink::Kind::NotInProject });
                continue;
            }
            // A fragment is checked only on HTML targets.
            if (!t.fragment.empty() && isHtmlName(target)) {
                const auto* targetAnchors = anchors.anchorsOf(target);
                if (!targetAnchors || !targetAnchors->count(t.fragment))
                    found.push_back({ page, written, BrokenLink::Kind::MissingAnchor });
            }
        }
        // The page's anchors enter the cache after its own links are checked.
        anchors.add(pagePath, std::move(links.anchors));
    }
    return found;
}

std::string kindText(BrokenLink::Kind kind)
{
    switch (kind) {
    case BrokenLink::Kind::MissingFile:
        return sj("ファイルがありません");
    case BrokenLink::Kind::MissingAnchor:
        return sj("アンカーがありません");
    case BrokenLink::Kind::NotInProject:
        return sj("プロジェクトにないページです");
    }
    // Reached only for a value outside the three kinds.
    return {};
}

std::string findingLine(const BrokenLink& link)
{
    // The two tabs keep the line at three columns even though there is no target.
    if (link.target.empty())
        return link.page + "\t\t" + sj("ページを読めません");
    return link.page + "\t" + link.target + "\t" + kindText(link.kind);
}

} // namespace sheaf::publish
