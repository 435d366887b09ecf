/*
 * Runs a help build as one fixed sequence: the cheap checks (compiler, outline levels, missing
 * pages) each return a Refused result before anything is locked or written; then the help lock is
 * taken, the caller's checked hook runs, the three help files are written and, if asked, compiled.
 * The ProjectLock is a local of buildHelp, so it stays alive through writing and compiling. The
 * steps object is called in the order checkingPages, checked, writing, compiling.
 */
#include "core/help/helpbuild.h"

#include "core/project/project.h"
#include "core/project/projectlock.h"
#include "core/text/sjis.h"

namespace sheaf::help {
namespace {

// Only the message is set, so the outcome keeps its default, Refused, and files stays empty.
HelpBuildResult refused(std::string problem)
{
    HelpBuildResult r;
    r.problem = std::move(problem);
    return r;
}

// Two builds would write the same help project and help file: the second is
// refused with the first one's owner.
std::optional<std::string> takeHelpLock(const std::string& projectPath, project::ProjectLock& lock)
{
    // The lock sits beside the help project file: for a project whose .hhp is /p/book.hhp it is
    // /p/book.hhp.lock.
    const std::string lockFile = helpFilesFor(projectPath).hhp + ".lock";
    std::optional<project::LockOwner> owner;
    switch (lock.takeFile(lockFile, false, &owner)) {
    case project::ProjectLock::Outcome::Taken:
        return std::nullopt;
    case project::ProjectLock::Outcome::HeldByOther:
        return sjis::sj("別のプログラムがこのプロジェクトのヘルプを作成しています（") + owner->describe()
            + sjis::sj("）。終わるのを待ってから実行してください。");
    case project::ProjectLock::Outcome::Failed:
        return project::lockFailedMessage(lockFile, lock.failure());
    }
    // Reached only for an outcome outside the three handled cases, which is treated as taken.
    return std::nullopt;
}

} // namespace

HelpBuildResult buildHelp(const std::string& projectPath, const project::ItemList& items, const std::string& compiler,
    bool compile, HelpBuildSteps& steps)
{
    if (compile) {
        if (auto refusal = compilerRefusal(compiler))
            return refused(std::move(*refusal));
    }
    if (auto broken = brokenLevelMessage(items))
        return refused(std::move(*broken));
    steps.checkingPages(items.size());
    if (const auto missing = firstMissingPage(items, project::projectPathsFor(projectPath).htmlFolder))
        return refused(missingPageMessage(*missing));

    // Taken only after every check has passed, so a refused build never holds the lock.
    project::ProjectLock lock;
    if (auto held = takeHelpLock(projectPath, lock))
        return refused(std::move(*held));
    // Runs with the lock held, so items changed here are the ones written below.
    steps.checked(items);

    HelpBuildResult r;
    r.files = writeHelpProject(projectPath, items, steps.writing());
    if (!compile) {
        r.outcome = HelpBuildResult::Outcome::Written;
        return r;
    }
    steps.compiling();
    CompileResult compiled = compileHelp(compiler, projectPath, items);
    // A compile that names no path keeps the path of the written files.
    r.files.chm = compiled.chmPath.empty() ? r.files.chm : compiled.chmPath;
    if (compiled.ok) {
        r.outcome = HelpBuildResult::Outcome::Compiled;
    } else {
        r.outcome = HelpBuildResult::Outcome::CompileFailed;
        r.problem = std::move(compiled.problem);
        r.compilerOutput = std::move(compiled.output);
    }
    return r;
}

} // namespace sheaf::help
