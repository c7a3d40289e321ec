#include "logic/behaviours/leaders/SoldierEvadeBehavior.h"

#include "core/ClassFactory.h"
#include "logic/behaviours/leaders/LeaderShared.h"
#include "logic/engine/EntityManager.h"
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

void CSoldierEvadeBehavior::RequestEvasionOfUnit() {
    CEvasionIdSet excluded;
    CEvadingEntity* unit = EvadingUnit(GetEntity());
    if (unit) {
        unit->CollectAttachedChain(excluded);
        const uint32_t type = ATTACHMENT_LEADER_SOLDIER.GetID();
        const uint32_t leaderId = LeaderShared::HeldBy(*unit, type);
        if (EGL::CGLEEntity* leader = leaderId ? EGL::GetEntityByID(leaderId) : nullptr) {
            excluded.Insert(leaderId);
            LeaderShared::InsertHeld(leader, type, excluded);
        }
    }
    RequestEvasion(excluded);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CSoldierEvadeBehavior);
