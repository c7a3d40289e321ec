/*
 * Checks how a leader carries out orders: patrol routes, nudges, training, healing, defending and
 * attack moves, and which formation it starts with. Orders are sent as events straight to the
 * leader, and the results are read from its behavior fields, command, task state and position.
 * Some tests run a single task by hand instead of waiting for the leader to walk, others let turns
 * pass. Most begin with a leader that has already had one turn, so that it is defending before the
 * first order arrives.
 */
#include "logic/behaviours/leaders/LeaderWorld.h"

#include "logic/behaviours/leaders/LeaderBehavior.h"
#include "logic/behaviours/leaders/LeaderBehaviorProps.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/EventValue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using GGL::CLeaderBehavior;
using LeadersTest::CLeaderWorld;

constexpr uint32_t Move = 0x11002;
constexpr uint32_t Patrol = 0x15034;
constexpr uint32_t AddPoint = 0x1503A;
constexpr uint32_t Nudge = 0x1101A;
constexpr uint32_t Defend = 0x15032;
constexpr uint32_t AttackMove = 0x1502E;
constexpr uint32_t SetRadius = 0x11004;
constexpr uint32_t StartTraining = 0x15042;
constexpr uint32_t EverySecond = 0x20005;
constexpr int SetDefaultReaction = 112;

// A started leader (its first turn made it defend where it stands).
uint32_t StartedLeader(CLeaderWorld& w, EGL::C2DVector at = {1000.0f, 1000.0f}) {
    const uint32_t leader = w.Leader(at);
    w.Ticks(1);
    return leader;
}

// The indices the leader walks to, one arrival after another.
std::vector<int32_t> PatrolIndices(CLeaderWorld& w, uint32_t leader, int arrivals) {
    CLeaderBehavior& b = w.Behavior(leader);
    // The list opens with the index already set by the order, so only arrivals - 1 tasks are run.
    // Running the task stands in for reaching a point; the leader does not have to walk there.
    std::vector<int32_t> seen{b.nextPatrolPointIndex};
    for (int i = 1; i < arrivals; ++i) {
        EXPECT_EQ(w.RunTask(leader, SetDefaultReaction), 2);
        seen.push_back(b.nextPatrolPointIndex);
    }
    return seen;
}

TEST(LeaderOrders, PatrolRoutesGoBackAndForth) {
    CLeaderWorld w;
    const uint32_t two = StartedLeader(w, {1000.0f, 1000.0f});
    const uint32_t three = StartedLeader(w, {1000.0f, 3000.0f});
    w.SendPosition(two, Patrol, {3000.0f, 1000.0f});
    w.SendPosition(three, Patrol, {3000.0f, 3000.0f});
    w.SendPosition(three, AddPoint, {3000.0f, 5000.0f});
    EXPECT_EQ(w.Behavior(two).GetCommand(), CLeaderBehavior::CommandPatrol);
    // Index 0 is the place where the leader stood when ordered, so one patrol order makes a route
    // of two points. With a third point the route turns at the end, 1, 2, 1, 0, instead of jumping
    // from 2 back to 0.
    EXPECT_EQ(PatrolIndices(w, two, 4), (std::vector<int32_t>{1, 0, 1, 0}));
    EXPECT_EQ(PatrolIndices(w, three, 6), (std::vector<int32_t>{1, 2, 1, 0, 1, 2}));
    EXPECT_EQ(w.Behavior(three).GetCommand(), CLeaderBehavior::CommandPatrol);
}

TEST(LeaderOrders, APatrolPointWithin300AddsNothing) {
    CLeaderWorld w;
    const uint32_t leader = StartedLeader(w);
    CLeaderBehavior& b = w.Behavior(leader);
    const EGL::C2DVector before = w.world.Entity(leader)->GetPosition();
    const int32_t command = b.GetCommand();
    // At 299 units the point is too close to count: the route keeps only the starting place and
    // the command stays as it was. The territory is dropped all the same.
    w.SendPosition(leader, Patrol, {before.x + 299.0f, before.y});
    ASSERT_EQ(b.patrolPoints.size(), 1u);
    EXPECT_FLOAT_EQ(b.patrolPoints[0].x, before.x);
    EXPECT_FALSE(b.usingTerritory);
    EXPECT_EQ(b.GetCommand(), command);
    w.Ticks(20);
    EXPECT_FLOAT_EQ(w.world.Entity(leader)->GetPosition().x, before.x);
}

TEST(LeaderOrders, NudgesBeyondTheLimitWaitForTheNextMoveOrder) {
    CLeaderWorld w;
    const uint32_t leader = StartedLeader(w);
    CLeaderBehavior& b = w.Behavior(leader);
    w.SendPosition(leader, Move, {2000.0f, 1000.0f});
    for (int i = 0; i < 5; ++i)
        w.SendPosition(leader, Nudge, {1200.0f + 100.0f * static_cast<float>(i), 1200.0f});
    // Five nudges were sent but only three are counted. The move order below sets the count back
    // to 0, so the next nudge counts as 1 again.
    EXPECT_EQ(b.nudgeCount, 3);
    w.SendPosition(leader, Move, {2000.0f, 2000.0f});
    EXPECT_EQ(b.nudgeCount, 0);
    w.SendPosition(leader, Nudge, {1300.0f, 1300.0f});
    EXPECT_EQ(b.nudgeCount, 1);
    // Fighting (command 0) takes no nudge at all.
    b.SetCommand(CLeaderBehavior::CommandAttack);
    w.SendPosition(leader, Nudge, {1400.0f, 1400.0f});
    EXPECT_EQ(b.nudgeCount, 1);
    EXPECT_EQ(b.GetCommand(), CLeaderBehavior::CommandAttack);
}

