#pragma once
// The sheaf command's one table of subcommands, and how a command line is
// read against it (getopt_long): --option value and --option=value, options
// anywhere before "--", -h/--help for a command alone, and usage errors that
// name what was wrong.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sheaf::cli {

// Options and operands of one subcommand, as read from its command line.
// Options are keyed by their long name with the dashes ("--dir").
struct Arguments {
    std::string command;
    std::vector<std::string> operands;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    bool has(const std::string& flag) const { return flags.count(flag) != 0; }
    const std::string* value(const std::string& name) const
    {
        const auto it = values.find(name);
        return it == values.end() ? nullptr : &it->second;
    }
};

struct OptionSpec {
    const char* name; // "--dir"
    const char* value; // the value's name in the usage ("DIR"), nullptr for a flag
    const char* help; // what the option does, one line
    bool required = false;
};

struct CommandSpec {
    const char* name;
    const char* operands; // as the usage shows them: "PROJECT TEXT"
    std::size_t minOperands;
    std::size_t maxOperands;
    std::vector<OptionSpec> options;
    const char* summary; // what the command does; may hold several lines
    int (*run)(const Arguments&);
};

// The subcommands in the order the usage lists them (commands.cpp).
const std::vector<CommandSpec>& commandTable();

// "usage: sheaf ..." with every command, for --help (stdout) or after a bare
// "sheaf" (stderr).
std::string fullUsage();
// The usage of one command: synopsis, what it does, its options.
std::string commandUsage(const CommandSpec& command);

// Reads one command's arguments (those after its name). Answers true with
// `parsed` filled to go on; false with `exit` set when the command line was
// answered already: its help shown (0) or a usage error reported (2).
bool parseCommandLine(const CommandSpec& command, const std::vector<std::string>& args, Arguments& parsed, int& exit);

// Reports a usage error of a command ("sheaf list: ..." and where to find
// its usage) on stderr; answers the usage exit status. An empty command
// name stands for sheaf itself.
int usageError(const std::string& command, const std::string& message);

} // namespace sheaf::cli
