/*
 * Drives a worker through its repeating cycle of work, food and rest, and decides when it leaves
 * the settlement. AdvanceInCycle is the hub: it checks joblessness, motivation and fear, tests
 * whether the current step is done, moves cycleIndex on and lets StartCycleStep choose a task
 * list. Steps are measured by comparing workTimeRemaining with targetWorkTime, so events that must
 * end a step early set the two equal and advance. Attachment links say which workplace, farm and
 * residence the worker has. Once isLeaving is set, the cycle starts no further step.
 */
#include "logic/behaviours/workers/WorkerBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/workers/WorkerBehaviorProps.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityLandscape.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/PlayerFeedback.h"
#include "logic/engine/Players.h"
#include "logic/engine/StaticEntry.h"
#include "logic/engine/TaskList.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <algorithm>
#include <climits>
#include <set>

namespace GGL {

namespace {

constexpr int32_t GoldRaw = 2;
constexpr uint8_t WalkMask = 1;

const EGL::CStaticTaskListID TaskListJoin("TL_JOIN_SETTLEMENT");

// Pairs the behaviour's class id with the props class that SetProps expects; any other props leave
// m_props null and the worker idle.
const QN::CPropsRegistration s_workerBehaviorProps(CWorkerBehavior::ClassId, CWorkerBehaviorProps::ClassId);

// Falls back to default-built rules when no logic properties are available, so callers can use the
// reference without a check.
const CLogicProperties& WorkerRules() {
    static const CLogicProperties defaults;
    const CLogicProperties* rules = GetLogicProperties();
    return rules ? *rules : defaults;
}

// Truncates toward zero, held in the int range (NaN gives 0).
int32_t WorkerTruncate(float value) {
    // Written as a negated test so that NaN, for which every ordered comparison is false, lands
    // here as well. The limits matter because converting an out-of-range float to an int is
    // undefined. In range, 2.7 gives 2 and -2.7 gives -2.
    if (!(value > -2.0e9f))
        return value < 0.0f ? -2000000000 : 0;
    return value < 2.0e9f ? static_cast<int32_t>(value) : 2000000000;
}

// Gives the first place of the step in Cycle, or 0 when the cycle has no such step, so the result
// can always be used as an index.
int32_t FirstIndexOf(int32_t step) {
    for (int i = 0; i < CWorkerBehavior::CycleLength; ++i)
        if (CWorkerBehavior::Cycle[i] == step)
            return i;
    return 0;
}

// Writes the value only when the event really is of the Query type; any other event is left
// unanswered.
template <class Query, class T>
void Answer(QN::CEvent* event, T value) {
    if (auto* query = EGL::EventCast<Query>(event))
        query->SetValue(value);
}

}  // namespace

const QN::CFieldInfo* CWorkerBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using W = CWorkerBehavior;
    // Each size must match its member: 4 bytes for the int and float fields, 1 for the bools. The
    // props pointer and the nested start counter are not listed, so SetPropsAfterLoad has to
    // supply the props again.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("WorkTimeRemaining", QN_FIELD_OFFSET(W, workTimeRemaining), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("TargetWorkTime", QN_FIELD_OFFSET(W, targetWorkTime), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Motivation", QN_FIELD_OFFSET(W, motivation), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("CycleIndex", QN_FIELD_OFFSET(W, cycleIndex), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("TimesWorked", QN_FIELD_OFFSET(W, timesWorked), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("TimesNoWork", QN_FIELD_OFFSET(W, timesNoWork), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("TimesNoFood", QN_FIELD_OFFSET(W, timesNoFood), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("TimesNoRest", QN_FIELD_OFFSET(W, timesNoRest), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("TimesNoPay", QN_FIELD_OFFSET(W, timesNoPay), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("JoblessSinceTurn", QN_FIELD_OFFSET(W, joblessSinceTurn), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("CouldConsumeResource", QN_FIELD_OFFSET(W, couldConsumeResource), 1,
                           &QN::BoolFieldHandler),
        CFieldInfo::Member("IsLeaving", QN_FIELD_OFFSET(W, isLeaving), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("CarriedResourceAmount", QN_FIELD_OFFSET(W, carriedResourceAmount), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CWorkerBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    using Self = CWorkerBehavior;
    using E1 = EGL::CEvent1Entity;
    using QN::CEvent;
    AddTaskHandlers(*e);
    // The three loss events and the building notices carry an entity, so they are registered with
    // the CEvent1Entity payload; SendSelf builds its events to match.
    e->AddEventHandler(WorkerEvents::WorkplaceLost,
                       new EGL::TEventHandler<WorkerEvents::WorkplaceLost, E1, Self>(this, &Self::OnWorkplaceLost));
    e->AddEventHandler(WorkerEvents::FarmLost,
                       new EGL::TEventHandler<WorkerEvents::FarmLost, E1, Self>(this, &Self::OnFarmLost));
    e->AddEventHandler(WorkerEvents::ResidenceLost,
                       new EGL::TEventHandler<WorkerEvents::ResidenceLost, E1, Self>(this, &Self::OnResidenceLost));
    e->AddEventHandler(WorkerEvents::Motivation,
                       new EGL::TEventHandler<WorkerEvents::Motivation, CEvent, Self>(this, &Self::OnQueryMotivation));
    e->AddEventHandler(
        WorkerEvents::ChangeMotivation,
        new EGL::TEventHandler<WorkerEvents::ChangeMotivation, CEvent, Self>(this, &Self::OnChangeMotivation));
    e->AddEventHandler(KindQueries::IsWorker,
                       new EGL::TEventHandler<KindQueries::IsWorker, CEvent, Self>(this, &Self::OnQueryIsWorker));
    e->AddEventHandler(WorkerEvents::WorkWaitUntil, new EGL::TEventHandler<WorkerEvents::WorkWaitUntil, CEvent, Self>(
                                                        this, &Self::OnQueryWorkWaitUntil));
    e->AddEventHandler(WorkerEvents::WorkTaskList, new EGL::TEventHandler<WorkerEvents::WorkTaskList, CEvent, Self>(
                                                       this, &Self::OnQueryWorkTaskList));
    e->AddEventHandler(WorkerEvents::PayDay,
                       new EGL::TEventHandler<WorkerEvents::PayDay, CEvent, Self>(this, &Self::OnPayDay));
    e->AddEventHandler(WorkerEvents::GoToWorkNow,
                       new EGL::TEventHandler<WorkerEvents::GoToWorkNow, CEvent, Self>(this, &Self::OnOvertime));
    e->AddEventHandler(WorkerEvents::SendAway,
                       new EGL::TEventHandler<WorkerEvents::SendAway, CEvent, Self>(this, &Self::OnLeave));
    e->AddEventHandler(WorkerEvents::Bless,
                       new EGL::TEventHandler<WorkerEvents::Bless, CEvent, Self>(this, &Self::OnBlessing));
    // Accepted without effect, as is BuilderReleased below.
    e->AddEventHandler(
        WorkerEvents::WorkTaskListsPerCycle,
        new EGL::TEventHandler<WorkerEvents::WorkTaskListsPerCycle, CEvent, Self>(this, &Self::OnIgnored));
    e->AddEventHandler(WorkerEvents::Activity,
                       new EGL::TEventHandler<WorkerEvents::Activity, CEvent, Self>(this, &Self::OnQueryStep));
    e->AddEventHandler(WorkerEvents::Advance,
                       new EGL::TEventHandler<WorkerEvents::Advance, CEvent, Self>(this, &Self::OnAdvance));
    e->AddEventHandler(WorkerEvents::RestartCycle,
                       new EGL::TEventHandler<WorkerEvents::RestartCycle, CEvent, Self>(this, &Self::OnRestartCycle));
    e->AddEventHandler(WorkerEvents::WorkTimeLeft,
                       new EGL::TEventHandler<WorkerEvents::WorkTimeLeft, CEvent, Self>(this, &Self::OnQueryWorkTime));
    e->AddEventHandler(WorkerEvents::SetWorkTime,
                       new EGL::TEventHandler<WorkerEvents::SetWorkTime, CEvent, Self>(this, &Self::OnSetWorkTime));
    e->AddEventHandler(WorkerEvents::MaxWorkTime, new EGL::TEventHandler<WorkerEvents::MaxWorkTime, CEvent, Self>(
                                                      this, &Self::OnQueryMaxWorkTime));
    e->AddEventHandler(
        WorkerEvents::ResourceToRefine,
        new EGL::TEventHandler<WorkerEvents::ResourceToRefine, CEvent, Self>(this, &Self::OnQueryResourceToRefine));
    e->AddEventHandler(BuildingEvents::SupplierGone,
                       new EGL::TEventHandler<BuildingEvents::SupplierGone, E1, Self>(this, &Self::OnSupplierGone));
    e->AddEventHandler(WorkerEvents::BuildingNotice,
                       new EGL::TEventHandler<WorkerEvents::BuildingNotice, E1, Self>(this, &Self::OnBuildingNotice));
    e->AddEventHandler(WorkerEvents::Afraid,
                       new EGL::TEventHandler<WorkerEvents::Afraid, CEvent, Self>(this, &Self::OnQueryAfraid));
    e->AddEventHandler(WorkerEvents::Leaving,
                       new EGL::TEventHandler<WorkerEvents::Leaving, CEvent, Self>(this, &Self::OnQueryLeaving));
    e->AddEventHandler(WorkerEvents::LeaveSettlement,
                       new EGL::TEventHandler<WorkerEvents::LeaveSettlement, CEvent, Self>(this, &Self::OnLeave));
    e->AddEventHandler(
        EGL::EventId::SectorOnBlockedCell,
        new EGL::TEventHandler<EGL::EventId::SectorOnBlockedCell, CEvent, Self>(this, &Self::OnQueryFreeSector));
    e->AddEventHandler(WorkerEvents::Carrying,
                       new EGL::TEventHandler<WorkerEvents::Carrying, CEvent, Self>(this, &Self::OnQueryCarrying));
    e->AddEventHandler(WorkerEvents::BuilderReleased,
                       new EGL::TEventHandler<WorkerEvents::BuilderReleased, CEvent, Self>(this, &Self::OnIgnored));
    e->AddStateHandler(JoinState, new EGL::TStateHandler<Self>(this, &Self::OnJoinState));
    e->AddStateHandler(FoundryWaitState, new EGL::TStateHandler<Self>(this, &Self::OnFoundryWaitState));
}

void CWorkerBehavior::ReportWrongProps(const EGL::CGLEBehaviorProps* props) const {
    // Once per entity type: a type without worker props would fill the log otherwise.
    static std::set<uint32_t> reported;
    const EGL::CGLEEntity* e = GetEntity();
    const uint32_t type = e ? e->GetType() : 0;
    if (reported.insert(type).second)
        QN::Log("Entity type %u: the worker behaviour needs GGL::CWorkerBehaviorProps (got class 0x%08X); the "
                "workers of the type stay idle.\n",
                static_cast<unsigned>(type), props ? static_cast<unsigned>(props->GetClassIdentifier()) : 0u);
}

// Sets up a new worker in a fixed order: motivation comes before the work time, because
// GetMaxWorkTime multiplies by it, and the jobless clock starts before AdvanceInCycle, which
// checks it at once.
void CWorkerBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CWorkerBehaviorProps*>(props);
    if (!m_props) {
        // Inert: no cycle runs without the type's lists.
        ReportWrongProps(props);
        return;
    }
    const CPlayerStatus* player = GetPlayer();
    motivation = player ? player->GetAverageMotivation(GetEntityID()) : 0.0f;
    workTimeRemaining = GetMaxWorkTime();
    joblessSinceTurn = Now();
    // Placing the index on the join step makes the call below switch to JoinState instead of
    // testing a step for completion.
    cycleIndex = FirstIndexOf(StepJoin);
    AdvanceInCycle();
}

