#pragma once
// Running a named help compiler so that it never outlives us: it runs in a
// process group of its own that ends with us, whether we end by a signal we
// can catch (the group is killed, the temporary file removed) or by one we
// cannot (the compiler is killed by the kernel when its parent dies).
#include <string>
#include <vector>

namespace sheaf::help {

struct CompilerRun {
    int startError = 0; // errno when it could not be started
    int exitStatus = -1; // -1 when it did not end normally
    std::string output; // stdout and stderr together
};

// Runs program with the one argument in folder (native paths), stdin from
// /dev/null, and waits for it. While it runs, a SIGINT, SIGTERM or SIGHUP to
// us kills its group, removes the leftovers (native paths of temporary
// files, at most two) and ends us by that signal.
CompilerRun runCompiler(const std::string& program, const std::string& argument, const std::string& folder,
    const std::vector<std::string>& leftovers);

} // namespace sheaf::help
