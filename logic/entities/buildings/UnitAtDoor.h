#pragma once

#include <cstdint>

namespace GGL {

class CBuilding;
class CResourceRecord;

// Steps shared by the buildings that make units for their player.

// The "Cost" of a unit type; an empty record for types without unit props.
const CResourceRecord& UnitCostOf(uint32_t entityType);
// True when the building's player holds the type's cost; otherwise 0x13010
// tells the player the first missing good. Nothing is paid.
bool CanAffordUnit(const CBuilding& building, uint32_t entityType);
// True when the player's attraction leaves room for one more unit.
bool HasFreeAttraction(int32_t player);
// A unit of the type for the building's player at its door, facing the leave
// position; 0 when none was made. With `pay` the cost is paid once it exists.
// Linked to the building under "ATTACHMENT_FIGHTER_BARRACKS"; `eventForUnit`
// tells the unit when that link breaks.
uint32_t CreateUnitAtDoor(CBuilding& building, uint32_t entityType, bool pay, uint32_t eventForUnit);

}  // namespace GGL