// Leaves motivation, work time and cycle position alone, so a loaded worker carries on where it
// was instead of joining again.
void CWorkerBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CWorkerBehaviorProps*>(props);
    if (!m_props)
        ReportWrongProps(props);
}

// Reads.

CPlayerStatus* CWorkerBehavior::GetPlayer() const {
    const EGL::CGLEEntity* e = GetEntity();
    CGLGameLogic* game = GetGameLogic();
    // Player 0 counts as no player, so callers must expect null even for a valid entity.
    return e && game && e->GetPlayer() != 0 ? game->GetPlayerManager().GetPlayer(e->GetPlayer()) : nullptr;
}

int32_t CWorkerBehavior::Now() const {
    const EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? static_cast<int32_t>(world->GetCurrentTurn()) : 0;
}

// Gives the first entity linked under the type, or 0 when there is no link or no entity.
uint32_t CWorkerBehavior::LinkOf(uint32_t attachmentType) const {
    EGL::CGLEEntity* e = GetEntity();
    return e ? EGL::GetFirst(e->GetAttachable().LinksToEntities(), attachmentType) : 0;
}

int32_t CWorkerBehavior::GetCurrentStep() const {
    // An index outside the cycle reads as StepEnd, so queries and StartCycleStep never reach past
    // the array.
    return cycleIndex >= 0 && cycleIndex < CycleLength ? Cycle[cycleIndex] : StepEnd;
}

