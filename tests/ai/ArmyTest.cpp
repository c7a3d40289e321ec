/*
 * Steps armies and checks the state, the deployment point and the length of the wait that follow.
 * Calling Update moves one army on by a single step, which suits exact sequences; Ticks runs the
 * whole world, so that leaders walk and waits run out. An army takes leaders only after its first
 * step, so the tests step it once before AddLeader. The sequence they rely on is Holding, then
 * Advancing, then Holding again with a newly drawn wait.
 */
#include "ArmyWorld.h"

#include "ai/Army.h"
#include "ai/EntityDynamic.h"
#include "ai/LogicQueries.h"
#include "ai/Player.h"
#include "logic/engine/GameLogic.h"

#include <gtest/gtest.h>

// Armies: the start deployment, the advance, the waypoint hand-off and the waits.
namespace AITest {
namespace {

class Armies : public testing::Test {
protected:
    GAI::CArmyFighting& Army(int index = 0) { return w.Army(1, index); }
    const GAI::CVector& Deployment(int index = 0) { return Army(index).GetFormation().GetDeployment().GetPosition(); }
    // Puts the deployment point on the anchor as well, so a test starts with both at the same cell
    // unless it moves one of them afterwards.
    void Anchor(GAI::CArmyFighting& army, GAI::CVector cell, float rode) {
        army.GetAnchor().GetPosition().SetPosition(cell);
        army.GetAnchor().SetRodeLength(rode);
        army.GetAnchor().SetAnchored(true);
        army.GetFormation().GetDeployment().SetPosition(cell);
    }

