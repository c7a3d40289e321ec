// The worker's task handlers: goods for the player, work time, the foundry's
// wait, the refiner's stock, research by work, neutral bridges and failed walks.
#include "WorkerWorld.h"

#include "logic/behaviours/workers/WorkerBehavior.h"
#include "logic/behaviours/workers/WorkerBehaviorProps.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/buildings/NeutralBridgeBehavior.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/TechnologyStates.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace WorkersTest {

namespace {

// Records or answers one event on an entity.
class CProbe final : public EGL::IEventHandler {
public:
    // The callback is kept for as long as the probe lives, so whatever it captures by reference or
    // pointer must still exist when an event arrives.
    explicit CProbe(std::function<void(QN::CEvent*)> onEvent) : m_onEvent(std::move(onEvent)) {}
    void Handle(QN::CEvent* event) override { m_onEvent(event); }

private:
    std::function<void(QN::CEvent*)> m_onEvent;
};

// Tasks are run directly on the worker through Run and RunInteger, without waiting for a task list
// to reach them. Entities are held as ids and looked up at each use, because several tests remove
// them.
class WorkerTasks : public testing::Test {
protected:
    // A worker of player 1 with a workplace at (2000, 2000), its approach position (2000, 1600).
    void SetUp() override {
        m_worker = w.Worker({2000.0f, 1500.0f});
        m_work = w.Building(w.workType, {2000.0f, 2000.0f});
        w.Link(m_worker, m_work, GGL::ATTACHMENT_WORKER_WORKPLACE);
    }
    GGL::CWorkerBehavior& Worker() { return w.Behavior(m_worker); }
    // The behaviour hands out its properties as const; the cast lets a test tune one value after
    // the world is built. Each test has its own CWorkerWorld with its own properties, so a change
    // does not reach the next test.
    GGL::CWorkerBehaviorProps& Props() { return const_cast<GGL::CWorkerBehaviorProps&>(*Worker().GetProps()); }
    // Gives the handler's result, or -1 when the worker no longer exists.
    int Run(uint32_t taskId) {
        EGL::CGLETaskArgs task;
        task.taskType = taskId;
        return w.RunTask(m_worker, task);
    }
    // For handlers that take an amount: the value travels in the derived argument type, which a
    // plain CGLETaskArgs could not carry.
    int RunInteger(uint32_t taskId, int32_t value) {
        EGL::CTaskArgsInteger task;
        task.taskType = taskId;
        task.value = value;
        return w.RunTask(m_worker, task);
    }
    // Notes the entity of each such event (the event id for other classes) in m_seen.
    void Record(uint32_t entity, uint32_t eventId) {
        // The probe captures the fixture and writes to m_seen, so events of all recorded entities
        // land in one list in the order they arrive.
        EGL::GetEntityByID(entity)->AddEventHandler(eventId, new CProbe([this](QN::CEvent* event) {
            const auto* one = dynamic_cast<EGL::CEvent1Entity*>(event);
            m_seen.push_back(one ? one->GetEntityID() : event->GetEventType());
        }));
    }
    // The worker's last move arrived (1) or stopped without arriving (2).
    void Arrive() { dynamic_cast<EGL::CMovingEntity&>(*EGL::GetEntityByID(m_worker)).SetMovementState(1); }
    void Fail() { dynamic_cast<EGL::CMovingEntity&>(*EGL::GetEntityByID(m_worker)).SetMovementState(2); }

