/*
 * Kills a construction site as soon as the event arrives that its link to the building has ended.
 */
#include "logic/entities/buildings/ConstructionSiteBehavior.h"

#include "core/ClassFactory.h"
#include "logic/engine/Entity.h"
#include "logic/engine/Handlers.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/BuildingEventIds.h"

namespace GGL {

const QN::CFieldInfo* CConstructionSiteBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    // Only the base's fields are listed, because the behaviour has no state of its own.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

void CConstructionSiteBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    using Self = CConstructionSiteBehavior;
    if (EGL::CGLEEntity* entity = GetEntity())
        entity->AddEventHandler(BuildingEvents::BuildingLinkEnded,
                                new EGL::TEventHandler<BuildingEvents::BuildingLinkEnded, EGL::CEvent1Entity, Self>(
                                    this, &Self::OnBuildingGone));
}

// The event's content is not read: its arrival is enough, and the entity that dies is the one this
// behaviour belongs to.
void CConstructionSiteBehavior::OnBuildingGone(EGL::CEvent1Entity*) {
    if (EGL::CGLEEntity* site = GetEntity())
        site->Kill(false);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CConstructionSiteBehavior);
