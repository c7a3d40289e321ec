/*
 * Gathers the ids a soldier's evasion request has to leave out, starting with the evasion chain
 * and adding the leader's group, then hands the set to the inherited RequestEvasion.
 */
#include "logic/behaviours/leaders/SoldierEvadeBehavior.h"

#include "core/ClassFactory.h"
#include "logic/behaviours/leaders/LeaderShared.h"
#include "logic/engine/EntityManager.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/entities/EvasionIdSet.h"

namespace GGL {

void CSoldierEvadeBehavior::RequestEvasionOfUnit() {
    CEvasionIdSet excluded;
    CEvadingEntity* unit = LeaderShared::EvadingUnit(GetEntity());
    if (unit) {
        unit->CollectAttachedChain(excluded);
        const uint32_t type = ATTACHMENT_LEADER_SOLDIER.GetID();
        const uint32_t leaderId = LeaderShared::HeldBy(*unit, type);
        // Held by nobody, or by an id that no longer resolves, the soldier excludes just its
        // chain.
        if (EGL::CGLEEntity* leader = leaderId ? EGL::GetEntityByID(leaderId) : nullptr) {
            excluded.Insert(leaderId);
            LeaderShared::InsertHeld(leader, type, excluded);
        }
    }
    RequestEvasion(excluded);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CSoldierEvadeBehavior);
