/*
 * Sends a player's workers into defendable buildings while the alarm is on and releases them when
 * it ends. A link from worker to building carries the state: FindBuilding makes an approaching
 * link, the task list walks the worker there, and OnChangeAttachment turns it into a defending
 * link. If the building is lost, the link's event starts a new search without it. Capacity is
 * counted from these same links, so a link has to exist from the moment a building is chosen.
 */
#include "logic/behaviours/workers/WorkerAlarmModeBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "logic/behaviours/battle/BattleSupport.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityQueries.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/engine/StaticEntry.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/Dorvain.h"
#include "logic/game/AttachmentEvents.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/AttachmentEventIds.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

namespace GGL {

namespace {

namespace Task {
// The ids under which AddHandlers registers the task handlers; a task list reaches them by these
// numbers.
constexpr int ChangeAttachment = 137;
constexpr int MoveToBuilding = 138;
constexpr int Defend = 139;
constexpr int CheckArrived = 158;
}  // namespace Task

// The move stopped short of its goal.
constexpr int32_t MovementFailed = 2;

const EGL::CStaticTaskListID TaskListFearDefender("TL_FEAR_DEFENDER");

const QN::CPropsRegistration s_workerAlarmModeBehaviorProps(CWorkerAlarmModeBehavior::ClassId,
                                                            CWorkerAlarmModeBehaviorProps::ClassId);

uint32_t Approaching() {
    return ATTACHMENT_APPROACHING_DEFENDER_BUILDING.GetID();
}

uint32_t Defending() {
    return ATTACHMENT_DEFENDER_BUILDING.GetID();
}

void SendPlain(EGL::CGLEEntity& entity, uint32_t eventId) {
    QN::CEvent event(eventId);
    entity.DispatchEvent(event);
}

// Capacity minus those on their way minus those inside.
int32_t FreePlaces(EGL::CGLEEntity& building) {
    CEventAttachmentTypeGetInteger limit(AttachmentEvents::GetLimit, Defending());
    building.DispatchEvent(limit);
    // Workers still on their way already hold a place, so a building is not promised twice. With a
    // limit of 10, 3 approaching and 6 defending, 10 - 3 - 6 leaves 1 place.
    const EGL::CAttachmentMap& links = building.GetAttachable().LinksFromEntities();
    return limit.answer - static_cast<int32_t>(EGL::Count(links, Approaching())) -
           static_cast<int32_t>(EGL::Count(links, Defending()));
}

bool IsAlarmOn(int32_t player) {
    CGLGameLogic* game = GetGameLogic();
    // Player 0 and a player without a status count as having no alarm.
    const CPlayerStatus* status = game && player != 0 ? game->GetPlayerManager().GetPlayer(player) : nullptr;
    return status && status->workerAlarmMode;
}

// A worker left on the blocked ground of a building it lost stands in no
// sector: it counts in the sector of the free ground nearest to it.
int32_t SectorOf(EGL::CGLEEntity& worker) {
    const int32_t sector = worker.GetSector();
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    // Sector 0 stands for no sector. It is also returned as it is when there is no landscape to
    // search.
    if (sector != 0 || !world || !world->GetLandscape())
        return sector;
    const EGL::CGLELandscape& land = *world->GetLandscape();
    const EGL::C2DVector free = land.FindFreePosition(worker.GetPosition(), EGL::CGrid::Blocked, &worker);
    return static_cast<int32_t>(land.GetSectorAt(free));
}

}  // namespace

const QN::CFieldInfo* CWorkerAlarmModeBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CWorkerAlarmModeBehaviorProps;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("GoToDefendableBuildingTaskList", QN_FIELD_OFFSET(P, goToDefendableBuildingTaskList), 4,
                           &EGL::TaskListFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CWorkerAlarmModeBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    using Self = CWorkerAlarmModeBehavior;
    e->AddEventHandler(BattleEvents::AlarmOn,
                       new EGL::TEventHandler<BattleEvents::AlarmOn, QN::CEvent, Self>(this, &Self::OnAlarmOn));
    e->AddEventHandler(BattleEvents::AlarmOff,
                       new EGL::TEventHandler<BattleEvents::AlarmOff, QN::CEvent, Self>(this, &Self::OnAlarmOff));
    e->AddEventHandler(BuildingEvents::BuildingLinkBroke,
                       new EGL::TEventHandler<BuildingEvents::BuildingLinkBroke, EGL::CEvent1Entity, Self>(
                           this, &Self::OnBuildingLinkBroke));
    using namespace Task;
    using Args = EGL::CGLETaskArgs;
    e->AddTaskHandler(MoveToBuilding, new EGL::TTaskHandler<MoveToBuilding, Args, Self>(this, &Self::OnMoveToBuilding));
    e->AddTaskHandler(CheckArrived, new EGL::TTaskHandler<CheckArrived, Args, Self>(this, &Self::OnCheckArrived));
    e->AddTaskHandler(ChangeAttachment,
                      new EGL::TTaskHandler<ChangeAttachment, Args, Self>(this, &Self::OnChangeAttachment));
    e->AddTaskHandler(Defend, new EGL::TTaskHandler<Defend, Args, Self>(this, &Self::OnDefend));
}

void CWorkerAlarmModeBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    // The props have to be stored before StartAlarm, which reads the task list from them. A worker
    // created during an alarm joins it at once.
    m_props = dynamic_cast<const CWorkerAlarmModeBehaviorProps*>(props);
    const EGL::CGLEEntity* e = GetEntity();
    if (e && IsAlarmOn(e->GetPlayer()))
        StartAlarm();
}

