#include "logic/behaviours/leaders/LeaderEvadeBehavior.h"

#include "core/ClassFactory.h"
#include "logic/behaviours/leaders/LeaderShared.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/EvadingEntity.h"

#include <set>

namespace GGL {

void CLeaderEvadeBehavior::RequestEvasionOfUnit() {
    std::set<uint32_t> excluded;
    auto* unit = dynamic_cast<CEvadingEntity*>(GetEntity());
    if (unit) {
        unit->CollectAttachedChain(excluded);
        for (const uint32_t soldier : LeaderShared::HeldList(unit, ATTACHMENT_LEADER_SOLDIER.GetID()))
            excluded.insert(soldier);
    }
    RequestEvasion(excluded);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CLeaderEvadeBehavior);