// The full work time is the base plus the changes for a linked farm and residence, scaled by
// motivation. With a base of 400, a farm change of 100, no residence and motivation 0.5, the
// result is 250. The links alone count here, even if the building is closed or being upgraded.
int32_t CWorkerBehavior::GetMaxWorkTime() const {
    int32_t sum = WorkerRules().workTimeBase;
    if (m_props) {
        if (LinkOf(ATTACHMENT_WORKER_FARM) != 0)
            sum += m_props->workTimeMaxChangeFarm;
        if (LinkOf(ATTACHMENT_WORKER_RESIDENCE) != 0)
            sum += m_props->workTimeMaxChangeResidence;
    }
    return WorkerTruncate(static_cast<float>(sum) * motivation);
}

// The part of the range above the work threshold that one meal or rest restores. With a maximum of
// 500, a threshold of 100 and a fraction of 0.5, the share is 200. It turns negative when low
// motivation pushes the maximum under the threshold.
int32_t CWorkerBehavior::GetWorkTimeShare(float fraction) const {
    return WorkerTruncate(static_cast<float>(GetMaxWorkTime() - WorkerRules().workTimeThresholdWork) * fraction);
}

CBuilding* CWorkerBehavior::GetAttachedBuilding(uint32_t attachmentType) const {
    return CBuilding::FromEntity(EGL::GetEntityByID(LinkOf(attachmentType)));
}

// A building that is gone, being upgraded or below its closed health cannot host a step, although
// the worker keeps its link to it.
bool CWorkerBehavior::IsBuildingUsable(uint32_t buildingId) const {
    if (buildingId == 0)
        return false;
    const CBuilding* b = CBuilding::FromEntity(EGL::GetEntityByID(buildingId));
    return b && !b->isBeingUpgraded && !b->IsBelowClosedHealth(b->GetHealth());
}

// More than a query: without a workplace it runs CheckJobless, which can make the worker leave.
// Callers must look at isLeaving after a false result.
bool CWorkerBehavior::HasUsableWorkplace() {
    const uint32_t workplace = LinkOf(ATTACHMENT_WORKER_WORKPLACE);
    if (workplace == 0) {
        CheckJobless();
        return false;
    }
    return IsBuildingUsable(workplace);
}

bool CWorkerBehavior::HasUsableFarm() const {
    return IsBuildingUsable(LinkOf(ATTACHMENT_WORKER_FARM));
}

bool CWorkerBehavior::HasUsableResidence() const {
    return IsBuildingUsable(LinkOf(ATTACHMENT_WORKER_RESIDENCE));
}

