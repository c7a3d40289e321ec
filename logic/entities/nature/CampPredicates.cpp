/*
 * Decides which existing camps a camper may join and where a new camp may stand.
 * CCampWithFreeSlotPredicate filters entities and leaves the question of a free place to the camp
 * itself, by event. CPotentialCampSitePredicate judges single grid cells, and FindCampSite hands
 * it to the grid's spiral search. Both look up the camp type once, when constructed.
 */
#include "logic/entities/nature/CampPredicates.h"

#include "logic/engine/Entity.h"
#include "logic/engine/EntityQueries.h"
#include "logic/engine/Landscape.h"
#include "logic/entities/nature/CampBehavior.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/WorkerEventIds.h"

namespace GGL {

namespace {

constexpr int32_t SearchRings = 250;
// World units per grid cell: cell (12, 7) stands for the world point (1200, 700).
constexpr float CellSize = 100.0f;

}  // namespace

CCampWithFreeSlotPredicate::CCampWithFreeSlotPredicate(int32_t /*player*/, int32_t sector,
                                                       const EGL::C2DVector& /*position*/)
    : m_sector(sector), m_campType(GetCampEntityType()) {}

bool CCampWithFreeSlotPredicate::Test(const EGL::CGLEEntity& entity) const {
    // Sector and query run through the entity's own (non-const) operations.
    auto& camp = const_cast<EGL::CGLEEntity&>(entity);
    // Type and sector are compared before the event is sent, so only camps of the right sector are
    // asked. A camp type of 0 passes nothing.
    if (m_campType == 0 || camp.GetType() != m_campType || camp.GetSector() != m_sector)
        return false;
    EGL::CEventGetValueBool free(CampEvents::HasFreeSlot);
    camp.DispatchEvent(free);
    return free.GetValue();
}

CPotentialCampSitePredicate::CPotentialCampSitePredicate(const EGL::CGLELandscape& landscape, uint32_t sector)
    : m_landscape(landscape), m_sector(sector), m_campType(GetCampEntityType()) {}

bool CPotentialCampSitePredicate::Test(int32_t x, int32_t y) {
    // All tests must hold; the sector is the cheapest, so it goes first.
    const EGL::C2DVector cell{static_cast<float>(x) * CellSize, static_cast<float>(y) * CellSize};
    // Without a grid no cell passes. The costly scan in IsDryAndFree runs only for cells that got
    // through these tests.
    if (!m_grid || m_landscape.GetSectorAt(cell) != m_sector || m_grid->IsSquareBlocked(x, y, HalfSize, Mask))
        return false;
    return IsDryAndFree(x, y);
}

// For cell (50, 60) the corners are (4600, 5600) and (5400, 6400), and the loops visit columns 46
// to 54 and rows 56 to 64, 81 cells in all.
bool CPotentialCampSitePredicate::IsDryAndFree(int32_t x, int32_t y) const {
    const EGL::C2DVector low{static_cast<float>(x - HalfSize) * CellSize, static_cast<float>(y - HalfSize) * CellSize};
    const EGL::C2DVector high{static_cast<float>(x + HalfSize) * CellSize,
                              static_cast<float>(y + HalfSize) * CellSize};
    // Both corners are tested first, so the water lookups run only when the two of them lie in the
    // world.
    if (!m_landscape.IsInWorld(low) || !m_landscape.IsInWorld(high))
        return false;
    for (int32_t cy = y - HalfSize; cy <= y + HalfSize; ++cy)
        for (int32_t cx = x - HalfSize; cx <= x + HalfSize; ++cx)
            if (m_landscape.IsBelowWater(cx, cy))
                return false;
    const EGL::CGLEEntityTypePredicate camps(m_campType);
    EGL::CGLEEntityAreaIterator others(low, high, &camps);
    // One camp in the same rectangle is enough to refuse the cell, so the iterator is advanced
    // only once.
    return !others.Next();
}

bool FindCampSite(const EGL::CGLELandscape& landscape, int32_t x, int32_t y, uint32_t sector, int32_t& outX,
                  int32_t& outY) {
    CPotentialCampSitePredicate site(landscape, sector);
    return landscape.GetGrid().SpiralSearch(x, y, outX, outY, SearchRings, site);
}

}  // namespace GGL
