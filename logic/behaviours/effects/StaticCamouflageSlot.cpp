/*
 * Answers, for one asking player at a time, whether an entity is hidden, judged by its owner's
 * diplomacy.
 */
#include "logic/behaviours/effects/StaticCamouflageSlot.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "logic/engine/Entity.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/GameLogicAccessors.h"

namespace GGL {

namespace {
const QN::CPropsRegistration s_staticCamouflageSlotProps(CStaticCamouflageSlot::ClassId,
                                                         EGL::CGLEBehaviorProps::ClassId);
}  // namespace

void CStaticCamouflageSlot::AddHandlers(uint32_t id) {
    // The base call comes first because it keeps the id GetEntity needs.
    CGLEBehavior::AddHandlers(id);
    if (EGL::CGLEEntity* entity = GetEntity())
        entity->SetBehaviorSlot(static_cast<ICamouflageSlot*>(this), GetSlotIndex());
}

void CStaticCamouflageSlot::GetArgs(SSlotArgsCamouflage* args) {
    if (!args)
        return;
    // Both answers are set before the checks, so a missing entity or a player out of range reads
    // as not hidden.
    args->hiddenFromPlayer = false;
    args->askerIsOwner = false;
    const EGL::CGLEEntity* entity = GetEntity();
    const int32_t asking = args->askingPlayer;
    if (!entity || asking < 1 || asking > CPlayerManager::MaxPlayer)
        return;
    CGLGameLogic* logic = GetGameLogic();
    const CPlayerStatus* owner = logic ? logic->GetPlayerManager().GetPlayer(entity->GetPlayer()) : nullptr;
    // The owner's stance towards the asker counts, not the reverse. An owner that cannot be found
    // hides the entity.
    args->hiddenFromPlayer = !owner || owner->GetDiplomacy().GetState(asking) != DiplomacyFriendly;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CStaticCamouflageSlot);
