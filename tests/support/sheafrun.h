#pragma once
// Running the sheaf command (SHEAF_BIN) in a shell, as a user or a script would.
#include "support/tempdir.h"

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace sheaf::test {

// s as one shell word.
inline std::string shellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct CommandResult {
    int status;
    std::string out;
    std::string err;
};

#ifdef SHEAF_BIN
// sheaf with args in dir, after the shell set-up given (a ulimit, say); a
// command that hangs is stopped after timeoutSeconds and shows as status 124.
inline CommandResult runSheaf(
    const TempDir& dir, const std::vector<std::string>& args, const std::string& setup = "", int timeoutSeconds = 60)
{
    std::string cmd = "cd " + shellQuote(dir.path()) + " && " + setup + " timeout " + std::to_string(timeoutSeconds)
        + " " + shellQuote(SHEAF_BIN);
    for (const auto& a : args)
        cmd += " " + shellQuote(a);
    // No terminal on stdin, as in a script, even when the tests run from one.
    cmd += " </dev/null >" + shellQuote(dir.file(".out")) + " 2>" + shellQuote(dir.file(".err"));
    const int raw = std::system(cmd.c_str());
    return { WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readBytes(dir.file(".out")), readBytes(dir.file(".err")) };
}
#endif

} // namespace sheaf::test
