/*
 * Gives the display read access to the terrain grids and access to their change records, whether
 * the grids come from a landscape or were passed in loose. Every getter asks Grids() for the
 * current pointers and then takes a view or a record from the one grid it needs. A missing grid
 * gives an empty view or a null record, so callers must test for both.
 */
#include "logic/engine/TerrainDisplay.h"

#include "logic/engine/Grid.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/engine/TerrainVertexColors.h"

namespace EGL {

// The constructor used decides the source: m_landscape is null only for loose grids. With a
// landscape all four pointers are set, and they are fetched anew at each call because a kept
// pointer would dangle once the landscape replaced a grid.
STerrainGrids CTerrainDisplay::Grids() const {
    if (!m_landscape)
        return m_grids;
    return {&m_landscape->GetTerrainHiRes(), &m_landscape->GetTerrainLowRes(), &m_landscape->GetVertexColors(),
            &m_landscape->GetGrid()};
}

// The view points into the grid's own node storage, so it must not be kept across a load or a
// replacement of the grid.
STerrainHeightsView CTerrainDisplay::GetHeights() const {
    const STerrainGrids grids = Grids();
    return grids.hiRes ? grids.hiRes->GetView() : STerrainHeightsView{};
}

STerrainLowResView CTerrainDisplay::GetLowRes() const {
    const STerrainGrids grids = Grids();
    return grids.lowRes ? grids.lowRes->GetView() : STerrainLowResView{};
}

SVertexColorsView CTerrainDisplay::GetVertexColors() const {
    const STerrainGrids grids = Grids();
    return grids.colors ? grids.colors->GetView() : SVertexColorsView{};
}

SBlockingView CTerrainDisplay::GetBlocking() const {
    const STerrainGrids grids = Grids();
    return grids.blocking ? grids.blocking->GetView() : SBlockingView{};
}

// The record lives inside the grid object, and the pointer ends with it.
CChangeRecord* CTerrainDisplay::GetHeightChanges() {
    const STerrainGrids grids = Grids();
    return grids.hiRes ? &grids.hiRes->GetChanges() : nullptr;
}

// Terrain types, water levels and water types share one grid but have separate records, so a
// change of one does not flag the others.
CChangeRecord* CTerrainDisplay::GetTerrainTypeChanges() {
    const STerrainGrids grids = Grids();
    return grids.lowRes ? &grids.lowRes->GetTerrainTypeChanges() : nullptr;
}

CChangeRecord* CTerrainDisplay::GetWaterLevelChanges() {
    const STerrainGrids grids = Grids();
    return grids.lowRes ? &grids.lowRes->GetWaterLevelChanges() : nullptr;
}

CChangeRecord* CTerrainDisplay::GetWaterTypeChanges() {
    const STerrainGrids grids = Grids();
    return grids.lowRes ? &grids.lowRes->GetWaterTypeChanges() : nullptr;
}

CChangeRecord* CTerrainDisplay::GetColorChanges() {
    const STerrainGrids grids = Grids();
    return grids.colors ? &grids.colors->GetChanges() : nullptr;
}

}  // namespace EGL