    CArmyWorld w;
};

TEST_F(Armies, AnAnchoredArmySitsOnItsAnchorAndAdvancesTwoUpdatesLater) {
    const uint32_t leader = w.LeaderOf(CArmyWorld::Sword, 3.0f, 3.0f);
    GAI::CArmyFighting& army = Army();
    EXPECT_FALSE(army.GetAnchor().IsAnchored());  // every army starts unanchored
    Anchor(army, {6.0f, 6.0f}, 8.0f);
    // Moved off the anchor on purpose: the first update has to bring the point back from (3, 20)
    // to (6, 6).
    army.GetFormation().GetDeployment().SetPosition({3.0f, 20.0f});
    // A leader added before the first step is ignored.
    army.AddLeader(w.Record(leader));
    EXPECT_EQ(army.GetFormation().GetMemberCount(), 0u);

    army.Update();
    EXPECT_EQ(army.GetState().Get(), GAI::CArmy::Holding);
    EXPECT_EQ(Deployment(), (GAI::CVector{6.0f, 6.0f}));
    army.AddLeader(w.Record(leader));
    EXPECT_EQ(army.GetFormation().GetMemberCount(), 1u);
    army.Update();
    EXPECT_EQ(army.GetState().Get(), GAI::CArmy::Advancing);
    EXPECT_EQ(Deployment(), (GAI::CVector{6.0f, 6.0f}));
    army.Update();
    EXPECT_EQ(army.GetState().Get(), GAI::CArmy::Holding);
    // No enemy: the goal lies 10 cells east, the rode circle's edge at (14, 6).
    EXPECT_GT(Deployment().x, 6.0f);
    EXPECT_LE(Deployment().x, 14.0f);
    EXPECT_GE(army.GetState().GetDuration(), 15.0f);
    // A wait is 15 plus 5 times a random fraction; 19.995 is the value for a fraction of 0.999.
    EXPECT_LE(army.GetState().GetDuration(), 19.995f);
}

TEST_F(Armies, AnArmyWithoutMembersDoesNotAdvance) {
    // This leader is never added to the army, so the formation stays empty while player 1 has a
    // unit and its AI is on.
    w.LeaderOf(CArmyWorld::Sword, 3.0f, 3.0f);
    GAI::CArmyFighting& army = Army();
    Anchor(army, {6.0f, 6.0f}, 8.0f);
    // The same three updates that move an army with a member: here the wait is drawn as well, but
    // without a center the deployment point stays on the anchor.
    for (int update = 0; update < 3; ++update)
        army.Update();
    EXPECT_FALSE(army.GetFormation().GetCenter().HasAny());
    EXPECT_EQ(army.GetState().Get(), GAI::CArmy::Holding);
    EXPECT_GE(army.GetState().GetDuration(), 15.0f);
    EXPECT_EQ(Deployment(), (GAI::CVector{6.0f, 6.0f}));
}

TEST_F(Armies, AnEnemyInsideTheRodeCircleStillDrawsTheArmyToTheEdgeAndTheWaitsStayInRange) {
    const uint32_t leader = w.LeaderOf(CArmyWorld::Sword, 5.0f, 10.0f);
    const uint32_t enemy = w.LeaderOf(CArmyWorld::Sword, 5.0f, 12.0f, 2);
    // LeaderOf switched on player 2's AI; this turns it off for the one leader, which the test
    // uses as a target at y 12.
    w.Record(enemy).SetLeaderAiEnabled(false);
    GAI::CArmyFighting& army = Army();
    // The circle reaches y 22 (10 + 12), and the enemy at y 12 is only 2 cells from the anchor.
    Anchor(army, {5.0f, 10.0f}, 12.0f);
    w.Ticks(1);
    army.AddLeader(w.Record(leader));
    float lastY = Deployment().y;
    for (int advance = 0; advance < 3; ++advance) {
        // Hold, then advance: wait out the state's duration.
        for (int turn = 0; turn < 250 && army.GetState().Get() != GAI::CArmy::Advancing; ++turn)
            w.Ticks(1);
        ASSERT_EQ(army.GetState().Get(), GAI::CArmy::Advancing);
        w.Ticks(1);
        EXPECT_EQ(army.GetFormation().GetTarget().GetEntityId(), enemy);
        EXPECT_GT(Deployment().y, lastY) << advance;  // past the enemy at y 12, toward (5, 22)
        EXPECT_LE(Deployment().y, 22.0f);
        EXPECT_GE(army.GetState().GetDuration(), 15.0f);
        EXPECT_LE(army.GetState().GetDuration(), 19.995f);
        lastY = Deployment().y;
        // At the circle's edge the point has nowhere further to go, so another round would fail
        // the check that y grows.
        if (lastY >= 22.0f)
            break;
    }
    EXPECT_GT(lastY, 12.0f);
}

// Seeds the generator, reads the fraction it gives first, then seeds it again so that the army
// draws the same one. This works only while Init and the three updates draw nothing before the
// wait; a fraction of 0.5 would give 17.5.
TEST_F(Armies, WaitsAreDrawnFromTheLogicsGenerator) {
    w.LeaderOf(CArmyWorld::Sword, 5.0f, 10.0f);
    GAI::CArmyFighting& army = Army();
    for (uint32_t seed : {0u, 1u, 999u, 0x12345678u, 0xFFFFFFFFu, 0x03E70000u}) {
        w.world.Engine().SetRandomSeed(seed);
        const float r = GAI::GetRandomFraction();
        w.world.Engine().SetRandomSeed(seed);
        // The previous seed left the army in a wait of at least 15. Init starts it over, so the
        // same three updates reach the advance again.
        army.Init(&w.AiPlayer(1));
        army.Update();
        army.Update();
        army.Update();  // the advance draws once
        EXPECT_EQ(army.GetState().GetDuration(), 15.0f + 5.0f * r) << seed;
        EXPECT_GE(army.GetState().GetDuration(), 15.0f) << seed;
        EXPECT_LE(army.GetState().GetDuration(), 19.995f) << seed;
    }
}

TEST_F(Armies, UnanchoredStartsAtTheHomeOrTheMovingEnemyAndWaypointsMoveOnlyItsAnchor) {
    w.LeaderOf(CArmyWorld::Sword, 4.0f, 4.0f);
    GAI::CArmyFighting& army = Army();
    army.Update();
    EXPECT_EQ(Deployment(), w.AiPlayer(1).GetAnchor().GetPosition());
    EXPECT_FLOAT_EQ(army.GetFormation().GetDeployment().GetDirection().x, w.AiPlayer(1).GetAnchor().GetDirection().x);
    EXPECT_FLOAT_EQ(army.GetFormation().GetDeployment().GetDirection().y, w.AiPlayer(1).GetAnchor().GetDirection().y);

    // Hostile leaders whose movement has started, far from any enemy: the halving average.
    const uint32_t a = w.LeaderOf(CArmyWorld::Sword, 10.0f, 28.0f, 2);
    const uint32_t b = w.LeaderOf(CArmyWorld::Sword, 14.0f, 28.0f, 2);
    GAI::CArmyFighting& enemyArmy = w.Army(2, 0);
    w.Ticks(1);
    // Being in a started army is what gets this leader moving; the other hostile leader joins none
    // and stays in movement state 0.
    enemyArmy.AddLeader(w.Record(a));
    w.Ticks(2);
    enemyArmy.GetFormation().RemoveMember(w.Record(a));  // movement state kept, in no line
    ASSERT_NE(w.Record(a).GetMovement().GetState().Get(), 0);
    ASSERT_EQ(w.Record(b).GetMovement().GetState().Get(), 0);
    GAI::CArmyFighting& second = Army(1);
    // The ticks above ran the whole world, so Init makes the next update this army's first one,
    // now with a hostile leader on the move.
    second.Init(&w.AiPlayer(1));
    second.Update();
    // Only the moving leader counts, so the average is its own position. Had the idle one at x 14
    // been included, x would lie near 12 instead of 10.
    EXPECT_EQ(Deployment(1), w.Record(a).GetPosition());

    // Waypoints: the unanchored army's anchor follows, its deployment stays.
    GAI::CArmyFighting& third = Army(2);
    third.Init(&w.AiPlayer(1));
    third.Update();
    const GAI::CVector before = Deployment(2);
    GAI::CDeployment waypoint;
    waypoint.SetPosition({12.0f, 8.0f});
    GAI::CFormationComponentWaypoints& waypoints = third.GetFormation().GetWaypoints();
    waypoints.Add(waypoint);
    third.Update();  // index -1 does not suspend: state 11's formation update starts the list
    EXPECT_EQ(waypoints.GetIndex(), 0);
    EXPECT_EQ(third.GetState().Get(), GAI::CArmy::Advancing);
    third.Update();  // the hand-off
    EXPECT_EQ(third.GetState().Get(), GAI::CArmy::Advancing);
    EXPECT_EQ(Deployment(2), before);
    EXPECT_EQ(third.GetAnchor().GetPosition().GetPosition(), (GAI::CVector{12.0f, 8.0f}));
    // Anchored, the same waypoint moves the deployment point.
    third.GetAnchor().SetAnchored(true);
    third.Update();
    EXPECT_EQ(Deployment(2), (GAI::CVector{12.0f, 8.0f}));
}

// The waypoints are (6, 24) and (12, 24), and the leader starts 18 cells from the first. The test
// shows that distance is measured from the waypoint being followed, not from the old anchor, so
// the list cannot run ahead of the leader.
TEST_F(Armies, AnAnchoredArmyWalksToItsFirstWaypointBeforeTheSecond) {
    const uint32_t leader = w.LeaderOf(CArmyWorld::Sword, 6.0f, 6.0f);
    GAI::CArmyFighting& army = Army();
    Anchor(army, {6.0f, 6.0f}, 8.0f);
    GAI::CFormationComponentWaypoints& waypoints = army.GetFormation().GetWaypoints();
    for (float x : {6.0f, 12.0f}) {
        GAI::CDeployment waypoint;
        waypoint.SetPosition({x, 24.0f});
        waypoints.Add(waypoint);
    }
    w.Ticks(1);
    army.AddLeader(w.Record(leader));
    // The list starts with the leader at the anchor, and the first waypoint is followed at once.
    w.Ticks(1);
    EXPECT_EQ(waypoints.GetIndex(), 0);
    EXPECT_EQ(Deployment(), (GAI::CVector{6.0f, 24.0f}));
    // Measured from the first waypoint, the leader is far: the list waits.
    w.Ticks(2);
    EXPECT_EQ(waypoints.GetIndex(), 0);
    EXPECT_EQ(Deployment(), (GAI::CVector{6.0f, 24.0f}));
    int turns = 0;
    // Gives the leader up to 1000 turns to walk; if it never arrives, the index check below fails
    // instead of the test hanging.
    while (waypoints.GetIndex() == 0 && turns < 1000) {
        w.Ticks(1);
        ++turns;
    }
    EXPECT_EQ(waypoints.GetIndex(), 1) << "the leader reached the first waypoint";
    EXPECT_EQ(Deployment(), (GAI::CVector{12.0f, 24.0f}));
    // The list moves on before the leader stands on the waypoint: being within 15 cells is enough,
    // which the starting distance of 18 was not.
    EXPECT_LT(GAI::Length(GAI::Difference(w.Record(leader).GetPosition(), {6.0f, 24.0f})), 15.0f);
}

}  // namespace
}  // namespace AITest
