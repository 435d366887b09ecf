/*
 * Chooses and runs a help compiler, and proves its output before it replaces the help file.
 * compileHelp derives the required object names (contents, index, one page per item) and sends
 * them either to the built-in path, which compiles in memory and stages the bytes beside the
 * target, or to the named path, which copies the project file with a temporary compiled-file name,
 * runs the outside program through runCompiler and repairs the listing start. In both, the
 * compiled file is renamed over the help file only after checkCompiled finds every required name,
 * and a Leftover removes the temporary file on the early returns.
 */
#include "core/help/helpcompiler.h"

#include "core/chm/chmfile.h"
#include "core/chm/chmreader.h"
#include "core/chm/chmwriter.h"
#include "core/chm/directoryrepair.h"
#include "core/error.h"
#include "core/fs/fsdetail.h"
#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/help/compilerprocess.h"
#include "core/help/helpproject.h"
#include "core/text/sjis.h"
#include "core/text/text.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace sheaf::help {
namespace {

using sjis::sj;

} // namespace

bool isCompilerName(const std::string& path)
{
    // Only the lowered file name is compared, so /opt/x/HHC.EXE and chmcmd-x pass while chmcmd.exe
    // and mychmcmd do not.
    const std::string name = text::asciiLower(fs::fileNamePart(path));
    return name == "hhc.exe" || name == "hhc" || name == "chmcmd" || name.rfind("chmcmd-", 0) == 0;
}

std::string compilerName(const std::string& path)
{
    const std::string name = fs::fileNamePart(path);
    // An empty path has no file name, so the built-in compiler's label is used instead.
    return name.empty() ? sj("組み込みのコンパイラ") : name;
}

std::optional<std::string> compilerRefusal(const std::string& path)
{
    if (path.empty())
        return std::nullopt; // the built-in compiler
    // The name is checked before the file, so a wrong name is reported even when the file is also
    // missing.
    if (!isCompilerName(path))
        return sj("指定のコンパイラ ") + compilerName(path) + sj(" はヘルプコンパイラ (chmcmd) ではありません。");
    if (!fs::isFile(path))
        return compilerName(path) + sj(" が存在しません。\n") + path;
    return std::nullopt;
}

std::optional<std::string> findCompilerOnPath()
{
    const char* path = std::getenv("PATH");
    // With PATH unset, the search falls back to /usr/bin and then /bin.
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // start may equal the size after a trailing colon; that yields one empty folder, which is
    // skipped like the empty entry in a::b rather than read as the current folder.
    while (start <= folders.size()) {
        const std::size_t colon = folders.find(':', start);
        const std::string folder
            = folders.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!folder.empty()) {
            const std::string candidate = folder + "/chmcmd";
            // access tests execute permission for the real user; the first folder in PATH order
            // that passes wins.
            if (::access(candidate.c_str(), X_OK) == 0)
                return fs::fromNative(candidate);
        }
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return std::nullopt;
}

std::vector<std::string> requiredHelpObjects(const std::string& projectPath, const project::ItemList& items)
{
    // Names are rooted at / as stored in the compiled file: a project whose base name is book
    // needs /book.hhc, /book.hhk and /html/<page>.htm for each item.
    std::vector<std::string> names { "/" + fs::fileBaseName(projectPath) + ".hhc",
        "/" + fs::fileBaseName(projectPath) + ".hhk" };
    for (const auto& item : items)
        names.push_back("/html/" + htmlPageName(item->sFileName));
    return names;
}

std::vector<std::string> missingHelpObjects(
    const std::string& chmPath, const std::vector<std::string>& required, std::string* openProblem)
{
    chm::ChmFile chm;
    // A file that cannot be opened reports every required name as missing; openProblem gets the
    // reader's own words only when it found the file damaged.
    if (!chm.open(chmPath)) {
        if (openProblem)
            *openProblem = chm.failure() == chm::ChmFile::Failure::Damaged
                ? chm.problem()
                : sj("コンパイルされたヘルプファイルを開けません: ") + chmPath;
        return required;
    }
    // Readers list a file by walking its directory from the chunk its header
    // names; a name that resolves but is not listed is missing for them.
    std::unordered_set<std::string> listed;
    for (const chm::ChmEntry* entry : chm.reader()->listing())
        listed.insert(entry->name);
    std::vector<std::string> missing;
    for (const auto& name : required) {
        const std::string stored = sjis::toUtf8(name); // names are stored as UTF-8
        // A name must both resolve and be listed; either alone counts as missing.
        if (!chm.reader()->find(stored) || !listed.count(stored))
            missing.push_back(name);
    }
    return missing;
}

