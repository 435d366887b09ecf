#include "app/sheaf/cliio.h"
#include "core/chm/chmerror.h"

#include "core/text/error.h"
#include "core/fs/fsutil.h"
#include "core/settings/inifile.h"
#include "core/fs/paths.h"
#include "core/settings/settingspath.h"
#include "core/text/sjis.h"
#include "core/text/utf8.h"
#include "core/helpmaker/helpcompiler.h"
#include "core/helpmaker/helpproject.h"
#include "core/publish/batch.h"
#include "core/project/treebuilder.h"
#include "core/publish/helpsearch.h"
#include "core/publish/linkcheck.h"
#include "core/publish/webhelp.h"
#include "core/chm/chmfile.h"
#include "core/project/pagefiles.h"
#include "core/project/project.h"
#include "core/project/projectlock.h"
#include "core/project/projectfile.h"
#include "core/search/searchpages.h"
#include "core/utility/itemlisting.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace sheaf::cli {
namespace {

using sjis::sj;

int cmdNew(const Arguments& a)
{
    const std::string* dir = a.value("--dir");
    if (dir && dir->empty()) {
        err(sj("プロジェクトを作るフォルダを指定してください"));
        return kFailure;
    }
    Project project;
    project.create(argumentPath(dir ? *dir : currentFolder()), fs::fromNative(a.operands[0]));
    out(project.paths.projectPath + "\n");
    return kSuccess;
}


// Reads the project's records the way the maintenance utility does; false
// (with the message shown) when the file is not a project file at all.
bool readForUtility(const std::string& path, ItemList& items, bool& complete,
                    std::vector<std::size_t>* relocated = nullptr)
{
    std::string message;
    if (!gCheckSHFFile(path, &message)) {
        if (!message.empty())
            err(message);
        err(sj("指定の SHF3 ファイルは正しいファイルではありません。"));
        return false;
    }
    ProjectRecords r = readRecords(path, ProjectReader::Flavor::Utility);
    complete = r.complete;
    if (!complete)
        err(r.error);
    items = std::move(r.items);
    if (relocated)
        *relocated = std::move(r.relocated);
    return true;
}

int cmdList(const Arguments& a)
{
    const std::string path = argumentPath(a.operands[0]);
    ItemList items;
    bool complete = false;
    std::vector<std::size_t> relocated;
    if (!readForUtility(path, items, complete, &relocated))
        return kFailure;
    const auto rows = listItems(items);
    std::size_t lastMissing = 0;
    bool missing = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string line = rows[i].columns[0];
        for (std::size_t c = 1; c < rows[i].columns.size(); ++c)
            line += "\t" + rows[i].columns[c];
        out(line + "\n");
        if (rows[i].fileMissing) {
            missing = true;
            lastMissing = i;
        }
    }
    for (std::size_t i : relocated)
        err(sj("番号 ") + std::to_string(i) + sj(" のファイルはページフォルダの ") + fileNamePart(items[i]->sFileName) +
            sj(" を使います（保存すると新しいパスが記録されます）"));
    if (missing)
        err(sj("番号 ") + std::to_string(lastMissing) + sj(" のファイルがありません"));
    return complete ? kSuccess : kFailure;
}

int cmdTree(const Arguments& a)
{
    const std::string path = argumentPath(a.operands[0]);
    ProjectRecords r = readRecords(path, ProjectReader::Flavor::Main);
    ItemList& items = r.items;
    const bool complete = r.complete;
    Outline outline;
    std::optional<std::string> warning;
    try {
        warning = TreeBuilder(outline).Execute(items);
    } catch (const SheafError& e) {
        if (!complete)
            err(r.error);
        err(e.what());
        return kFailure;
    }
    std::string text;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const OutlineNode* node = outline.nodeAt(i);
        text.append(static_cast<std::size_t>(outline.depth(node)), '\t');
        text += node->data->sTitle + "\n";
    }
    out(text);
    if (!complete)
        err(r.error);
    if (warning)
        err(*warning);
    return complete && !warning ? kSuccess : kFailure;
}

void reportGroups(const std::vector<std::vector<std::size_t>>& groups, const ItemList& items, bool byName)
{
    for (const auto& group : groups) {
        std::string line = "\t";
        line += byName ? fileNamePart(items[group.front()]->sFileName) : std::to_string(items[group.front()]->nSerial);
        line += ": " + sj("番号");
        for (std::size_t k = 0; k < group.size(); ++k)
            line += (k ? ", " : " ") + std::to_string(group[k]);
        out(line + "\n");
    }
}