bool CWorkerBehavior::IsAlarmModeOn() const {
    const CPlayerStatus* player = GetPlayer();
    return player && player->workerAlarmMode;
}

bool CWorkerBehavior::MoveFailed() const {
    const EGL::CMovingEntity* moving = GetMovingEntity();
    return moving && moving->GetMovementState() == 2;
}

// When the building is missing, the loss event is sent before null is returned. Its handler may
// end the current step and start another list, so after a null the caller must not carry on with
// the old step. The farm and residence versions work alike.
CBuilding* CWorkerBehavior::GetWorkplaceOrReport() {
    CBuilding* b = GetAttachedBuilding(ATTACHMENT_WORKER_WORKPLACE);
    if (!b)
        SendSelf(WorkerEvents::WorkplaceLost);
    return b;
}

CBuilding* CWorkerBehavior::GetFarmOrReport() {
    CBuilding* b = GetAttachedBuilding(ATTACHMENT_WORKER_FARM);
    if (!b)
        SendSelf(WorkerEvents::FarmLost);
    return b;
}

CBuilding* CWorkerBehavior::GetResidenceOrReport() {
    CBuilding* b = GetAttachedBuilding(ATTACHMENT_WORKER_RESIDENCE);
    if (!b)
        SendSelf(WorkerEvents::ResidenceLost);
    return b;
}

// A free list at the workplace comes first; the type's own work list is the fallback, and 0 means
// there is neither.
uint32_t CWorkerBehavior::GetWorkTaskList() const {
    if (const CBuilding* workplace = GetAttachedBuilding(ATTACHMENT_WORKER_WORKPLACE)) {
        const uint32_t list = workplace->GetFreeWorkTaskList();
        if (list != 0)
            return list;
    }
    return m_props ? m_props->workTaskList : 0;
}

// The cycle.

void CWorkerBehavior::CheckJobless() {
    if (LinkOf(ATTACHMENT_WORKER_WORKPLACE) != 0)
        return;
    // One turn counts as 100 milliseconds, so 300 turns without a job are 30000. The sum is done
    // in 64 bits so that the multiplication cannot overflow.
    const int64_t jobless = (static_cast<int64_t>(Now()) - joblessSinceTurn) * 100;
    if (jobless > WorkerRules().motivationMillisecondsWithoutJob)
        LeaveSettlement();
}

// Working ends when the remaining work time is down to the target, eating and resting when it is
// up to it. A missing farm or residence ends its step at once, and steps without a condition are
// always done.
bool CWorkerBehavior::IsStepDone(int32_t step) const {
    switch (step) {
    case StepWork: {
        const CBuilding* workplace = GetAttachedBuilding(ATTACHMENT_WORKER_WORKPLACE);
        if (!workplace || workplace->IsDestroyedBuilding())
            return true;
        // During overtime the work time no longer counts; only motivation below the leaving
        // threshold ends the step.
        if (workplace->isOvertimeActive)
            return motivation < WorkerRules().motivationThresholdLeave;
        return workTimeRemaining <= targetWorkTime;
    }
    case StepEat:
        return LinkOf(ATTACHMENT_WORKER_FARM) == 0 || targetWorkTime <= workTimeRemaining;
    case StepRest:
        return LinkOf(ATTACHMENT_WORKER_RESIDENCE) == 0 || targetWorkTime <= workTimeRemaining;
    default:
        return true;
    }
}

// Called by the cycle task, by events and by the behaviour itself. It returns 0 when nothing moved
// on, 1 when the worker switches to joining or waits out an attack, and 2 when it is leaving or
// the next step was started.
int CWorkerBehavior::AdvanceInCycle() {
    if (!m_props)
        return 0;
    // Both checks can make the worker leave and start its leaving list. Testing isLeaving right
    // after them keeps a cycle step from replacing that list.
    CheckJobless();
    CheckMotivation(0);
    if (isLeaving)
        return 2;
    // The index stays put, so the same step is tested again once the wait is over.
    if (IsAfraid()) {
        WaitForAttackToPass();
        return 1;
    }
    if (cycleIndex < 0 || cycleIndex >= CycleLength)
        cycleIndex = 0;  // a damaged save
    const int32_t step = Cycle[cycleIndex];
    if (step == StepJoin) {
        // The index moves on before the state changes, so the next advance after joining begins
        // with the step that follows.
        ++cycleIndex;
        if (EGL::CGLEEntity* e = GetEntity())
            e->SetTaskState(JoinState);
        return 1;
    }
    if (step != StepEnd) {
        if (!IsStepDone(step))
            return 0;
        ++cycleIndex;
    }
    // The index was raised without a range check, so Cycle must end with StepEnd. Standing on
    // StepEnd wraps to the first entry without asking whether a step is done, which ForceToWork
    // relies on.
    if (Cycle[cycleIndex] == StepEnd)
        cycleIndex = 0;
    StartCycleStep();
    return 2;
}

