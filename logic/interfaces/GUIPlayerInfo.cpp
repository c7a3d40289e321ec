/*
 * Fills two GUI records about an entity from the entity itself, its owner's status and the logic
 * properties. The caller puts the entity id into the record first; each method resolves it, then
 * reaches the owner through the running game logic. Missing objects end the work early or leave
 * fields out, and nothing is reported back.
 */
#include "logic/interfaces/CGLGUIInterface.h"

#include "logic/engine/Entity.h"
#include "logic/engine/LogicFPMode.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/Goods.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/GUIQueries.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/events/WorkerEventIds.h"

// The panels that read the owner's status: motivation and refinery stock.
namespace GGL {

using namespace GUIQuery;

namespace {

CPlayerStatus* Status(int32_t player) {
    CGLGameLogic* logic = GetGameLogic();
    return logic ? logic->GetPlayerManager().GetPlayer(player) : nullptr;
}

}  // namespace

void CGLGUIInterface::GetMotivationInfo(SGUIMotivationInfo& info) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEEntity* entity = Entity(info.entityId);
    const CLogicProperties* rules = GetLogicProperties();
    // Returning here leaves the whole record as the caller passed it in.
    if (!entity || !rules)
        return;
    // Without an owner status maxMotivation keeps the caller's value, while the thresholds below
    // are still filled.
    if (CPlayerStatus* owner = Status(entity->GetPlayer()))
        info.maxMotivation = owner->GetMaxMotivation();
    info.thresholdSad = rules->motivationThresholdSad;
    info.thresholdAngry = rules->motivationThresholdAngry;
    info.thresholdLeave = rules->motivationThresholdLeave;
    info.thresholdHappy = rules->motivationThresholdHappy;
}

void CGLGUIInterface::GetRefinerInfo(SGUIRefinerInfo& info) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEEntity* entity = Entity(info.entityId);
    if (!entity)
        return;
    info.good = AskInt(entity, WorkerEvents::ResourceToRefine);
    // Zeroed before the owner is looked up, so a good of 0 or a missing owner gives 0 for both
    // amounts, not old values.
    info.amount = 0;
    info.rawAmount = 0;
    const CPlayerStatus* owner = Status(entity->GetPlayer());
    if (info.good != 0 && owner) {
        info.amount = static_cast<int32_t>(owner->resources.Get(info.good));
        info.rawAmount = static_cast<int32_t>(owner->resources.Get(GetRawResourceType(info.good)));
    }
}

}  // namespace GGL
