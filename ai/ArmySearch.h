#pragma once

#include "ai/Vector.h"

#include <cstdint>
#include <vector>

// The searches that staff armies and choose where leaders are bought. All
// go through their lists in order; the first of equally near ones wins.
namespace GAI {

class CEntity;
class CEntityDynamic;
class CPlayer;

// The first of the player's leader records that is unemployed: in no
// formation line and connected to no army. Null when none.
CEntityDynamic* FindFirstLeaderWithoutLine(CPlayer& player);

// The unemployed leader (as above) with a valid position and the anchored
// army 0-9 whose anchor is nearest to it. Null (and army -1) when none.
CEntityDynamic* FindNearestLeaderToAnchor(CPlayer& player, int32_t& army);

// The record of the list nearest to the cell; null for an empty list.
CEntity* FindNearestRecord(const std::vector<CEntity*>& records, const CVector& position);

}  // namespace GAI
