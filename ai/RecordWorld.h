#pragma once

#include "ai/Vector.h"

#include <cstdint>

namespace QN {
class IFormatter;
}

namespace GGL {
class CPlayerStatus;
}

// What the manager, the players and the entity records read of the game
// beyond the computer players' queries, and the checks of their saved values.
namespace GAI {

class CDeployment;
class CState;
class CTimer;

namespace RecordWorld {

// The entity's cell; (0, 0) without entity.
CVector EntityCell(uint32_t entityId);
// The centre of the map in cells.
CVector MapCentre();
// The entity type's name for the log; "?" when unknown.
const char* TypeName(uint32_t type);
// The player's status (players 1-8), null when absent.
GGL::CPlayerStatus* PlayerStatus(uint32_t player);
// Soldiers + 1 of a leader; 0 for an entity that is no leader.
float TroopsOf(uint32_t entityId);
// The leader's soldiers; -1 for an entity that is no leader.
int32_t SoldiersOf(uint32_t entityId);
// A leader that is not in training.
bool IsAvailableLeader(uint32_t entityId);

// Reads that refuse values that are not finite (QN::CMessageException).
float ReadFiniteFloat(QN::IFormatter& formatter);
CVector ReadFiniteVector(QN::IFormatter& formatter);
void LoadFinite(CTimer& timer, QN::IFormatter& formatter);
void LoadFinite(CState& state, QN::IFormatter& formatter);
void LoadFinite(CDeployment& deployment, QN::IFormatter& formatter);

}  // namespace RecordWorld
}  // namespace GAI