// No alarm is started here, even if one is on: a loaded worker is not sent out a second time.
void CWorkerAlarmModeBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CWorkerAlarmModeBehaviorProps*>(props);
}

// Gives the first building linked under the type, or 0 when there is none or the entity is gone.
uint32_t CWorkerAlarmModeBehavior::Held(uint32_t type) const {
    EGL::CGLEEntity* e = GetEntity();
    return e ? EGL::GetFirst(e->GetAttachable().LinksToEntities(), type) : 0;
}

void CWorkerAlarmModeBehavior::StartAlarm() {
    EGL::CGLEEntity* e = GetEntity();
    // A worker that is leaving or dying is not called to defend.
    if (!e || BattleSupport::AskBool(*e, WorkerEvents::Leaving) || e->GetEntityState() == EGL::CGLEEntity::StateDying)
        return;
    // 0 shuts out no building.
    GoToDefendableBuilding(0);
}

// Picks the nearest of the player's defendable buildings in the worker's sector that has a free
// place, links the worker to it and returns its id, or 0 if there is none. The excluded id keeps a
// building that is just being lost from being chosen again.
uint32_t CWorkerAlarmModeBehavior::FindBuilding(uint32_t excluded) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return 0;
    const EGL::C2DVector& own = e->GetPosition();
    const EGL::CSectorPredicate inSector(SectorOf(*e));
    const uint32_t category = CategoryDefendableBuilding.GetID();
    EGL::CPlayerEntityIterator it(e->GetPlayer(), 0u, &inSector);
    EGL::CGLEEntity* best = nullptr;
    float bestDistance = 0.0f;
    while (it.Next()) {
        EGL::CGLEEntity* building = it.Current();
        if (!building || building->GetID() == excluded || !building->IsInCategory(category))
            continue;
        const float distance = building->GetPosition().DistanceSquared(own);
        // The cheap distance test comes before the queries sent to the building. With squared
        // distances 400, 900 and 100, the second is skipped unasked and the third replaces the
        // first if it has room. On a tie the earlier one stays.
        if (best && !(distance < bestDistance))
            continue;
        // A full building never becomes the best, so it cannot hide a free one farther away.
        if (FreePlaces(*building) <= 0 || !BattleSupport::AskBool(*building, KindQueries::IsDefendable))
            continue;
        best = building;
        bestDistance = distance;
    }
    if (!best)
        return 0;
    // Made at once, so that the next worker's search already counts this place as taken.
    EGL::AttachEntity(&e->GetAttachable(), Approaching(), best->GetID(), 0, BuildingEvents::BuildingLinkBroke);
    return best->GetID();
}

void CWorkerAlarmModeBehavior::PutAtDoor(uint32_t buildingId) {
    EGL::CGLEEntity* e = GetEntity();
    const CBuilding* b = CBuilding::FromEntity(EGL::GetEntityByID(buildingId));
    if (!e || !b)
        return;
    // Does nothing for an id that is not a building; otherwise the worker stands at its door and
    // is no longer filed in the regions.
    e->SetPosition(b->GetDoorPosition());
    if (e->IsFiledInRegions())
        e->UnregisterFromRegions();
}

void CWorkerAlarmModeBehavior::GoToDefendableBuilding(uint32_t excluded) {
    // The search comes first, since it also makes the approaching link that the steps below depend
    // on.
    const uint32_t found = FindBuilding(excluded);
    EGL::CGLEEntity* e = GetEntity();
    if (found == 0 || !e)
        return;
    CDorvain* unit = CDorvain::FromEntity(e);
    const uint32_t inside = unit ? unit->IsInsideBuilding() : 0;
    // Two ways lead on: a worker outside, or inside another building, gets the task list and
    // walks; one already inside the chosen building skips the walk and takes up its post directly.
    if (inside != found) {
        // The walk has to begin at the door of the building the worker is in.
        if (inside != 0)
            PutAtDoor(inside);
        if (m_props)
            e->SetPendingTaskList(m_props->goToDefendableBuildingTaskList, true);
        return;
    }
    const uint32_t leaving = ATTACHMENT_DORVAIN_BUILDING_TO_LEAVE.GetID();
    // The worker was on its way out of this very building. The leaving link is swapped for an
    // entered one, so that it counts as inside again.
    if (const uint32_t left = Held(leaving)) {
        e->GetAttachable().DetachEntity(leaving, left, false);
        EGL::AttachEntity(&e->GetAttachable(), ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetID(), inside, 0, 0);
    }
    PutAtDoor(inside);
    SendPlain(*e, EGL::EventId::ShowSuspensionAnimation);
    // The two last task handlers are called directly in place of the task list. They ignore their
    // argument, so null will do. The link has to change before the worker settles into defending.
    OnChangeAttachment(nullptr);
    OnDefend(nullptr);
}

