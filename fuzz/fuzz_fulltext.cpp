// Any bytes as a full-text index: reading every entry and searching must not
// crash nor read outside the bytes, only give FullTextFormatError. The same
// bytes as Shift-JIS page text: the index built from them reads back, and
// each of its terms finds the topic.
#include "core/chm/fulltextindex.h"
#include "core/chm/fulltextreader.h"
#include "core/text/sjis.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const sheaf::chm::FullTextIndexReader reader(bytes);
        reader.entries();
        reader.search(bytes.substr(0, 4));
        reader.search("a", true, true);
    } catch (const sheaf::chm::FullTextFormatError&) {
    }

    const std::u16string text = sheaf::sjis::toUtf16(bytes);
    const std::string index = sheaf::chm::buildFullTextIndex({ { 3, text.substr(0, 8), text } });
    const sheaf::chm::FullTextIndexReader reader(index);
    for (const auto& entry : reader.entries())
        if (!entry.inTitle && reader.search(entry.term) != std::vector<std::uint32_t> { 3 })
            std::abort();
    return 0;
}
