/*
 * Ties a farm's eating places to the coming and going of its workers. Two building events arrive
 * here and go out again as activate and deactivate events for the farm's attachment type. The
 * behaviour keeps no state of its own: it asks the farm by event whether the places are open, and
 * CLimitedAttachmentBehavior, which holds that flag, has the matching handlers.
 */
#include "logic/entities/FarmBehavior.h"

#include "core/ClassFactory.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/game/AttachmentEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/AttachmentEventIds.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <vector>

namespace GGL {

namespace {

CBuilding* Farm(const EGL::CGLEBehavior& behavior) { return dynamic_cast<CBuilding*>(behavior.GetEntity()); }

bool PlacesOpen(CBuilding& farm) {
    CEventAttachmentTypeGetBool query(AttachmentEvents::IsActive, ATTACHMENT_WORKER_FARM.GetID());
    farm.DispatchEvent(query);
    return query.answer;
}

}  // namespace

void CFarmBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CFarmBehavior;
    entity->AddEventHandler(
        BuildingEvents::WorkerAdded,
        new EGL::TEventHandler<BuildingEvents::WorkerAdded, QN::CEvent, Self>(this, &Self::OnWorkerAdded));
    entity->AddEventHandler(
        BuildingEvents::WorkerRemoved,
        new EGL::TEventHandler<BuildingEvents::WorkerRemoved, QN::CEvent, Self>(this, &Self::OnWorkerRemoved));
}

void CFarmBehavior::OnWorkerAdded(QN::CEvent*) {
    CBuilding* farm = Farm(*this);
    // A further worker finds the places open, so no second activation is sent.
    if (!farm || PlacesOpen(*farm))
        return;
    CEventAttachmentType open(AttachmentEvents::Activate, ATTACHMENT_WORKER_FARM.GetID());
    farm->DispatchEvent(open);
}

void CFarmBehavior::OnWorkerRemoved(QN::CEvent*) {
    CBuilding* farm = Farm(*this);
    if (!farm || !PlacesOpen(*farm))
        return;
    const uint32_t type = ATTACHMENT_WORKER_FARM.GetID();
    // The ids are copied before an event goes out, because an eater that detaches while handling
    // FarmLost would change the links being walked.
    std::vector<uint32_t> eaters;
    const auto range = farm->GetAttachable().LinksFromEntities().equal_range(type);
    for (auto it = range.first; it != range.second; ++it)
        eaters.push_back(it->second.id);
    for (uint32_t eater : eaters)
        if (EGL::CGLEEntity* entity = EGL::GetEntityByID(eater)) {
            EGL::CEvent1Entity leave(WorkerEvents::FarmLost, eater);
            entity->DispatchEvent(leave);
        }
    // Closing comes last, so the eaters hear FarmLost while the type is still active. In
    // CLimitedAttachmentBehavior the deactivation then drops the links that are still left.
    CEventAttachmentType close(AttachmentEvents::Deactivate, type);
    farm->DispatchEvent(close);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CFarmBehavior);