TEST(LeaderOrders, TrainingDrawsOnceAndWaitsTheTrainingTime) {
    CLeaderWorld w;
    const uint32_t barracks = w.Create(w.barracksType, {3000.0f, 3000.0f});
    const uint32_t leader = StartedLeader(w, {3000.0f, 3600.0f});
    EGL::CGLEEntity* e = w.world.Entity(leader);
    // The barracks must be attached before the training event is sent.
    EGL::AttachEntity(&e->GetAttachable(), GGL::ATTACHMENT_FIGHTER_BARRACKS.GetID(), barracks, 0, 0x15044);
    EGL::CEventValueInt train(StartTraining, static_cast<int>(w.ListId("TL_TEST_TRAIN")));
    w.Send(leader, train);
    const int32_t start = w.Behavior(leader).trainingStartTurn;
    EGL::CGLEGameLogic& engine = w.world.Engine();
    const uint32_t seed = engine.GetRandomSeed();
    ASSERT_EQ(w.RunTask(leader, 130), 1);
    // One step of the random generator, with the product wrapping at 32 bits. A second draw, or
    // none, would leave another seed and shift the random numbers that follow in the game.
    EXPECT_EQ(engine.GetRandomSeed(), seed * 0x6C078965u + 1u);
    EXPECT_EQ(e->GetTaskState(), CLeaderBehavior::TrainingState);
    int left = -1;
    for (int turn = 1; turn <= 40 && left < 0; ++turn) {
        w.Ticks(1);
        // Counted from the turn stored when training began, not from this loop. If training has
        // not ended within 40 turns, left stays -1 and the check for 31 fails.
        if (e->GetTaskState() != CLeaderBehavior::TrainingState)
            left = static_cast<int>(engine.GetCurrentTurn()) - start;
    }
    EXPECT_EQ(left, 31);
}

TEST(LeaderOrders, HealingEverySecondOnlyWoundedLeaders) {
    CLeaderWorld w;
    const uint32_t leader = StartedLeader(w);
    CLeaderBehavior& b = w.Behavior(leader);
    auto& props = const_cast<GGL::CLeaderBehaviorProps&>(*b.GetLeaderProps());
    // With 0 seconds between heals each event heals at once: two events at 10 health each take the
    // leader from 200 to 220.
    props.healingSeconds = 0;
    EGL::CGLEEntity* e = w.world.Entity(leader);
    e->SetHealth(200);
    w.SendPlain(leader, EverySecond);
    w.SendPlain(leader, EverySecond);
    EXPECT_EQ(e->GetHealth(), 220);
    e->SetHealth(300);
    props.healingSeconds = 5;
    // One second short of the interval, so the next event completes it, 4 + 1 = 5. The counter
    // starts over even though a leader at its full 300 gains nothing.
    b.secondsSinceHealthPointRefresh = 4;
    w.SendPlain(leader, EverySecond);
    EXPECT_EQ(e->GetHealth(), 300);
    EXPECT_EQ(b.secondsSinceHealthPointRefresh, 0);
    // The props are changed in place and not in a copy, so the value is put back for leaders that
    // use them later.
    props.healingSeconds = 2;
}

TEST(LeaderOrders, DefendTakesTheDefendRangeAndAttackMoveEndsDefending) {
    CLeaderWorld w;
    const uint32_t leader = StartedLeader(w);
    CLeaderBehavior& b = w.Behavior(leader);
    EGL::CEventValueFloat radius(SetRadius, 5000.0f);
    w.Send(leader, radius);
    EXPECT_FLOAT_EQ(b.territoryRadius, 5000.0f);
    // Defending replaces the radius of 5000 set just before with the leader's own defend range.
    w.SendPlain(leader, Defend);
    EXPECT_FLOAT_EQ(b.territoryRadius, 1500.0f);
    EXPECT_EQ(b.GetCommand(), CLeaderBehavior::CommandDefend);

    w.SendPosition(leader, AttackMove, {2500.0f, 1000.0f});
    EXPECT_EQ(b.GetCommand(), CLeaderBehavior::CommandAttackMove);
    EXPECT_FALSE(b.usingTerritory);
    // Long enough to walk the 1500 units. On arrival the leader defends again by itself, with its
    // territory centred on where it stopped and not on where it set out.
    w.Ticks(120);
    const EGL::C2DVector arrived = w.world.Entity(leader)->GetPosition();
    EXPECT_NEAR(arrived.x, 2500.0f, 1.0f);
    EXPECT_EQ(b.GetCommand(), CLeaderBehavior::CommandDefend);
    EXPECT_TRUE(b.usingTerritory);
    EXPECT_FLOAT_EQ(b.territoryCenter.x, arrived.x);
    EXPECT_FLOAT_EQ(b.territoryCenter.y, arrived.y);
}

TEST(LeaderOrders, FormationByCategory) {
    CLeaderWorld w;
    // Read without running a turn, so the formation must already be set when the leader is made.
    EXPECT_EQ(w.Behavior(w.Leader({1000.0f, 1000.0f})).formationType, 1);
    EXPECT_EQ(w.Behavior(w.Leader({1500.0f, 1000.0f}, 1, w.cavalryType)).formationType, 8);
    EXPECT_EQ(w.Behavior(w.Leader({2000.0f, 1000.0f}, 1, w.evilType)).formationType, 9);
}

}  // namespace
