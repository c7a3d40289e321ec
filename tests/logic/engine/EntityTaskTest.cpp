/*
 * Runs entities through task lists, queued events and state handlers in a live test world and
 * checks what each turn leaves behind. Most tests install a list, give it to an entity, tick the
 * world or just that entity, and read back its model, state, list or index. A probe behaviour
 * takes the place of real ones: it puts chosen tasks into chosen states, records the budget of
 * each state run and gives the answers that the test has set. Those answers decide whether the
 * handler runs again, the list continues or the turn ends. The last test follows the state call
 * that an entity keeps between runs.
 */
#include "LiveWorldSupport.h"

#include "logic/engine/EntityCallbacks.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/TaskList.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/interfaces/EngineEvents.h"
#include "tests/logic/world/StandInBehaviors.h"

#include <cstring>
#include <functional>
#include <string>

namespace EngineTest {

namespace {

using EGL::CGLEEntity;
namespace EventId = EGL::EventId;

constexpr int GoToPos = 2;
// Serves as filler in these tests: entities given this task are still there afterwards and are
// asked for their list.
constexpr int DeleteSelf = 8;

// Takes the tasks as separate parameters because a unique_ptr cannot be moved out of an
// initializer list. Null ones are skipped and the order of the rest is kept.
std::vector<std::unique_ptr<EGL::CGLETaskArgs>> Tasks(std::unique_ptr<EGL::CGLETaskArgs> a,
                                                      std::unique_ptr<EGL::CGLETaskArgs> b = nullptr,
                                                      std::unique_ptr<EGL::CGLETaskArgs> c = nullptr) {
    std::vector<std::unique_ptr<EGL::CGLETaskArgs>> tasks;
    // Goes over the addresses of the parameters, so that each one can be moved from in place.
    for (auto* task : {&a, &b, &c}) {
        if (*task)
            tasks.push_back(std::move(*task));
    }
    return tasks;
}

struct CDelivered {
    std::vector<uint32_t> ids;
    // The cast is unchecked, so this handler may be registered only for events made as
    // CEvent1Entity. The entity id serves as a tag that tells the queued events apart.
    void OnEvent(QN::CEvent* event) { ids.push_back(static_cast<EGL::CEvent1Entity*>(event)->GetEntityID()); }
};

class EntityTasks : public LiveWorldTest {
protected:
    // An entity with a probe behaviour.
    CGLEEntity& Prober(CProbeBehavior*& probe, std::vector<std::pair<int, int>> stateForTask = {}) {
        CGLEEntity& entity = Entity(Create(AddType()));
        // The caller gets this pointer to steer and read the probe, but does not delete it after
        // it was handed to the entity.
        probe = new CProbeBehavior;
        // Each pair is a task number and the state that this task puts the entity into: {30, 3}
        // makes task 30 lead to state 3.
        probe->stateForTask = std::move(stateForTask);
        entity.AddBehavior(probe);
        return entity;
    }
};

TEST_F(EntityTasks, SetModelThenWaitRestartsAfterTheWait) {
    CProbeBehavior* probe = nullptr;
    CGLEEntity& entity = Prober(probe);
    const uint32_t list = InstallList("TL_WORKER_WORK", Tasks(ModelTask(3), WaitTask(3000)));
    entity.SetTaskList(EGL::GetTaskListMgr()->GetTaskList(list), false);
    EXPECT_EQ(entity.GetModel(), 3u);
    EXPECT_EQ(entity.GetTaskState(), CProbeBehavior::WaitState);
    // Clears the model so that a second run of the model task shows. It stays 0 for two ticks, and
    // the third one ends the wait of 3000 and starts the list over.
    entity.SetModel(0);
    Ticks(2);
    EXPECT_EQ(entity.GetModel(), 0u);
    Ticks(1);
    EXPECT_EQ(entity.GetModel(), 3u);
    EXPECT_EQ(entity.GetTaskState(), CProbeBehavior::WaitState);
    // The list of two tasks ran twice, yet the probe counts only one call for each pass.
    EXPECT_EQ(probe->taskCalls, 2);
}

TEST_F(EntityTasks, QueuedEventsFollowTheirChainFlags) {
    const struct {
        bool first;
        bool second;
        // Running totals after each tick, not the number delivered in that tick.
        std::vector<size_t> deliveredPerTick;
    } rows[] = {
        {false, true, {1, 2}},
        {true, false, {2, 2}},
        {false, false, {1, 2}},
    };
    for (const auto& row : rows) {
        CGLEEntity& entity = Entity(Create(AddType()));
        CDelivered delivered;
        entity.AddEventHandler(0x30001,
                               new EGL::TEventHandler<0, QN::CEvent, CDelivered>(&delivered, &CDelivered::OnEvent));
        // The flag of an event decides whether the one behind it follows in the same tick. With
        // true on the first, both arrive at once; with false, the second waits for the next tick.
        // The second event's flag changes nothing here, as nothing is queued behind it.
        entity.QueueEvent(EGL::NewEvent1Entity(0x30001, 1), row.first);
        entity.QueueEvent(EGL::NewEvent1Entity(0x30001, 2), row.second);
        for (size_t expected : row.deliveredPerTick) {
            entity.Tick();
            EXPECT_EQ(delivered.ids.size(), expected) << row.first << row.second;
        }
        // The handler points to `delivered`, which ends with this pass of the loop, so the entity
        // is killed before that.
        entity.Kill(false);
    }
}

TEST_F(EntityTasks, StateOneKeepsQueuedEvents) {
    CGLEEntity& entity = Entity(Create(AddType()));
    CDelivered delivered;
    entity.AddEventHandler(0x30001,
                           new EGL::TEventHandler<0, QN::CEvent, CDelivered>(&delivered, &CDelivered::OnEvent));
    entity.SetTaskState(1);
    entity.QueueEvent(EGL::NewEvent1Entity(0x30001, 1), false);
    Ticks(3);
    EXPECT_TRUE(delivered.ids.empty());
    // Leaving state 1 releases the event, which shows that it was held in the queue for the three
    // ticks and not dropped.
    entity.SetTaskState(0);
    Ticks(1);
    EXPECT_EQ(delivered.ids.size(), 1u);
}

TEST_F(EntityTasks, BudgetIsSpentOnlyUnderGoToPos) {
    CProbeBehavior* probe = nullptr;
    CGLEEntity& entity = Prober(probe, {{GoToPos, 3}});
    const uint32_t list = InstallList("TL_WORKER_WORK", Tasks(Task(GoToPos)));
    entity.SetTaskList(EGL::GetTaskListMgr()->GetTaskList(list), false);
    ASSERT_EQ(entity.GetTaskState(), 3);
    probe->answers = {300, 300, 300, 300, 300};
    // Drops what was recorded while the list was being set, so that only the runs of the next tick
    // are compared.
    probe->budgets.clear();
    entity.Tick();
    // Each answer is taken off the budget: 1000, 700, 400, 100. The fourth answer brings it to
    // -200, so the handler is not run a fifth time and the last answer stays unused.
    EXPECT_EQ(probe->budgets, (std::vector<int>{1000, 700, 400, 100}));
}

TEST_F(EntityTasks, APositiveAnswerUnderAnotherTaskEndsTheTurn) {
    CProbeBehavior* probe = nullptr;
    CGLEEntity& entity = Prober(probe, {{30, 3}});
    const uint32_t list = InstallList("TL_WORKER_WORK", Tasks(Task(30)));
    entity.SetTaskList(EGL::GetTaskListMgr()->GetTaskList(list), false);
    const int tasksBefore = probe->taskCalls;
    // The same answer that keeps the handler running under GoToPos ends the turn under task 30,
    // after a single run with the full budget.
    probe->answers = {300};
    entity.Tick();
    EXPECT_EQ(probe->budgets, std::vector<int>{1000});
    EXPECT_EQ(probe->taskCalls, tasksBefore);  // the list was not continued
}

TEST_F(EntityTasks, AZeroAnswerContinuesTheListOnce) {
    CProbeBehavior* probe = nullptr;
    CGLEEntity& entity = Prober(probe, {{30, 3}});
    const uint32_t list = InstallList("TL_WORKER_WORK", Tasks(Task(30)));
    entity.SetTaskList(EGL::GetTaskListMgr()->GetTaskList(list), false);
    const int tasksBefore = probe->taskCalls;
    // Zero says that the state is finished. The list goes on by one task, which is task 30 again
    // as the list has no other, and the handler does not run a second time in this tick.
    probe->answers = {0};
    entity.Tick();
    EXPECT_EQ(probe->budgets, std::vector<int>{1000});
    EXPECT_EQ(probe->taskCalls, tasksBefore + 1);
}

TEST_F(EntityTasks, OnlyWhenAliveLeavesADyingEntitysList) {
    const uint32_t first = InstallList("TL_WORKER_WORK", Tasks(Task(DeleteSelf)));
    const uint32_t second = InstallList("TL_WORKER_REST", Tasks(Task(DeleteSelf)));
    const struct {
        uint32_t entityState;
        bool onlyWhenAlive;
        uint32_t expected;
    } rows[] = {
        {CGLEEntity::StateDying, true, first},
        {CGLEEntity::StateDead, true, first},
        {CGLEEntity::StateDying, false, second},
        {CGLEEntity::StateDefault, true, second},
    };
    for (const auto& row : rows) {
        CGLEEntity& entity = Entity(Create(AddType()));
        // Set while the entity is still in its first state, so that every row starts from the same
        // list before the state changes.
        entity.SetTaskListByID(first, false);
        entity.SetEntityState(row.entityState);
        // With the flag, a dying or dead entity keeps its first list, while one in the default
        // state takes the new one. Without the flag, even the dying entity changes.
        entity.SetTaskListByID(second, row.onlyWhenAlive);
        EXPECT_EQ(entity.GetTaskListID(), row.expected) << row.entityState << row.onlyWhenAlive;
    }
}

TEST_F(EntityTasks, TheIndexAdvancesByDepth) {
    CProbeBehavior* probe = nullptr;
    CGLEEntity& entity = Prober(probe, {{30, 4}});
    const uint32_t list = InstallList("TL_WORKER_WORK", Tasks(Task(30), Task(DeleteSelf)));
    // Outside any state handler: past the task that changed the state.
    entity.SetTaskListByID(list, false);
    // Task 30 at index 0 changed the state, and the index has already moved on to the task behind
    // it.
    EXPECT_EQ(entity.GetTaskIndex(), 1u);
    // From a state handler: the index stays on it.
    static uint32_t s_list = 0;
    // The lambda captures nothing and reads the list id through the static, which therefore has to
    // be set before the tick.
    s_list = list;
    probe->inState = [](CGLEEntity& self) { self.SetTaskListByID(s_list, false); };
    probe->answers = {-1};  // it changed the list itself: no continuation
    entity.SetTaskState(probe->probedState);
    entity.Tick();
    // Task 30 has run again, as state 4 shows, but this time the index still points at it, because
    // the list was set from inside a state handler.
    EXPECT_EQ(entity.GetTaskIndex(), 0u);
    EXPECT_EQ(entity.GetTaskState(), 4);
}

TEST_F(EntityTasks, AListOfUnknownTasksDoesNotHang) {
    CLogCapture log;
    CGLEEntity& entity = Entity(Create(AddType()));
    // None of these tasks changes the state, so nothing in the list would end a pass by itself.
    const uint32_t list = InstallList("TL_WORKER_WORK", Tasks(Task(DeleteSelf), Task(199), Task(0)));
    entity.SetTaskListByID(list, false);
    Ticks(3);
    EXPECT_EQ(entity.GetTaskListID(), list);
    const std::string text = log.Text();
    const size_t first = text.find("ran a whole pass");
    ASSERT_NE(first, std::string::npos);
    // Three ticks went by, but the message may appear only once. The search starts one character
    // behind the first hit so that it does not find the same one again.
    EXPECT_EQ(text.find("ran a whole pass", first + 1), std::string::npos);
}

TEST_F(EntityTasks, ChangingTheListClosesTheOldOneAndTellsTheCallbacks) {
    static std::vector<std::string> calls;
    // The vector is static so that the lambdas can fill it without a capture. It outlives the test
    // and must be emptied before a repeated run.
    calls.clear();
    EGL::CGLEEntityCallbacks& callbacks = EGL::GetEntityCallbacks();
    callbacks.taskListLeft = [](EGL::CGLETaskList* list, uint32_t) {
        calls.push_back("left " + std::to_string(list->GetID()));
    };
    callbacks.taskListStarted = [](EGL::CGLETaskList* list, uint32_t) {
        calls.push_back("started " + std::to_string(list->GetID()));
    };
    CProbeBehavior* probe = nullptr;
    CGLEEntity& entity = Prober(probe, {{30, 4}});
    entity.SetModel(9);
    // The entity stops at task 30, so the last sound task is not reached while the list runs. Its
    // event for sound 6 comes only when the list is left, after the one for sound 5 from the
    // start.
    const uint32_t first =
        InstallList("TL_WORKER_WORK", Tasks(SoundTask(9, 5), Task(30), SoundTask(11, 6)));
    const uint32_t second = InstallList("TL_WORKER_REST", Tasks(Task(30)));
    entity.SetTaskListByID(first, false);
    const uint32_t changes = entity.GetTaskListChangeCounter();
    entity.SetTaskListByID(second, false);
    // The callbacks are reached through a shared reference, so they are put back to their defaults
    // before other tests can run into these lambdas.
    callbacks = EGL::CGLEEntityCallbacks{};
    EXPECT_EQ(entity.GetModel(), 0u);
    // Only the change from one list to the other counts. The second list starting over at its end
    // adds a "started" call, but neither a "left" call nor a further change.
    EXPECT_EQ(entity.GetTaskListChangeCounter(), changes + 1);
    // Played by the first list, stopped when it was left.
    EXPECT_EQ(m_sounds.eventIds, (std::vector<uint32_t>{0x22001, 0x22002}));
    EXPECT_EQ(m_sounds.soundIds, (std::vector<uint32_t>{5, 6}));
    const std::vector<std::string> expected = {"started " + std::to_string(first), "left " + std::to_string(first),
                                               "started " + std::to_string(second),
                                               "started " + std::to_string(second)};  // its end: again
    EXPECT_EQ(calls, expected);
}

TEST_F(EntityTasks, PendingListStartsInStateSeven) {
    CGLEEntity& entity = Entity(Create(AddType()));
    const uint32_t list = InstallList("TL_WORKER_WORK", Tasks(ModelTask(4)));
    entity.SetPendingTaskList(list, true);
    // The call itself only sets the state; the list is started by the following tick, which also
    // runs its model task.
    EXPECT_EQ(entity.GetTaskState(), CGLEEntity::PendingTaskListState);
    entity.Tick();
    EXPECT_EQ(entity.GetTaskListID(), list);
    EXPECT_EQ(entity.GetModel(), 4u);
}

TEST_F(EntityTasks, SetTaskListTaskOfTheStandIn) {
    CGLEEntity& entity = Entity(Create(AddType()));
    entity.AddBehavior(new EGL::CSetTaskListBehavior);
    const uint32_t target = InstallList("TL_WORKER_REST", Tasks(ModelTask(8), Task(DeleteSelf)));
    const uint32_t list = InstallList("TL_WORKER_WORK", Tasks(SetListTask(target)));
    entity.SetTaskListByID(list, false);
    EXPECT_EQ(entity.GetTaskListID(), target);
    EXPECT_EQ(entity.GetModel(), 8u);
    // Run directly, the task answers 2 when it sets the list. For the dying entity below it
    // answers 0 and the list stays the target.
    EXPECT_EQ(entity.ExecuteTask(*SetListTask(target)), 2);
    entity.SetEntityState(CGLEEntity::StateDying);
    EXPECT_EQ(entity.ExecuteTask(*SetListTask(list)), 0);  // dying: only when alive
    EXPECT_EQ(entity.GetTaskListID(), target);
}

TEST_F(EntityTasks, AListSettingItselfGoesOnNextTurnInsteadOfRecursing) {
    CGLEEntity& entity = Entity(Create(AddType()));
    entity.AddBehavior(new EGL::CSetTaskListBehavior);
    const uint32_t list = InstallList("TL_WORKER_WORK", Tasks(ModelTask(3)));
    // The task needs the id of the very list it belongs to, so it can be added only after the list
    // was installed.
    EGL::GetTaskListMgr()->GetTaskList(list)->AddTask(SetListTask(list));
    entity.SetTaskListByID(list, false);
    EXPECT_EQ(entity.GetTaskListID(), list);
    // The list setting itself is put off through the pending state instead of being started inside
    // its own run. That is also why the depth is back at 0.
    EXPECT_EQ(entity.GetTaskState(), CGLEEntity::PendingTaskListState);
    EXPECT_EQ(entity.GetTaskListDepth(), 0);
    for (int turn = 0; turn < 3; ++turn) {
        entity.Tick();
        // Each turn starts the pending list, runs through it and ends by making it pending once
        // more, so the state looks the same after every tick.
        EXPECT_EQ(entity.GetTaskState(), CGLEEntity::PendingTaskListState);
    }
    EXPECT_EQ(entity.GetModel(), 3u);
}

TEST_F(EntityTasks, ResetTimerAndArgumentsOfAnotherClass) {
    CGLEEntity& entity = Entity(Create(AddType()));
    // Moves the time away from zero, so that the start value of 4 can only come from task 12
    // resetting it.
    Ticks(4);
    EXPECT_EQ(entity.ExecuteTask(*Task(12)), 0);
    EXPECT_EQ(entity.GetTaskListStart(), 4u);
    // Arguments of the wrong class are not read as another class.
    entity.SetModel(2);
    // The task carries plain arguments without a model. It must answer 0 and leave the model at 2;
    // task 9 without a sound must likewise raise no event.
    EXPECT_EQ(entity.ExecuteTask(*Task(14)), 0);
    EXPECT_EQ(entity.GetModel(), 2u);
    EXPECT_EQ(entity.ExecuteTask(*Task(9)), 0);
    EXPECT_TRUE(m_sounds.eventIds.empty());
}

// Which state handlers ran; each leaves the task state as it is.
struct CStateRecorder {
    std::string ran;
    int OnA(int) { return Ran('a'); }
    int OnB(int) { return Ran('b'); }
    int OnC(int) { return Ran('c'); }
    // Notes the handler's letter and answers -1, so that one run leaves exactly one letter and the
    // state stays for the next step.
    int Ran(char handler) {
        ran += handler;
        return -1;
    }
};

// Writes the task state through its saved field, as a load does.
void LoadTaskState(CGLEEntity& entity, int state) {
    // Looks only at the rows of the table itself. Rows may have no name, so that is tested before
    // the comparison.
    for (const QN::CFieldInfo* row = CGLEEntity::GetFieldTable(); !row->IsEnd(); ++row) {
        if (row->name && std::strcmp(row->name, "CurrentState") == 0) {
            // Writes the bytes directly and bypasses SetTaskState, so the entity is not told of
            // the change. The kept call must notice it by comparing the state.
            std::memcpy(reinterpret_cast<char*>(&entity) + row->offset, &state, sizeof state);
            return;
        }
    }
    FAIL() << "no saved task state";
}

TEST_F(EntityTasks, TheKeptStateCallFollowsTheStateAndTheTable) {
    CStateRecorder recorder;
    CGLEEntity& entity = Entity(Create(AddType()));
    // Adding a handler for a state that already has one replaces it, which the step "handler
    // replaced" relies on.
    auto add = [&](int state, int (CStateRecorder::*method)(int)) {
        entity.AddStateHandler(state, new EGL::TStateHandler<CStateRecorder>(&recorder, method));
    };
    add(3, &CStateRecorder::OnA);
    add(4, &CStateRecorder::OnB);
    // The steps build on each other: each begins with the state and handlers the previous one
    // left, so their order matters.
    const struct {
        const char* what;
        std::function<void()> change;
        const char* ran;
    } steps[] = {
        {"first state", [&] { entity.SetTaskState(3); }, "a"},
        {"same state", [] {}, "a"},
        {"state change", [&] { entity.SetTaskState(4); }, "b"},
        {"loaded state", [&] { LoadTaskState(entity, 3); }, "a"},
        {"state without a handler", [&] { entity.SetTaskState(9); }, ""},
        {"handler added for the state", [&] { add(9, &CStateRecorder::OnC); }, "c"},
        {"handler replaced", [&] { add(9, &CStateRecorder::OnA); }, "a"},
        {"another state's handler added", [&] { add(5, &CStateRecorder::OnB); }, "a"},
        {"copied state", [&] { entity.CopyTaskState(Entity(Create(AddType()))); }, ""},
    };
    for (const auto& step : steps) {
        step.change();
        // Cleared after the change and before the run, so that only letters from this one run are
        // compared.
        recorder.ran.clear();
        entity.RunStateHandlers();
        EXPECT_EQ(recorder.ran, step.ran) << step.what;
        // Kept after the run, for the state the entity is in.
        const EGL::CStateHandlerTable::CCall* kept = entity.GetKeptStateCall();
        ASSERT_NE(kept, nullptr) << step.what;
        // A state without a handler is kept as well, as a call whose object is null. An empty
        // string in the row stands for that case.
        EXPECT_EQ(kept->object, *step.ran ? &recorder : nullptr) << step.what;
    }
    // A table change forgets the kept call; the state alone does not.
    add(6, &CStateRecorder::OnC);
    EXPECT_EQ(entity.GetKeptStateCall(), nullptr);
}

}  // namespace

}  // namespace EngineTest
