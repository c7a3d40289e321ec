/*
 * Searches and walks an ordered list of entity ids in which visual markers sit among the real
 * selections. Remove and Contains treat both kinds alike, while GetLastUnflaggedId and an Iterator
 * told to skip pass over the markers.
 */
#include "gui/game/EntitySelection.h"

#include <algorithm>

namespace GGUI {

bool CEntitySelection::Remove(uint32_t id) {
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [id](const SEntry& entry) { return entry.EntityID == id; });
    if (found == m_entries.end())
        return false;
    // Erasing keeps the order of the rest, on which GetLastUnflaggedId depends; a second entry
    // with the same id stays.
    m_entries.erase(found);
    return true;
}

bool CEntitySelection::Contains(uint32_t id) const {
    return std::any_of(m_entries.begin(), m_entries.end(), [id](const SEntry& entry) { return entry.EntityID == id; });
}

// Searches from the back: with 5, 7 and a marker 9 the answer is 7.
uint32_t CEntitySelection::GetLastUnflaggedId() const {
    const auto found = std::find_if(m_entries.rbegin(), m_entries.rend(),
                                    [](const SEntry& entry) { return !entry.IsVisualMarker; });
    return found == m_entries.rend() ? 0 : found->EntityID;
}

void CEntitySelection::Iterator::Init(const CEntitySelection* selection, bool skipMarkers) {
    m_selection = selection;
    m_current = 0;
    m_skipMarkers = skipMarkers;
    m_first = true;
}

size_t CEntitySelection::Iterator::Seek(size_t index) const {
    const std::vector<SEntry>& entries = m_selection->m_entries;
    while (index < entries.size() && m_skipMarkers && entries[index].IsVisualMarker)
        ++index;
    return std::min(index, entries.size());
}

bool CEntitySelection::Iterator::Next() {
    if (!m_selection || m_selection->IsEmpty())
        return false;
    const size_t count = m_selection->m_entries.size();
    if (m_first) {
        m_current = Seek(0);
        if (m_current == count)
            return false;  // only markers: the next call starts over
        m_first = false;
        return true;
    }
    // Clamped to the count, so calls after the end keep answering false.
    m_current = Seek(std::min(m_current + 1, count));
    return m_current < count;
}

}  // namespace GGUI
