/*
 * Limits the life of a battle serf and swaps it for a serf at the end. Two paths lead to
 * TurnIntoSerf: the countdown in OnEverySecond, and the props' task list started by
 * OnCallToArmsEnded, with tasks for walking to a conversion building and for converting. A new
 * call to arms breaks off the second path but leaves the countdown running. WorkResource events
 * record the job that is passed to the new serf. Countdown and job memory are in the field table,
 * while the props pointer has to be set again after loading.
 */
#include "logic/behaviours/nature/BattleSerfBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/engine/StaticEntry.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/Dorvain.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicUtilities.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/interfaces/events/SerfEventIds.h"
#include "logic/interfaces/events/UnitEventIds.h"

namespace GGL {

namespace {

constexpr int TaskGoToMainHouse = 28;
constexpr int TaskTurnIntoSerf = 132;

// Ties the behaviour's class id to that of its props during static initialisation.
const QN::CPropsRegistration s_battleSerfBehaviorProps(CBattleSerfBehavior::ClassId, CBattleSerfBehaviorProps::ClassId);

// Without logic properties the limit is 0, which makes OnEverySecond convert the unit on its first
// tick.
int32_t MaxSeconds() {
    const CLogicProperties* rules = GetLogicProperties();
    return rules ? rules->battleSerfMaxSeconds : 0;
}

// Somebody holds the resource under ATTACHMENT_MINE_RESOURCE.
bool IsHeldByMine(EGL::CGLEEntity& resource) {
    return EGL::GetFirst(resource.GetAttachable().LinksFromEntities(), ATTACHMENT_MINE_RESOURCE.GetID()) != 0;
}

}  // namespace

// Offset, size and handler describe the member together, so a change to its type has to be
// followed here.
const QN::CFieldInfo* CBattleSerfBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CBattleSerfBehaviorProps;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CLeaderBehaviorProps), CLeaderBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("TurnIntoSerfTaskList", QN_FIELD_OFFSET(P, turnIntoSerfTaskList), 4,
                           &EGL::TaskListFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// The props pointer is left out on purpose of the entries: it is no saved value, and
// SetPropsAfterLoad sets it anew.
const QN::CFieldInfo* CBattleSerfBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CBattleSerfBehavior;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CLeaderBehavior), CLeaderBehavior::GetFieldTable()),
        CFieldInfo::Member("JobMemoryResourceID", QN_FIELD_OFFSET(Self, jobMemoryResourceId), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("TimeBeforeChangeback", QN_FIELD_OFFSET(Self, timeBeforeChangeback), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CBattleSerfBehavior::AddHandlers(uint32_t id) {
    CLeaderBehavior::AddHandlers(id);
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    using Self = CBattleSerfBehavior;
    using Args = EGL::CGLETaskArgs;
    // The template argument repeats the number the handler is registered under, here and below;
    // the two have to be changed together.
    e->AddTaskHandler(TaskGoToMainHouse,
                      new EGL::TTaskHandler<TaskGoToMainHouse, Args, Self>(this, &Self::OnGoToMainHouse));
    e->AddTaskHandler(TaskTurnIntoSerf, new EGL::TTaskHandler<TaskTurnIntoSerf, Args, Self>(this, &Self::OnTurnIntoSerf));
    e->AddEventHandler(
        SerfEvents::CallToArmsEnded,
        new EGL::TEventHandler<SerfEvents::CallToArmsEnded, QN::CEvent, Self>(this, &Self::OnCallToArmsEnded));
    e->AddEventHandler(SerfEvents::CallToArms,
                       new EGL::TEventHandler<SerfEvents::CallToArms, QN::CEvent, Self>(this, &Self::OnCallToArms));
    e->AddEventHandler(
        ResourceEvents::WorkResource,
        new EGL::TEventHandler<ResourceEvents::WorkResource, EGL::CEvent1Entity, Self>(this, &Self::OnWorkResource));
    e->AddEventHandler(EGL::EventId::EverySecond,
                       new EGL::TEventHandler<EGL::EventId::EverySecond, QN::CEvent, Self>(this, &Self::OnEverySecond));
    e->AddEventHandler(
        SerfEvents::BattleSerfSecondsLeft,
        new EGL::TEventHandler<SerfEvents::BattleSerfSecondsLeft, QN::CEvent, Self>(this, &Self::OnGetSecondsLeft));
}

void CBattleSerfBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    CLeaderBehavior::SetProps(props);
    // Null when the props are of another class; the call to arms handlers test for that before
    // reading the task list.
    m_battleSerfProps = dynamic_cast<const CBattleSerfBehaviorProps*>(props);
    // Set at creation only: a loaded battle serf keeps the time it had left.
    timeBeforeChangeback = MaxSeconds();
}

void CBattleSerfBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CLeaderBehavior::SetPropsAfterLoad(props);
    m_battleSerfProps = dynamic_cast<const CBattleSerfBehaviorProps*>(props);
}

// Below 1 health the method stops before both the count and the conversion, so a dead unit is not
// replaced by a living serf.
void CBattleSerfBehavior::OnEverySecond(QN::CEvent*) {
    const EGL::CGLEEntity* e = GetEntity();
    if (!e || e->GetHealth() < 1)
        return;
    if (timeBeforeChangeback > 0)
        --timeBeforeChangeback;
    // Tested after the decrement, so the last second converts at once: with 2 left, the first tick
    // leaves 1 and the second reaches 0 and converts. A negative value passes both tests unchanged
    // and never converts.
    if (timeBeforeChangeback == 0)
        TurnIntoSerf();
}

