/*
 * Turns an attack on a worker into a walk away from the attacker. The attack event leads to Flee,
 * which works out a spot, stores it in flightPosition and starts the flight list from the props.
 * The flee task in that list later reads the stored spot and sends the move, so the position has
 * to be set before the list starts. Whether the worker is fleeing is not kept as a flag but read
 * from the list the entity is running.
 */
#include "logic/behaviours/workers/WorkerFleeBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TaskArgs.h"
#include "logic/game/LogicProperties.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

namespace GGL {

namespace {

constexpr int TaskFlee = 141;
constexpr uint8_t WalkMask = 1;

// Ties the behaviour's class id to that of its props.
const QN::CPropsRegistration s_workerFleeBehaviorProps(CWorkerFleeBehavior::ClassId, CWorkerFleeBehaviorProps::ClassId);

}  // namespace

const QN::CFieldInfo* CWorkerFleeBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CWorkerFleeBehaviorProps;
    // Built once, on the first call, and shared afterwards. The base class's entry stands before
    // the class's own field.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("FlightTaskList", QN_FIELD_OFFSET(P, flightTaskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CWorkerFleeBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using W = CWorkerFleeBehavior;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Embedded("FlightPosition", QN_FIELD_OFFSET(W, flightPosition), sizeof(EGL::C2DVector),
                             EGL::GetPositionFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

// The base class registers its handlers first, even when there is no entity to take the three
// added here.
void CWorkerFleeBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    using Self = CWorkerFleeBehavior;
    e->AddEventHandler(
        BattleEvents::AttackedBy,
        new EGL::TEventHandler<BattleEvents::AttackedBy, EGL::CEvent1Entity, Self>(this, &Self::OnAttacked));
    e->AddEventHandler(WorkerEvents::Fleeing,
                       new EGL::TEventHandler<WorkerEvents::Fleeing, QN::CEvent, Self>(this, &Self::OnQueryFleeing));
    e->AddTaskHandler(TaskFlee, new EGL::TTaskHandler<TaskFlee, EGL::CGLETaskArgs, Self>(this, &Self::OnFleeTask));
}

// Props of another type make the cast yield null. Flee then still computes a position but starts
// no list, and IsFleeing answers false.
void CWorkerFleeBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CWorkerFleeBehaviorProps*>(props);
}

void CWorkerFleeBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CWorkerFleeBehaviorProps*>(props);
}

void CWorkerFleeBehavior::Flee(uint32_t attackerId) {
    EGL::CGLEEntity* attacker = attackerId != 0 ? EGL::GetEntityByID(attackerId) : nullptr;
    EGL::CGLEEntity* e = GetEntity();
    if (!attacker || !e)
        return;
    // Must come before the list is set, because the list's flee task walks to whatever
    // flightPosition holds.
    ComputeFlightPosition(*attacker);
    if (m_props)
        e->SetTaskListByID(m_props->flightTaskList, true);
}

// Goes from the worker's own position straight away from the attacker. With the worker at (300,
// 400), the attacker at (300, 100) and a flight distance of 500, the direction is (0, 1) and the
// target (300, 900), before clamping and the search for free ground.
void CWorkerFleeBehavior::ComputeFlightPosition(const EGL::CGLEEntity& attacker) {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEGameLogic* world = e ? e->GetWorld() : nullptr;
    const EGL::CGLELandscape* landscape = world ? world->GetLandscape() : nullptr;
    if (!e || !landscape)
        return;
    const EGL::C2DVector& own = e->GetPosition();
    EGL::C2DVector d = own - attacker.GetPosition();
    // Standing on the attacker: a direction from the generator, two draws per attempt.
    while (d.x == 0.0f && d.y == 0.0f) {
        // The first draw becomes y and the second x. Swapping them, or drawing a different number
        // of times, would change the result for the same generator state. The loop repeats until
        // the vector is not zero, since a zero vector has no direction to normalize.
        const float first = world->RandomFloat();
        const float second = world->RandomFloat();
        d = {second, first};
    }
    d.Normalize();
    const CLogicProperties* rules = GetLogicProperties();
    const float distance = rules ? rules->workerFlightDistance : 0.0f;
    EGL::C2DVector target{own.x + d.x * distance, own.y + d.y * distance};
    // Clamping comes first, so the search for free ground starts from a point inside the margin.
    landscape->ClampToWorld(target, WorldMargin);
    target = landscape->FindFreePositionMasked(target, FreePositionRadius, WalkMask);
    // If the search ends outside the world, the worker's own position is used instead.
    flightPosition = landscape->IsInWorld(target) ? target : own;
}

// A list id of 0 in the props is ruled out, so a worker without a configured flight list never
// counts as fleeing.
bool CWorkerFleeBehavior::IsFleeing() const {
    const EGL::CGLEEntity* e = GetEntity();
    return e && m_props && m_props->flightTaskList != 0 && e->GetTaskListID() == m_props->flightTaskList;
}

void CWorkerFleeBehavior::OnAttacked(EGL::CEvent1Entity* event) {
    if (event)
        Flee(event->GetEntityID());
}

void CWorkerFleeBehavior::OnQueryFleeing(QN::CEvent* event) {
    // An event that cannot carry a bool is left unanswered.
    if (auto* query = EGL::EventCast<EGL::CEventGetValueBool>(event))
        query->SetValue(IsFleeing());
}

int CWorkerFleeBehavior::OnFleeTask(EGL::CGLETaskArgs*) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return 0;
    // Returns 1 once the move has been sent, or 0 when there is no entity to move.
    EGL::CEventPosition go(EGL::EventId::MoveToPosition, flightPosition);
    e->DispatchEvent(go);
    return 1;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CWorkerFleeBehaviorProps);
QN_REGISTER_CLASS(GGL::CWorkerFleeBehavior);
