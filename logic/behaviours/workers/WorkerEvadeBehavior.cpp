/*
 * Gathers the worker's attached chain into a fresh set and passes it to the base class's
 * RequestEvasion as the units to spare; an entity that is no CEvadingEntity adds nothing.
 */
#include "logic/behaviours/workers/WorkerEvadeBehavior.h"

#include "core/ClassFactory.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/entities/EvasionIdSet.h"

namespace GGL {

void CWorkerEvadeBehavior::GetEntitiesNotToEvade(CEvasionIdSet& entities) {
    if (auto* unit = dynamic_cast<CEvadingEntity*>(GetEntity()))
        unit->CollectAttachedChain(entities);
}

void CWorkerEvadeBehavior::RequestEvasionOfUnit() {
    CEvasionIdSet spared;
    GetEntitiesNotToEvade(spared);
    RequestEvasion(spared);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CWorkerEvadeBehavior);
