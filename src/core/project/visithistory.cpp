/*
 * Keeps a log of visited tree indexes and a position in it; the step methods move the position and
 * set m_navigating, so recordVisit swallows the visit their selection causes.
 */
#include "core/project/visithistory.h"

namespace sheaf::project {

void VisitHistory::recordVisit(std::int32_t index)
{
    if (m_navigating) {
        m_navigating = false;
        return;
    }
    // Back turns on from the third visit: with entries {0, 5}, visiting 7 enables it; visiting 5
    // did not.
    if (m_entries.size() > 1) {
        m_backEnabled = true;
        m_forwardEnabled = false;
    }
    // The log is never cut at the current position: entries after it stay.
    m_entries.push_back(index);
    m_position = m_entries.size() - 1;
}

std::int32_t VisitHistory::stepBack()
{
    if (m_position == 0 || m_entries.empty())
        return -1;
    m_backEnabled = m_position > 1;
    m_forwardEnabled = true;
    m_navigating = true;
    --m_position;
    return m_entries[m_position];
}

std::int32_t VisitHistory::stepForward()
{
    if (m_position + 1 >= m_entries.size())
        return -1;
    m_backEnabled = true;
    m_forwardEnabled = m_position + 2 < m_entries.size();
    m_navigating = true;
    ++m_position;
    return m_entries[m_position];
}

} // namespace sheaf::project