    CWorkerWorld w;
    uint32_t m_worker = 0;
    uint32_t m_work = 0;
    std::vector<uint32_t> m_seen;
};

// The script's text grows with each call, so the expected text is summed up over the rows. Goods
// 15 and 17 add an empty string: the stock must rise while the text stays as it was.
TEST_F(WorkerTasks, GoodsOneToFourteenTellTheMapScriptTheOthersDoNot) {
    const struct {
        uint32_t task;
        int32_t good;
        int32_t value;
        const char* call;
    } rows[] = {{67, 5, 5, "1,5,5;"},      // TASK_INCREASE_PLAYER_STONE
                {63, 1, 7, "1,1,7;"},      // TASK_INCREASE_PLAYER_GOLD
                {76, 14, 2, "1,14,2;"},    // TASK_INCREASE_PLAYER_WOODRAW
                {77, 15, 4, ""},           // TASK_INCREASE_PLAYER_WEATHERENERGY
                {79, 17, 3, ""}};          // TASK_INCREASE_PLAYER_FAITH
    std::string calls;
    for (const auto& row : rows) {
        const float before = w.Player(1).resources.Get(row.good);
        EXPECT_EQ(RunInteger(row.task, row.value), 0) << row.task;
        EXPECT_FLOAT_EQ(w.Player(1).resources.Get(row.good), before + static_cast<float>(row.value)) << row.task;
        calls += row.call;
        EXPECT_EQ(w.GainedCalls(), calls) << row.task;
    }
}

// The change is -30 and the rest stops at zero: 50 becomes 20, while 10 becomes 0 rather than -20.
// The malus of 0.2 needs both overtime and a shortfall, so 30 in overtime, which comes out at
// exactly 0, costs nothing.
TEST_F(WorkerTasks, WorkUsesWorkTimeAndOnlyOvertimeExhaustionCostsMotivation) {
    Props().workTimeChangeWork = -30;
    Props().exhaustedWorkMotivationMalus = 0.2f;
    GGL::CWorkerBehavior& worker = Worker();
    const struct {
        bool overtime;
        int32_t before;
        int32_t after;
        float motivationLost;
    } rows[] = {{false, 10, 0, 0.0f}, {false, 50, 20, 0.0f}, {true, 10, 0, 0.2f}, {true, 30, 0, 0.0f},
                {true, 40, 10, 0.0f}};
    for (const auto& row : rows) {
        w.BuildingOf(m_work).isOvertimeActive = row.overtime;
        // Time and motivation are set anew for each row, so no row depends on the one before.
        worker.workTimeRemaining = row.before;
        worker.motivation = 2.0f;
        Run(144);  // TASK_CHANGE_WORK_TIME_WORK
        EXPECT_EQ(worker.workTimeRemaining, row.after) << row.before << " overtime " << row.overtime;
        EXPECT_FLOAT_EQ(worker.motivation, 2.0f - row.motivationLost) << row.before << " overtime " << row.overtime;
    }
}

// With a wait of 250 the counter starts at 2 as soon as the list is set, before any turn has run.
// Each turn takes one off, and the state ends when it reaches 0.
TEST_F(WorkerTasks, TheFoundryWaitEndsAtTheSecondCallWithoutAnAnswer) {
    Props().workWaitUntil = 250;
    EGL::CGLEEntity* worker = EGL::GetEntityByID(m_worker);
    worker->SetTaskListByID(w.ListId("TL_FOUNDRY"), true);
    EXPECT_EQ(worker->GetTaskState(), GGL::CWorkerBehavior::FoundryWaitState);
    EXPECT_EQ(Worker().foundryWaitCounter, 2);
    w.Ticks(1);
    EXPECT_EQ(worker->GetTaskState(), GGL::CWorkerBehavior::FoundryWaitState);
    EXPECT_EQ(Worker().foundryWaitCounter, 1);
    w.Ticks(1);
    EXPECT_EQ(Worker().foundryWaitCounter, 0);
    // TL_FOUNDRY has a long wait behind the foundry task, so the task state changes while the list
    // id stays the same.
    EXPECT_NE(worker->GetTaskState(), GGL::CWorkerBehavior::FoundryWaitState) << "the list went on to its wait";
    EXPECT_EQ(worker->GetTaskListID(), w.ListId("TL_FOUNDRY"));
}

TEST_F(WorkerTasks, AFoundryAnswerInTheFirstTurnStartsItsListAtOnce) {
    // Long enough that the wait cannot run out in the single turn below; a change of list must
    // come from the answer.
    Props().workWaitUntil = 5000;
    const uint32_t hold = w.ListId("TL_HOLD");
    EGL::GetEntityByID(m_work)->AddEventHandler(0x1301C, new CProbe([hold](QN::CEvent* event) {
        // The cast relies on 0x1301C arriving as a CEventGetValueInt. The value written here is
        // the id of the list the worker is to start.
        static_cast<EGL::CEventGetValueInt*>(event)->SetValue(static_cast<int>(hold));
    }));
    EGL::CGLEEntity* worker = EGL::GetEntityByID(m_worker);
    worker->SetTaskListByID(w.ListId("TL_FOUNDRY"), true);
    w.Ticks(1);
    EXPECT_EQ(worker->GetTaskListID(), hold);
    EXPECT_NE(worker->GetTaskState(), GGL::CWorkerBehavior::FoundryWaitState);
}

// The load is the smaller of stock and transport amount: of 8 the worker takes 5 and leaves 3, of
// 3 it takes all. The rows share one worker, so the 5 carried in the last row is the load from the
// second row, and the order of the rows matters.
TEST_F(WorkerTasks, TheStockGivesAtMostTheTransportAmount) {
    constexpr int32_t StoneRaw = 6;
    Props().resourceToRefine = StoneRaw;
    Props().transportAmount = 5;
    const struct {
        float stock;
        float carried;
        float left;
    } rows[] = {{3.0f, 3.0f, 0.0f}, {8.0f, 5.0f, 3.0f}, {0.0f, 5.0f, 0.0f}};  // an empty stock keeps the load
    for (const auto& row : rows) {
        w.Player(1).resources.Set(StoneRaw, row.stock);
        Run(159);  // TASK_TAKE_FROM_STOCK
        EXPECT_FLOAT_EQ(Worker().carriedResourceAmount, row.carried) << row.stock;
        EXPECT_FLOAT_EQ(w.Player(1).resources.Get(StoneRaw), row.left) << row.stock;
    }
}

// A step adds 10 to a technology that needs 100, which is 10 percent. The four tasks reach 40
// percent, so the research is still running when the last one is checked.
TEST_F(WorkerTasks, EveryWorkStepOfAResearchingBuildingIsResearch) {
    Props().amountResearched = 10.0f;
    GGL::CBuilding& work = w.BuildingOf(m_work);
    GGL::CTechnologyStates& states = w.Player(1).technologyStates;
    work.StartResearch(1);
    ASSERT_EQ(work.GetTechnologyInResearch(), 1u);
    // The events the building would get for the four kinds of work if it were not researching.
    const std::vector<uint32_t> steps = {0x10004, 0x1000B, 0x17007, 0x17008};
    for (uint32_t id : steps)
        Record(m_work, id);
    int percent = states.GetProgressPercent(1);
    for (uint32_t task : {81u, 111u, 113u, 114u}) {  // mined, refined, traded, studied
        Run(task);
        EXPECT_EQ(states.GetProgressPercent(1), percent + 10) << task;
        percent = states.GetProgressPercent(1);
    }
    EXPECT_TRUE(m_seen.empty()) << "the building got no work step";
    // Without research the same task reaches the building as 0x10004. This also shows that the
    // probes do work, so the empty list above means something.
    work.CancelResearch();
    Run(81);
    EXPECT_EQ(m_seen, std::vector<uint32_t>{0x10004});
}

TEST_F(WorkerTasks, TheNearestBridgeWithinReachWinsAndTheFirstInStoreOrderOnATie) {
    // The approach position (2000, 1600); each bridge's shore-A place is 500 before it.
    const uint32_t right = w.Building(w.bridgeType, {3000.0f, 2100.0f});
    // The shore places are (3000, 1600) and (1000, 1600), both 1000 from the approach position.
    // The tie goes to the bridge created first.
    const uint32_t left = w.Building(w.bridgeType, {1000.0f, 2100.0f});
    EXPECT_EQ(Worker().FindNearestBridge(), right);
    // Half the real distance of 1000, so both bridges are out of reach.
    Props().maximumDistanceToBridge = 500.0f;
    EXPECT_EQ(Worker().FindNearestBridge(), 0u);
    Props().maximumDistanceToBridge = 10000.0f;
    EGL::GetEntityByID(right)->Kill(false);
    EXPECT_EQ(Worker().FindNearestBridge(), left);
    // Without a workplace: no bridge, and the loss reported.
    EGL::GetEntityByID(m_worker)->GetAttachable().DetachEntity(GGL::ATTACHMENT_WORKER_WORKPLACE, m_work, false);
    EXPECT_EQ(Worker().FindNearestBridge(), 0u);
}

TEST_F(WorkerTasks, BridgeProgressGoesToTheLinkedBridgeForTheWorkersPlayer) {
    const uint32_t bridge = w.Building(w.bridgeType, {3000.0f, 2100.0f});
    Props().bridgeProgress = 0.25f;
    // Has to run before the progress task, which finds its bridge through the link made here.
    Run(181);  // TASK_GO_TO_NEAREST_NEUTRAL_BRIDGE
    EXPECT_EQ(EGL::GetFirst(EGL::GetEntityByID(m_worker)->GetAttachable().LinksToEntities(),
                            GGL::ATTACHMENT_APPROACHING_BUILDER_BRIDGE),
              bridge);
    Run(183);  // TASK_INCREASE_BRIDGE_PROGRESS
    // The event asks for player 1, the worker's player; the bridge writes its answer into the
    // event itself.
    GGL::CEventBridgeProgress ask(0x13028, 1, -1.0f);
    EGL::GetEntityByID(bridge)->DispatchEvent(ask);
    EXPECT_FLOAT_EQ(ask.progress, 0.25f);
}

// The same check runs twice with only the movement state changed. On failure the building gets
// 0x17006 with the worker's id, and the worker's workplace link is gone.
TEST_F(WorkerTasks, AFailedWalkToTheWorkplaceGivesItUpAndTellsTheBuilding) {
    Record(m_work, 0x17006);
    Arrive();
    Run(156);  // TASK_CHECK_GO_TO_WORK_BUILDING_SUCCESS, arrived
    EXPECT_TRUE(m_seen.empty());
    Fail();
    Run(156);
    EXPECT_EQ(m_seen, std::vector<uint32_t>{m_worker});
    EXPECT_EQ(EGL::GetFirst(EGL::GetEntityByID(m_worker)->GetAttachable().LinksToEntities(),
                            GGL::ATTACHMENT_WORKER_WORKPLACE),
              0u);
}

TEST_F(WorkerTasks, AFailedWalkToAVillageCentreExpelsTheWorker) {
    Arrive();
    Run(157);  // TASK_CHECK_GO_TO_VILLAGE_CENTER_SUCCESS, arrived
    // An assertion that stops the test, because Fail dereferences the worker.
    ASSERT_NE(EGL::GetEntityByID(m_worker), nullptr);
    Fail();
    Run(157);
    EXPECT_EQ(EGL::GetEntityByID(m_worker), nullptr);
}

// The worker has no movement: every walk fails at once and ends its step.
TEST_F(WorkerTasks, StepsWhoseWalksFailAtOnceGoRoundWithoutEnd) {
    // These lists hold a walk, its check and the advance, with no wait between them, so nothing in
    // the lists slows the cycle. The test passes when the turns return and the worker is still
    // there.
    Props().workTaskList = w.ListId("TL_GO_WORK");
    Props().eatTaskList = w.ListId("TL_GO_EAT");
    Props().restTaskList = w.ListId("TL_GO_REST");
    w.Link(m_worker, w.Building(w.farmType, {1000.0f, 1000.0f}), GGL::ATTACHMENT_WORKER_FARM);
    w.Link(m_worker, w.Building(w.residenceType, {3000.0f, 1000.0f}), GGL::ATTACHMENT_WORKER_RESIDENCE);
    w.Ticks(30);
    ASSERT_NE(EGL::GetEntityByID(m_worker), nullptr);
}

TEST_F(WorkerTasks, TheLeaveTaskRemovesTheWorkerFromTheWorld) {
    Run(61);  // TASK_LEAVE_SETTLEMENT
    EXPECT_EQ(EGL::GetEntityByID(m_worker), nullptr);
}

}  // namespace

}  // namespace WorkersTest