// Sets the step's target before starting its list, because a list can run at once and reach the
// completion test inside the StartList call. At a usable building StepStartsAtBuilding is sent
// first; otherwise the idle version of the list is used.
void CWorkerBehavior::StartCycleStep() {
    if (!m_props)
        return;
    const CLogicProperties& rules = WorkerRules();
    const int32_t step = GetCurrentStep();
    switch (step) {
    case StepEnd:
        return;
    case StepWork:
        if (HasUsableWorkplace()) {
            targetWorkTime = rules.workTimeThresholdWork;
            SendSelf(WorkerEvents::StepStartsAtBuilding);
            StartList(GetWorkTaskList());
        } else if (!isLeaving) {
            // Any remaining time is at or below this target, so outside overtime the idle step
            // counts as done at the next check and the cycle does not get stuck at a closed
            // workplace.
            targetWorkTime = INT_MAX;
            StartList(m_props->workIdleTaskList);
        }
        return;
    case StepEat: {
        const bool farm = HasUsableFarm();
        const float share = farm ? rules.workTimeThresholdFarm : rules.workTimeThresholdCampFire;
        // Adds the share but never aims above the maximum. With a share of 200 and a maximum of
        // 500, a worker at 150 eats up to 350, and one at 400 stops at 500 instead of 600.
        targetWorkTime = std::min(workTimeRemaining + GetWorkTimeShare(share), GetMaxWorkTime());
        if (farm)
            SendSelf(WorkerEvents::StepStartsAtBuilding);
        StartList(farm ? m_props->eatTaskList : m_props->eatIdleTaskList);
        return;
    }
    case StepRest: {
        const bool residence = HasUsableResidence();
        const float share = residence ? rules.workTimeThresholdResidence : rules.workTimeThresholdCampFire;
        targetWorkTime = std::min(workTimeRemaining + GetWorkTimeShare(share), GetMaxWorkTime());
        // Rest brings the worker at least to the threshold where work ends. With a maximum of 80
        // and a threshold of 100, the capped target would be 80 or less and is raised to 100.
        targetWorkTime = std::max(targetWorkTime, rules.workTimeThresholdWork);
        if (residence)
            SendSelf(WorkerEvents::StepStartsAtBuilding);
        StartList(residence ? m_props->restTaskList : m_props->restIdleTaskList);
        return;
    }
    default:
        // Steps without a list of their own pass straight on to the next one.
        AdvanceInCycle();
        return;
    }
}

// Caps motivation at the player's maximum, then reports a mood when it is below the sad threshold.
// Returns false when the worker is leaving or its mood calls for it, even if LeaveSettlement has
// to put the departure off.
bool CWorkerBehavior::CheckMotivation(uint32_t reason) {
    if (isLeaving)
        return false;
    const CLogicProperties& rules = WorkerRules();
    CPlayerStatus* player = GetPlayer();
    if (player)
        motivation = std::min(motivation, player->GetMaxMotivation());
    if (motivation >= rules.motivationThresholdSad)
        return true;
    // Starts from the worst mood and eases it by threshold. With sad at 0.7, angry at 0.4 and
    // leaving at 0.25, a motivation of 0.5 is sad, 0.3 is angry and 0.2 means leaving.
    uint32_t mood = EGL::Feedback::StateLeaving;
    if (motivation >= rules.motivationThresholdAngry)
        mood = EGL::Feedback::StateSad;
    else if (motivation >= rules.motivationThresholdLeave)
        mood = EGL::Feedback::StateAngry;
    // The caller's reason stands only while the grievance counters offer no other. The tests run
    // in order and a later match overwrites an earlier one: one missed meal and two missed rests,
    // with the other counters at 0, report the missing rest.
    if (timesNoFood > 0)
        reason = EGL::Feedback::ReasonNoFood;
    if (timesNoRest > timesNoFood)
        reason = EGL::Feedback::ReasonNoRest;
    if (timesNoPay > timesNoRest)
        reason = EGL::Feedback::ReasonNoPay;
    if (timesNoWork > timesNoRest)
        reason = EGL::Feedback::ReasonNoWork;
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return true;
    EGL::CGLEGameLogic* world = e->GetWorld();
    const EGL::CGLEPlayers* players = world ? world->GetPlayers() : nullptr;
    // The complaint goes two ways: to the player's own feedback handler if there is one, and as a
    // global event whether or not there is.
    if (EGL::CPlayerFeedbackHandler* feedback = players ? players->GetFeedbackHandler(e->GetPlayer()) : nullptr)
        feedback->ReportFeedback(e->GetID(), reason, mood);
    EGL::CNetEventEntityIDAnd3Integer grievance(FeedbackEvents::Grievance);
    grievance.entityId = e->GetID();
    grievance.value1 = static_cast<int32_t>(e->GetType());
    grievance.value2 = static_cast<int32_t>(mood);
    grievance.value3 = static_cast<int32_t>(reason);
    EGL::CGlobalEventPoster::GetInstance().Post(grievance);
    if (mood == EGL::Feedback::StateLeaving) {
        LeaveSettlement();
        return false;
    }
    return true;
}

