#pragma once

#include "logic/engine/EntityPredicate.h"
#include "logic/engine/Grid.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace EGL {
class CGLELandscape;
}

namespace GGL {

// Passes camps of one sector that have a free slot. The search that uses it
// filters by player and position itself.
class CCampWithFreeSlotPredicate : public EGL::IGLEEntityPredicate {
public:
    CCampWithFreeSlotPredicate(int32_t player, int32_t sector, const EGL::C2DVector& position);
    bool Test(const EGL::CGLEEntity& entity) const override;

private:
    int32_t m_sector;
    uint32_t m_campType;
};

// Accepts a cell where a camp can be founded: its 7 x 7 square is on the grid
// and free under mask 5, the cell lies in the held sector, the 9 x 9 square
// of cells around is in the world and dry, and no camp stands on it.
class CPotentialCampSitePredicate : public EGL::IGridPositionPredicate {
public:
    static constexpr int32_t HalfSize = 4;
    static constexpr uint8_t Mask = 5;

    CPotentialCampSitePredicate(const EGL::CGLELandscape& landscape, uint32_t sector);
    bool Test(int32_t x, int32_t y) override;

private:
    bool IsDryAndFree(int32_t x, int32_t y) const;

    const EGL::CGLELandscape& m_landscape;
    uint32_t m_sector;
    uint32_t m_campType;
};

// The nearest cell around (x, y), within 250 rings, where a camp can be
// founded for the sector; false (and (-1, -1)) when there is none.
bool FindCampSite(const EGL::CGLELandscape& landscape, int32_t x, int32_t y, uint32_t sector, int32_t& outX,
                  int32_t& outY);

}  // namespace GGL
