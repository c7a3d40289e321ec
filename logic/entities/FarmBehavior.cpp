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

#include <vector>

namespace GGL {

namespace {

// The eater's worker behaviour leaves its meal on this event.
constexpr uint32_t SentAwayFromFarm = 0x13003;

CBuilding* Farm(const EGL::CGLEBehavior& behavior) { return dynamic_cast<CBuilding*>(behavior.GetEntity()); }

bool PlacesOpen(CBuilding& farm) {
    CEventAttachmentTypeGetBool query(AttachmentEventId::IsActive, ATTACHMENT_WORKER_FARM.GetID());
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
    entity->AddEventHandler(BuildingEvent::WorkerAdded,
                            new EGL::TEventHandler<BuildingEvent::WorkerAdded, QN::CEvent, Self>(
                                this, &Self::OnWorkerAdded));
    entity->AddEventHandler(BuildingEvent::WorkerRemoved,
                            new EGL::TEventHandler<BuildingEvent::WorkerRemoved, QN::CEvent, Self>(
                                this, &Self::OnWorkerRemoved));
}

void CFarmBehavior::OnWorkerAdded(QN::CEvent*) {
    CBuilding* farm = Farm(*this);
    if (!farm || PlacesOpen(*farm))
        return;
    CEventAttachmentType open(AttachmentEventId::Activate, ATTACHMENT_WORKER_FARM.GetID());
    farm->DispatchEvent(open);
}

void CFarmBehavior::OnWorkerRemoved(QN::CEvent*) {
    CBuilding* farm = Farm(*this);
    if (!farm || !PlacesOpen(*farm))
        return;
    const uint32_t type = ATTACHMENT_WORKER_FARM.GetID();
    std::vector<uint32_t> eaters;
    const auto range = farm->GetAttachable().LinksFromEntities().equal_range(type);
    for (auto it = range.first; it != range.second; ++it)
        eaters.push_back(it->second.id);
    for (uint32_t eater : eaters)
        if (EGL::CGLEEntity* entity = EGL::GetEntityByID(eater)) {
            EGL::CEvent1Entity leave(SentAwayFromFarm, eater);
            entity->DispatchEvent(leave);
        }
    CEventAttachmentType close(AttachmentEventId::Deactivate, type);
    farm->DispatchEvent(close);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CFarmBehavior);
