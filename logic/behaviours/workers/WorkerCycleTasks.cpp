// The worker's tasks of its cycle: leaving, returning to the cycle, fear,
// the goods it hands its player and the changes of its work time.
#include "logic/behaviours/workers/WorkerBehavior.h"

#include "core/ClassFactory.h"
#include "logic/behaviours/workers/WorkerBehaviorProps.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/ResourceGain.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/GameLogicAccessors.h"

namespace GGL {

namespace {

namespace Task {
// These numbers are the task ids the entity looks up. OnIncreaseGood does arithmetic on the range
// from FirstGood to LastGood, so those ids must stay consecutive and in the order of the good
// numbers.
constexpr int LeaveSettlement = 61;
constexpr int AdvanceInCycle = 62;
constexpr int FirstGood = 63;   // TASK_INCREASE_PLAYER_GOLD, good 1
constexpr int LastCalledGood = 76;  // TASK_INCREASE_PLAYER_WOODRAW, good 14
constexpr int LastGood = 79;    // TASK_INCREASE_PLAYER_FAITH, good 17
constexpr int ChangeWorkTimeAbsolute = 120;
constexpr int ChangeWorkTimeRelative = 121;
constexpr int ReturnToCycle = 142;
constexpr int CheckFear = 143;
constexpr int ChangeWorkTimeWork = 144;
constexpr int ChangeWorkTimeFarm = 145;
constexpr int ChangeWorkTimeResidence = 146;
constexpr int ChangeWorkTimeCamp = 147;
}  // namespace Task

// Passed to CheckMotivation when overtime has used up the worker's time.
constexpr uint32_t ReasonTooMuchWork = 2;

// Without loaded rules the threshold is 0, so only a negative motivation counts as below it.
float LeaveThreshold() {
    const CLogicProperties* rules = GetLogicProperties();
    return rules ? rules->motivationThresholdLeave : 0.0f;
}

}  // namespace

void CWorkerBehavior::AddTaskHandlers(EGL::CGLEEntity& entity) {
    AddCycleTasks(entity);
    AddPlaceTasks(entity);
    AddWorkTasks(entity);
    AddBridgeTasks(entity);
}

void CWorkerBehavior::AddCycleTasks(EGL::CGLEEntity& e) {
    using Self = CWorkerBehavior;
    // The template argument is 0 because one lambda serves many ids. The id the entity files the
    // handler under is the one given to AddTaskHandler.
    const auto add = [&](int id, int (Self::*method)(EGL::CGLETaskArgs*)) {
        e.AddTaskHandler(id, new EGL::TTaskHandler<0, EGL::CGLETaskArgs, Self>(this, method));
    };
    add(Task::LeaveSettlement, &Self::OnLeaveSettlementTask);
    add(Task::AdvanceInCycle, &Self::OnAdvanceInCycleTask);
    add(Task::ReturnToCycle, &Self::OnReturnToCycle);
    add(Task::CheckFear, &Self::OnCheckFear);
    // Seventeen ids, 63 to 79, share one method, which works out the good from the task type it
    // receives.
    for (int id = Task::FirstGood; id <= Task::LastGood; ++id)
        add(id, &Self::OnIncreaseGood);
    add(Task::ChangeWorkTimeAbsolute, &Self::OnChangeWorkTimeAbsolute);
    add(Task::ChangeWorkTimeRelative, &Self::OnChangeWorkTimeRelative);
    add(Task::ChangeWorkTimeWork, &Self::OnChangeWorkTimeWork);
    add(Task::ChangeWorkTimeFarm, &Self::OnChangeWorkTimeFarm);
    add(Task::ChangeWorkTimeResidence, &Self::OnChangeWorkTimeResidence);
    add(Task::ChangeWorkTimeCamp, &Self::OnChangeWorkTimeCamp);
}

int32_t CWorkerBehavior::GetPlayerId() const {
    const EGL::CGLEEntity* e = GetEntity();
    return e ? e->GetPlayer() : 0;
}

// An id that names no entity drops the event silently, so callers need no check of their own.
void CWorkerBehavior::SendToEntity(uint32_t entityId, QN::CEvent& event) const {
    if (EGL::CGLEEntity* target = EGL::GetEntityByID(entityId))
        target->DispatchEvent(event);
}

// Runs a task the worker has built itself through the entity's own handlers and passes their
// result on. The waits with values from the props depend on this.
int CWorkerBehavior::RunUnitTask(EGL::CGLETaskArgs& task) {
    EGL::CGLEEntity* e = GetEntity();
    return e ? e->ExecuteTask(task) : 0;
}

// Cycle and leaving.

int CWorkerBehavior::OnLeaveSettlementTask(EGL::CGLETaskArgs*) {
    // Takes the worker out of its player's attraction before killing it. A player without an
    // attraction handler skips that step, but the kill still happens.
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return 1;
    if (CPlayerStatus* player = GetPlayer()) {
        // The second argument tells the handler whether motivation lay strictly below the
        // threshold; a worker exactly at the threshold does not count as below.
        if (auto* attraction = QN::CastByClassId<CPlayerAttractionHandler>(player->attractionHandler))
            attraction->RemoveEntity(e->GetID(), motivation < LeaveThreshold());
    }
    // Kept last, so neither the entity nor the behaviour's members are used after the kill.
    e->Kill(false);
    return 1;
}

// isLeaving is tested after StartCycleStep, so a change made by that call already counts. A
// leaving worker does not advance to another step.
int CWorkerBehavior::OnReturnToCycle(EGL::CGLETaskArgs*) {
    StartCycleStep();
    if (!isLeaving)
        AdvanceInCycle();
    return 2;
}

// Returns 0 for a worker that is not afraid, so its list goes on. Otherwise the entity's current
// list is set again once the wait has been arranged. The entity is fetched after
// WaitForAttackToPass, not before it.
int CWorkerBehavior::OnCheckFear(EGL::CGLETaskArgs*) {
    if (!IsAfraid())
        return 0;
    WaitForAttackToPass();
    if (EGL::CGLEEntity* e = GetEntity())
        e->SetTaskList(e->GetCurrentTaskList(), true);
    return 2;
}

// Goods: 1-14 tell the map script, weather energy, knowledge and faith do not.

int CWorkerBehavior::OnIncreaseGood(EGL::CGLETaskArgs* task) {
    const auto* args = dynamic_cast<const EGL::CTaskArgsInteger*>(task);
    CPlayerStatus* player = GetPlayer();
    if (!args || !player)
        return 0;
    // Turns the task id into a good number by subtracting 62: task 63 gives good 1, task 70 gives
    // good 8 and task 79 gives good 17.
    const int32_t good = static_cast<int32_t>(args->taskType) - (Task::FirstGood - 1);
    player->resources.Add(good, static_cast<float>(args->value));
    // The test is on the task id, not on the good. Id 76, good 14, is the last that makes the
    // call, which gets the amount as the integer from the task, while the player's stock is
    // credited with a float.
    if (static_cast<int>(args->taskType) <= Task::LastCalledGood)
        CallGainedResources(GetPlayerId(), good, args->value);
    return 0;
}

// Work time.

int CWorkerBehavior::OnChangeWorkTimeAbsolute(EGL::CGLETaskArgs* task) {
    // The value is added unscaled and without a lower bound. Arguments of another type leave the
    // work time as it is.
    if (const auto* args = dynamic_cast<const EGL::CTaskArgsInteger*>(task))
        workTimeRemaining += args->value;
    return 0;
}

int CWorkerBehavior::OnChangeWorkTimeRelative(EGL::CGLETaskArgs* task) {
    // Unlike the absolute change, the float passes through GetWorkTimeShare before it is added.
    if (const auto* args = dynamic_cast<const EGL::CTaskArgsFloat*>(task))
        workTimeRemaining += GetWorkTimeShare(args->value);
    return 0;
}

// Books one stretch of work and decides what happens when the time runs out. With 10 left and a
// change of -25 the sum is -15: without overtime it is simply raised to 0; with overtime the
// worker first loses motivation, and then the time is raised to 0 as well.
int CWorkerBehavior::OnChangeWorkTimeWork(EGL::CGLETaskArgs*) {
    if (!m_props)
        return 0;
    workTimeRemaining += m_props->workTimeChangeWork;
    const CBuilding* workplace = GetAttachedBuilding(ATTACHMENT_WORKER_WORKPLACE);
    if (workplace && workplace->isOvertimeActive) {
        // Overtime costs nothing while time is left, and a remainder of exactly 0 still counts as
        // enough.
        if (workTimeRemaining >= 0)
            return 0;
        // The malus comes off before CheckMotivation, so the check sees the lowered value. At that
        // moment workTimeRemaining is still negative.
        motivation -= m_props->exhaustedWorkMotivationMalus;
        CheckMotivation(ReasonTooMuchWork);
    }
    // Keeps the shortfall from being carried over into the next stretch of work.
    if (workTimeRemaining < 0)
        workTimeRemaining = 0;
    return 0;
}

// The change from the props goes through GetWorkTimeShare, as it does for the residence and the
// camp. Without props the work time stays untouched.
int CWorkerBehavior::OnChangeWorkTimeFarm(EGL::CGLETaskArgs*) {
    if (m_props)
        workTimeRemaining += GetWorkTimeShare(m_props->workTimeChangeFarm);
    return 0;
}

int CWorkerBehavior::OnChangeWorkTimeResidence(EGL::CGLETaskArgs*) {
    if (m_props)
        workTimeRemaining += GetWorkTimeShare(m_props->workTimeChangeResidence);
    return 0;
}

int CWorkerBehavior::OnChangeWorkTimeCamp(EGL::CGLETaskArgs*) {
    if (m_props)
        workTimeRemaining += GetWorkTimeShare(m_props->workTimeChangeCamp);
    return 0;
}

}  // namespace GGL