// Takes the worker out of the player's attraction and its workplace, then starts the leaving list.
// A second call does nothing, so it can be reached from several checks in one advance.
void CWorkerBehavior::LeaveSettlement() {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || isLeaving)
        return;
    const uint32_t inside = LinkOf(ATTACHMENT_DORVAIN_ENTERED_BUILDING);
    // Blocked ground is accepted only inside a building. Elsewhere the worker stays a normal
    // member of the settlement, since nothing has been changed yet.
    if (inside == 0 && EGL::GetEntityLandscape().IsBlockedForWalking(e->GetPosition()))
        return;  // tried again at the next check
    // Set before the links are dropped, so that an AdvanceInCycle call set off by the removal
    // stops early and starts no new step.
    isLeaving = true;
    if (CPlayerStatus* player = GetPlayer()) {
        // The flag tells a worker leaving out of low motivation from one that was sent away or
        // found no job.
        if (auto* attraction = QN::CastByClassId<CPlayerAttractionHandler>(player->attractionHandler))
            attraction->RemoveEntity(e->GetID(), motivation < WorkerRules().motivationThresholdLeave);
    }
    const uint32_t workplaceId = LinkOf(ATTACHMENT_WORKER_WORKPLACE);
    if (workplaceId != 0 && EGL::GetEntityByID(workplaceId)) {
        if (CBuilding* workplace = CBuilding::FromEntity(EGL::GetEntityByID(workplaceId)))
            workplace->RemoveWorker(e->GetID());
        // Inside its workplace the worker leaves through the door.
        if (inside == workplaceId && LinkOf(ATTACHMENT_DORVAIN_ENTERED_BUILDING) != workplaceId)
            EGL::AttachEntity(&e->GetAttachable(), ATTACHMENT_DORVAIN_ENTERED_BUILDING, workplaceId, 0, 0);
    }
    if (m_props)
        StartList(m_props->leaveTaskList);
}

// A worker is afraid while the building it is in was attacked recently and it has no battle
// behaviour. With a duration of 10000, an attack on turn 500 still frightens it on turn 560 (6000)
// but no longer on turn 600 (10000).
bool CWorkerBehavior::IsAfraid() const {
    const CBuilding* inside = GetAttachedBuilding(ATTACHMENT_DORVAIN_ENTERED_BUILDING);
    // Turn 0 stands for no attack so far.
    if (!inside || inside->latestAttackTurn == 0)
        return false;
    const int64_t elapsed = (static_cast<int64_t>(Now()) - inside->latestAttackTurn) * 100;
    if (elapsed < 0 || elapsed >= WorkerRules().buildingRecentlyAttackedDuration)
        return false;
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return false;
    // The entity is asked by event, so this behaviour needs no knowledge of which battle behaviour
    // it carries.
    EGL::CEventGetValueBool hasBattle(KindQueries::HasBattleBehavior);
    e->DispatchEvent(hasBattle);
    return !hasBattle.GetValue();
}

void CWorkerBehavior::WaitForAttackToPass() {
    const CBuilding* inside = GetAttachedBuilding(ATTACHMENT_DORVAIN_ENTERED_BUILDING);
    EGL::CGLEEntity* e = GetEntity();
    if (!inside || !e)
        return;
    const int64_t elapsed = (static_cast<int64_t>(Now()) - inside->latestAttackTurn) * 100;
    if (elapsed < 0)
        return;
    // Waits only for the rest of the period: 6000 into a duration of 10000 leaves 4000.
    EGL::CEventValueInt wait(
        UnitEvents::StartWaiting,
        static_cast<int>(static_cast<int64_t>(WorkerRules().buildingRecentlyAttackedDuration) - elapsed));
    e->DispatchEvent(wait);
}

// Common path for a lost building. The jobless clock restarts even when another step is running or
// the alarm is on; ending the step happens only for the step the worker is in and outside alarm
// mode.
void CWorkerBehavior::EndStepOnLoss(int32_t step) {
    if (step == StepWork)
        joblessSinceTurn = Now();
    if (GetCurrentStep() != step || IsAlarmModeOn())
        return;
    // Equal values satisfy the completion test of work, food and rest alike, so outside overtime
    // the advance below moves on.
    targetWorkTime = workTimeRemaining;
    // A worker that was taken out of the regions must be filed again before its next list starts.
    Refile();
    AdvanceInCycle();
}

// Cuts each role the building has for this worker. One building may hold several links, so all
// three are tested, and the step is ended before the link is removed.
void CWorkerBehavior::ReleaseBuilding(uint32_t buildingId) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    const struct {
        uint32_t type;
        int32_t step;
    } links[] = {{ATTACHMENT_WORKER_RESIDENCE, StepRest},
                 {ATTACHMENT_WORKER_FARM, StepEat},
                 {ATTACHMENT_WORKER_WORKPLACE, StepWork}};
    for (const auto& link : links) {
        if (!EGL::HasLinkToEntity(&e->GetAttachable(), link.type, buildingId))
            continue;
        EndStepOnLoss(link.step);
        // The entity is fetched again because ending the step can start lists and events that run
        // before control returns here.
        if (EGL::CGLEEntity* still = GetEntity())
            still->GetAttachable().DetachEntity(link.type, buildingId, false);
    }
}

