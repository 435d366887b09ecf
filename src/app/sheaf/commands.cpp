/*
 * Holds the sheaf command's table of subcommands and the entry point that dispatches on the first
 * word. run answers the top-level --help, -h and --version itself, refuses other option words
 * before a command, finds the command by exact name, lets parseCommandLine read the rest and then
 * calls the command's run function. Every exception that escapes a command becomes a message on
 * stderr and the failure status, so the process does not end on an uncaught exception.
 */
#include "app/sheaf/cliio.h"

#include "core/error.h"
#include "core/text/sjis.h"

#include <algorithm>
#include <cstdio>

namespace sheaf::cli {

using sjis::sj;

// One entry per subcommand: its operands, its options and what it does. The
// usage, each command's --help and the reading of its command line all come
// from here.
const std::vector<CommandSpec>& commandTable()
{
    // Shared by the commands that change a project; being static, the table's copies of it are
    // made from it once.
    static const OptionSpec force { "--force", nullptr, "go on while another program has the project open" };
    // Built on the first call and kept for the program's life; the order of the entries is the
    // order of the usage. Summary and help texts may hold newlines, which column() indents, and an
    // option with true as its fourth member is shown without brackets and checked by
    // parseCommandLine.
    static const std::vector<CommandSpec> table {
        { "new", "NAME", 1, 1, { { "--dir", "DIR", "the folder to create it in (default: the current folder)" } },
            "create DIR/NAME.shf3 with its folders and first page", cmdNew },
        { "list", "PROJECT", 1, 1, {},
            "one tab-separated line per item: title, number,\n"
            "serial, level, tags 1-3, page size, file name,\n"
            "folder, last-write time",
            cmdList },
        { "tree", "PROJECT", 1, 1, {}, "the outline, one title per line indented with tabs", cmdTree },
        { "check", "PROJECT", 1, 1,
            { { "--links", nullptr,
                "also read the html folder's pages of the project and\nlist every link to a local page, anchor or image\nthat does not exist (page, target, reason)" } },
            "look for duplicate page file names and serial numbers", cmdCheck },
        { "html", "PROJECT", 1, 1,
            { { "--yes", nullptr,
                  "go on with the default settings when the HTML settings\nfile is missing (without it the command asks on a\nterminal and refuses in a script)" },
                { "--keep-going", nullptr,
                    "convert the other pages after one fails and list\nevery failure at the end" } },
            "convert every page into the project's html folder", cmdHtml },
        { "help", "PROJECT", 1, 1,
            { { "--set-keywords", nullptr, "first fill keyword 1 of every item from its title" },
                { "--compiler", "PATH",
                    "an outside help compiler to run (chmcmd, hhc);\nwithout it the built-in compiler writes the file" },
                { "--no-compile", nullptr, "write the help project only; print the .hhp file" }, force },
            "write the help project (.hhc, .hhk, .hhp), compile\nit, check the compiled file and print its path",
            cmdHelp },
        { "web", "PROJECT", 1, 1,
            { { "--out", "DIR", "the folder to write it in (default: the folder web\nbeside the project)" } },
            "write web help: contents, keyword index, search and\nthe converted pages, for any browser, also from\ndisk; prints DIR/index.html",
            cmdWeb },
        { "helpsearch", "HELPFILE WORD...", 2, 1000, {},
            "the topics of a compiled help file that hold every\nWORD (Japanese or Latin, case ignored), best first:\n"
            "title TAB path; exit status 1 when none does, 2 when\nthe file cannot be read or is damaged",
            cmdHelpSearch },
        { "search", "PROJECT TEXT", 2, 2,
            { { "--case", nullptr, "tell capitals from small letters" },
                { "--under", "N", "only item N (0 is the first) and the items below it" } },
            "\"(NNNN) title\" for every item whose page holds\nTEXT; exit status 1 when none does", cmdSearch },
        { "replace", "PROJECT SEARCH REPLACE", 3, 3,
            { { "--case", nullptr, "tell capitals from small letters" },
                { "--under", "N", "only item N (0 is the first) and the items below it" }, force },
            "replace in the page files; prints every page rewritten", cmdReplace },
        { "renumber", "PROJECT", 1, 1,
            { { "--prefix", "P", "the page files' new names: P + number", true },
                { "--start", "S", "the first serial number (default 1)" }, force },
            "new serial numbers from S, page files named\nP + number; prints every file renamed", cmdRenumber },
        { "split", "FILE", 1, 1,
            { { "--keyword", "K", "cut before every line that begins with K", true },
                { "--prefix", "P", "the pieces' names: P + number", true } },
            "cut FILE at lines beginning with K; prints the\npieces written", cmdSplit },
        { "clean", "PROJECT FOLDER", 2, 2, { force },
            "move FOLDER's files that no item uses into the\npage folder's Backup folder; prints them", cmdClean },
        { "tag2", "PROJECT REFERENCE", 2, 2, { force },
            "set tag 2 of the items whose page file the\nREFERENCE project also uses", cmdTag2 },
        { "size", "PROJECT", 1, 1, { { "--save", "FILE", "write the report into FILE (Shift-JIS, CR LF)" } },
            "the size of the page files per top-level branch", cmdSize },
        { "output", "titles|all|paths PROJECT", 2, 2, {},
            "write the titles (PROJECT_Node.txt), all pages\n(_All.txt) or the page paths (_PathList.txt)\nbeside the project; prints the file written",
            cmdOutput },
    };
    return table;
}

int run(const std::vector<std::string>& args)
{
    // No words at all is a usage error: the full usage goes to stderr with the usage status.
    if (args.empty()) {
        std::fputs(fullUsage().c_str(), stderr);
        return kUsage;
    }
    const std::string& first = args[0];
    const auto& table = commandTable();
    // Names are matched exactly; a command cannot be abbreviated.
    const auto find = [&](const std::string& name) {
        return std::find_if(table.begin(), table.end(), [&](const CommandSpec& c) { return name == c.name; });
    };
    // No failure may end the program without its message: every exception
    // that reaches here is reported and the command fails.
    try {
        // Only the first word is checked for help here; a --help after a command name is read by
        // parseCommandLine.
        if (first == "--help" || first == "-h") {
            if (args.size() == 1) {
                std::fputs(fullUsage().c_str(), stdout);
                return kSuccess;
            }
            const auto command = find(args[1]);
            // "sheaf --help NAME" shows that command's usage; an unknown NAME or a further word is
            // a usage error.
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
            // The version goes through out(), so it is treated as Shift-JIS and written as UTF-8.
            out(std::string("sheaf ") + SHEAF_VERSION + "\n");
            return kSuccess;
        }
        // Any other word of two or more characters starting with '-' is refused before a command,
        // shown only up to '='; a lone "-" is looked up as a command name and reported as unknown.
        if (first.size() > 1 && first[0] == '-')
            return usageError("", "unknown option '" + first.substr(0, first.find('=')) + "'");
        const auto command = find(first);
        if (command == table.end())
            return usageError("", "unknown command '" + first + "'");
        Arguments parsed;
        // exit starts at kUsage and is set by parseCommandLine whenever it answers false.
        int exit = kUsage;
        if (!parseCommandLine(*command, std::vector<std::string>(args.begin() + 1, args.end()), parsed, exit))
            return exit;
        // The command's own exit status is returned as is.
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
    // Reached only after one of the handlers above.
    return kFailure;
}

} // namespace sheaf::cli
