/*
 * Shared console, path and project-opening steps of the sheaf subcommands. Text stays Shift-JIS
 * inside the program and becomes UTF-8 only when it is written. The project readers turn a
 * recovery that could not finish, or a project not read whole, into a SheafError for the caller to
 * report.
 */
#include "app/sheaf/cliio.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/project/changelock.h"
#include "core/project/outline.h"
#include "core/project/pagefiles.h"
#include "core/project/project.h"
#include "core/project/projectfile.h"
#include "core/project/projectlock.h"
#include "core/project/treebuilder.h"
#include "core/text/sjis.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace sheaf::cli {

using sjis::sj;

// Shift-JIS text to stdout / stderr as UTF-8.
void out(const std::string& sjisText)
{
    std::fputs(sjis::toUtf8(sjisText).c_str(), stdout);
}
void err(const std::string& sjisText)
{
    // Flushing stdout first keeps earlier output ahead of the message when both streams go to the
    // same terminal or file.
    std::fflush(stdout);
    std::fputs((sjis::toUtf8(sjisText) + "\n").c_str(), stderr);
}

std::string currentFolder()
{
    std::string buf(4096, '\0');
    // On any failure, such as a path longer than the 4096 bytes, the answer is ".".
    if (!::getcwd(buf.data(), buf.size()))
        return ".";
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    return buf;
}

// Absolute Shift-JIS path of a path given on the command line.
std::string argumentPath(const std::string& native)
{
    const std::string absolute = !native.empty() && native[0] == '/' ? native : currentFolder() + "/" + native;
    return fs::fromNative(absolute);
}

bool takeProjectLock(const std::string& path, bool force, project::ProjectLock& lock)
{
    // The callback gets the program that holds the lock; its answer, force, decides whether the
    // command goes on, and its message says which way it went.
    const project::ChangeLock taken = project::takeLockForChange(path, lock, [force](const project::LockOwner& owner) {
        if (!force)
            err(project::lockHeldMessage(owner)
                + sj("\nそのプログラムを終了してから実行してください（--force で強行できます）。"));
        else
            err(project::lockHeldMessage(owner) + sj("\n--force の指定により、そのまま実行します。"));
        return force;
    });
    if (taken == project::ChangeLock::Failed)
        err(project::lockFailedMessage(project::ProjectLock::lockPath(path), lock.failure()));
    // Any result other than Taken answers false.
    return taken == project::ChangeLock::Taken;
}

project::ProjectRecords readRecords(const std::string& path, project::ProjectReader::Flavor flavor)
{
    project::ProjectRecords r = project::readProjectRecords(path, flavor);
    // A recovery that was found but not done stops the command; one that was done is only
    // reported, and the records are used.
    if (r.recovery.found && !r.recovery.done)
        throw SheafError(r.recovery.message);
    if (r.recovery.found)
        err(r.recovery.message);
    return r;
}

// The outline of a project for a command: nothing is created beside it, and
// a project that was not read whole is refused.
void loadOutline(const std::string& path, project::ItemList& items, project::Outline& outline)
{
    project::checkProjectFile(path);
    project::ProjectRecords r = readRecords(path, project::ProjectReader::Flavor::Main);
    if (!r.complete)
        throw SheafError(r.error);
    items = std::move(r.items);
    // A tree warning is shown but does not fail the command.
    if (const auto warning = project::TreeBuilder(outline).execute(items))
        err(*warning);
}

} // namespace sheaf::cli
