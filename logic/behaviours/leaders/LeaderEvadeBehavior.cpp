#include "logic/behaviours/leaders/LeaderEvadeBehavior.h"

#include "core/ClassFactory.h"
#include "logic/behaviours/leaders/LeaderShared.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/entities/EvasionIdSet.h"

namespace GGL {

namespace {

// Units are mostly plain CDorvains, told by their class id without a cast.
CEvadingEntity* EvadingUnit(EGL::CGLEEntity* entity) {
    if (entity && entity->GetClassIdentifier() == CDorvain::ClassId)
        return static_cast<CDorvain*>(entity);
    return dynamic_cast<CEvadingEntity*>(entity);
}

}  // namespace

void CLeaderEvadeBehavior::RequestEvasionOfUnit() {
    CEvasionIdSet excluded;
    CEvadingEntity* unit = EvadingUnit(GetEntity());
    if (unit) {
        unit->CollectAttachedChain(excluded);
        LeaderShared::InsertHeld(unit, ATTACHMENT_LEADER_SOLDIER.GetID(), excluded);
    }
    RequestEvasion(excluded);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CLeaderEvadeBehavior);
