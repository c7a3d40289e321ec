/*
 * Sends a worker to a camp and brings it back to its task list when the camp goes. OnGoToCamp gets
 * a camp from FindCamp, which falls back on FoundCamp, and then talks to it by events: ask for a
 * slot, occupy it, ask for its position. The worker's camp is not stored as a field but read from
 * the attachment link that the camp makes on Occupy. The field taskList remembers what to resume,
 * and OnCampLost uses it.
 */
#include "logic/entities/nature/CamperBehavior.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/NearestEntities.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/movement/GridPosition.h"
#include "logic/entities/nature/CampBehavior.h"
#include "logic/entities/nature/CampPredicates.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/SerfEvents.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

namespace GGL {

namespace {

constexpr float TwoPi = 6.2831855f;

}  // namespace

const QN::CFieldInfo* CCamperBehaviorProperties::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("Range", QN_FIELD_OFFSET(CCamperBehaviorProperties, range), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// The remembered task list is saved, so a worker that was camping when the game was saved can
// still return to it after loading.
const QN::CFieldInfo* CCamperBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("TaskList", QN_FIELD_OFFSET(CCamperBehavior, taskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CCamperBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CCamperBehavior;
    entity->AddTaskHandler(TaskGoToCamp,
                           new EGL::TTaskHandler<TaskGoToCamp, EGL::CGLETaskArgs, Self>(this, &Self::OnGoToCamp));
    entity->AddTaskHandler(TaskLeaveCamp, new EGL::TTaskHandler<TaskLeaveCamp, EGL::CGLETaskArgs, Self>(
                                              this, &Self::OnLeaveCampTask));
    entity->AddEventHandler(CampEvents::LeaveCamp,
                            new EGL::TEventHandler<CampEvents::LeaveCamp, QN::CEvent, Self>(this, &Self::OnLeaveCamp));
    entity->AddEventHandler(
        CampEvents::CampLost,
        new EGL::TEventHandler<CampEvents::CampLost, EGL::CEvent1Entity, Self>(this, &Self::OnCampLost));
}

// Props of another class leave m_props null, and FindCamp then uses a range of 50000.
void CCamperBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CCamperBehaviorProperties*>(props);
}

// Reads the worker's incoming links, because the camp is the side that attaches. Once the link is
// cut this gives 0 without any field to reset.
uint32_t CCamperBehavior::GetCamp() const {
    EGL::CGLEEntity* worker = GetEntity();
    return worker ? EGL::GetFirst(worker->GetAttachable().LinksFromEntities(), ATTACHMENT_CAMP_DORVAIN.GetID()) : 0;
}

uint32_t CCamperBehavior::FindCamp() {
    EGL::CGLEEntity* worker = GetEntity();
    if (!worker)
        return 0;
    const float range = m_props ? m_props->range : 50000.0f;
    const CCampWithFreeSlotPredicate withFreeSlot(worker->GetPlayer(), worker->GetSector(), worker->GetPosition());
    uint32_t camp = 0;
    const uint32_t campType = GetCampEntityType();
    // The range is passed squared: 50000 becomes 2.5e9, which fits a float but not a signed 32-bit
    // integer. One result is asked for, so a return of 1 means that camp was filled in; the
    // predicate adds the sector and free-slot conditions.
    if (campType != 0 && EGL::FindNearestEntitiesOfPlayer(worker->GetPlayer(), &camp, worker->GetPosition(),
                                                         range * range, campType, 1, &withFreeSlot, false) == 1)
        return camp;
    return FoundCamp(*worker);
}

// Searches outward from the worker's own cell and creates the camp at the cell found. Returns 0
// without a landscape, a camp type or a usable site.
uint32_t CCamperBehavior::FoundCamp(EGL::CGLEEntity& worker) {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    const EGL::CGLELandscape* landscape = world ? world->GetLandscape() : nullptr;
    const uint32_t campType = GetCampEntityType();
    if (!landscape || campType == 0)
        return 0;
    int32_t x0 = 0;
    int32_t y0 = 0;
    WorldToGridPosition(worker.GetPosition(), x0, y0, 0);
    int32_t x = -1;
    int32_t y = -1;
    // The returned bool is not needed: a failed search leaves (-1, -1), which becomes the position
    // (-100, -100) and is left to the IsInWorld test below.
    FindCampSite(*landscape, x0, y0, static_cast<uint32_t>(worker.GetSector()), x, y);
    const EGL::C2DVector position{static_cast<float>(x) * 100.0f, static_cast<float>(y) * 100.0f};
    if (!landscape->IsInWorld(position))
        return 0;
    EGL::CGLEEntityCreator creator;
    creator.type = campType;
    creator.position = position;
    // The random orientation also turns the places around the fire, since the camp rotates its
    // slot offsets by it.
    creator.orientation = world->RandomRange(0.0f, TwoPi);
    // The camp belongs to the worker's player, so FindCamp can find it for that player's other
    // workers.
    creator.playerId = worker.GetPlayer();
    return world->CreateEntity(creator, true);
}

// Returns 1 only after the walk has been ordered; each refusal returns 0. A worker already linked
// to a camp is refused, so it cannot hold two places.
int CCamperBehavior::OnGoToCamp(EGL::CGLETaskArgs*) {
    EGL::CGLEEntity* worker = GetEntity();
    if (!worker || GetCamp() != 0)
        return 0;
    const uint32_t campId = FindCamp();
    EGL::CGLEEntity* camp = EGL::GetEntityByID(campId);
    if (!camp)
        return 0;
    EGL::CEventGetValueBool free(CampEvents::HasFreeSlot);
    camp->DispatchEvent(free);
    EGL::CEventGetValueInt first(CampEvents::FirstFreeSlot);
    camp->DispatchEvent(first);
    const int32_t index = first.GetValue();
    if (index < 0)
        return 0;
    // The place is taken before the walk starts. This keeps it from being offered to another
    // worker on the way, and gives a newly founded camp the link it needs to outlast its first
    // tick.
    CEventEntityIndex occupy(CampEvents::Occupy, worker->GetID(), index);
    camp->DispatchEvent(occupy);
    // The camp is looked up again by id, so the pointer from before the event is not relied on.
    camp = EGL::GetEntityByID(campId);
    if (!camp)
        return 0;
    CEventGetPositionFromID place(CampEvents::SlotPosition, index);
    camp->DispatchEvent(place);
    const EGL::C2DVector target{place.x, place.y};
    EGL::CEventPosition walk(EGL::EventId::MoveToPosition, target);
    worker->DispatchEvent(walk);
    // Recorded only once a place is taken, so a failed attempt keeps the earlier value.
    taskList = worker->GetTaskListID();
    if (auto* moving = dynamic_cast<EGL::CMovingEntity*>(worker))
        moving->SetTargetOrientation(target.AngleTo(camp->GetPosition()));
    return 1;
}

// Shared by the task and the event. Without a camp it does nothing, so leaving twice is harmless.
void CCamperBehavior::LeaveCamp() {
    EGL::CGLEEntity* worker = GetEntity();
    EGL::CGLEEntity* camp = EGL::GetEntityByID(GetCamp());
    if (!worker || !camp)
        return;
    camp->GetAttachable().DetachEntity(ATTACHMENT_CAMP_DORVAIN.GetID(), worker->GetID(), false);
    // The detach removes the link, while this event makes the camp clear its slot entry. Without
    // it the place would stay taken in the camp's table.
    EGL::CEvent1Entity left(UnitEvents::CamperLeft, worker->GetID());
    camp->DispatchEvent(left);
}

int CCamperBehavior::OnLeaveCampTask(EGL::CGLETaskArgs*) {
    LeaveCamp();
    return 0;
}

void CCamperBehavior::OnLeaveCamp(QN::CEvent*) { LeaveCamp(); }

void CCamperBehavior::OnCampLost(EGL::CEvent1Entity*) {
    EGL::CGLEEntity* worker = GetEntity();
    // A taskList of 0 means that no camp was ever reached through OnGoToCamp, so there is nothing
    // to resume.
    if (worker && taskList != 0)
        worker->SetPendingTaskList(taskList, true);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CCamperBehaviorProperties);
QN_REGISTER_CLASS(GGL::CCamperBehavior);