int cmdCheck(const Arguments& a)
{
    const std::string path = argumentPath(a.operands[0]);
    ItemList items;
    bool complete = false;
    if (!readForUtility(path, items, complete))
        return kFailure;
    if (items.empty()) {
        err(sj("SHF3 ファイルを読み込んでください。"));
        return kFailure;
    }
    const auto names = duplicateFileNames(items);
    out(names.empty() ? sj("ファイル名の重複はありませんでした。\n") : sj("ファイル名の重複があります。\n"));
    reportGroups(names, items, true);
    const auto serials = duplicateSerials(items);
    out(serials.empty() ? sj("シリアル番号の重複はありませんでした。\n") : sj("シリアル番号の重複があります。\n"));
    reportGroups(serials, items, false);
    bool linksOk = true;
    if (a.has("--links")) {
        const auto broken = publish::checkLinks(items, projectPathsFor(path).htmlFolder);
        out(broken.empty() ? sj("リンク切れはありませんでした。\n") : sj("リンク切れがあります。\n"));
        std::string text;
        for (const auto& link : broken)
            text += "\t" + publish::findingLine(link) + "\n";
        out(text);
        linksOk = broken.empty();
    }
    return names.empty() && serials.empty() && linksOk && complete ? kSuccess : kFailure;
}

int cmdHtml(const Arguments& a)
{
    const bool yes = a.has("--yes");
    const std::string path = argumentPath(a.operands[0]);

    Project project;
    const OpenResult opened = project.open(path);
    // The HTML pages can be made again at any time, so another program
    // holding the project is only worth a warning here.
    if (const auto owner = ProjectLock::liveOwner(path))
        err(lockHeldMessage(*owner) + sj("\nHTML 化はそのまま続けます。"));
    else
        project.removeTemporaries();
    if (opened.treeWarning)
        err(*opened.treeWarning);

    html::BatchHandler handler;
    handler.continueWithoutSettings = [&] {
        if (!yes)
            err(sj("HTML 化用初期化ファイルが存在しません。\n処理を続行しますか？"));
        return yes;
    };
    handler.ignoreMissingPage = [&](const std::string& name) {
        err(name + sj(" が存在しません。"));
        return true;
    };
    handler.keepGoing = a.has("--keep-going");
    const html::BatchResult r = html::convertAll(project.outline, project.paths, handler);
    if (r.cancelled)
        return kFailure;
    if (!r.settingsWarning.empty())
        err(r.settingsWarning);
    if (r.failure)
        err(r.failureDetail.empty() ? *r.failure : *r.failure + "\n" + r.failureDetail);
    for (const auto& [page, message] : r.failures)
        err(page + ": " + message);
    out(html::batchSummary(r) + "\n");
    const bool ok = !opened.treeWarning && !r.failure && r.failures.empty() && r.missing == 0;
    return ok ? kSuccess : kFailure;
}

// Two runs would write the same help project and help file: the second is
// refused with the first one's owner.
bool takeHelpLock(const std::string& projectPath, ProjectLock& lock)
{
    const std::string lockFile = help::helpFilesFor(projectPath).hhp + ".lock";
    std::optional<LockOwner> owner;
    switch (lock.takeFile(lockFile, false, &owner)) {
    case ProjectLock::Outcome::Taken: return true;
    case ProjectLock::Outcome::HeldByOther:
        err(sj("別のプログラムがこのプロジェクトのヘルプを作成しています（") + owner->describe() +
            sj("）。終わるのを待ってから実行してください。"));
        return false;
    case ProjectLock::Outcome::Failed: err(lockFailedMessage(lockFile, lock.failure())); return false;
    }
    return false;
}

