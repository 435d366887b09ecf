// The subcommands that search and replace across the pages: search, replace.
#include "app/sheaf/cliio.h"
#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/project/outline.h"
#include "core/project/pagefiles.h"
#include "core/search/searchpages.h"
#include "core/text/sjis.h"

namespace sheaf::cli {
namespace {

using sjis::sj;

// Tells whether --under, when given, names an item number.

bool validUnder(const Arguments& a)
{
    const std::string* n = a.value("--under");
    return !n || (!n->empty() && n->find_first_not_of("0123456789") == std::string::npos && n->size() <= 9);
}

// The item range of --under N (checked by validUnder), else every item.

search::IndexRange searchRange(const Arguments& a, const project::Outline& outline)
{
    const std::string* under = a.value("--under");
    if (!under)
        return search::rangeFor(outline, search::Range::AllPages, 0);
    const std::size_t index = std::stoul(*under);
    if (index >= outline.size()) {
        err(sj("番号 ") + *under + sj(" の項目はありません（項目数 ") + std::to_string(outline.size()) + sj("）"));
        return {};
    }
    return search::rangeFor(outline, search::Range::SelectedAndBelow, index);
}

// The project of a search or a replacement, and the items it goes through.

struct SearchTarget {
    std::string path;
    project::ItemList items;
    project::Outline outline;
    search::IndexRange range;
};

// Reads the project of the first operand and the range of --under into t;

// nullopt to go on, else the command's exit code.

std::optional<int> openSearchTarget(const Arguments& a, SearchTarget& t)
{
    if (a.operands[1].empty())
        return usageError(a.command, "the text to search for is empty");
    if (!validUnder(a))
        return usageError(a.command, "--under wants an item number, not '" + *a.value("--under") + "'");
    t.path = argumentPath(a.operands[0]);
    loadOutline(t.path, t.items, t.outline);
    t.range = searchRange(a, t.outline);
    if (t.range.empty)
        return kFailure;
    return std::nullopt;
}

// Page files may lie outside the page folder: a replacement killed there left

// its temporaries beside them.

void removeTemporariesBesidePages(const project::Outline& outline, const search::IndexRange& range)
{
    std::set<std::string> folders;
    for (std::size_t i = range.first; !range.empty && i <= range.last && i < outline.size(); ++i)
        folders.insert(fs::folderPart(outline.nodeAt(i)->data->sFileName));
    for (const auto& folder : folders)
        fs::removeTemporaries(folder);
}

} // namespace

int cmdSearch(const Arguments& a)
{
    if (const auto problem = search::searchTextProblem(sjis::fromUtf8(a.operands[1]))) {
        err(*problem);
        return kFailure;
    }
    SearchTarget t;
    if (const auto exit = openSearchTarget(a, t))
        return *exit;
    const project::Outline& outline = t.outline;
    const auto r
        = search::findInPages(outline, t.range.first, t.range.last, sjis::fromUtf8(a.operands[1]), a.has("--case"));
    std::string text;
    for (std::size_t i : r.found)
        text += search::resultLine(i, outline.nodeAt(i)->data->sTitle) + "\n";
    out(text);
    if (!r.skipped.empty())
        err(std::to_string(r.skipped.size()) + sj(" 個のページファイルを開けなかったため、検索していません（番号 ")
            + std::to_string(r.skipped.front()) + sj(" ほか）"));
    return r.found.empty() ? kFailure : kSuccess;
}

int cmdReplace(const Arguments& a)
{
    if (const auto problem = search::searchTextProblem(sjis::fromUtf8(a.operands[1]))) {
        err(*problem);
        return kFailure;
    }
    project::ProjectLock lock;
    if (!takeProjectLock(argumentPath(a.operands[0]), a.has("--force"), lock))
        return kFailure;
    SearchTarget t;
    if (const auto exit = openSearchTarget(a, t))
        return *exit;
    removeTemporariesBesidePages(t.outline, t.range);
    const auto r = search::replacePages(t.outline, t.range.first, t.range.last, sjis::fromUtf8(a.operands[1]),
        sjis::fromUtf8(a.operands[2]), a.has("--case"));
    std::string text;
    for (const auto& p : r.rewritten)
        text += p + "\n";
    out(text);
    for (const auto& [page, message] : r.failed)
        err(message);
    return r.failed.empty() ? kSuccess : kFailure;
}

} // namespace sheaf::cli
