/*
 * Tests the worker behaviour in a small CWorkerWorld: how a worker joins, goes round work, eat and
 * rest, gains or loses motivation, and leaves. Work ends once workTimeRemaining is down to
 * targetWorkTime, eating and resting once it is up to it, so the tests set these fields by hand to
 * end a step early. Events go straight to the entity, and their effects are read from the
 * behaviour's fields, the task list and the messages in w.posted. The last test plays one world
 * unbroken and again across a save, and compares the two.
 */
#include "WorkerWorld.h"

#include "logic/behaviours/workers/WorkerBehavior.h"
#include "logic/behaviours/workers/WorkerBehaviorProps.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameEvents.h"

#include "core/Log.h"
#include "logic/engine/BehaviorProps.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <string>
#include <vector>

namespace WorkersTest {

namespace {

using GGL::CWorkerBehavior;

class Workers : public testing::Test {
protected:
    // Signed, so that a turn before the start of the game, such as Now() - 600 in a young world,
    // is a negative number and does not wrap.
    int32_t Now() { return static_cast<int32_t>(w.world->GetCurrentTurn()); }
    // The event is handled before the call returns, so its effects can be checked without a tick.
    // The worker has to exist.
    void Send(uint32_t worker, uint32_t eventId) {
        QN::CEvent event(eventId);
        EGL::GetEntityByID(worker)->DispatchEvent(event);
    }
    // Ticks until the worker's step is `step`; false after `turns`.
    bool RunUntilStep(uint32_t worker, int32_t step, int turns = 100) {
        for (int i = 0; i < turns; ++i) {
            if (w.Step(worker) == step)
                return true;
            w.Ticks(1);
        }
        // The step is looked at once more after the last tick: 100 turns mean 100 ticks but 101
        // looks.
        return w.Step(worker) == step;
    }
    // A worker with a workplace, a farm and a residence.
    uint32_t SettledWorker() {
        const uint32_t worker = w.Worker();
        w.Link(worker, w.Building(w.workType, {4000.0f, 4000.0f}), GGL::ATTACHMENT_WORKER_WORKPLACE);
        w.Link(worker, w.Building(w.farmType, {4000.0f, 1000.0f}), GGL::ATTACHMENT_WORKER_FARM);
        w.Link(worker, w.Building(w.residenceType, {1000.0f, 4000.0f}), GGL::ATTACHMENT_WORKER_RESIDENCE);
        return worker;
    }
    // Picks out the posted messages of event 13008, which read as event, worker, entity type, mood
    // and reason. The space in the prefix keeps out longer ids that start with the same digits.
    std::vector<std::string> Grievances() {
        std::vector<std::string> found;
        for (const std::string& line : w.posted.lines)
            if (line.rfind("13008 ", 0) == 0)
                found.push_back(line);
        return found;
    }

