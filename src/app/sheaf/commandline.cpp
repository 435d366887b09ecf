/*
 * Turns the command table into usage text and reads one subcommand's arguments with getopt_long.
 * Each option of a command is registered under kFirstOption plus its index in the command's list,
 * so a code from getopt_long leads straight back to its OptionSpec. Parsing runs getopt_long to
 * the end, then checks help, required options and operand counts, in that order.
 */
#include "app/sheaf/commandline.h"

#include "app/sheaf/commands.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>

namespace sheaf::cli {
namespace {

// getopt_long answers an option of the table with its index from here on,
// so that no option needs a letter of its own.
constexpr int kFirstOption = 256;
constexpr std::size_t kSynopsisWidth = 25;
constexpr std::size_t kOptionWidth = 22;

const char* const kExitStatus = "Exit status: 0 done, 1 failed (the message is on stderr), 2 usage error.\n";

std::string synopsis(const CommandSpec& c)
{
    std::string s = c.name;
    // An empty operands string adds nothing. Required options show bare, the others in brackets,
    // e.g. "renumber PROJECT --prefix P [--start S] [--force]".
    if (*c.operands)
        s += std::string(" ") + c.operands;
    for (const auto& o : c.options) {
        std::string part = o.name;
        if (o.value)
            part += std::string(" ") + o.value;
        s += o.required ? " " + part : " [" + part + "]";
    }
    return s;
}

// `text` line by line, every line indented by `indent` spaces.
std::string indented(const std::string& text, std::size_t indent)
{
    std::string result;
    std::size_t start = 0;
    // Every line, the last one too, ends with a newline; a final newline in text adds no empty
    // line, and empty text gives an empty result.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        result += std::string(indent, ' ') + text.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return result;
}

// "  left  text", the text starting at `width` or on the next line when left is too long.
std::string column(const std::string& left, const std::string& text, std::size_t width)
{
    const std::string head = "  " + left;
    // The left part needs room for at least one space after it; otherwise the text starts on the
    // next line, indented to width.
    if (head.size() + 1 > width)
        return head + "\n" + indented(text, width);
    const std::string body = indented(text, width);
    // Only empty text gives a body shorter than width, since any line is width spaces plus its
    // newline.
    if (body.size() < width)
        return head + "\n";
    // The first line's indent is replaced by the left part padded to width: with width 25, "  tree
    // PROJECT" (14 characters) gets 11 spaces before its text.
    return head + std::string(width - head.size(), ' ') + body.substr(width);
}

void printTo(FILE* stream, const std::string& text)
{
    std::fflush(stdout);
    std::fputs(text.c_str(), stream);
}

std::string valueOptionName(const CommandSpec& c, int code)
{
    // Callers pass only table codes or 'h'; any code outside the table names --help.
    if (code >= kFirstOption && static_cast<std::size_t>(code - kFirstOption) < c.options.size())
        return c.options[static_cast<std::size_t>(code - kFirstOption)].name;
    return "--help";
}

// The message for a word getopt_long did not take as one of the command's options.
std::string unknownOption(const CommandSpec& c, const std::string& word)
{
    const std::string name = word.substr(0, word.find('='));
    // getopt_long takes an unambiguous prefix of a long option, so a "--" word that starts several
    // of the command's options is reported as ambiguous, with the candidates listed.
    if (name.rfind("--", 0) == 0) {
        std::vector<std::string> candidates;
        for (const auto& o : c.options)
            if (std::string(o.name).rfind(name, 0) == 0)
                candidates.push_back(o.name);
        if (candidates.size() > 1) {
            std::string list;
            for (const auto& n : candidates)
                list += (list.empty() ? "" : ", ") + n;
            return "option '" + name + "' is ambiguous (" + list + ")";
        }
    }
    std::string message = "unknown option '" + name + "'";
    // A single-dash word, for example "-5" meant as an operand, gets the hint.
    if (word.size() > 1 && word[0] == '-' && word[1] != '-')
        message += " (an operand that begins with '-' goes after '--')";
    return message;
}

} // namespace

std::string fullUsage()
{
    std::string text = "usage: sheaf COMMAND [OPTIONS] [--] OPERANDS\n"
                       "       sheaf COMMAND --help\n"
                       "       sheaf --help | --version\n"
                       "Commands:\n";
    for (const auto& c : commandTable())
        text += column(synopsis(c), c.summary, kSynopsisWidth);
    text += "Options and operands may come in any order; \"--\" ends the options.\n"
            "--option=VALUE is the same as --option VALUE. Commands that change a project\n"
            "refuse while another program has it open; --force goes on all the same.\n";
    text += kExitStatus;
    return text;
}

std::string commandUsage(const CommandSpec& c)
{
    std::string text = "usage: sheaf " + synopsis(c) + "\n" + c.summary + "\n";
    text += "\nOptions:\n";
    for (const auto& o : c.options)
        text += column(
            std::string(o.name) + (o.value ? std::string(" ") + o.value : std::string()), o.help, kOptionWidth);
    text += column("-h, --help", "show this help and exit", kOptionWidth);
    text += "\"--\" ends the options; an operand after it may begin with \"-\".\n";
    text += kExitStatus;
    return text;
}

int usageError(const std::string& command, const std::string& message)
{
    const std::string name = command.empty() ? "sheaf" : "sheaf " + command;
    printTo(stderr, name + ": " + message + "\nTry '" + name + " --help' for more information.\n");
    return kUsage;
}

bool parseCommandLine(const CommandSpec& c, const std::vector<std::string>& args, Arguments& parsed, int& exit)
{
    // getopt_long wants argv as C strings it may point into.
    std::vector<std::string> words;
    // argv[0] is only a placeholder, as getopt_long starts at index 1 and opterr is 0; argv points
    // into words, which must stay unchanged until parsing ends.
    words.push_back(std::string("sheaf ") + c.name);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    std::vector<option> longOptions;
    for (std::size_t i = 0; i < c.options.size(); ++i)
        longOptions.push_back({ c.options[i].name + 2, c.options[i].value ? required_argument : no_argument, nullptr,
            kFirstOption + static_cast<int>(i) });
    longOptions.push_back({ "help", no_argument, nullptr, 'h' });
    longOptions.push_back({ nullptr, 0, nullptr, 0 });

    parsed = Arguments {};
    parsed.command = c.name;
    bool help = false;
    // "-" first: operands come back in their place (code 1), whatever
    // POSIXLY_CORRECT says; ":" first after it: a missing value is told
    // apart from an unknown option, and getopt itself prints nothing.
    ::opterr = 0;
    ::optind = 0;
    // With optind set to 0, glibc's getopt starts over and rereads its option string, so an
    // earlier parse in the same process leaves no state behind.
    for (;;) {
        // The word getopt_long is about to read, kept for the messages; optind is 0 before the
        // first call, hence the max.
        const int word = std::max(::optind, 1);
        const int code = ::getopt_long(argc, argv.data(), "-:h", longOptions.data(), nullptr);
        if (code == -1)
            break;
        if (code == 1) {
            parsed.operands.emplace_back(::optarg);
        } else if (code == 'h') {
            help = true;
        } else if (code >= kFirstOption) {
            const OptionSpec& o = c.options[static_cast<std::size_t>(code - kFirstOption)];
            if (o.value)
                parsed.values[o.name] = ::optarg;
            else
                parsed.flags.insert(o.name);
        } else if (code == ':') {
            const std::string name = valueOptionName(c, ::optopt);
            const auto o
                = std::find_if(c.options.begin(), c.options.end(), [&](const OptionSpec& s) { return name == s.name; });
            exit = usageError(c.name,
                "option '" + name + "' needs a value"
                    + (o != c.options.end() ? std::string(" (") + o->value + ")" : ""));
            return false;
        } else if (::optopt >= kFirstOption || (::optopt == 'h' && words[word].rfind("--", 0) == 0)) {
            exit = usageError(c.name, "option '" + valueOptionName(c, ::optopt) + "' takes no value");
            return false;
        } else {
            // An unknown short option leaves optind on its word until the
            // word's last letter; an unknown long one has moved past it.
            const std::string& bad = ::optopt != 0 ? words[word] : words[::optind - 1];
            exit = usageError(c.name, unknownOption(c, bad));
            return false;
        }
    }
    // Words after "--" are left past optind and are all operands, even those that begin with "-".
    for (int i = ::optind; i < argc; ++i)
        parsed.operands.push_back(words[i]);

    // Help is answered only after the whole line was read, so it wins over a missing option or
    // operand but not over an error found while reading.
    if (help) {
        printTo(stdout, commandUsage(c));
        exit = kSuccess;
        return false;
    }
    for (const auto& o : c.options)
        if (o.required && !parsed.values.count(o.name)) {
            exit = usageError(c.name, std::string("missing option '") + o.name + " " + o.value + "'");
            return false;
        }
    if (parsed.operands.size() < c.minOperands) {
        std::string wanted = c.operands;
        exit = usageError(c.name, "missing operand: expected " + wanted);
        return false;
    }
    if (parsed.operands.size() > c.maxOperands) {
        // The first extra operand is named: "sheaf list a b" reports 'b'.
        exit = usageError(c.name, "unexpected operand '" + parsed.operands[c.maxOperands] + "'");
        return false;
    }
    return true;
}

} // namespace sheaf::cli
