#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace EGL {

class CGLEEntityProps;

// What entities ask of the landscape: the blocking of their type, walking
// blocking and water under a position, sectors, the terrain height and the
// snapping of blocking shapes. Positions are in world units, cells of 100.
// The landscape glue installs its implementation with SetEntityLandscape;
// until then (and after SetEntityLandscape(nullptr)) a flat, dry landscape
// without blocking answers: nothing blocked, no water, sector 0, height 0,
// positions unchanged. Not owned.
class IEntityLandscape {
public:
    virtual ~IEntityLandscape() = default;
    // Sets (or clears) the blocking of a type at a position and orientation
    // (radians): its "BlockingArea" rectangles, or its n x n blocked points.
    virtual void SetTypeBlocking(const CGLEEntityProps& props, const C2DVector& position, float orientation,
                                 bool block) = 0;
    // True when the cell of the position is blocked for walking (blocking bit 1).
    virtual bool IsBlockedForWalking(const C2DVector& position) const = 0;
    // True when the cell of the position lies below the water level.
    virtual bool IsUnderWater(const C2DVector& position) const = 0;
    virtual int32_t GetSector(const C2DVector& position) const = 0;
    // The high-resolution terrain height at a cell.
    virtual float GetTerrainHeight(int32_t cellX, int32_t cellY) const = 0;
    // The position snapped for a shape of n x n blocked points and clamped to the map.
    virtual C2DVector SnapAndClamp(int32_t numBlockedPoints, const C2DVector& position, float tolerance) const = 0;
};

// A whole number of cells as an int: beyond `far` cells either way it is
// +-far, NaN -far, so that a position far off any map stays far off.
int32_t ClampedCell(float whole, int32_t far);

// The nearest cell of a world coordinate (floor(v / 100 + 0.5)); far off any
// map, or NaN, a million cells off, where the terrain answers no height.
int32_t TerrainCellOf(float v);

// The installed landscape, or the flat stand-in; never null.
IEntityLandscape& GetEntityLandscape();
void SetEntityLandscape(IEntityLandscape* landscape);

}  // namespace EGL