// Puts the worker out of a building but leaves its links, so it can come back later. Only the step
// that uses the building is ended.
void CWorkerBehavior::VacateBuilding(uint32_t buildingId) {
    EGL::CGLEEntity* e = GetEntity();
    const CBuilding* b = CBuilding::FromEntity(EGL::GetEntityByID(buildingId));
    if (!e || !b)
        return;
    // Moved to the door first, so the list started below sets out from there and not from inside
    // the building.
    if (LinkOf(ATTACHMENT_DORVAIN_ENTERED_BUILDING) == buildingId ||
        LinkOf(ATTACHMENT_DORVAIN_BUILDING_TO_LEAVE) == buildingId)
        e->SetPosition(b->GetDoorPosition());
    if (LinkOf(ATTACHMENT_WORKER_RESIDENCE) == buildingId)
        EndStepOnLoss(StepRest);
    if (LinkOf(ATTACHMENT_WORKER_FARM) == buildingId)
        EndStepOnLoss(StepEat);
    // Done without EndStepOnLoss: the worker keeps its job, so its jobless clock must not restart.
    if (LinkOf(ATTACHMENT_WORKER_WORKPLACE) == buildingId && GetCurrentStep() == StepWork) {
        targetWorkTime = workTimeRemaining;
        AdvanceInCycle();
    }
}

void CWorkerBehavior::OnBuildingStateChanged(uint32_t buildingId) {
    CBuilding* b = CBuilding::FromEntity(EGL::GetEntityByID(buildingId));
    EGL::CGLEEntity* e = GetEntity();
    if (!b || !e)
        return;
    // A closed building kills the worker inside it by hurting it for its full health, while a
    // worker elsewhere only loses its links. A building still open puts its workers out, unless
    // its alarm mode is active and they are to stay.
    if (b->IsBelowClosedHealth(b->GetHealth())) {
        if (LinkOf(ATTACHMENT_DORVAIN_ENTERED_BUILDING) == buildingId)
            e->Hurt(e->GetHealth());
        else
            ReleaseBuilding(buildingId);
    } else if (!b->workerAlarmModeActive) {
        VacateBuilding(buildingId);
    }
}

// The player receives the tax before the worker's motivation drops, so it is paid even if this
// very payment makes the worker leave.
void CWorkerBehavior::PayTax() {
    if (isLeaving)
        return;
    if (CPlayerStatus* player = GetPlayer()) {
        player->resources.Add(GoldRaw, static_cast<float>(player->GetTaxAmountPerWorker()));
        motivation -= WorkerRules().taxPenalty;
        CheckMotivation(EGL::Feedback::ReasonTaxes);
    }
}

void CWorkerBehavior::ReceiveBlessing() {
    if (isLeaving)
        return;
    CPlayerStatus* player = GetPlayer();
    const CLogicProperties& rules = WorkerRules();
    // The cost is charged here for each worker that receives the event. A player who cannot pay
    // gets no bonus, and nothing is deducted.
    if (!player || !player->resources.HasEnough(rules.blessingCost))
        return;
    player->resources.Pay(rules.blessingCost);
    motivation += rules.blessingBonus;
    // Also cuts the new motivation back to the player's maximum, so a bonus cannot lift it beyond
    // that.
    CheckMotivation(0);
}

void CWorkerBehavior::ForceToWork() {
    EGL::CGLEEntity* e = GetEntity();
    if (isLeaving || !e || !m_props)
        return;
    // A worker whose current list has Work as its principal task is left alone and pays no
    // penalty. An id of 0 is never taken for a match.
    if (const EGL::CGLETaskList* list = e->GetCurrentTaskList()) {
        const QN::IIDManager* principal = EGL::GetPrincipalTaskIDManager();
        const uint32_t work = principal ? principal->GetIDByName("Work") : 0;
        if (work != 0 && list->GetPrincipalTask() == work)
            return;
    }
    motivation -= static_cast<float>(WorkerRules().forceToWorkPenalty);
    CheckMotivation(EGL::Feedback::ReasonTooMuchWork);
    // From StepEnd the advance wraps to the start of the cycle without testing the interrupted
    // step. If the penalty has made the worker leave, it returns before starting anything.
    cycleIndex = FirstIndexOf(StepEnd);
    AdvanceInCycle();
}

// Helpers.

// A list runs at once up to its first task that waits. When its walks fail at
// once too (a target out of reach), the step ends and the next list starts
// inside this one: past a few such starts the list waits for the next turn,
// so that failing steps cannot recurse without end.
void CWorkerBehavior::StartList(uint32_t listId) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    // The count covers starts still running inside one another and falls again as each returns, so
    // lists started one after the other never reach the limit.
    if (m_nestedStarts >= MaxNestedStarts) {
        e->SetPendingTaskList(listId, true);
        return;
    }
    ++m_nestedStarts;
    e->SetTaskListByID(listId, true);
    --m_nestedStarts;
}

void CWorkerBehavior::SendSelf(uint32_t eventId) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    // This event is sent plain; the others go out as entity events with id 0, the payload type the
    // loss handlers are registered for.
    if (eventId == WorkerEvents::StepStartsAtBuilding) {
        QN::CEvent event(eventId);
        e->DispatchEvent(event);
    } else {
        EGL::CEvent1Entity event(eventId, 0);
        e->DispatchEvent(event);
    }
}

// Does nothing for an entity already filed, so callers can use it without checking.
void CWorkerBehavior::Refile() {
    EGL::CGLEEntity* e = GetEntity();
    if (e && !e->IsFiledInRegions())
        e->RegisterInRegions();
}

// Tasks, events and states.

int CWorkerBehavior::OnAdvanceInCycleTask(EGL::CGLETaskArgs*) {
    return AdvanceInCycle();
}

