/*
 * Finds the landscape being edited and tells whether a cell lies on its low- or high-resolution
 * grid.
 */
#include "logic/engine/EditingCells.h"

#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"

namespace EGL {

CGLELandscape* EditedLandscape() {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    return world ? world->GetLandscape() : nullptr;
}

bool IsOnLowRes(const CGLELandscape& landscape, CEditCell cell) {
    const CGLETerrainLowRes& lowRes = landscape.GetTerrainLowRes();
    // The coordinates are unsigned, so the upper bound is enough: a -1 converted to uint32_t is
    // huge and fails. Size 64 accepts 0 to 63.
    return cell.x < lowRes.GetSizeX() && cell.y < lowRes.GetSizeY();
}

bool IsOnHiRes(const CGLELandscape& landscape, CEditCell cell) {
    const CGLETerrainHiRes& hiRes = landscape.GetTerrainHiRes();
    return cell.x < hiRes.GetSizeX() && cell.y < hiRes.GetSizeY();
}

}  // namespace EGL
