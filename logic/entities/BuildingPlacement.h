#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstdint>

// Whether a building type may stand at a place for a player, whether the
// player can pay for it, and the consistency checks of standing buildings.
// Every test answers false (never an error) for a missing base, an id that
// resolves to nothing or a place outside the world.
namespace GGL {

class CBuilding;

bool CanPlaceBuildingAt(uint32_t buildingType, int32_t player, const EGL::C2DVector& position, float orientation);
bool CanPlaceBuildingOnGround(uint32_t buildingType, int32_t player, const EGL::C2DVector& position,
                              float orientation, uint32_t baseId);
// The base exists and carries no building (type 36).
bool IsBuildOnBaseFree(uint32_t baseId);
// No unit around the rectangle blocks it (0x15049), and none inside belongs
// to a player other than the given one or its friends. A player that is not
// present is friendly with nobody.
bool IsAreaFreeOfForeignEntities(int32_t player, const EGL::C2DVector& corner1, const EGL::C2DVector& corner2);
// The player's goods, each with its raw good, cover the type's construction cost.
bool CanPlayerAffordBuilding(uint32_t buildingType, int32_t player);
bool IsInRect(const EGL::C2DVector& point, const EGL::C2DVector& lower, const EGL::C2DVector& upper);

// The consistency checks answer true at once while the switch is off (its start).
void SetBuildingPlacementChecks(bool on);
bool AreBuildingPlacementChecksOn();
// Every build-block cell on the grid with bit 4; blocked cells only under the building's blocking.
bool CheckBuildingCells(CBuilding& building);
// The type's approach point lies in the build block outside the blocking, and
// the building's approach point stands on a walkable build-block cell.
bool CheckBuildingApproach(CBuilding& building);
// Runs both checks on every building, region by region; answers true.
bool CheckAllBuildings();

}  // namespace GGL