namespace {

// Removes a temporary file unless it was put in place.
class Leftover {
public:
    explicit Leftover(std::string native)
        : m_native(std::move(native))
    {
    }
    ~Leftover()
    {
        if (!m_native.empty())
            ::unlink(m_native.c_str());
    }
    Leftover(const Leftover&) = delete;
    Leftover& operator=(const Leftover&) = delete;
    // Called once the file has been renamed into place, so the destructor leaves that path alone.
    void keep() { m_native.clear(); }

private:
    std::string m_native;
};

// The check every compile ends with, on the file before it replaces the
// help file; empty when it holds everything.
std::string checkCompiled(
    const std::string& nativePath, const std::string& chmPath, const std::vector<std::string>& required)
{
    std::string openProblem;
    const auto missing = missingHelpObjects(fs::fromNative(nativePath), required, &openProblem);
    // Any open problem, damaged or not, yields the same message naming the help file rather than
    // the temporary path that was read.
    if (!openProblem.empty())
        return sj("コンパイルされたヘルプファイルを開けません: ") + chmPath;
    if (missing.empty())
        return {};
    // Each missing name follows on its own line.
    std::string problem = sj("ヘルプファイルに次のファイルが含まれていません:");
    for (const auto& name : missing)
        problem += "\n" + name;
    return problem;
}

// The project file with its compiled file renamed: the named compiler
// writes to the temporary name.
std::string projectNaming(const std::string& hhp, const std::string& compiledName)
{
    std::string out;
    std::size_t start = 0;
    bool replaced = false;
    while (start < hhp.size()) {
        std::size_t end = hhp.find('\n', start);
        // end includes the newline, so each line keeps its own ending when copied.
        end = end == std::string::npos ? hhp.size() : end + 1;
        const std::string line = hhp.substr(start, end - start);
        // Only the first line starting with compiled file=, in any letter case, is rewritten, and
        // always with a CRLF: Compiled file=book.chm becomes Compiled file=<temporary name>.
        if (!replaced && text::asciiLower(line).rfind("compiled file=", 0) == 0) {
            out += "Compiled file=" + compiledName + "\r\n";
            replaced = true;
        } else {
            out += line;
        }
        start = end;
    }
    if (!replaced)
        out = "[OPTIONS]\r\nCompiled file=" + compiledName + "\r\n" + out;
    return out;
}

CompileResult compileBuiltIn(const HelpFiles& files, const std::vector<std::string>& required)
{
    CompileResult r;
    r.chmPath = files.chm;
    const std::string cannotWrite = sj("ヘルプファイルを書き込めませんでした");
    try {
        chm::ChmWriteOptions options;
        options.compressor = chm::defaultCompressor();
        options.fullText = chm::defaultFullTextIndexer();
        chm::CompiledHelp compiled = chm::compileProject(files.hhp, options);
        // Links left out do not fail the compile; each becomes a UTF-8 line of the output.
        for (const auto& link : compiled.skipped)
            r.output += sjis::toUtf8(
                            sj("リンク先のファイルがないか、プロジェクトのフォルダの外にあるため含めませんでした: "))
                + sjis::toUtf8(link) + "\n";
        const fs::StagedFile staged = fs::stageFile(files.chm, compiled.data, cannotWrite);
        Leftover leftover(staged.temporary);
        // The in-memory copy is dropped once staging has returned, so it is not held through the
        // sync and the check.
        compiled.data = std::string();
        // The staged data is synced before it is checked and committed, so the rename never puts
        // unsynced bytes in place.
        if (const int err = fs::syncStaged({ staged }); err != 0) {
            r.problem = fs::failureText(cannotWrite, files.chm, fs::reasonText(err));
            return r;
        }
        r.problem = checkCompiled(staged.temporary, files.chm, required);
        if (!r.problem.empty())
            return r;
        fs::commitStaged(staged, cannotWrite);
        leftover.keep();
        // Syncs the folders so that the rename itself is kept.
        fs::syncFoldersOf({ staged });
    } catch (const SheafError& e) {
        // Any SheafError from compiling, staging or committing becomes the problem; exitStatus
        // stays -1.
        r.problem = e.what();
        return r;
    }
    r.exitStatus = 0;
    r.ok = true;
    return r;
}

CompileResult compileNamed(
    const std::string& compiler, const HelpFiles& files, const std::vector<std::string>& required)
{
    CompileResult r;
    r.chmPath = files.chm;
    const std::string nativeChm = fs::toNative(files.chm);
    const std::string nativeHhp = fs::toNative(files.hhp);
    const std::string temporaryChm = fs::detail::temporaryNameBeside(nativeChm);
    const std::string temporaryHhp = fs::detail::temporaryNameBeside(nativeHhp);
    // With no slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole string is kept.
    const auto nameOf = [](const std::string& native) { return native.substr(native.find_last_of('/') + 1); };
    // The same refusal the built-in compiler's write gives, before the
    // compiler runs: a rename would replace a read-only help file.
    if (struct stat st {}; ::lstat(nativeChm.c_str(), &st) == 0 && S_ISREG(st.st_mode)
        && ((st.st_mode & 0222) == 0 || ::access(nativeChm.c_str(), W_OK) != 0)) {
        r.problem = fs::failureText(sj("ヘルプファイルを書き込めませんでした"), files.chm,
            sj("書き込みが許可されていないファイルです（読み取り専用）"));
        return r;
    }
    // Guarded before the compiler can create the file, so every return below removes a partial
    // one.
    Leftover chmLeftover(temporaryChm);
    try {
        const std::string hhp = fs::readFile(files.hhp, sj("ヘルプのプロジェクトファイルを読めませんでした"));
        if (!fs::createNewFile(
                fs::fromNative(temporaryHhp), projectNaming(hhp, fs::fromNative(nameOf(temporaryChm))))) {
            r.problem = fs::failureText(
                sj("ヘルプのプロジェクトファイルを書き込めませんでした"), files.hhp, fs::reasonText(errno));
            return r;
        }
    } catch (const SheafError& e) {
        r.problem = e.what();
        return r;
    }
    Leftover hhpLeftover(temporaryHhp);
    const std::string folder = fs::toNative(fs::folderPart(files.hhp));
    const CompilerRun run = runCompiler(
        fs::toNative(compiler), nameOf(temporaryHhp), folder.empty() ? "." : folder, { temporaryChm, temporaryHhp });
    // The output is kept on every path below, failure included.
    r.output = run.output;
    if (run.startError != 0) {
        r.problem = compilerName(compiler) + sj(" を起動できませんでした") + "\n" + compiler + "\n"
            + fs::reasonText(run.startError);
        return r;
    }
    r.exitStatus = run.exitStatus;
    // The compiler's own word is not enough: it may end with 0 and write
    // nothing. The temporary name is new, so a file there is its work.
    if (r.exitStatus != 0) {
        r.problem
            = sj("ヘルプコンパイラがエラーで終了しました（終了コード ") + std::to_string(r.exitStatus) + sj("）。");
        return r;
    }
    if (fs::fileKind(fs::fromNative(temporaryChm)) != fs::FileKind::Regular) {
        r.problem = sj("ヘルプファイルが作成されませんでした: ") + files.chm;
        return r;
    }
    // Some compilers name the wrong first chunk of the listing; readers
    // would then miss the objects before it.
    std::string repairProblem;
    // Unknown without problem text goes on to the check, which still decides.
    if (chm::repairListingStart(temporaryChm, &repairProblem) == chm::ListingStart::Unknown && !repairProblem.empty()) {
        r.problem = fs::failureText(sj("ヘルプファイルを修復できませんでした"), files.chm, repairProblem);
        return r;
    }
    r.problem = checkCompiled(temporaryChm, files.chm, required);
    if (!r.problem.empty())
        return r;
    // Syncs the checked file before the rename; an open or sync failure does not stop the compile.
    const int fd = ::open(temporaryChm.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
    // The rename replaces the help file; errno then holds its failure.
    if (!fs::renameFile(fs::fromNative(temporaryChm), files.chm)) {
        r.problem = fs::failureText(sj("ヘルプファイルを書き込めませんでした"), files.chm, fs::reasonText(errno));
        return r;
    }
    chmLeftover.keep();
    // Syncs the folder so that the rename is kept.
    fs::syncFolderOf(files.chm);
    r.ok = true;
    return r;
}

} // namespace

CompileResult compileHelp(const std::string& compiler, const std::string& projectPath, const project::ItemList& items)
{
    const HelpFiles files = helpFilesFor(projectPath);
    const std::vector<std::string> required = requiredHelpObjects(projectPath, items);
    // An empty compiler path selects the built-in compiler.
    return compiler.empty() ? compileBuiltIn(files, required) : compileNamed(compiler, files, required);
}

} // namespace sheaf::help
