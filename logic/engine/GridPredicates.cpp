/*
 * Decides for a grid search whether a cell will do. The single-cell tests read the grid's flags
 * first and turn to moving targets or sectors only for cells that pass, at 100 world units per
 * cell. The area tests lay a precomputed set of cell runs over the grid instead. All of them read
 * m_grid, which must be set before the first test.
 */
#include "logic/engine/GridPredicates.h"

#include "logic/engine/GridAreaWalker.h"
#include "logic/engine/Landscape.h"

#include <algorithm>

namespace EGL {

bool CBlockingStatusPredicate::Test(int32_t x, int32_t y) {
    return m_grid->TestFlags(x, y, m_mask) == m_expected;
}

CFreePositionPredicate::CFreePositionPredicate(uint8_t mask, const CGLEEntity* exceptEntity, float radius,
                                               const ILandscapeEntities& entities)
    : CBlockingStatusPredicate(mask, false), m_exceptEntity(exceptEntity), m_radiusSquared(radius * radius),
      m_entities(entities) {}

bool CFreePositionPredicate::Test(int32_t x, int32_t y) {
    if (!CBlockingStatusPredicate::Test(x, y))
        return false;
    const C2DVector point{static_cast<float>(x) * 100.0f, static_cast<float>(y) * 100.0f};
    return !m_entities.IsMovingTargetNearCached(point, m_radiusSquared, m_exceptEntity, m_movingTargets);
}

CUnblockedInSectorPredicate::CUnblockedInSectorPredicate(uint8_t mask, uint32_t sector,
                                                         const CGLELandscape& landscape)
    : CBlockingStatusPredicate(mask, false), m_sector(sector), m_landscape(landscape) {}

bool CUnblockedInSectorPredicate::Test(int32_t x, int32_t y) {
    if (!CBlockingStatusPredicate::Test(x, y))
        return false;
    return m_landscape.GetSectorAt({static_cast<float>(x) * 100.0f, static_cast<float>(y) * 100.0f}) == m_sector;
}

CUnblockedInLargeSectorPredicate::CUnblockedInLargeSectorPredicate(uint32_t minimumCells,
                                                                   const CGLELandscape& landscape)
    : CBlockingStatusPredicate(CGrid::Blocked, false), m_minimumCells(minimumCells), m_landscape(landscape) {}

bool CUnblockedInLargeSectorPredicate::Test(int32_t x, int32_t y) {
    if (!CBlockingStatusPredicate::Test(x, y))
        return false;
    const uint32_t sector = m_landscape.GetSectorAt({static_cast<float>(x) * 100.0f, static_cast<float>(y) * 100.0f});
    // Sector 0 is turned away even when the minimum asked for is 0.
    if (sector == 0)
        return false;
    const int size = m_landscape.GetTiling().GetSectorSize(sector);
    // The sign is checked before the cast: a size of -1 would become 4294967295 and pass every
    // minimum.
    return size >= 0 && static_cast<uint32_t>(size) >= m_minimumCells;
}

// Gathers (y, x) pairs so that sorting yields row order, then joins neighbours: columns 1, 2 and 4
// of row 0 give the runs {0, 1, 2} and {0, 4, 4}. Without rectangles the shape is empty and counts
// as free everywhere.
std::vector<CCellRun> MakeCellShape(const std::vector<CLandscapeRect>& rects, float angle) {
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (const CLandscapeRect& rect : rects)
        for (CGridAreaWalker walker = CGridAreaWalker::FromRect({}, rect.cornerA, rect.cornerB, angle);
             walker.HasMore(); walker.Next()) {
            int32_t x = 0;
            int32_t y = 0;
            walker.GetCell(x, y);
            cells.emplace_back(y, x);
        }
    std::sort(cells.begin(), cells.end());
    // Overlapping rectangles yield a cell twice; the repeat would fail the dx1 + 1 test below and
    // open another run over it.
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    std::vector<CCellRun> runs;
    for (const auto& [y, x] : cells) {
        if (!runs.empty() && runs.back().dy == y && runs.back().dx1 + 1 == x)
            runs.back().dx1 = x;
        else
            runs.push_back({y, x, x});
    }
    return runs;
}

CUnblockedAreasPredicate::CUnblockedAreasPredicate(const std::vector<CLandscapeRect>& rects, float angle,
                                                   uint8_t mask)
    : m_shape(MakeCellShape(rects, angle)), m_mask(mask) {}

bool CUnblockedAreasPredicate::Test(int32_t x, int32_t y) {
    return IsShapeFree(x, y);
}

bool CUnblockedAreasPredicate::IsShapeFree(int32_t x, int32_t y) const {
    for (const CCellRun& run : m_shape)
        for (int32_t dx = run.dx0; dx <= run.dx1; ++dx)
            if (m_grid->TestFlags(x + dx, y + run.dy, m_mask))
                return false;
    return true;
}

bool CUnblockedBuildingAreasPredicate::Test(int32_t x, int32_t y) {
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            // Cast to uint32_t first, or a negative column would sign-extend over the row half:
            // column -1, row 2 packs to 0x00000002FFFFFFFF.
            const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(y + dy)) << 32 |
                                 static_cast<uint32_t>(x + dx);
            // The next cell to the right shares six of these nine positions. A kept result is not
            // refreshed, so flags changed after the first look go unseen.
            auto [it, inserted] = m_cache.try_emplace(key, false);
            if (inserted)
                it->second = IsShapeFree(x + dx, y + dy);
            if (!it->second)
                return false;
        }
    return true;
}

}  // namespace EGL
