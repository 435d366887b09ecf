#pragma once
#include "core/project/filedata.h"

#include <optional>
#include <string>

namespace sheaf::project {

class Outline;

// Builds the outline from the records' levels, in list order.
class TreeBuilder {
public:
    explicit TreeBuilder(Outline& outline)
        : m_outline(outline)
    {
    }

    // Appends one node per record to the (emptied) outline. Throws SheafError
    // "TreeBuilder:Execute error" when the list is empty. A record whose level
    // jumps by more than one stops the build: the nodes added so far stay and
    // the answer is the warning to show ("Execute:" + "Execute error").
    // Negative levels count as 0.
    std::optional<std::string> execute(const ItemList& items);
    // How many records, from the front of the list, the last Execute gave a
    // node; the rest have none.
    std::size_t attached() const { return m_attached; }

private:
    Outline& m_outline;
    std::size_t m_attached = 0;
};

} // namespace sheaf::project
