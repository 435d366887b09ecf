// Any bytes as a compiled help file, as the help viewer and the help search
// read one: open, list, read every object (those of skipped listing chunks
// too), parse the contents and index site maps. A damaged file may only end
// in ChmError; no crash, no endless loop, no allocation beyond what the file
// can hold.
#include "core/chm/chmfile.h"
#include "core/chm/chmreader.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace sheaf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const chm::ChmReader reader
            = chm::ChmReader::fromBytes(std::string(reinterpret_cast<const char*>(data), size), "fuzz.chm");
        std::size_t bytes = 0;
        for (const chm::ChmEntry& entry : reader.entries()) {
            try {
                bytes += reader.read(entry).size();
            } catch (const chm::ChmError&) {
            }
        }
        (void)reader.listing();
        for (const std::string& list : { reader.system().contentsFile, reader.system().indexFile }) {
            try {
                if (const auto text = reader.read("/" + list))
                    bytes += chm::parseSitemap(*text).size();
            } catch (const chm::ChmError&) {
            }
        }
        (void)bytes;
    } catch (const chm::ChmError&) {
    }
    return 0;
}
