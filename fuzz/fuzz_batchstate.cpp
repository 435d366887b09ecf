// Any bytes as the html folder's state file: no crash, no read past the
// data, and asking it about names and stamps never fails.
#include "core/publish/batchstate.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The fingerprint the seeds are written under, so that the fuzzer gets
    // past the first line.
    const std::string fingerprint = "fuzz";
    std::string text(reinterpret_cast<const char*>(data), size);
    const sheaf::publish::BatchState state = sheaf::publish::BatchState::parse(text, fingerprint);
    sheaf::fs::FileStamp stamp { 1, 2, 3, 4 };
    for (const char* name : { "P0000001.htm", "a.htm", "" }) {
        (void)state.knows(name);
        (void)state.upToDate(name, "/p/a.txt", stamp, stamp);
    }
    return 0;
}
