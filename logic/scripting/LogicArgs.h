#pragma once

#include "script/ScriptTypes.h"

#include <cstdint>
#include <vector>

namespace EGL {
class CGLEEntity;
}

namespace GGL {

class CBuilding;
class CPlayerStatus;
class CTradeManager;
class CUpgradeManager;

// Further helpers of the "Logic" functions of military, market, buildings,
// weather and technologies, beside those of LogicScriptArgs.h.
namespace LogicArgs {

// The building of an id argument (construction sites included); null otherwise.
CBuilding* Building(EScr::CLuaState* L, int index);
// The player's unit and building upgrade managers and trade manager; null without.
CUpgradeManager* UnitUpgrades(CPlayerStatus* status);
CUpgradeManager* BuildingUpgrades(CPlayerStatus* status);
CTradeManager* Trade(CPlayerStatus* status);
// A script time in seconds as turns: seconds / 0.1f in single precision,
// truncated toward zero (1 s is 10 turns, 0.05 s none).
int32_t SecondsToTurns(float seconds);

// The entities attached to `entity` under the type (seen from its side), in link order.
std::vector<uint32_t> AttachedEntities(EGL::CGLEEntity& entity, uint32_t type);
// Asks the entity 0x18004 / 0x18005.
bool IsLeader(EGL::CGLEEntity& entity);
bool IsSoldier(EGL::CGLEEntity& entity);
// 0x1A007 (limit) or 0x1A008 (free places) for an attachment type; 0 when nobody answers.
int32_t AskAttachmentInt(EGL::CGLEEntity& entity, uint32_t eventId, uint32_t attachmentType);

}  // namespace LogicArgs

}  // namespace GGL
