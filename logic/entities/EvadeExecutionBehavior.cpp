/*
 * Carries a unit through an evasion by events: a request to step aside pauses its movement, links
 * it to the other unit and sends a wait to its own entity, and the resume event sets it free
 * again. At the other end of that link, a unit that was made way for gains priority and loses it
 * once its last waiter is gone. Neighbours query state and priority before they settle who yields.
 */
#include "logic/entities/EvadeExecutionBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/MovingEntity.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/EvasionEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <algorithm>
#include <limits>

namespace GGL {

using QN::CFieldInfo;

namespace {

const QN::CPropsRegistration s_evadeExecutionBehaviorProps(CEvadeExecutionBehavior::ClassId,
                                                           CEvadeExecutionBehaviorProps::ClassId);

}  // namespace

const CFieldInfo* CEvadeExecutionBehaviorProps::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("BasePriority", QN_FIELD_OFFSET(CEvadeExecutionBehaviorProps, basePriority), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("ShouldEvade", QN_FIELD_OFFSET(CEvadeExecutionBehaviorProps, shouldEvade), 1,
                           &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// These three fields are what a saved game holds of this class's own state; the props pointer is
// not among them and comes back through SetPropsAfterLoad.
const CFieldInfo* CEvadeExecutionBehavior::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("State", QN_FIELD_OFFSET(CEvadeExecutionBehavior, state), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Priority", QN_FIELD_OFFSET(CEvadeExecutionBehavior, priority), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("CanEvade", QN_FIELD_OFFSET(CEvadeExecutionBehavior, canEvade), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CEvadeExecutionBehavior::AddHandlers(uint32_t id) {
    EGL::CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CEvadeExecutionBehavior;
    entity->AddEventHandler(
        MovementEvents::MadeWayFor,
        new EGL::TEventHandler<MovementEvents::MadeWayFor, QN::CEvent, Self>(this, &Self::OnMadeWayFor));
    entity->AddEventHandler(
        MovementEvents::StepAsideFor,
        new EGL::TEventHandler<MovementEvents::StepAsideFor, EGL::CEvent1Entity, Self>(this, &Self::OnStepAsideFor));
    entity->AddEventHandler(
        MovementEvents::EvadeResume,
        new EGL::TEventHandler<MovementEvents::EvadeResume, QN::CEvent, Self>(this, &Self::OnResume));
    entity->AddEventHandler(
        MovementEvents::WaiterGone,
        new EGL::TEventHandler<MovementEvents::WaiterGone, QN::CEvent, Self>(this, &Self::OnWaiterGone));
    entity->AddEventHandler(
        MovementEvents::GetEvadeStateAndPriority,
        new EGL::TEventHandler<MovementEvents::GetEvadeStateAndPriority, CEventGetEvadeStateAndPriority, Self>(
            this, &Self::OnGetStateAndPriority));
    entity->AddEventHandler(
        MovementEvents::CanEvade,
        new EGL::TEventHandler<MovementEvents::CanEvade, QN::CEvent, Self>(this, &Self::OnCanEvade));
}

void CEvadeExecutionBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    // Props that are null or of another class leave m_props null; priority then becomes 1 and
    // canEvade true, the same as the props' defaults.
    m_props = dynamic_cast<const CEvadeExecutionBehaviorProps*>(props);
    priority = BasePriority();
    canEvade = m_props ? m_props->shouldEvade : true;
}

// Priority and canEvade come from the loaded fields, so setting them from the props here, as
// SetProps does, would wipe out the saved values.
void CEvadeExecutionBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CEvadeExecutionBehaviorProps*>(props);
}

void CEvadeExecutionBehavior::CopyStateFrom(EGL::CGLEEntity* oldEntity) {
    if (!oldEntity)
        return;
    CEventGetEvadeStateAndPriority query;
    oldEntity->DispatchEvent(query);
    state = query.state;
    priority = query.priority;
    EGL::CEventGetValueBool can(MovementEvents::CanEvade);
    oldEntity->DispatchEvent(can);
    canEvade = can.GetValue();
}

int32_t CEvadeExecutionBehavior::BasePriority() const {
    return m_props ? m_props->basePriority : CEvadeExecutionBehaviorProps().basePriority;
}

void CEvadeExecutionBehavior::OnMadeWayFor(QN::CEvent*) {
    EGL::CGLEEntity* entity = GetEntity();
    if (!canEvade || !entity)
        return;
    // A saved game may hold any priority.
    if (priority < std::numeric_limits<int32_t>::max())
        ++priority;
    // A unit that is itself stepping aside gains the priority but is not told to make way.
    if (state == 0) {
        QN::CEvent makeWay(MovementEvents::MakeWay);
        entity->DispatchEvent(makeWay);
    }
}

void CEvadeExecutionBehavior::OnStepAsideFor(EGL::CEvent1Entity* event) {
    EGL::CGLEEntity* entity = GetEntity();
    EGL::CGLEEntity* other = EGL::GetEntityByID(event->GetEntityID());
    if (!canEvade || !entity || !other)
        return;
    // Only the first request pauses the movement. One that comes while state is 1 just adds a link
    // and a wait, and the resume comes once the wait list is empty.
    if (state == 0) {
        QN::CEvent stepAside(EGL::EventId::PauseMovement);
        entity->DispatchEvent(stepAside);
        state = 1;
    }
    // The link is kept at the unit made way for, which lets OnWaiterGone count its waiters and
    // CollectAttachedChain follow them.
    EGL::AttachEntity(&other->GetAttachable(), AttachmentEvasion, entity->GetID(), MovementEvents::RemoveWait,
                      MovementEvents::WaiterGone);
    EGL::CEvent1Entity wait(MovementEvents::AddWait, other->GetID());
    entity->DispatchEvent(wait);
}

void CEvadeExecutionBehavior::OnResume(QN::CEvent*) {
    EGL::CGLEEntity* entity = GetEntity();
    if (!canEvade || !entity)
        return;
    // State is cleared before the movement resumes: a new request raised during the dispatch then
    // pauses the unit again, and its state of 1 is not overwritten afterwards.
    state = 0;
    QN::CEvent resume(EGL::EventId::ResumeMovement);
    entity->DispatchEvent(resume);
}

void CEvadeExecutionBehavior::OnWaiterGone(QN::CEvent*) {
    EGL::CGLEEntity* entity = GetEntity();
    if (!canEvade || !entity)
        return;
    // The raised priority lasts while a waiter is linked. From a base of 1, two MadeWayFor events
    // give 3; it stays 3 when the first of two waiters goes and falls to 1 with the last. EndWait
    // detaches before sending the event, so the leaving unit is not counted.
    if (EGL::Count(entity->GetAttachable().LinksToEntities(), AttachmentEvasion) == 0)
        priority = BasePriority();
}

void CEvadeExecutionBehavior::OnGetStateAndPriority(CEventGetEvadeStateAndPriority* event) {
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    event->state = state;
    // A moving unit answers its state only: the return below leaves the priority as the asker's
    // query was built.
    const EGL::CMovingEntity* moving = entity->AsMovingEntity();
    if (moving && moving->GetMovementState() == EGL::CMovingEntity::MovementMoving) {
        EGL::CEventGetValueBool movement(EGL::EventId::HasLeftStartPosition);
        entity->DispatchEvent(movement);
        return;
    }
    EGL::CEventGetValueBool worker(WorkerEvents::Carrying);
    entity->DispatchEvent(worker);
    // Added in 64 bits, since a priority near the int32 limit plus 150 would overflow. A priority
    // of 3 answers 153 when Carrying is true; 2147483647 stays 2147483647.
    const int64_t answer = static_cast<int64_t>(priority) + (worker.GetValue() ? WorkerPriorityBonus : 0);
    event->priority = static_cast<int32_t>(std::min<int64_t>(answer, std::numeric_limits<int32_t>::max()));
}

void CEvadeExecutionBehavior::OnCanEvade(QN::CEvent* event) {
    if (auto* query = dynamic_cast<EGL::CEventGetValueBool*>(event))
        query->SetValue(canEvade);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CEvadeExecutionBehaviorProps);
QN_REGISTER_CLASS(GGL::CEvadeExecutionBehavior);
