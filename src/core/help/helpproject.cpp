/*
 * Generates the three text files of a help project from the item list: a contents sitemap nested
 * by outline depth, an index sitemap sorted by first keyword with sub-lists for repeated keywords,
 * and a project file with the options, the window and every page. Each generator reports one pass
 * to an optional HelpProgress, and every line ends with CRLF. writeHelpProject checks the outline
 * levels before anything is written, then writes contents, index and project in that order through
 * writeFileAtomic.
 */
#include "core/help/helpproject.h"
#include "core/html/htmlescape.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/text/collate.h"
#include "core/text/sjis.h"

#include <algorithm>

namespace sheaf::help {
namespace {

using sjis::sj;

const char* const kCrLf = "\r\n";

void line(std::string& out, std::string_view text)
{
    out += text;
    out += kCrLf;
}

// One entry of the contents or the index. A name is written as stored except
// for the four characters that would end the attribute or start markup in
// every reader; no Shift-JIS trail byte is one of them, so a byte walk is safe.
void entryLine(std::string& out, const std::string& name, const std::string& local)
{
    out += "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"";
    out += html::escapeHtml(name);
    out += "\"><param name=\"Local\" value=\"";
    out += html::escapeHtml(local);
    out += "\"></OBJECT>";
    out += kCrLf;
}

void sitemapHead(std::string& out)
{
    line(out, "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">");
    line(out, "<HTML>");
    line(out, "<HEAD>");
    line(out, "<meta name=\"GENERATOR\" content=\"Microsoft&reg; HTML Help Workshop 4.1\">");
    line(out, "<!-- Sitemap 1.0 -->");
    line(out, "</HEAD>");
    line(out, "<BODY>");
}

std::string localPath(const project::FILEDATA& item)
{
    // The page name keeps only the file name with .htm as extension, so an item file
    // pages/intro.txt gives html/intro.htm.
    return "html/" + htmlPageName(item.sFileName);
}

// The depth of each item in the outline built from the levels: the first
// item is at the top whatever its level, a negative level counts as 0, and
// the outline stops before an item more than one level below the one before.
std::vector<std::int32_t> outlineDepths(const project::ItemList& items)
{
    std::vector<std::int32_t> depths;
    depths.reserve(items.size());
    for (const auto& item : items) {
        // Levels 0, 1, 3 give depths [0, 1], stopping at the third since 3 > 1 + 1; levels 5, 1
        // give [0, 1], because the first item's own level is never recorded.
        const std::int32_t level = std::max<std::int32_t>(item->nLevel, 0);
        if (depths.empty())
            depths.push_back(0);
        else if (level > depths.back() + 1)
            break;
        else
            depths.push_back(level);
    }
    return depths;
}

// One pass of the progress, ended however the pass ends.
class PassProgress {
public:
    // startPass is called here and endPass in the destructor, so a pass left by an exception is
    // still ended.
    PassProgress(HelpProgress* progress, HelpProgress::Pass pass, std::size_t entries)
        : m_progress(progress)
    {
        if (m_progress)
            m_progress->startPass(pass, entries);
    }
    ~PassProgress()
    {
        if (m_progress)
            m_progress->endPass();
    }
    PassProgress(const PassProgress&) = delete;
    PassProgress& operator=(const PassProgress&) = delete;
    void step()
    {
        if (m_progress)
            m_progress->step();
    }

private:
    // Null means no reporting; every call is then skipped.
    HelpProgress* m_progress;
};

bool noIndexEntry(const std::string& keyword)
{
    // An empty keyword, a single space or the two-byte sequence shown keeps an item out of the
    // index.
    return keyword.empty() || keyword == " " || keyword == "\x81\x40";
}

} // namespace

void fillKeywordsFromTitles(project::ItemList& items)
{
    for (auto& item : items)
        if (item->sKeyword1.empty())
            item->sKeyword1 = item->sTitle;
}

std::string htmlPageName(const std::string& pagePath)
{
    return fs::fileNamePart(fs::changeExtension(fs::fileNamePart(pagePath), ".htm"));
}

std::optional<std::size_t> firstMissingPage(const project::ItemList& items, const std::string& htmlFolder)
{
    // The position is 0-based and the first missing page wins.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!fs::isFile(fs::joinPath(htmlFolder, htmlPageName(items[i]->sFileName))))
            return i;
    return std::nullopt;
}

std::string missingPageMessage(std::size_t position)
{
    // Shown 1-based, so position 0 is reported as 1.
    return std::to_string(position + 1) + sj(" 番目のファイルに対応する HTML ファイルがありません。");
}

std::optional<std::string> brokenLevelMessage(const project::ItemList& items)
{
    const std::vector<std::int32_t> depths = outlineDepths(items);
    // Equal sizes mean every item found a place in the outline; an empty list passes too.
    if (depths.size() == items.size())
        return std::nullopt;
    // i is where the outline stopped; depths is not empty there, since the first item always
    // enters.
    const std::size_t i = depths.size();
    return std::to_string(i + 1) + sj(" 番目の項目「") + items[i]->sTitle + sj("」のレベル ")
        + std::to_string(items[i]->nLevel) + sj(" は前の項目のレベル ") + std::to_string(depths.back())
        + sj(" より 2 つ以上深いため、目次を作成できません。項目のレベルを直してください。");
}

std::string contentsFile(const project::ItemList& items, HelpProgress* progress)
{
    const std::vector<std::int32_t> depths = outlineDepths(items);
    // The same refusal as writeHelpProject's, for callers that come here directly.
    if (depths.size() != items.size())
        throw SheafError(brokenLevelMessage(items).value_or(std::string()));
    PassProgress pass(progress, HelpProgress::Pass::Contents, items.size());
    std::string out;
    sitemapHead(out);
    line(out, "<OBJECT type=\"text/site properties\">");
    line(out, "\t<param name=\"ImageType\" value=\"Folder\">");
    line(out, "</OBJECT>");
    line(out, "<UL>");
    std::int32_t previous = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::int32_t depth = depths[i];
        // Depths rise by at most one per item, so one <UL> is enough; each level up closes one
        // list, as in depths 0, 1, 1, 0.
        if (depth > previous)
            line(out, "<UL>");
        for (std::int32_t l = depth; l < previous; ++l)
            line(out, "</UL>");
        entryLine(out, items[i]->sTitle, localPath(*items[i]));
        previous = depth;
        pass.step();
    }
    // Closes the lists still open under the last item, then the outer one.
    for (std::int32_t l = 0; l < previous; ++l)
        line(out, "</UL>");
    line(out, "</UL>");
    line(out, "</BODY>");
    line(out, "</HTML>");
    return out;
}

std::vector<HelpEntry> sortedByKeyword(const project::ItemList& items)
{
    std::vector<HelpEntry> entries;
    entries.reserve(items.size());
    // Each entry keeps its tree position beside the item.
    for (std::size_t i = 0; i < items.size(); ++i)
        entries.push_back({ items[i].get(), i });
    // The locale's order with letter case told apart, so that keywords equal
    // byte for byte stay together for the index's sub-lists; equal keywords
    // keep their tree order, so the index is the same on every run.
    std::vector<std::string_view> keywords;
    keywords.reserve(entries.size());
    for (const HelpEntry& e : entries)
        keywords.push_back(e.item->sKeyword1);
    std::vector<HelpEntry> sorted;
    sorted.reserve(entries.size());
    for (std::size_t i : text::localeOrder(keywords, text::LetterCase::Respect))
        sorted.push_back(entries[i]);
    return sorted;
}

std::string indexFile(const project::ItemList& items, HelpProgress* progress)
{
    const std::vector<HelpEntry> sorted = sortedByKeyword(items);
    PassProgress pass(progress, HelpProgress::Pass::Index, sorted.size());
    std::string out;
    sitemapHead(out);
    line(out, "<UL>");
    std::string previous;
    bool subList = false;
    for (const HelpEntry& e : sorted) {
        // Stepped before the skip, so the pass counts every item, including those left out.
        pass.step();
        const project::FILEDATA& item = *e.item;
        if (noIndexEntry(item.sKeyword1))
            continue;
        // previous starts empty and skipped items never set it, so the first indexed keyword
        // always opens a top-level entry.
        if (item.sKeyword1 != previous) {
            if (subList) {
                line(out, "</UL>");
                subList = false;
            }
            entryLine(out, item.sKeyword1, localPath(item));
        } else if (item.sKeyword2.empty()) {
            entryLine(out, item.sKeyword1, localPath(item));
        } else {
            // A repeated keyword with a second keyword is nested under the first entry; keywords
            // (A), (A, x), (A, y), (B) give A, then x and y in a sub-list, then B.
            if (!subList) {
                line(out, "<UL>");
                subList = true;
            }
            entryLine(out, item.sKeyword2, localPath(item));
        }
        previous = item.sKeyword1;
    }
    if (subList)
        line(out, "</UL>");
    line(out, "</UL>");
    line(out, "</BODY>");
    line(out, "</HTML>");
    return out;
}

std::string projectFile(const std::string& baseName, const project::ItemList& items, HelpProgress* progress)
{
    PassProgress pass(progress, HelpProgress::Pass::Project, items.size());
    // The default topic is the first item's page, or empty when there are no items.
    const std::string first = items.empty() ? std::string() : localPath(*items.front());
    std::string out;
    line(out, "[OPTIONS]");
    line(out, "Binary Index=NO");
    line(out, "Compatibility=1.1 or later");
    // The named compiler's run rewrites this line to its temporary name.
    line(out, "Compiled file=" + baseName + ".chm");
    line(out, "Contents file=" + baseName + ".hhc");
    line(out, "Default Window=Main");
    line(out, "Default topic=" + first);
    line(out, "Display compile progress=No");
    line(out, "Index file=" + baseName + ".hhk");
    line(out, "Full-text search=YES");
    line(out, "Language=0x411 " + sj("日本語 (日本)"));
    line(out, "Title=" + baseName);
    line(out, "[WINDOWS]");
    line(out,
        "Main=,\"" + baseName + ".hhc\",\"" + baseName + ".hhk\",\"" + first + "\",,,,,,0x2520,,0x10200e,,,,,,,,0");
    line(out, "[FILES]");
    // Every item's page is listed in tree order, one line each.
    for (const auto& item : items) {
        line(out, localPath(*item));
        pass.step();
    }
    return out;
}

HelpFiles helpFilesFor(const std::string& projectPath)
{
    // A project /p/book.x gives /p/book.hhc, .hhk, .hhp and .chm in this order of fields.
    const std::string base = fs::joinPath(fs::folderPart(projectPath), fs::fileBaseName(projectPath));
    return { base + ".hhc", base + ".hhk", base + ".hhp", base + ".chm" };
}

HelpFiles writeHelpProject(const std::string& projectPath, const project::ItemList& items, HelpProgress* progress)
{
    const HelpFiles files = helpFilesFor(projectPath);
    const std::string cannotWrite = sj("ヘルプのプロジェクトファイルを書き込めませんでした");
    // Refused before any file is written.
    if (const auto broken = brokenLevelMessage(items))
        throw SheafError(*broken);
    // Contents, index and project are written in that order, so the progress passes come in that
    // order too.
    fs::writeFileAtomic(files.hhc, contentsFile(items, progress), cannotWrite);
    fs::writeFileAtomic(files.hhk, indexFile(items, progress), cannotWrite);
    fs::writeFileAtomic(files.hhp, projectFile(fs::fileBaseName(projectPath), items, progress), cannotWrite);
    return files;
}

} // namespace sheaf::help
