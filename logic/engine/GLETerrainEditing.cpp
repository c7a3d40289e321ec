/*
 * Reads and writes terrain types, heights and vertex colours of the current landscape, one cell at
 * a time. Types live on the low-resolution grid, heights and colours on the high-resolution one,
 * so each method first checks its cell against the matching grid. With an off-grid cell or no
 * landscape, setters change nothing and getters return 0. Only a type change has a further
 * condition, tested against the blocking grid.
 */
#include "logic/engine/GLETerrainEditing.h"

#include "logic/engine/EditingCells.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/LogicFPMode.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/engine/TerrainVertexColors.h"

namespace EGL {

namespace {

// Grid cells along one side of a low-resolution cell: cell (2, 3) covers x 8 to 11 and y 12 to 15.
constexpr int32_t CellsPerLowRes = 4;

int32_t X(CEditCell cell) {
    return static_cast<int32_t>(cell.x);
}

int32_t Y(CEditCell cell) {
    return static_cast<int32_t>(cell.y);
}

// Either flag in the type's properties counts as blocking; without a world or a property table no
// type blocks.
bool TypeBlocks(uint8_t type) {
    const CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    const auto* types = world ? static_cast<const CTerrainTypeLogicProps*>(world->GetParams().terrainTypeProps)
                              : nullptr;
    return types && (types[type].blocksWalking != 0 || types[type].blocksUnderEntities != 0);
}

// A cell of the low-resolution cell that is on the grid carries blocking bit 4.
bool HasBit4(const CGLELandscape& landscape, CEditCell lowResCell) {
    const CGrid& grid = landscape.GetGrid();
    for (int32_t dy = 0; dy < CellsPerLowRes; ++dy)
        for (int32_t dx = 0; dx < CellsPerLowRes; ++dx) {
            const int32_t x = X(lowResCell) * CellsPerLowRes + dx;
            const int32_t y = Y(lowResCell) * CellsPerLowRes + dy;
            // IsOnGrid guards Get, so positions beyond the grid's edge are passed over.
            if (grid.IsOnGrid(x, y) && (grid.Get(x, y) & CGrid::Bit4) != 0)
                return true;
        }
    return false;
}

}  // namespace

bool CGLETerrainEditing::SetTerrainType(CEditCell lowResCell, uint8_t type) {
    CLogicFPMode fpMode;
    CGLELandscape* landscape = EditedLandscape();
    if (!landscape || !IsOnLowRes(*landscape, lowResCell))
        return false;
    // A blocking type is refused where a covered cell already has Bit4; other types skip the scan.
    // A false result therefore means refused, off the grid or no landscape.
    if (TypeBlocks(type) && HasBit4(*landscape, lowResCell))
        return false;
    landscape->GetTerrainLowRes().SetTerrainType(X(lowResCell), Y(lowResCell), type);
    return true;
}

void CGLETerrainEditing::SetHeight(CEditCell cell, uint16_t height) {
    CGLELandscape* landscape = EditedLandscape();
    if (landscape && IsOnHiRes(*landscape, cell))
        landscape->GetTerrainHiRes().SetHeight(X(cell), Y(cell), height);
}

uint8_t CGLETerrainEditing::GetTerrainType(CEditCell lowResCell) {
    const CGLELandscape* landscape = EditedLandscape();
    return landscape && IsOnLowRes(*landscape, lowResCell)
               ? landscape->GetTerrainLowRes().GetTerrainType(X(lowResCell), Y(lowResCell))
               : 0;
}

uint16_t CGLETerrainEditing::GetHeight(CEditCell cell) {
    const CGLELandscape* landscape = EditedLandscape();
    return landscape && IsOnHiRes(*landscape, cell) ? landscape->GetTerrainHiRes().GetHeight(X(cell), Y(cell)) : 0;
}

void CGLETerrainEditing::SetVertexColor(CEditCell cell, uint32_t color) {
    CGLELandscape* landscape = EditedLandscape();
    if (landscape && IsOnHiRes(*landscape, cell))
        landscape->GetVertexColors().SetColor(X(cell), Y(cell), color);
}

uint32_t CGLETerrainEditing::GetVertexColor(CEditCell cell) {
    CGLELandscape* landscape = EditedLandscape();
    return landscape && IsOnHiRes(*landscape, cell) ? landscape->GetVertexColors().GetColor(X(cell), Y(cell)) : 0;
}

}  // namespace EGL
