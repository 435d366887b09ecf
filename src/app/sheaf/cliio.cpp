#include "cliio.h"

#include "common/error.h"
#include "common/fsutil.h"
#include "common/sjis.h"
#include "project/createtree.h"
#include "project/outline.h"
#include "project/pagefiles.h"
#include "project/project.h"
#include "project/projectlock.h"
#include "project/shffile.h"

#include <cstdio>
#include <unistd.h>

namespace sheaf::cli {

using sjis::sj;

// Shift-JIS text to stdout / stderr as UTF-8.
void out(const std::string& sjisText) { std::fputs(sjis::toUtf8(sjisText).c_str(), stdout); }
void err(const std::string& sjisText)
{
    std::fflush(stdout);
    std::fputs((sjis::toUtf8(sjisText) + "\n").c_str(), stderr);
}

std::string currentFolder()
{
    std::string buf(4096, '\0');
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

// Tells whether a command that writes may go on: another program that has
// the project open would overwrite or lose what this one writes.
bool mayWrite(const std::string& path, bool force)
{
    const auto owner = ProjectLock::liveOwner(path);
    if (!owner)
        return true;
    if (force) {
        err(lockHeldMessage(*owner) + sj("\n--force の指定により、そのまま実行します。"));
        return true;
    }
    err(lockHeldMessage(*owner) + sj("\nそのプログラムを終了してから実行してください（--force で強行できます）。"));
    return false;
}

// The outline of a project for a command that only reads it: nothing is
// created beside it, and a project that was not read whole is refused.
void loadOutline(const std::string& path, ItemList& items, Outline& outline)
{
    checkProjectFile(path);
    CReadSHFFile reader(items, path);
    if (!reader.ReadFile(isCurrentLayoutPath(path)))
        throw SheafError(reader.errorMessage());
    relocatePageFiles(items, projectPathsFor(path).pageFolder);
    if (const auto warning = CCreateTree(outline).Execute(items))
        err(*warning);
}

} // namespace sheaf::cli
