/*
 * Collects the ids that a leader's evasion request must leave out and passes them to the inherited
 * RequestEvasion.
 */
#include "logic/behaviours/leaders/LeaderEvadeBehavior.h"

#include "core/ClassFactory.h"
#include "logic/behaviours/leaders/LeaderShared.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/entities/EvasionIdSet.h"

namespace GGL {

void CLeaderEvadeBehavior::RequestEvasionOfUnit() {
    CEvasionIdSet excluded;
    CEvadingEntity* unit = LeaderShared::EvadingUnit(GetEntity());
    // Without a unit the set stays empty, yet the request still goes out.
    if (unit) {
        unit->CollectAttachedChain(excluded);
        LeaderShared::InsertHeld(unit, ATTACHMENT_LEADER_SOLDIER.GetID(), excluded);
    }
    RequestEvasion(excluded);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CLeaderEvadeBehavior);