void CWorkerBehavior::OnWorkplaceLost(EGL::CEvent1Entity*) { EndStepOnLoss(StepWork); }
void CWorkerBehavior::OnFarmLost(EGL::CEvent1Entity*) { EndStepOnLoss(StepEat); }
void CWorkerBehavior::OnResidenceLost(EGL::CEvent1Entity*) { EndStepOnLoss(StepRest); }

void CWorkerBehavior::OnQueryMotivation(QN::CEvent* event) { Answer<EGL::CEventGetValueFloat>(event, motivation); }

void CWorkerBehavior::OnChangeMotivation(QN::CEvent* event) {
    const auto* change = EGL::EventCast<const CEventChangeMotivation>(event);
    if (!change)
        return;
    // A gain is not capped here; that happens at the next CheckMotivation. A loss is checked at
    // once, with the event's flag as the reason reported if no grievance counter overrides it.
    motivation += change->value;
    if (change->value < 0.0f)
        CheckMotivation(static_cast<uint32_t>(change->flag));
}

void CWorkerBehavior::OnQueryIsWorker(QN::CEvent* event) { Answer<EGL::CEventGetValueBool>(event, true); }

void CWorkerBehavior::OnQueryWorkWaitUntil(QN::CEvent* event) {
    Answer<EGL::CEventGetValueInt>(event, m_props ? m_props->workWaitUntil : 0);
}

void CWorkerBehavior::OnQueryWorkTaskList(QN::CEvent* event) {
    Answer<EGL::CEventGetValueInt>(event, static_cast<int>(GetWorkTaskList()));
}

void CWorkerBehavior::OnPayDay(QN::CEvent*) { PayTax(); }
void CWorkerBehavior::OnOvertime(QN::CEvent*) { ForceToWork(); }
void CWorkerBehavior::OnLeave(QN::CEvent*) { LeaveSettlement(); }
void CWorkerBehavior::OnBlessing(QN::CEvent*) { ReceiveBlessing(); }
void CWorkerBehavior::OnIgnored(QN::CEvent*) {}

void CWorkerBehavior::OnQueryStep(QN::CEvent* event) {
    Answer<EGL::CEventGetValueInt>(event, static_cast<int>(GetCurrentStep()));
}

void CWorkerBehavior::OnAdvance(QN::CEvent*) { AdvanceInCycle(); }
// Moves only the index. No list starts until the next advance, which is why senders follow it with
// Advance.
void CWorkerBehavior::OnRestartCycle(QN::CEvent*) { cycleIndex = 5; }

void CWorkerBehavior::OnQueryWorkTime(QN::CEvent* event) {
    Answer<EGL::CEventGetValueInt>(event, static_cast<int>(workTimeRemaining));
}

// Sets the value without limits and without ending the step; the next advance compares it with the
// target.
void CWorkerBehavior::OnSetWorkTime(QN::CEvent* event) {
    if (const auto* value = EGL::EventCast<const EGL::CEventValueInt>(event))
        workTimeRemaining = value->GetValue();
}

void CWorkerBehavior::OnQueryMaxWorkTime(QN::CEvent* event) {
    Answer<EGL::CEventGetValueInt>(event, static_cast<int>(GetMaxWorkTime()));
}

void CWorkerBehavior::OnQueryResourceToRefine(QN::CEvent* event) {
    Answer<EGL::CEventGetValueInt>(event, m_props ? static_cast<int>(m_props->resourceToRefine) : 0);
}

// Sets the current list again instead of advancing, so the step and its target stay the same. In
// alarm mode the list is left alone.
void CWorkerBehavior::OnSupplierGone(EGL::CEvent1Entity*) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || IsAlarmModeOn())
        return;
    Refile();
    e->SetTaskList(e->GetCurrentTaskList(), true);
}

void CWorkerBehavior::OnBuildingNotice(EGL::CEvent1Entity* event) {
    if (event)
        OnBuildingStateChanged(event->GetEntityID());
}

void CWorkerBehavior::OnQueryAfraid(QN::CEvent* event) { Answer<EGL::CEventGetValueBool>(event, IsAfraid()); }
void CWorkerBehavior::OnQueryLeaving(QN::CEvent* event) { Answer<EGL::CEventGetValueBool>(event, isLeaving); }

// Answers with the sector of a free position found from the worker's own, since a worker inside a
// building stands on blocked ground. Without a landscape the query stays unanswered.
void CWorkerBehavior::OnQueryFreeSector(QN::CEvent* event) {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEGameLogic* world = e ? e->GetWorld() : nullptr;
    const EGL::CGLELandscape* landscape = world ? world->GetLandscape() : nullptr;
    if (!e || !landscape)
        return;
    const EGL::C2DVector free = landscape->FindFreePosition(e->GetPosition(), WalkMask, e);
    Answer<EGL::CEventGetValueInt>(event, static_cast<int>(landscape->GetSectorAt(free)));
}

// Carrying is read from the model on show, not from carriedResourceAmount, so changing the model
// changes the answer.
void CWorkerBehavior::OnQueryCarrying(QN::CEvent* event) {
    const EGL::CGLEEntity* e = GetEntity();
    Answer<EGL::CEventGetValueBool>(event, e && m_props && e->GetModel() == m_props->transportModel);
}

// Starts the joining list and returns the time it was given unchanged. The cycle index already
// points past the join step by now.
int CWorkerBehavior::OnJoinState(int thousandths) {
    StartList(TaskListJoin.GetID());
    return thousandths;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CWorkerBehavior);
