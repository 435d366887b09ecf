#pragma once
// What the subcommands share: UTF-8 output, the lock check of the commands
// that write, and the outline of a project that is only read.
#include "commandline.h"
#include "commands.h"
#include "project/filedata.h"

#include <optional>
#include <string>
#include <vector>

namespace sheaf {
class Outline;
}

namespace sheaf::cli {

// Shift-JIS text to stdout / stderr as UTF-8 (stderr ends the text with a line).
void out(const std::string& sjisText);
void err(const std::string& sjisText);
// Absolute Shift-JIS path of a path given on the command line.
std::string argumentPath(const std::string& native);
std::string currentFolder();
// Tells whether a command that writes may go on while another program has the project open.
bool mayWrite(const std::string& path, bool force);
// The outline of a project for a command that only reads it.
void loadOutline(const std::string& path, ItemList& items, Outline& outline);

// The maintenance and report subcommands (maintenancecommands.cpp).
int cmdRenumber(const Arguments& a);
int cmdSplit(const Arguments& a);
int cmdClean(const Arguments& a);
int cmdTag2(const Arguments& a);
int cmdSize(const Arguments& a);
int cmdOutput(const Arguments& a);

} // namespace sheaf::cli