int cmdHelp(const Arguments& a)
{
    const std::string path = argumentPath(a.operands[0]);
    if (extensionLower(path) != ".shf3") {
        err(sj("SHF3 ファイルではありません。"));
        return kFailure;
    }
    checkProjectFile(path);
    ProjectLock helpLock;
    ProjectLock lock;
    if (a.has("--set-keywords") && !takeProjectLock(path, a.has("--force"), lock))
        return kFailure;
    if (!takeHelpLock(path, helpLock))
        return kFailure;
    ProjectRecords read = readRecords(path, ProjectReader::Flavor::Main);
    ItemList& items = read.items;
    if (!read.complete) {
        err(read.error);
        return kFailure;
    }
    if (items.empty()) {
        err("CCreateTree:Execute error");
        return kFailure;
    }
    // Every check before the keywords are written: a run that stops leaves
    // the project as it was.
    if (const auto broken = help::brokenLevelMessage(items)) {
        err(*broken);
        return kFailure;
    }
    const ProjectPaths paths = projectPathsFor(path);
    if (const auto missing = help::firstMissingPage(items, paths.htmlFolder)) {
        err(help::missingPageMessage(*missing));
        return kFailure;
    }
    if (a.has("--set-keywords")) {
        help::fillKeywordsFromTitles(items);
        rewriteKeepingHeader(path, items);
    }
    const help::HelpFiles files = help::writeHelpProject(path, items);
    if (a.has("--no-compile")) {
        out(files.hhp + "\n");
        return kSuccess;
    }

    // Without --compiler the built-in compiler writes the file.
    std::string compiler;
    if (const std::string* given = a.value("--compiler"); given && !given->empty())
        compiler = argumentPath(*given);
    if (const auto refused = help::compilerRefusal(compiler)) {
        err(*refused);
        return kFailure;
    }
    const help::CompileResult r = help::compileHelp(compiler, path, items);
    if (!r.ok) {
        err(r.problem + (r.output.empty() ? std::string() : "\n" + sjis::fromUtf8(r.output)));
        return kFailure;
    }
    out(r.chmPath + "\n");
    return kSuccess;
}

// Tells whether --under, when given, names an item number.
bool validUnder(const Arguments& a)
{
    const std::string* n = a.value("--under");
    return !n || (!n->empty() && n->find_first_not_of("0123456789") == std::string::npos && n->size() <= 9);
}

// The item range of --under N (checked by validUnder), else every item.
search::IndexRange searchRange(const Arguments& a, const Outline& outline)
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
    ItemList items;
    Outline outline;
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
void removeTemporariesBesidePages(const Outline& outline, const search::IndexRange& range)
{
    std::set<std::string> folders;
    for (std::size_t i = range.first; !range.empty && i <= range.last && i < outline.size(); ++i)
        folders.insert(folderPart(outline.nodeAt(i)->data->sFileName));
    for (const auto& folder : folders)
        fs::removeTemporaries(folder);
}

int cmdSearch(const Arguments& a)
{
    if (const auto problem = search::searchTextProblem(sjis::fromUtf8(a.operands[1]))) {
        err(*problem);
        return kFailure;
    }
    SearchTarget t;
    if (const auto exit = openSearchTarget(a, t))
        return *exit;
    const Outline& outline = t.outline;
    const auto r = search::SearchPages(outline, t.range.first, t.range.last, sjis::fromUtf8(a.operands[1]), a.has("--case"));
    std::string text;
    for (std::size_t i : r.found)
        text += search::resultLine(i, outline.nodeAt(i)->data->sTitle) + "\n";
    out(text);
    if (!r.skipped.empty())
        err(std::to_string(r.skipped.size()) + sj(" 個のページファイルを開けなかったため、検索していません（番号 ") +
            std::to_string(r.skipped.front()) + sj(" ほか）"));
    return r.found.empty() ? kFailure : kSuccess;
}

int cmdReplace(const Arguments& a)
{
    if (const auto problem = search::searchTextProblem(sjis::fromUtf8(a.operands[1]))) {
        err(*problem);
        return kFailure;
    }
    ProjectLock lock;
    if (!takeProjectLock(argumentPath(a.operands[0]), a.has("--force"), lock))
        return kFailure;
    SearchTarget t;
    if (const auto exit = openSearchTarget(a, t))
        return *exit;
    removeTemporariesBesidePages(t.outline, t.range);
    const auto r = search::ReplacePages(t.outline, t.range.first, t.range.last, sjis::fromUtf8(a.operands[1]),
                                        sjis::fromUtf8(a.operands[2]), a.has("--case"));
    std::string text;
    for (const auto& p : r.rewritten)
        text += p + "\n";
    out(text);
    for (const auto& [page, message] : r.failed)
        err(message);
    return r.failed.empty() ? kSuccess : kFailure;
}

