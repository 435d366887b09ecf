// Any bytes as an HTML page for the search's text extraction and the
// reference decoder: no crash, no read past the data, and the text is never
// longer than the page (every unit of it comes from at least one byte).
#include "core/html/htmltext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const sheaf::html::PageText page = sheaf::html::extractText(bytes);
    if (page.text.size() > size || page.title.size() > size)
        std::abort();
    (void)sheaf::html::decodeEntitiesSjis(bytes);
    return 0;
}
