// sheaf-genproject DIR NAME COUNT [--pages [BYTES]]: writes a large project
// (and its page files) for trying the programs and the benchmarks on.
// sheaf-genproject DIR NAME COUNT --fuzz [SEED]: the pages are random pieces
// of markup (generateFuzzPage) and the project has HTML settings that use
// every setting: for comparing the converter's output before and after a change.
#include "projectgen.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/project/project.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fputs("usage: sheaf-genproject DIR NAME COUNT [--pages [BYTES] | --fuzz [SEED]]\n", stderr);
        return 2;
    }
    const bool fuzz = argc > 4 && std::string(argv[4]) == "--fuzz";
    const bool pages = argc > 4 && std::string(argv[4]) == "--pages";
    const std::size_t bytes = argc > 5 ? std::strtoul(argv[5], nullptr, 10) : 2048;
    try {
        const std::string path = sheaf::bench::generateProject(
            sheaf::fs::fromNative(argv[1]), argv[2], std::strtoul(argv[3], nullptr, 10), pages || fuzz, bytes);
        if (fuzz) {
            const auto seed = static_cast<std::uint32_t>(argc > 5 ? std::strtoul(argv[5], nullptr, 10) : 1);
            sheaf::project::Project project;
            project.open(path);
            for (std::size_t i = 0; i < project.outline.size(); ++i)
                std::ofstream(sheaf::fs::toNative(project.outline.nodeAt(i)->data->sFileName), std::ios::binary)
                    << sheaf::bench::generateFuzzPage(seed * 100003u + static_cast<std::uint32_t>(i));
            std::ofstream(sheaf::fs::toNative(project.paths.htmlIniPath), std::ios::binary)
                << sheaf::bench::fuzzSettings();
        }
        std::printf("%s\n", sheaf::fs::toNative(path).c_str());
    } catch (const sheaf::SheafError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
