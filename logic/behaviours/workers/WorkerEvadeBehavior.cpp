#include "logic/behaviours/workers/WorkerEvadeBehavior.h"

#include "core/ClassFactory.h"
#include "logic/entities/EvadingEntity.h"

namespace GGL {

void CWorkerEvadeBehavior::GetEntitiesNotToEvade(std::set<uint32_t>& entities) {
    if (auto* unit = dynamic_cast<CEvadingEntity*>(GetEntity()))
        unit->CollectAttachedChain(entities);
}

void CWorkerEvadeBehavior::RequestEvasionOfUnit() {
    std::set<uint32_t> spared;
    GetEntitiesNotToEvade(spared);
    RequestEvasion(spared);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CWorkerEvadeBehavior);
