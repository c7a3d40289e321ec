/*
 * Reads and writes the water type and water level of single low-resolution cells. Each call
 * fetches the edited landscape anew and checks the cell before it touches the low-resolution
 * terrain, which holds both values. Nothing is kept between calls.
 */
#include "logic/engine/GLEWaterEditing.h"

#include "logic/engine/EditingCells.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TerrainLowRes.h"

namespace EGL {

// The result is true even when there is no landscape or the cell is off the grid, so it does not
// tell whether anything was written.
bool CGLEWaterEditing::SetWaterType(CEditCell lowResCell, uint8_t type) {
    CGLELandscape* landscape = EditedLandscape();
    if (landscape && IsOnLowRes(*landscape, lowResCell))
        landscape->GetTerrainLowRes().SetWaterType(static_cast<int32_t>(lowResCell.x),
                                                   static_cast<int32_t>(lowResCell.y), type);
    return true;
}

void CGLEWaterEditing::SetWaterLevel(CEditCell lowResCell, uint16_t level) {
    CGLELandscape* landscape = EditedLandscape();
    if (landscape && IsOnLowRes(*landscape, lowResCell))
        landscape->GetTerrainLowRes().SetWaterLevel(static_cast<int32_t>(lowResCell.x),
                                                    static_cast<int32_t>(lowResCell.y), level);
}

uint8_t CGLEWaterEditing::GetWaterType(CEditCell lowResCell) {
    const CGLELandscape* landscape = EditedLandscape();
    return landscape && IsOnLowRes(*landscape, lowResCell)
               ? landscape->GetTerrainLowRes().GetWaterType(static_cast<int32_t>(lowResCell.x),
                                                            static_cast<int32_t>(lowResCell.y))
               : 0;
}

// A result of 0 stands for no landscape or an off-grid cell as well as for a stored level of 0.
uint16_t CGLEWaterEditing::GetWaterLevel(CEditCell lowResCell) {
    const CGLELandscape* landscape = EditedLandscape();
    return landscape && IsOnLowRes(*landscape, lowResCell)
               ? landscape->GetTerrainLowRes().GetWaterLevel(static_cast<int32_t>(lowResCell.x),
                                                             static_cast<int32_t>(lowResCell.y))
               : 0;
}

}  // namespace EGL