void CWorkerAlarmModeBehavior::OnAlarmOn(QN::CEvent*) {
    StartAlarm();
}

void CWorkerAlarmModeBehavior::OnAlarmOff(QN::CEvent*) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    // The id is kept because the pointer may be stale after the events below.
    const uint32_t id = e->GetID();
    SendPlain(*e, WorkerEvents::RestartCycle);
    SendPlain(*e, WorkerEvents::Advance);
    // The cycle's events may have removed the worker.
    e = EGL::GetEntityByID(id);
    if (!e)
        return;
    // A worker still on the alarm's task list is moved to another one, since the building it was
    // heading for is about to be unlinked.
    if (m_props && m_props->goToDefendableBuildingTaskList != 0 &&
        e->GetTaskListID() == m_props->goToDefendableBuildingTaskList)
        e->SetTaskListByID(TaskListFearDefender.GetID(), true);
    // Each type is emptied link by link, as Held gives only the first. This also frees the places
    // in the buildings' counts.
    for (uint32_t type : {Defending(), Approaching()})
        while (const uint32_t building = Held(type))
            e->GetAttachable().DetachEntity(type, building, false);
}

void CWorkerAlarmModeBehavior::OnBuildingLinkBroke(EGL::CEvent1Entity* event) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    // The worker may have been taken out of the regions when it was put at a door, so it is filed
    // again before a new search uses its position.
    if (!e->HasValidPosition())
        e->RegisterInRegions();
    const uint32_t lost = event ? event->GetEntityID() : 0;
    // The lost building is excluded because its link still exists at this point and it might
    // otherwise be found again.
    GoToDefendableBuilding(lost);
    EGL::CGLEEntity* still = GetEntity();
    if (!still)
        return;
    // The link to the lost building goes only after this handler.
    const EGL::CAttachmentMap& links = still->GetAttachable().LinksToEntities();
    // An approaching link to any other building means the search found a new goal, and the worker
    // keeps moving. With only the lost one left, or none, it is stopped.
    for (auto [it, end] = links.equal_range(Approaching()); it != end; ++it)
        if (it->second.id != lost)
            return;
    SendPlain(*still, EGL::EventId::StopMoving);
}

int CWorkerAlarmModeBehavior::OnMoveToBuilding(EGL::CGLETaskArgs*) {
    EGL::CGLEEntity* e = GetEntity();
    // The goal comes from the link and not from the task, so the same task serves whichever
    // building was found.
    const uint32_t building = Held(Approaching());
    if (!e || building == 0)
        return 0;
    EGL::CEvent1Entity go(BuildingEvents::GoToBuilding, building);
    e->DispatchEvent(go);
    return 1;
}

int CWorkerAlarmModeBehavior::OnCheckArrived(EGL::CGLETaskArgs*) {
    auto* moving = dynamic_cast<EGL::CMovingEntity*>(GetEntity());
    // Only a failed move is handled here; any other movement state lets the task pass with 0.
    if (!moving || moving->GetMovementState() != MovementFailed)
        return 0;
    // The worker is not used after this event, which may change what becomes of it.
    SendPlain(*moving, WorkerEvents::SendAway);
    return 2;
}

int CWorkerAlarmModeBehavior::OnChangeAttachment(EGL::CGLETaskArgs*) {
    EGL::CGLEEntity* e = GetEntity();
    const uint32_t building = Held(Approaching());
    if (!e || building == 0)
        return 0;
    // One link is traded for the other, so the building's free places stay the same: 3 approaching
    // and 6 defending become 2 and 7, still 9 in all.
    e->GetAttachable().DetachEntity(Approaching(), building, false);
    // Carries the same event as the approaching link, so losing the building is noticed by
    // OnBuildingLinkBroke before and after arrival.
    EGL::AttachEntity(&e->GetAttachable(), Defending(), building, 0, BuildingEvents::BuildingLinkBroke);
    return 0;
}

int CWorkerAlarmModeBehavior::OnDefend(EGL::CGLETaskArgs*) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return 0;
    // Both states are reset, so nothing from the walk is left over while the worker defends.
    e->SetEntityState(EGL::CGLEEntity::StateDefault);
    e->SetTaskState(0);
    return 1;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CWorkerAlarmModeBehaviorProps);
QN_REGISTER_CLASS(GGL::CWorkerAlarmModeBehavior);
