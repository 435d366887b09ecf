#pragma once
// Building a project's help, in the one order that the command and the
// compile dialog share: refuse early (compiler, outline, missing pages), let
// the caller act once every check has passed, take the help lock, write the
// three files, compile and check the compiled file.
#include "core/help/helpcompiler.h"
#include "core/help/helpproject.h"
#include "core/project/filedata.h"

#include <optional>
#include <string>

namespace sheaf::help {

// What the caller is told as the build goes; every step may be left as it is.
class HelpBuildSteps {
public:
    virtual ~HelpBuildSteps() = default;
    // Before the pages are looked for in the html folder.
    virtual void checkingPages(std::size_t /*items*/) { }
    // Every check passed and nothing is written yet: the last moment for the
    // caller to change the items it passed in (keywords) or report on them
    // (links); the files are written from the items as they are then.
    virtual void checked(const project::ItemList& /*items*/) { }
    // Told as each of the three files is written; nullptr for none.
    virtual HelpProgress* writing() { return nullptr; }
    virtual void compiling() { }
};

struct HelpBuildResult {
    enum class Outcome {
        Refused, // a check or the help lock said no; nothing was written
        Written, // the three files are written; no compile was asked for
        Compiled, // compiled and checked
        CompileFailed, // the three files are written; the compile did not give a whole help file
    };
    Outcome outcome = Outcome::Refused;
    std::string problem; // for Refused and CompileFailed, the message the user is shown
    std::string compilerOutput; // CompileFailed: what a named compiler wrote (UTF-8)
    HelpFiles files;
};

// compiler: the outside compiler's path, or empty for the built-in one;
// compile false writes the three files only. Throws SheafError when a file
// cannot be written.
HelpBuildResult buildHelp(const std::string& projectPath, const project::ItemList& items, const std::string& compiler,
    bool compile, HelpBuildSteps& steps);

} // namespace sheaf::help
