/*
 * Delivers an event to an entity or effect named by id, looking the target up at the call and
 * doing nothing when the lookup gives null.
 */
#include "logic/engine/EventPosting.h"

#include "logic/engine/Effect.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"

namespace EGL {

void PostEventToEntity(QN::CEvent& event, uint32_t entityId) {
    if (CGLEEntity* entity = GetEntityByIDChecked(entityId))
        entity->DispatchEvent(event);
}

void PostEventToEffect(QN::CEvent& event, uint32_t effectId) {
    if (CEffect* effect = GetEffectByIDChecked(effectId))
        effect->DispatchEvent(event);
}

}  // namespace EGL
