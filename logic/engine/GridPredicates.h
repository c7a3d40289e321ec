#pragma once

#include "logic/engine/Grid.h"
#include "logic/engine/LandscapeEntities.h"
#include "logic/engine/MovingTargetCache.h"

#include <cstdint>
#include <map>
#include <vector>

namespace EGL {

class CGLEEntity;
class CGLELandscape;

// Accepts cells whose blocking for the mask is as expected.
class CBlockingStatusPredicate : public IGridPositionPredicate {
public:
    CBlockingStatusPredicate(uint8_t mask, bool expected) : m_mask(mask), m_expected(expected) {}
    bool Test(int32_t x, int32_t y) override;

protected:
    uint8_t m_mask;
    bool m_expected;
};

// Accepts unblocked cells that no other moving entity is heading for (target
// closer than the radius to the cell's world point). For one search: the
// moving entities are gathered at the first unblocked cell.
class CFreePositionPredicate : public CBlockingStatusPredicate {
public:
    CFreePositionPredicate(uint8_t mask, const CGLEEntity* exceptEntity, float radius,
                           const ILandscapeEntities& entities);
    bool Test(int32_t x, int32_t y) override;

private:
    const CGLEEntity* m_exceptEntity;
    float m_radiusSquared;
    const ILandscapeEntities& m_entities;
    CMovingTargetCache m_movingTargets;
};

// Accepts unblocked cells of one sector.
class CUnblockedInSectorPredicate : public CBlockingStatusPredicate {
public:
    CUnblockedInSectorPredicate(uint8_t mask, uint32_t sector, const CGLELandscape& landscape);
    bool Test(int32_t x, int32_t y) override;

private:
    uint32_t m_sector;
    const CGLELandscape& m_landscape;
};

// Accepts walkable cells whose sector has at least minimumCells cells.
class CUnblockedInLargeSectorPredicate : public CBlockingStatusPredicate {
public:
    CUnblockedInLargeSectorPredicate(uint32_t minimumCells, const CGLELandscape& landscape);
    bool Test(int32_t x, int32_t y) override;

private:
    uint32_t m_minimumCells;
    const CGLELandscape& m_landscape;
};

// A set of cells relative to a position, as runs within rows.
struct CCellRun {
    int32_t dy;
    int32_t dx0;
    int32_t dx1;  // included
};

// The cells that blocking rectangles turned by angle cover, relative to the cell of their base.
std::vector<CCellRun> MakeCellShape(const std::vector<CLandscapeRect>& rects, float angle);

// Accepts cells where every cell of the shape is on the grid and not blocked for the mask.
class CUnblockedAreasPredicate : public IGridPositionPredicate {
public:
    CUnblockedAreasPredicate(const std::vector<CLandscapeRect>& rects, float angle, uint8_t mask);
    bool Test(int32_t x, int32_t y) override;

protected:
    bool IsShapeFree(int32_t x, int32_t y) const;

    std::vector<CCellRun> m_shape;
    uint8_t m_mask;
};

// Accepts cells where the shape is free at all nine positions of the 3 x 3
// block around; results per position are kept for the predicate's life.
class CUnblockedBuildingAreasPredicate : public CUnblockedAreasPredicate {
public:
    using CUnblockedAreasPredicate::CUnblockedAreasPredicate;
    bool Test(int32_t x, int32_t y) override;

private:
    // Ordered by packed position, so the cache does not depend on addresses.
    std::map<uint64_t, bool> m_cache;
};

}  // namespace EGL
