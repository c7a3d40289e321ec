/*
 * Drives a building through its task states and reports its condition through a slot. AddHandlers
 * ties the handlers to the entity; from then on OnStart leads to the standing state, where
 * OnBuildStep advances a construction site, while OnCollapse runs the progress back down until the
 * building is killed. Events about leaving serfs and lost health are passed on to CBuilding, and a
 * leaving worker is announced again as another event. The behaviour owns both the slot and the
 * agent handle, and the agent is released as soon as the entity is destroyed.
 */
#include "logic/entities/buildings/BuildingBehavior.h"

#include "core/ClassFactory.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/SerfEvents.h"
#include "logic/interfaces/events/SerfEventIds.h"

namespace GGL {

namespace {

// The length of a logic turn in seconds.
constexpr float TurnSeconds = 0.1f;

}  // namespace

void CBuildingBehavior::CSlotBuilding::GetArgs(SSlotArgsBuilding* args) {
    if (!args)
        return;
    *args = SSlotArgsBuilding{};
    if (!m_building)
        return;
    CBuilding& b = *m_building;
    args->constructionProgress = b.GetConstructionProgress();
    args->workersEmployed =
        static_cast<int32_t>(EGL::Count(b.GetAttachable().LinksFromEntities(), ATTACHMENT_WORKER_WORKPLACE));
    args->workplaces = b.GetMaxWorkersOfType();
    const int32_t maxHealth = b.GetMaxHealthNow();
    // The casts come before the division because whole numbers would give 0 for a damaged
    // building: 150 of 600 health gives 0.25. A maximum of 0 gives 0 instead of a division by
    // zero.
    args->healthFraction = maxHealth != 0 ? static_cast<float>(b.GetHealth()) / static_cast<float>(maxHealth) : 0.0f;
    args->destroyed = b.IsDestroyedBuilding() ? 1 : 0;
    CBuilding* site = b.GetConstructionSite();
    // The serfs are linked to the site, which is an entity of its own, so a building without a
    // site counts as not being worked on.
    const bool serfsAtSite =
        site && EGL::Count(site->GetAttachable().LinksFromEntities(), ATTACHMENT_SERF_CONSTRUCTION_SITE) > 0;
    args->beingWorkedOn = serfsAtSite ? 1 : 0;
}

CBuildingBehavior::CBuildingBehavior() = default;
CBuildingBehavior::~CBuildingBehavior() = default;

const QN::CFieldInfo* CBuildingBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

void CBuildingBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CBuildingBehavior;
    m_slot = std::make_unique<CSlotBuilding>(CBuilding::FromEntity(entity));
    entity->AddStateHandler(StandingState, new EGL::TStateHandler<Self>(this, &Self::OnBuildStep));
    entity->AddStateHandler(StartState, new EGL::TStateHandler<Self>(this, &Self::OnStart));
    entity->AddStateHandler(CollapseState, new EGL::TStateHandler<Self>(this, &Self::OnCollapse));
    entity->AddEventHandler(
        SerfEvents::SerfLeftBuilding,
        new EGL::TEventHandler<SerfEvents::SerfLeftBuilding, EGL::CEvent1Entity, Self>(this, &Self::OnBuilderLeft));
    entity->AddEventHandler(EGL::EventId::HealthReachedZero,
                            new EGL::TEventHandler<EGL::EventId::HealthReachedZero, QN::CEvent, Self>(
                                this, &Self::OnDestroyed));
    entity->AddEventHandler(
        BuildingEvents::WorkerLeft,
        new EGL::TEventHandler<BuildingEvents::WorkerLeft, EGL::CEvent1Entity, Self>(this, &Self::OnWorkerLeft));
    // The entity gets a plain pointer while m_slot keeps the ownership, so the slot must live as
    // long as the entity may use it.
    entity->SetBehaviorSlot(m_slot.get(), GetSlotIndex());
    m_agent.CreateForBuilding(id, entity->GetPlayer());
}

void CBuildingBehavior::OnEntityDestroyed(bool) {
    m_agent.Release();
}

int CBuildingBehavior::OnStart(int) {
    EGL::CGLEEntity* entity = GetEntity();
    // A collapse that has already begun is kept; the standing state would stop the building from
    // shrinking.
    if (entity && entity->GetTaskState() != CollapseState)
        entity->SetTaskState(StandingState);
    return -1;
}

int CBuildingBehavior::OnBuildStep(int) {
    CConstructionSite* site = CConstructionSite::FromEntity(GetEntity());
    if (!site || !site->isActive)
        return -1;
    // A collapsing building is not built on: its serfs would hold it up, or finish it.
    const CBuilding* building = site->GetBuilding();
    if (building && building->IsDestroyedBuilding())
        return -1;
    site->ConstructionStep();
    // Tested right after the step, so the site goes in the same turn that finishes its building.
    if (site->IsBuildingFinished())
        site->Kill(false);
    return -1;
}

int CBuildingBehavior::OnCollapse(int) {
    CBuilding* building = CBuilding::FromEntity(GetEntity());
    if (!building)
        return -1;
    const CGLBuildingProps* props = building->GetProps();
    const float collapseTime = props ? props->collapseTime : 0.0f;
    // Each call takes off one turn's share: a CollapseTime of 5 gives 0.1 / 5 = 0.02, about 50
    // turns for a complete building. A time of 0 makes the share infinite, so the building dies on
    // the first call.
    const float progress = building->GetConstructionProgress() - TurnSeconds / collapseTime;
    building->SetConstructionProgress(progress);
    // A NaN counts as above 0: the building stands on.
    if (progress <= 0.0f)
        building->Kill(false);
    return -1;
}

void CBuildingBehavior::OnBuilderLeft(EGL::CEvent1Entity* event) {
    CBuilding* building = CBuilding::FromEntity(GetEntity());
    if (building && event)
        building->RemoveSerfFromSlot(event->GetEntityID());
}

void CBuildingBehavior::OnDestroyed(QN::CEvent*) {
    if (CBuilding* building = CBuilding::FromEntity(GetEntity()))
        building->OnDestroyed();
}

// The event's content is not used: listeners on this building learn only that a worker has gone,
// not which one.
void CBuildingBehavior::OnWorkerLeft(EGL::CEvent1Entity*) {
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    QN::CEvent changed(BuildingEvents::WorkerRemoved);
    entity->DispatchEvent(changed);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CBuildingBehavior);