int cmdWeb(const Arguments& a)
{
    const std::string path = argumentPath(a.operands[0]);
    ItemList items;
    ProjectReader reader(items, path);
    if (!reader.ReadFile(isCurrentLayoutPath(path))) {
        err(reader.errorMessage());
        return kFailure;
    }
    if (items.empty()) {
        err(sj("SHF3 ファイルを読み込んでください。"));
        return kFailure;
    }
    const std::string* given = a.value("--out");
    if (given && given->empty()) {
        err(sj("ウェブヘルプの出力先のフォルダを指定してください"));
        return kFailure;
    }
    const std::string folder = given ? argumentPath(*given) : publish::defaultWebFolder(path);
    publish::WebHelpResult r;
    try {
        r = publish::writeWebHelp(path, items, folder);
    } catch (const publish::UnconvertedPage& e) {
        // The site is made of converted pages: say how to make them.
        const std::string& project = a.operands[0];
        const bool quote = project.find_first_of(" \t'\"") != std::string::npos;
        err(std::string(e.what()) + "\n" + sj("先に sheaf html ") + (quote ? "\"" + project + "\"" : project)
            + sj(" でページを HTML 化してください。"));
        return kFailure;
    }
    for (const std::string& skipped : r.skipped)
        err(skipped);
    out(r.indexPath + "\n");
    return kSuccess;
}

int cmdHelpSearch(const Arguments& a)
{
    // 1 means "nothing found" and only that: a file that cannot be searched
    // and a query that is no text are errors of their own.
    constexpr int kCannotSearch = 2;
    std::u16string query;
    for (std::size_t i = 1; i < a.operands.size(); ++i) {
        const auto word = decodeUtf8(a.operands[i]);
        if (!word) {
            err(sj("検索する語が正しい文字列 (UTF-8) ではありません: ") + escapedBytes(a.operands[i]));
            return kCannotSearch;
        }
        query += *word + u' ';
    }
    const std::string path = argumentPath(a.operands[0]);
    help::ChmFile chm;
    if (!chm.open(path)) {
        err(chm.problem());
        return kCannotSearch;
    }
    std::string text;
    try {
        const publish::HelpSearch search(chm);
        for (const publish::HelpHit& hit : search.search(query)) {
            const publish::HelpTopic& topic = search.topics()[hit.topic];
            text += topic.title + "\t" + topic.path + "\n";
        }
    } catch (const chm::ChmError& e) {
        err(e.what());
        return kCannotSearch;
    }
    out(text);
    return text.empty() ? kFailure : kSuccess;
}

} // namespace