    CWorkerWorld w;
};

TEST_F(Workers, ANewWorkerJoinsThenWorksEatsRestsAndWorksAgain) {
    const uint32_t worker = w.Worker();
    CWorkerBehavior& b = w.Behavior(worker);
    // No other workers: the player's maximum motivation.
    EXPECT_FLOAT_EQ(b.motivation, 3.0f);
    EXPECT_EQ(b.workTimeRemaining, b.GetMaxWorkTime());
    // This is 3.0 x 100, as neither farm nor residence is linked yet. With both, the maximum
    // becomes 3.0 x 130 = 390, from which the eat target below is reckoned.
    EXPECT_EQ(b.workTimeRemaining, 300);
    EXPECT_EQ(EGL::GetEntityByID(worker)->GetTaskState(), CWorkerBehavior::JoinState);
    w.Link(worker, w.Building(w.workType, {4000.0f, 4000.0f}), GGL::ATTACHMENT_WORKER_WORKPLACE);
    w.Link(worker, w.Building(w.farmType, {4000.0f, 1000.0f}), GGL::ATTACHMENT_WORKER_FARM);
    w.Link(worker, w.Building(w.residenceType, {1000.0f, 4000.0f}), GGL::ATTACHMENT_WORKER_RESIDENCE);
    w.Ticks(1);
    EXPECT_EQ(EGL::GetEntityByID(worker)->GetTaskListID(), w.ListId("TL_JOIN_SETTLEMENT"));

    ASSERT_TRUE(RunUntilStep(worker, CWorkerBehavior::StepWork));
    EXPECT_EQ(EGL::GetEntityByID(worker)->GetTaskListID(), w.ListId("TL_WORK"));
    EXPECT_EQ(b.targetWorkTime, 25);
    w.Ticks(30);
    EXPECT_EQ(w.Step(worker), CWorkerBehavior::StepWork) << "work time left: the step goes on";

    // Puts the worker at the threshold, so that work ends within the 20 turns allowed and the time
    // need not be worked off.
    b.workTimeRemaining = 25;
    ASSERT_TRUE(RunUntilStep(worker, CWorkerBehavior::StepEat, 20));
    EXPECT_EQ(EGL::GetEntityByID(worker)->GetTaskListID(), w.ListId("TL_EAT"));
    // min(25 + (390 - 25) x 0.5, 390)
    EXPECT_EQ(b.targetWorkTime, 207);

    // Eating ends when the remaining time has risen to the target, and so does resting further
    // down.
    b.workTimeRemaining = b.targetWorkTime;
    ASSERT_TRUE(RunUntilStep(worker, CWorkerBehavior::StepRest, 20));
    EXPECT_EQ(EGL::GetEntityByID(worker)->GetTaskListID(), w.ListId("TL_REST"));

    b.workTimeRemaining = b.targetWorkTime;
    ASSERT_TRUE(RunUntilStep(worker, CWorkerBehavior::StepWork, 20));
    EXPECT_EQ(EGL::GetEntityByID(worker)->GetTaskListID(), w.ListId("TL_WORK"));
    EXPECT_TRUE(Grievances().empty());
}

TEST_F(Workers, MaximumWorkTimeFollowsMotivationAndLinks) {
    struct Row {
        bool farm;
        bool residence;
        int32_t expected;
    };
    // The maximum is motivation x (100 + 20 for a farm + 10 for a residence), cut to a whole
    // number. At 0.5 that makes 50, 60, 55 and 65.
    for (const Row& row : {Row{false, false, 50}, Row{true, false, 60}, Row{false, true, 55}, Row{true, true, 65}}) {
        const uint32_t worker = w.Worker();
        CWorkerBehavior& b = w.Behavior(worker);
        b.motivation = 0.5f;
        if (row.farm)
            w.Link(worker, w.Building(w.farmType, {4000.0f, 1000.0f}), GGL::ATTACHMENT_WORKER_FARM);
        if (row.residence)
            w.Link(worker, w.Building(w.residenceType, {1000.0f, 4000.0f}), GGL::ATTACHMENT_WORKER_RESIDENCE);
        EXPECT_EQ(b.GetMaxWorkTime(), row.expected) << row.farm << row.residence;
        // Asking by event has to give the same number as calling GetMaxWorkTime().
        EGL::CEventGetValueInt query(0x1301A);
        EGL::GetEntityByID(worker)->DispatchEvent(query);
        EXPECT_EQ(query.GetValue(), row.expected);
    }
}

TEST_F(Workers, TheMotivationCheckReportsMoodAndReason) {
    struct Row {
        float motivation;
        int food, rest, pay, work;
        // Handed to CheckMotivation(). In the third row, where no grievance is counted, it comes
        // back as the reason.
        uint32_t argument;
        int mood;  // 0: nothing reported
        int reason;
        bool stays;
    };
    // The limits are 1.0 for sad (mood 2), 0.7 for angry (mood 3) and 0.25 for leaving (mood 4),
    // and a mood applies only below its limit. The reason does not simply follow the largest
    // count: in the second row pay with 2 beats food with 3.
    const Row rows[] = {
        {1.0f, 0, 0, 0, 0, 1, 0, 0, true},   // exactly sad: nothing
        {0.9f, 3, 1, 2, 0, 0, 2, 6, true},   // pay beats rest
        {0.9f, 0, 0, 0, 0, 1, 2, 1, true},   // the argument
        {0.9f, 1, 0, 0, 0, 0, 2, 4, true},   // food
        {0.9f, 1, 2, 0, 0, 0, 2, 5, true},   // rest beats food
        {0.9f, 0, 0, 0, 1, 0, 2, 3, true},   // work beats rest
        {0.7f, 0, 0, 0, 0, 0, 2, 0, true},   // exactly angry: still sad
        {0.5f, 0, 0, 0, 0, 0, 3, 0, true},   // angry
        {0.25f, 0, 0, 0, 0, 0, 3, 0, true},  // exactly at the leave threshold: stays
        {0.2f, 0, 0, 0, 0, 0, 4, 0, false},  // leaves
    };
    for (const Row& row : rows) {
        w.posted.lines.clear();
        const uint32_t worker = w.Worker();
        CWorkerBehavior& b = w.Behavior(worker);
        b.motivation = row.motivation;
        b.timesNoFood = row.food;
        b.timesNoRest = row.rest;
        b.timesNoPay = row.pay;
        b.timesNoWork = row.work;
        // Drops whatever was posted while the worker was made, so that the single message expected
        // below can only come from CheckMotivation().
        w.posted.lines.clear();
        EXPECT_EQ(b.CheckMotivation(row.argument), row.stays) << row.motivation;
        EXPECT_EQ(b.isLeaving, !row.stays) << row.motivation;
        const std::vector<std::string> reported = Grievances();
        if (row.mood == 0) {
            EXPECT_TRUE(reported.empty()) << row.motivation;
            continue;
        }
        ASSERT_EQ(reported.size(), 1u) << row.motivation;
        EXPECT_EQ(reported[0], "13008 " + std::to_string(worker) + " " + std::to_string(w.workerType) + " " +
                                   std::to_string(row.mood) + " " + std::to_string(row.reason));
    }
}

TEST_F(Workers, AJoblessWorkerLeavesOneTurnAfterTheAllowedTime) {
    for (const int32_t turns : {600, 601}) {
        const uint32_t worker = w.Worker();
        CWorkerBehavior& b = w.Behavior(worker);
        // Moving the start back saves ticking that long. The limit itself is still allowed: at 600
        // turns the worker stays, at 601 it leaves.
        b.joblessSinceTurn = Now() - turns;
        b.AdvanceInCycle();
        EXPECT_EQ(b.isLeaving, turns > 600) << turns;
        if (b.isLeaving) {
            EXPECT_EQ(EGL::GetEntityByID(worker)->GetTaskListID(), w.ListId("TL_LEAVE"));
        }
    }
}

TEST_F(Workers, OvertimeForcesAnEaterToWorkButNotAWorker) {
    const uint32_t worker = SettledWorker();
    CWorkerBehavior& b = w.Behavior(worker);
    ASSERT_TRUE(RunUntilStep(worker, CWorkerBehavior::StepWork));
    Send(worker, 0x1300B);
    EXPECT_FLOAT_EQ(b.motivation, 3.0f);
    EXPECT_EQ(w.Step(worker), CWorkerBehavior::StepWork);

    b.workTimeRemaining = 25;
    ASSERT_TRUE(RunUntilStep(worker, CWorkerBehavior::StepEat, 20));
    // The eater is back at work within the call, and it costs 1.0 of motivation, from 3.0 to 2.0.
    // The same event above cost nothing, because the worker was already working.
    Send(worker, 0x1300B);
    EXPECT_FLOAT_EQ(b.motivation, 2.0f);
    EXPECT_EQ(w.Step(worker), CWorkerBehavior::StepWork);
    EXPECT_EQ(EGL::GetEntityByID(worker)->GetTaskListID(), w.ListId("TL_WORK"));
}

TEST_F(Workers, TaxesBlessingsAndOvertimeAreIgnoredOnceLeaving) {
    for (const bool leaving : {false, true}) {
        const uint32_t worker = SettledWorker();
        CWorkerBehavior& b = w.Behavior(worker);
        ASSERT_TRUE(RunUntilStep(worker, CWorkerBehavior::StepWork));
        b.workTimeRemaining = 25;
        ASSERT_TRUE(RunUntilStep(worker, CWorkerBehavior::StepEat, 20));
        // Setting just the flag keeps the worker in its eat step, so the two rounds differ only in
        // isLeaving.
        b.isLeaving = leaving;
        b.motivation = 2.0f;
        // The last slot of the record holds the faith that the blessing spends: all 100 if it is
        // accepted, none if the worker is leaving.
        w.Player(1).resources.Set(GGL::CResourceRecord::Size - 1, 100.0f);
        const float gold = w.Player(1).resources.Get(2);
        Send(worker, 0x1300A);  // pay day: -0.05
        Send(worker, 0x13015);  // blessing: +0.3 for the faith
        Send(worker, 0x1300B);  // overtime: -1
        // 2.0 - 0.05 + 0.3 - 1.0 = 1.25. The overtime part is charged because the worker is
        // eating; at work it would be free.
        EXPECT_FLOAT_EQ(b.motivation, leaving ? 2.0f : 1.25f) << leaving;
        EXPECT_EQ(w.Player(1).resources.Get(GGL::CResourceRecord::Size - 1), leaving ? 100.0f : 0.0f);
        EXPECT_EQ(w.Step(worker), leaving ? CWorkerBehavior::StepEat : CWorkerBehavior::StepWork);
        if (leaving) {
            EXPECT_EQ(w.Player(1).resources.Get(2), gold);
        }
        EGL::GetEntityByID(worker)->Kill(false);
    }
}

TEST_F(Workers, ARestTargetIsRaisedToTheWorkThresholdAnEatTargetIsNot) {
    const uint32_t worker = SettledWorker();
    CWorkerBehavior& b = w.Behavior(worker);
    b.motivation = 0.15f;  // maximum work time 130 x 0.15 = 19, below 25
    b.workTimeRemaining = 10;
    // (19 - 25) x 0.5 = -3: a maximum below the threshold makes the share negative.
    ASSERT_EQ(b.GetWorkTimeShare(0.5f), -3);
    // Index 1 is the eat step, whose target 10 - 3 = 7 stands although it is below the threshold.
    b.cycleIndex = 1;
    b.StartCycleStep();
    EXPECT_EQ(b.targetWorkTime, 7);
    // Index 2 is the rest step. Work follows it and ends at 25, so a lower target would send the
    // worker back with no time to work off. The target is therefore raised to 25, even past the
    // maximum of 19.
    b.cycleIndex = 2;
    b.StartCycleStep();
    EXPECT_EQ(b.targetWorkTime, 25);
}

TEST_F(Workers, LosingTheCurrentStepsBuildingEndsTheStep) {
    const uint32_t worker = SettledWorker();
    CWorkerBehavior& b = w.Behavior(worker);
    ASSERT_TRUE(RunUntilStep(worker, CWorkerBehavior::StepWork));
    b.workTimeRemaining = 25;
    ASSERT_TRUE(RunUntilStep(worker, CWorkerBehavior::StepEat, 20));
    const uint32_t farm = EGL::GetFirst(EGL::GetEntityByID(worker)->GetAttachable().LinksToEntities(),
                                        GGL::ATTACHMENT_WORKER_FARM);
    // The behaviour learns of the lost farm during this call and goes on to rest without a tick.
    EGL::GetEntityByID(farm)->Kill(false);
    EXPECT_EQ(w.Step(worker), CWorkerBehavior::StepRest);
}

TEST_F(Workers, ABuildingThatClosesOrReopensTellsItsWorkers) {
    struct Row {
        bool closed;
        bool inside;
    };
    // Closing kills a worker inside, while one outside only loses its link to the farm. Reopening
    // keeps the link and puts the worker inside at the door.
    for (const Row row : {Row{true, true}, Row{true, false}, Row{false, true}}) {
        const uint32_t worker = w.Worker();
        const uint32_t farm = w.Building(w.farmType, {6000.0f, 6000.0f});
        w.Link(worker, farm, GGL::ATTACHMENT_WORKER_FARM);
        EGL::CGLEEntity& unit = *EGL::GetEntityByID(worker);
        if (row.inside)
            EGL::AttachEntity(&unit.GetAttachable(), GGL::ATTACHMENT_DORVAIN_ENTERED_BUILDING, farm, 0, 0);
        if (row.closed)
            w.BuildingOf(farm).SetHealth(100);  // below 0.2 of 1000
        // The same event serves both cases and only names the farm. The worker tells closed from
        // open by the state of the farm, so the health has to be set before this.
        EGL::CEvent1Entity notice(0x1301D, farm);
        unit.DispatchEvent(notice);
        const bool linked = EGL::HasLinkToEntity(&unit.GetAttachable(), GGL::ATTACHMENT_WORKER_FARM, farm);
        if (row.closed && row.inside) {
            EXPECT_EQ(unit.GetHealth(), 0);
        } else if (row.closed) {
            EXPECT_FALSE(linked);
            EXPECT_GT(unit.GetHealth(), 0);
        } else {
            EXPECT_TRUE(linked);
            EXPECT_EQ(unit.GetPosition().x, 6000.0f);
            EXPECT_EQ(unit.GetPosition().y, 5700.0f);  // the door
        }
        w.BuildingOf(farm).Kill(false);
        // The worker of the first row was killed by the closing, so its id may no longer find an
        // entity.
        if (EGL::CGLEEntity* left = EGL::GetEntityByID(worker))
            left->Kill(false);
    }
}

TEST_F(Workers, QueriesAndDirectChanges) {
    const uint32_t worker = SettledWorker();
    EGL::CGLEEntity& e = *EGL::GetEntityByID(worker);
    EGL::CEventGetValueBool isWorker(0x18003);
    e.DispatchEvent(isWorker);
    EXPECT_TRUE(isWorker.GetValue());
    EGL::CEventValueInt set(0x13029, 77);
    e.DispatchEvent(set);
    EGL::CEventGetValueInt workTime(0x1301B);
    e.DispatchEvent(workTime);
    EXPECT_EQ(workTime.GetValue(), 77);
    EGL::CEventGetValueInt list(0x13009);
    // The answer is already the work list, though no tick has run since the worker was made.
    e.DispatchEvent(list);
    EXPECT_EQ(static_cast<uint32_t>(list.GetValue()), w.ListId("TL_WORK"));
    // A rise is not held to the maximum until the next check.
    GGL::CEventChangeMotivation rise(1.5f, 0);
    e.DispatchEvent(rise);
    EGL::CEventGetValueFloat motivation(0x13007);
    e.DispatchEvent(motivation);
    EXPECT_FLOAT_EQ(motivation.GetValue(), 4.5f);
    w.Behavior(worker).CheckMotivation(0);
    EXPECT_FLOAT_EQ(w.Behavior(worker).motivation, 3.0f);
}

TEST_F(Workers, PropsOfAnotherClassLeaveTheBehaviourInertAndAreLoggedOncePerType) {
    QNTest::TempDir logDir;
    QN::InitLog((logDir.Path() / "test.log").c_str(), 0);
    // These props carry the worker's class id but are plain CGLEBehaviorProps, so comparing the id
    // alone would let them through. The behaviour has to notice the real type and keep no props.
    EGL::CGLEBehaviorProps other;
    other.behaviorClass = CWorkerBehavior::ClassId;
    for (int i = 0; i < 2; ++i) {
        const uint32_t worker = w.Worker();
        CWorkerBehavior& b = w.Behavior(worker);
        b.SetProps(&other);
        EXPECT_EQ(b.GetProps(), nullptr);
        EXPECT_EQ(b.AdvanceInCycle(), 0);
        // Each of these events has to be survived with null props.
        for (uint32_t eventId : {0x13016u, 0x1300Au, 0x1300Bu, 0x13015u, 0x1300Cu})
            Send(worker, eventId);
        EGL::CEventGetValueInt list(0x13009);
        EGL::GetEntityByID(worker)->DispatchEvent(list);
        EXPECT_EQ(list.GetValue(), 0);
    }
    QN::CloseLogFile();
    std::ifstream file(logDir.Path() / "test.log");
    std::ostringstream text;
    text << file.rdbuf();
    const std::string log = text.str();
    const std::string line = "Entity type " + std::to_string(w.workerType) + ": the worker behaviour needs";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // The first and the last find agree only if the line occurs once, so the second worker of the
    // type logged nothing.
    EXPECT_EQ(log.find(line), log.rfind(line)) << log;
}

// One game logic at a time: no fixture. The commands change the workers'
// work times every four seconds, so that they go round their cycle.
TEST(WorkersRun, TheSameRunTwiceAndAcrossASave) {
    std::vector<uint32_t> workers;
    auto run = [&workers](CWorkerWorld& world, int turns, std::vector<std::string>& out) {
        for (int i = 0; i < turns; ++i) {
            // The turn comes from the game and not from i, so the pattern carries on after a
            // reload: turn 200 gives 200 / 40 = 5, odd, and so 400, where i = 0 would give 20.
            const uint32_t turn = world.world->GetCurrentTurn();
            if (turn % 40 == 0) {
                for (uint32_t id : workers) {
                    // 20 is below the work threshold of 25 and ends work. 400 is above the highest
                    // maximum, 3.0 x 130 = 390, and ends eating or resting.
                    EGL::CEventValueInt set(0x13029, (turn / 40) % 2 ? 400 : 20);
                    if (EGL::CGLEEntity* worker = EGL::GetEntityByID(id))
                        worker->DispatchEvent(set);
                }
            }
            uint32_t checksum = 0;
            world.game->GetSyncChecksum(&checksum);
            // A record holds the checksum, then for each worker a space and its step, remaining
            // time and target, so a mismatch shows which worker went astray.
            std::string record = std::to_string(checksum);
            for (uint32_t id : workers)
                record += " " + std::to_string(world.Step(id)) + "/" +
                          std::to_string(world.Behavior(id).workTimeRemaining) + "/" +
                          std::to_string(world.Behavior(id).targetWorkTime);
            out.push_back(record);
            world.Ticks(1);
        }
    };
    auto setUp = [&workers](CWorkerWorld& world) {
        // The list is shared with run, so the ids of the earlier world must go.
        workers.clear();
        for (int i = 0; i < 4; ++i) {
            const uint32_t worker = world.Worker({2000.0f + 300.0f * static_cast<float>(i), 2000.0f});
            const float y = 4000.0f + 1500.0f * static_cast<float>(i);
            world.Link(worker, world.Building(world.workType, {4000.0f, y}), GGL::ATTACHMENT_WORKER_WORKPLACE);
            // Worker 0 gets farm and residence, 1 only the residence, 2 only the farm and 3
            // neither, which covers the four maximum work times.
            if (i % 2 == 0)
                world.Link(worker, world.Building(world.farmType, {7000.0f, y}), GGL::ATTACHMENT_WORKER_FARM);
            if (i < 2)
                world.Link(worker, world.Building(world.residenceType, {10000.0f, y}),
                           GGL::ATTACHMENT_WORKER_RESIDENCE);
            workers.push_back(worker);
        }
    };
    std::vector<std::string> straight;
    {
        CWorkerWorld first;
        setUp(first);
        run(first, 400, straight);
    }
    std::vector<std::string> split;
    CWorkerWorld second;
    setUp(second);
    // Both halves append to split, 200 + 200 records to set against the 400 of the unbroken run.
    run(second, 200, split);
    ASSERT_TRUE(second.SaveAndReload());
    run(second, 200, split);
    EXPECT_EQ(split, straight);
    // The workers went round their cycle.
    std::string steps;
    // With the checksum cut off, only a step follows a space, as the other numbers follow a slash.
    // The searches below can therefore match nothing but a step.
    for (const std::string& record : straight)
        steps += record.substr(record.find(' ')) + ";";
    EXPECT_NE(steps.find(" 2/"), std::string::npos);
    EXPECT_NE(steps.find(" 3/"), std::string::npos);
}

}  // namespace

}  // namespace WorkersTest
