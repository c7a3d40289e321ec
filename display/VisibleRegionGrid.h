#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ED {

// The landscape regions seen in this frame. The region manager resets and
// fills it each frame; the visible-entity manager and the render passes
// read it. Regions are 32 x 32 cells, at most 24 on an axis.
class CVisibleRegionGrid {
public:
    static constexpr int32_t MaxRegions = 24;
    static constexpr int32_t MaxCells = MaxRegions * 32;

    // One visible region; bit (4 * bx + by) of the mask stands for its
    // 8 x 8-cell block (bx, by); 0xFFFF is the whole region.
    struct SEntry {
        int32_t regionX = 0;
        int32_t regionY = 0;
        uint32_t mask = 0;
    };

    // Cells of a region, relative to its corner; the end is one past the last.
    struct SCellRect {
        int32_t x0 = 0;
        int32_t y0 = 0;
        int32_t x1 = 0;
        int32_t y1 = 0;
    };

    CVisibleRegionGrid() { m_stamps.fill(0); }

    // Starts a new frame: the stamp moves on, bounds and entries are emptied.
    void Reset();
    // Marks region (x, y), which must lie in the table, as seen with the
    // given block mask; `cells` are the region's visible cells.
    void Mark(int32_t regionX, int32_t regionY, const SCellRect& cells, uint32_t mask);

    // True when the region was marked in this frame.
    bool IsVisible(int32_t regionX, int32_t regionY) const;
    uint32_t GetFrameStamp() const { return m_frame; }
    uint32_t GetRegionStamp(int32_t regionX, int32_t regionY) const {
        return m_stamps[static_cast<size_t>(regionX + regionY * MaxRegions)];
    }
    const std::vector<SEntry>& GetEntries() const { return m_entries; }

    // Region bounds (inclusive; min 24 and max -1 when empty) and cell
    // bounds (min inclusive, end exclusive; 769 and -1 when empty).
    int32_t GetMinRegionX() const { return m_minRegionX; }
    int32_t GetMinRegionY() const { return m_minRegionY; }
    int32_t GetMaxRegionX() const { return m_maxRegionX; }
    int32_t GetMaxRegionY() const { return m_maxRegionY; }
    int32_t GetMinCellX() const { return m_minCellX; }
    int32_t GetMinCellY() const { return m_minCellY; }
    int32_t GetEndCellX() const { return m_endCellX; }
    int32_t GetEndCellY() const { return m_endCellY; }

private:
    uint32_t m_frame = 0;
    std::array<uint32_t, MaxRegions * MaxRegions> m_stamps{};
    int32_t m_minRegionX = MaxRegions;
    int32_t m_minRegionY = MaxRegions;
    int32_t m_maxRegionX = -1;
    int32_t m_maxRegionY = -1;
    int32_t m_minCellX = MaxCells + 1;
    int32_t m_minCellY = MaxCells + 1;
    int32_t m_endCellX = -1;
    int32_t m_endCellY = -1;
    std::vector<SEntry> m_entries;
};

}  // namespace ED