// One entry per subcommand: its operands, its options and what it does. The
// usage, each command's --help and the reading of its command line all come
// from here.
const std::vector<CommandSpec>& commandTable()
{
    static const OptionSpec force{"--force", nullptr, "go on while another program has the project open"};
    static const std::vector<CommandSpec> table{
        {"new", "NAME", 1, 1, {{"--dir", "DIR", "the folder to create it in (default: the current folder)"}},
         "create DIR/NAME.shf3 with its folders and first page", cmdNew},
        {"list", "PROJECT", 1, 1, {},
         "one tab-separated line per item: title, number,\n"
         "serial, level, tags 1-3, page size, file name,\n"
         "folder, last-write time",
         cmdList},
        {"tree", "PROJECT", 1, 1, {}, "the outline, one title per line indented with tabs", cmdTree},
        {"check", "PROJECT", 1, 1,
         {{"--links", nullptr, "also read the html folder's pages of the project and\nlist every link to a local page, anchor or image\nthat does not exist (page, target, reason)"}},
         "look for duplicate page file names and serial numbers", cmdCheck},
        {"html", "PROJECT", 1, 1,
         {{"--yes", nullptr, "go on with the default settings when the HTML settings\nfile is missing"},
          {"--keep-going", nullptr, "convert the other pages after one fails and list\nevery failure at the end"}},
         "convert every page into the project's html folder", cmdHtml},
        {"help", "PROJECT", 1, 1,
         {{"--set-keywords", nullptr, "first fill keyword 1 of every item from its title"},
          {"--compiler", "PATH", "an outside help compiler to run (chmcmd, hhc);\nwithout it the built-in compiler writes the file"},
          {"--no-compile", nullptr, "write the help project only; print the .hhp file"},
          force},
         "write the help project (.hhc, .hhk, .hhp), compile\nit, check the compiled file and print its path",
         cmdHelp},
        {"web", "PROJECT", 1, 1, {{"--out", "DIR", "the folder to write it in (default: the folder web\nbeside the project)"}},
         "write web help: contents, keyword index, search and\nthe converted pages, for any browser, also from\ndisk; prints DIR/index.html",
         cmdWeb},
        {"helpsearch", "HELPFILE WORD...", 2, 1000, {},
         "the topics of a compiled help file that hold every\nWORD (Japanese or Latin, case ignored), best first:\n"
         "title TAB path; exit status 1 when none does, 2 when\nthe file cannot be read or is damaged",
         cmdHelpSearch},
        {"search", "PROJECT TEXT", 2, 2,
         {{"--case", nullptr, "tell capitals from small letters"},
          {"--under", "N", "only item N (0 is the first) and the items below it"}},
         "\"(NNNN) title\" for every item whose page holds\nTEXT; exit status 1 when none does", cmdSearch},
        {"replace", "PROJECT SEARCH REPLACE", 3, 3,
         {{"--case", nullptr, "tell capitals from small letters"},
          {"--under", "N", "only item N (0 is the first) and the items below it"},
          force},
         "replace in the page files; prints every page rewritten", cmdReplace},
        {"renumber", "PROJECT", 1, 1,
         {{"--prefix", "P", "the page files' new names: P + number", true},
          {"--start", "S", "the first serial number (default 1)"},
          force},
         "new serial numbers from S, page files named\nP + number; prints every file renamed", cmdRenumber},
        {"split", "FILE", 1, 1,
         {{"--keyword", "K", "cut before every line that begins with K", true},
          {"--prefix", "P", "the pieces' names: P + number", true}},
         "cut FILE at lines beginning with K; prints the\npieces written", cmdSplit},
        {"clean", "PROJECT FOLDER", 2, 2, {force},
         "move FOLDER's files that no item uses into the\npage folder's Backup folder; prints them", cmdClean},
        {"tag2", "PROJECT REFERENCE", 2, 2, {force},
         "set tag 2 of the items whose page file the\nREFERENCE project also uses", cmdTag2},
        {"size", "PROJECT", 1, 1, {{"--save", "FILE", "write the report into FILE (Shift-JIS, CR LF)"}},
         "the size of the page files per top-level branch", cmdSize},
        {"output", "titles|all|paths PROJECT", 2, 2, {},
         "write the titles (PROJECT_Node.txt), all pages\n(_All.txt) or the page paths (_PathList.txt)\nbeside the project; prints the file written", cmdOutput},
    };
    return table;
}

int run(const std::vector<std::string>& args)
{
    if (args.empty()) {
        std::fputs(fullUsage().c_str(), stderr);
        return kUsage;
    }
    const std::string& first = args[0];
    const auto& table = commandTable();
    const auto find = [&](const std::string& name) {
        return std::find_if(table.begin(), table.end(), [&](const CommandSpec& c) { return name == c.name; });
    };
    // No failure may end the program without its message: every exception
    // that reaches here is reported and the command fails.
    try {
        if (first == "--help" || first == "-h") {
            if (args.size() == 1) {
                std::fputs(fullUsage().c_str(), stdout);
                return kSuccess;
            }
            const auto command = find(args[1]);
            if (command == table.end())
                return usageError("", "unknown command '" + args[1] + "'");
            if (args.size() > 2)
                return usageError("", "unexpected operand '" + args[2] + "'");
            std::fputs(commandUsage(*command).c_str(), stdout);
            return kSuccess;
        }
        if (first == "--version") {
            if (args.size() > 1)
                return usageError("", "unexpected operand '" + args[1] + "'");
            out(std::string("sheaf ") + SHEAF_VERSION + "\n");
            return kSuccess;
        }
        if (first.size() > 1 && first[0] == '-')
            return usageError("", "unknown option '" + first.substr(0, first.find('=')) + "'");
        const auto command = find(first);
        if (command == table.end())
            return usageError("", "unknown command '" + first + "'");
        Arguments parsed;
        int exit = kUsage;
        if (!parseCommandLine(*command, std::vector<std::string>(args.begin() + 1, args.end()), parsed, exit))
            return exit;
        return command->run(parsed);
    } catch (const SheafError& e) {
        err(e.what());
    } catch (const std::bad_alloc&) {
        err(sj("メモリが足りないため、処理を中止しました。"));
    } catch (const std::exception& e) {
        err(sj("処理を中止しました: ") + errorMessage(e));
    } catch (...) {
        err(sj("予期しないエラーのため、処理を中止しました。"));
    }
    return kFailure;
}

} // namespace sheaf::cli
