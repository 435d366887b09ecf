// Any bytes as a change journal: no crash, no read past the data, and a
// journal that parses writes back to bytes that parse to the same journal.
#include "core/project/journal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool same(const sheaf::project::ChangeJournal& a, const sheaf::project::ChangeJournal& b)
{
    if (a.direction != b.direction || a.entries.size() != b.entries.size() || a.projectFile != b.projectFile
        || a.projectBytes != b.projectBytes || a.legacyToRemove != b.legacyToRemove)
        return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i)
        if (a.entries[i].from != b.entries[i].from || a.entries[i].temporary != b.entries[i].temporary
            || a.entries[i].to != b.entries[i].to)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto journal = sheaf::project::ChangeJournal::parse(bytes);
    if (!journal)
        return 0;
    const auto again = sheaf::project::ChangeJournal::parse(journal->text());
    if (!again || !same(*journal, *again))
        std::abort();
    return 0;
}
