/*
 * Checks how workers pick and defend towers around an alarm, in a CDefenceWorld made afresh for
 * each test. A worker's progress shows in its attachments: it holds a tower as approaching while
 * on the way and as defending once inside. The tests follow it through choosing a tower, walking
 * or defending at once, the alarm's end, the loss of its tower and a failed way. Ticks() moves the
 * world on, and Events() gives back the events a worker received.
 */
#include "../buildings/DefenceWorld.h"

#include "logic/behaviours/workers/WorkerAlarmModeBehavior.h"
#include "logic/engine/Entity.h"
#include "logic/engine/MovingEntity.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"

#include <gtest/gtest.h>

#include <vector>

namespace DefenceTest {
namespace {

constexpr int TaskCheckArrived = 158;
constexpr uint32_t SendAway = 0x1300C;
constexpr uint32_t BackToList = 0x2000D;

uint32_t Approaching() {
    return GGL::ATTACHMENT_APPROACHING_DEFENDER_BUILDING.GetID();
}

uint32_t Defending() {
    return GGL::ATTACHMENT_DEFENDER_BUILDING.GetID();
}

TEST(WorkerAlarmMode, ABuildingTakesWorkersUpToItsCapacity) {
    struct Case {
        int approaching;
        int inside;
        bool chosen;
    };
    // Approaching and inside count together against a capacity of four: 1 + 3 and 0 + 4 are full,
    // while 1 + 2 leaves a place.
    for (const Case c : {Case{1, 3, false}, Case{1, 2, true}, Case{0, 4, false}, Case{0, 0, true}}) {
        SCOPED_TRACE(testing::Message() << c.approaching << " approaching, " << c.inside << " inside");
        CDefenceWorld w;
        const uint32_t tower = w.Create("PB_Tower", {2000.0f, 2000.0f});
        w.Fill(tower, Approaching(), c.approaching);
        w.Fill(tower, Defending(), c.inside);
        const uint32_t worker = w.Create("PU_Worker", {2000.0f, 3000.0f});
        EXPECT_EQ(w.Alarm(worker).FindBuilding(0), c.chosen ? tower : 0u);
        // FindBuilding() does more than search: the chosen tower is also held as approaching,
        // which takes up a place there. A refusal leaves no link.
        EXPECT_EQ(w.Held(worker, Approaching()), c.chosen ? tower : 0u);
    }
}

TEST(WorkerAlarmMode, TheNearestIdleBuildingOfTheSectorIsChosenTheFirstOnATie) {
    CDefenceWorld w(true);
    // Across the water, nearer than any other: never.
    w.Create("PB_Tower", {2000.0f, 3500.0f});
    const uint32_t first = w.Create("PB_Tower", {1000.0f, 1000.0f});
    // Like the first tower, this one is 1000 away along x and 1500 along y, about 1803 in all, so
    // distance cannot decide between them.
    const uint32_t second = w.Create("PB_Tower", {3000.0f, 1000.0f});
    const uint32_t unfinished = w.Create("PB_Tower", {2000.0f, 1500.0f});
    // At 1000 units this tower would beat both on distance, but half built it is passed over.
    GGL::CBuilding::FromEntity(w.Entity(unfinished))->SetConstructionProgress(0.5f);
    const uint32_t worker = w.Create("PU_Worker", {2000.0f, 2500.0f});
    EXPECT_EQ(w.Alarm(worker).FindBuilding(0), first);
    // The argument is a building to leave out, so the choice now falls on the other tower of the
    // tie.
    EXPECT_EQ(w.Alarm(worker).FindBuilding(first), second);
}

TEST(WorkerAlarmMode, TheAlarmSendsWorkersOnTheirWayOrDefendingAtOnce) {
    CDefenceWorld w;
    const uint32_t near = w.Create("PB_Tower", {2000.0f, 2000.0f});
    const uint32_t walker = w.Create("PU_Worker", {2000.0f, 4000.0f});
    const uint32_t inside = w.Create("PU_Worker", {2000.0f, 2000.0f});
    w.Link(inside, GGL::ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetID(), near);
    // The alarm sets the links within this call, so they are checked before any tick. The walker's
    // task list is checked only after one.
    w.SetAlarm(1, true);
    // Inside the nearest building already: defends without walking.
    EXPECT_EQ(w.Held(inside, Defending()), near);
    EXPECT_EQ(w.Held(inside, Approaching()), 0u);
    EXPECT_EQ(w.Entity(inside)->GetTaskState(), 0);
    EXPECT_FALSE(w.Entity(inside)->HasValidPosition());
    // On its way, through the walking list.
    EXPECT_EQ(w.Held(walker, Approaching()), near);
    w.Ticks(1);
    EXPECT_EQ(w.Entity(walker)->GetTaskListID(), w.ListId("TL_TEST_DEFEND"));
    // A worker made while the alarm sounds goes at once.
    const uint32_t late = w.Create("PU_Worker", {2500.0f, 4000.0f});
    EXPECT_EQ(w.Held(late, Approaching()), near);
    w.Ticks(100);
    EXPECT_EQ(w.Held(walker, Defending()), near);
    EXPECT_EQ(w.Held(late, Defending()), near);
}

TEST(WorkerAlarmMode, TheAlarmsEndFreesTheWorkersAndScaresOnlyThoseOnTheirWay) {
    CDefenceWorld w;
    w.Create("PB_Tower", {2000.0f, 2000.0f});
    const uint32_t walker = w.Create("PU_Worker", {2000.0f, 5000.0f});
    const uint32_t idle = w.Create("PU_Worker", {5000.0f, 5000.0f});
    w.SetAlarm(1, true);
    // Two ticks put the walker on the defend list but leave it short of the tower 3000 units away,
    // so the alarm ends while it is under way.
    w.Ticks(2);
    ASSERT_EQ(w.Entity(walker)->GetTaskListID(), w.ListId("TL_TEST_DEFEND"));
    // No longer on its way (another list runs): keeps that list.
    w.Entity(idle)->SetTaskListByID(w.ListId("TL_TEST_IDLE"), true);
    w.SetAlarm(1, false);
    EXPECT_EQ(w.Entity(walker)->GetTaskListID(), w.ListId("TL_FEAR_DEFENDER"));
    EXPECT_EQ(w.Entity(idle)->GetTaskListID(), w.ListId("TL_TEST_IDLE"));
    for (uint32_t worker : {walker, idle}) {
        EXPECT_EQ(w.Held(worker, Approaching()), 0u);
        EXPECT_EQ(w.Held(worker, Defending()), 0u);
    }
}

TEST(WorkerAlarmMode, ALostBuildingIsReplacedOrTheWorkerGoesBackToItsList) {
    CDefenceWorld w;
    const uint32_t first = w.Create("PB_Tower", {2000.0f, 2000.0f});
    const uint32_t second = w.Create("PB_Tower", {5000.0f, 2000.0f});
    const uint32_t worker = w.Create("PU_Worker", {2000.0f, 2000.0f});
    w.Link(worker, GGL::ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetID(), first);
    w.SetAlarm(1, true);
    ASSERT_EQ(w.Held(worker, Defending()), first);
    // Losing the tower it defends puts the worker back on the map and, within a tick, on its way
    // to the second one.
    w.Entity(first)->Kill(false);
    w.Ticks(1);
    EXPECT_EQ(w.Held(worker, Approaching()), second);
    EXPECT_TRUE(w.Entity(worker)->HasValidPosition());
    // The count keeps the check below from passing on an event that came earlier.
    const size_t before = w.Events(worker).size();
    // The last one gone, and no other: back to its list.
    w.Entity(second)->Kill(false);
    w.Ticks(1);
    EXPECT_EQ(w.Held(worker, Approaching()), 0u);
    const std::vector<uint32_t> events = w.Events(worker);
    ASSERT_GT(events.size(), before);
    EXPECT_EQ(events.back(), BackToList);
}

TEST(WorkerAlarmMode, AWorkerWhoseWayFailsIsSentAway) {
    CDefenceWorld w;
    const uint32_t worker = w.Create("PU_Worker", {2000.0f, 2000.0f});
    auto* moving = dynamic_cast<EGL::CMovingEntity*>(w.Entity(worker));
    ASSERT_NE(moving, nullptr);
    // While the movement state is untouched, the task returns 0 and sends nothing. After state 2
    // is set, the same task sends the worker away exactly once, since the whole event list is
    // compared.
    EXPECT_EQ(w.RunTask(worker, TaskCheckArrived), 0);
    EXPECT_TRUE(w.Events(worker).empty());
    moving->SetMovementState(2);
    w.RunTask(worker, TaskCheckArrived);
    EXPECT_EQ(w.Events(worker), std::vector<uint32_t>{SendAway});
}

}  // namespace
}  // namespace DefenceTest