// A query that is not an integer value event is left unanswered.
void CBattleSerfBehavior::OnGetSecondsLeft(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(timeBeforeChangeback);
}

// The latest resource replaces the one before. Just the id is kept, so the resource may vanish in
// the meantime; TurnIntoSerf looks it up again before using it.
void CBattleSerfBehavior::OnWorkResource(EGL::CEvent1Entity* event) {
    if (event)
        jobMemoryResourceId = event->GetEntityID();
}

// Starts the way home rather than converting on the spot; the conversion comes when the list
// reaches its TaskTurnIntoSerf.
void CBattleSerfBehavior::OnCallToArmsEnded(QN::CEvent*) {
    EGL::CGLEEntity* e = GetEntity();
    if (e && m_battleSerfProps)
        e->SetTaskListByID(m_battleSerfProps->turnIntoSerfTaskList, true);
}

// Matters only to a unit on its way to conversion: it is sent idle, which takes it off that task
// list. A unit busy with another list is not disturbed.
void CBattleSerfBehavior::OnCallToArms(QN::CEvent*) {
    EGL::CGLEEntity* e = GetEntity();
    // The test for 0 keeps a unit from matching by chance when neither the props nor the unit have
    // a task list.
    if (!e || !m_battleSerfProps || m_battleSerfProps->turnIntoSerfTaskList == 0 ||
        e->GetTaskListID() != m_battleSerfProps->turnIntoSerfTaskList)
        return;
    QN::CEvent idle(UnitEvents::GoIdle);
    e->DispatchEvent(idle);
}

uint32_t CBattleSerfBehavior::FindConversionBuilding() {
    EGL::CGLEEntity* e = GetEntity();
    CDorvain* unit = CDorvain::FromEntity(e);
    if (!unit)
        return 0;
    // A building in the unit's own sector is preferred. Failing that, the player's entities are
    // walked and the first one of the category is taken, whatever its distance or sector.
    const uint32_t category = CategorySerfConversionBuilding.GetID();
    if (const uint32_t nearest = unit->FindNearestBuildingInSector(category))
        return nearest;
    EGL::CPlayerEntityIterator it(e->GetPlayer(), 0u);
    while (it.Next())
        if (it.Current() && it.Current()->IsInCategory(category))
            return it.Current()->GetID();
    return 0;
}

// Returns 1 once the move is ordered. When the building, the world or the landscape is lacking it
// returns 0 and leaves the unit's command as it was.
int CBattleSerfBehavior::OnGoToMainHouse(EGL::CGLETaskArgs*) {
    EGL::CGLEEntity* e = GetEntity();
    CBuilding* building = CBuilding::FromEntity(EGL::GetEntityByID(FindConversionBuilding()));
    EGL::CGLEGameLogic* world = e ? e->GetWorld() : nullptr;
    if (!e || !building || !world || !world->GetLandscape())
        return 0;
    const EGL::C2DVector p = building->GetApproachPosition();
    SetCommand(CommandMove);
    // The approach position itself may be blocked, so the landscape is asked for a free one for
    // this unit, and the move goes there.
    const EGL::C2DVector q = world->GetLandscape()->FindFreePosition(p, EGL::CGrid::Blocked, e);
    EGL::CEventPosition move(EGL::EventId::MoveToPosition, q);
    e->DispatchEvent(move);
    return 1;
}

// Converts whatever time is left on the countdown.
int CBattleSerfBehavior::OnTurnIntoSerf(EGL::CGLETaskArgs*) {
    return TurnIntoSerf();
}

// Creates the serf first and kills the battle serf last, since the creator is filled from the old
// unit and both ids are needed for the created event.
int CBattleSerfBehavior::TurnIntoSerf() {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEGameLogic* world = e ? e->GetWorld() : nullptr;
    if (!e || !world)
        return 0;
    EGL::CGLEEntityCreator creator;
    e->FillCreator(creator);
    // Type and health are set after FillCreator so that they override what it filled in; the other
    // values stay those of the battle serf.
    creator.type = EntityTypeSerf.GetID();
    creator.health = e->GetHealth();
    // Both ids are copied before the serf is created, because from then on events may remove the
    // battle serf, and its members should no longer be read.
    const uint32_t oldId = e->GetID();
    const uint32_t memory = jobMemoryResourceId;
    const uint32_t serf = world->CreateEntity(creator, true);
    EGL::CGLEEntity* resource = memory != 0 ? EGL::GetEntityByID(memory) : nullptr;
    EGL::CGLEEntity* created = EGL::GetEntityByID(serf);
    // The job is handed over only if the resource still exists, the serf was created and no mine
    // holds the resource. It travels as the same WorkResource event that OnWorkResource listens
    // to.
    if (resource && created && !IsHeldByMine(*resource)) {
        EGL::CEvent1Entity keep(ResourceEvents::WorkResource, memory);
        created->DispatchEvent(keep);
    }
    PostEntityCreatedEvent(oldId, serf);
    // The new serf's events may have removed the battle serf already.
    if (EGL::CGLEEntity* still = EGL::GetEntityByID(oldId))
        still->Kill(false);
    return 1;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CBattleSerfBehaviorProps);
QN_REGISTER_CLASS(GGL::CBattleSerfBehavior);
