#pragma once
// What the subcommands share: UTF-8 output, the lock check of the commands
// that write, and the outline of a project that is only read.
#include "app/sheaf/commandline.h"
#include "app/sheaf/commands.h"
#include "core/project/filedata.h"
#include "core/project/projectlock.h"
#include "core/project/projectrecords.h"

#include <optional>
#include <string>
#include <vector>

namespace sheaf::project {
class Outline;
}

namespace sheaf::cli {

// Shift-JIS text to stdout / stderr as UTF-8 (stderr ends the text with a line).
void out(const std::string& sjisText);
void err(const std::string& sjisText);
// Absolute Shift-JIS path of a path given on the command line.
std::string argumentPath(const std::string& native);
std::string currentFolder();
// Takes the project's lock for a command that changes the project or its
// pages: false (with the message shown) when another program holds it and
// force is not given, or when the lock file cannot be made. Then removes the
// temporary files that a killed writer left beside the project.
bool takeProjectLock(const std::string& path, bool force, project::ProjectLock& lock);
// The records of a project, read as every program starts (projectrecords.h);
// what a recovery did or could not do goes to stderr. Throws SheafError when
// a change cut short could not be finished or undone.
project::ProjectRecords readRecords(const std::string& path, project::ProjectReader::Flavor flavor);
// The outline of a project (resolved pages; the tree warning on stderr).
void loadOutline(const std::string& path, project::ItemList& items, project::Outline& outline);

// The subcommands, each file a group: projectcommands.cpp, publishcommands.cpp,
// searchcommands.cpp and maintenancecommands.cpp.
int cmdNew(const Arguments& a);
int cmdList(const Arguments& a);
int cmdTree(const Arguments& a);
int cmdCheck(const Arguments& a);
int cmdHtml(const Arguments& a);
int cmdHelp(const Arguments& a);
int cmdWeb(const Arguments& a);
int cmdHelpSearch(const Arguments& a);
int cmdSearch(const Arguments& a);
int cmdReplace(const Arguments& a);

int cmdRenumber(const Arguments& a);
int cmdSplit(const Arguments& a);
int cmdClean(const Arguments& a);
int cmdTag2(const Arguments& a);
int cmdSize(const Arguments& a);
int cmdOutput(const Arguments& a);

} // namespace sheaf::cli
