/*
 * Collects the regions marked in a frame as stamps, a list of entries and running bounds. Reset
 * must come before a frame's marks: it advances the stamp that Mark writes and IsVisible compares,
 * so older marks lapse without clearing the table.
 */
#include "display/VisibleRegionGrid.h"

#include <algorithm>

namespace ED {

void CVisibleRegionGrid::Reset() {
    ++m_frame;
    // Minima start above and maxima below every valid index, so the first Mark sets both.
    m_minRegionX = MaxRegions;
    m_minRegionY = MaxRegions;
    m_maxRegionX = -1;
    m_maxRegionY = -1;
    m_minCellX = MaxCells + 1;
    m_minCellY = MaxCells + 1;
    m_endCellX = -1;
    m_endCellY = -1;
    m_entries.clear();
}

void CVisibleRegionGrid::Mark(int32_t regionX, int32_t regionY, const SCellRect& cells, uint32_t mask) {
    m_stamps[static_cast<size_t>(regionX + regionY * MaxRegions)] = m_frame;
    m_minRegionX = std::min(m_minRegionX, regionX);
    m_minRegionY = std::min(m_minRegionY, regionY);
    m_maxRegionX = std::max(m_maxRegionX, regionX);
    m_maxRegionY = std::max(m_maxRegionY, regionY);
    // Region 2 with cells 4 to 20 covers grid cells 68 to 84, the end exclusive.
    m_minCellX = std::min(m_minCellX, regionX * 32 + cells.x0);
    m_minCellY = std::min(m_minCellY, regionY * 32 + cells.y0);
    m_endCellX = std::max(m_endCellX, regionX * 32 + cells.x1);
    m_endCellY = std::max(m_endCellY, regionY * 32 + cells.y1);
    // A region marked twice gets two entries; their masks are not merged.
    m_entries.push_back({regionX, regionY, mask});
}

bool CVisibleRegionGrid::IsVisible(int32_t regionX, int32_t regionY) const {
    // The table is filled with 0, so without the first test every region would match before the
    // first Reset.
    return m_frame != 0 && GetRegionStamp(regionX, regionY) == m_frame;
}

}  // namespace ED
