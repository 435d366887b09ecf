// Any bytes as an HTML page for the link check's scan: no crash, no read
// past the data; every target found splits into its parts.
#include "core/html/htmllinks.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const sheaf::html::PageLinks links = sheaf::html::scanLinks(bytes);
    for (const std::string& target : links.targets)
        (void)sheaf::html::splitTarget(target);
    return 0;
}
