/*
 * Tests where a formation puts its leaders, how the slots lie around the deployment point, how
 * waypoints advance and which enemy the target finder picks. Leaders are created in a CArmyWorld,
 * their records are looked up by entity id, and AddMember chooses a line and a slot for each
 * record. Slot positions follow from the deployment point and direction, so tests set these before
 * they compare. The finder is a single shared instance whose candidate list describes its latest
 * search.
 */
#include "ArmyWorld.h"

#include "ai/Army.h"
#include "ai/EntityDynamic.h"
#include "ai/Formation.h"
#include "ai/LogicQueries.h"
#include "ai/Player.h"
#include "ai/TargetFinder.h"
#include "logic/engine/GameLogic.h"
#include "script/ScriptRun.h"

#include <gtest/gtest.h>

#include <vector>

// Formations: where leaders stand, the waypoints and the enemy search.
namespace AITest {
namespace {

using GAI::CLine;

class Formations : public testing::Test {
protected:
    GAI::CFormation& Formation() { return w.Army(1, 0).GetFormation(); }
    // The line index and slot of the record; -1, -1 when in none.
    std::pair<int, int> PlaceOf(uint32_t leader) {
        // Slots are compared by address, so a place counts only if it holds this very record and
        // not another one for the same kind of leader.
        for (int line = 0; line < CLine::Count; ++line) {
            for (int slot = 0; slot < CLine::SlotCount; ++slot) {
                if (Formation().GetLine(line).Get(slot) == &w.Record(leader))
                    return {line, slot};
            }
        }
        return {-1, -1};
    }

    CArmyWorld w;
};

TEST_F(Formations, SwordLeadersFillFirstSlotsRearFrontWingsThenSecondSlotsAndANinthIsRefused) {
    std::vector<uint32_t> leaders;
    // One leader more than the formation can hold, so that the last one meets a full formation.
    for (int i = 0; i < 9; ++i)
        leaders.push_back(w.LeaderOf(CArmyWorld::Sword, 2.0f + static_cast<float>(i), 3.0f));
    std::vector<std::pair<int, int>> places;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(Formation().AddMember(w.Record(leaders[i])));
        places.push_back(PlaceOf(leaders[i]));
    }
    EXPECT_EQ(places[0], std::make_pair(int(CLine::Rear), 0));
    EXPECT_EQ(places[1], std::make_pair(int(CLine::Front), 0));
    // The wings in the drawn order, each once.
    EXPECT_EQ(places[2].second, 0);
    EXPECT_EQ(places[3].second, 0);
    // The order of the wings is left open. The sum of their two indexes is the same whichever came
    // first.
    EXPECT_EQ(places[2].first + places[3].first, CLine::LeftWing + CLine::RightWing);
    EXPECT_EQ(places[4], std::make_pair(int(CLine::Rear), 1));
    EXPECT_EQ(places[5], std::make_pair(int(CLine::Front), 1));
    // Slot 1 on both wings gives 1 + 1 = 2, again without fixing which wing came first.
    EXPECT_EQ(places[6].second + places[7].second, 2);
    EXPECT_EQ(Formation().GetMemberCount(), 8u);
    // A refusal must leave nothing behind: the record is in no slot and the count stays at 8.
    EXPECT_FALSE(Formation().AddMember(w.Record(leaders[8])));
    EXPECT_EQ(PlaceOf(leaders[8]), std::make_pair(-1, -1));
    EXPECT_EQ(Formation().GetMemberCount(), 8u);

    // Leader 1 stood in the front line's slot 0. Removal has to clear both ends, the link kept by
    // the record and the slot kept by the line.
    Formation().RemoveMember(w.Record(leaders[1]));
    EXPECT_EQ(Formation().GetMemberCount(), 7u);
    EXPECT_FALSE(w.Record(leaders[1]).GetLineLink().IsInLine());
    EXPECT_FALSE(Formation().GetLine(CLine::Front).IsOccupied(0));
}

TEST_F(Formations, SpearLeadersSkipThePassOfFirstSlotsAndLayoutOneIsFixed) {
    const uint32_t spear = w.LeaderOf(CArmyWorld::Spear, 3.0f, 3.0f);
    const uint32_t second = w.LeaderOf(CArmyWorld::Spear, 4.0f, 3.0f);
    ASSERT_TRUE(Formation().AddMember(w.Record(spear)));
    ASSERT_TRUE(Formation().AddMember(w.Record(second)));
    // Two sword leaders would take the rear's and then the front's first slot. The spears fill
    // both slots of the front instead.
    EXPECT_EQ(PlaceOf(spear), std::make_pair(int(CLine::Front), 0));
    EXPECT_EQ(PlaceOf(second), std::make_pair(int(CLine::Front), 1));

    GAI::CFormation& other = w.Army(1, 1).GetFormation();
    // Layout 1 goes by arrival and not by weapon: the first member gets the rear, the second the
    // front. In the next test a cavalry leader comes first and stands in the rear.
    other.SetLayout(1);
    const uint32_t bow = w.LeaderOf(CArmyWorld::Bow, 5.0f, 3.0f);
    const uint32_t cavalry = w.LeaderOf(CArmyWorld::Cavalry, 6.0f, 3.0f);
    ASSERT_TRUE(other.AddMember(w.Record(bow)));
    ASSERT_TRUE(other.AddMember(w.Record(cavalry)));
    EXPECT_TRUE(other.GetLine(CLine::Rear).Contains(w.Record(bow)));
    EXPECT_TRUE(other.GetLine(CLine::Front).Contains(w.Record(cavalry)));
    // Only two members are in this formation, so the refusal comes from layout 2 and not from a
    // lack of room.
    other.SetLayout(2);
    EXPECT_FALSE(other.AddMember(w.Record(w.LeaderOf(CArmyWorld::Sword, 7.0f, 3.0f))));
}

TEST_F(Formations, SlotsStandAroundTheDeploymentPoint) {
    const uint32_t bow = w.LeaderOf(CArmyWorld::Bow, 3.0f, 3.0f);
    const uint32_t partner = w.LeaderOf(CArmyWorld::Bow, 4.0f, 3.0f);
    const uint32_t cavalry = w.LeaderOf(CArmyWorld::Cavalry, 5.0f, 3.0f);
    GAI::CDeployment& deployment = Formation().GetDeployment();
    deployment.SetPosition({8.0f, 15.0f});
    deployment.SetDirection({0.0f, 1.0f});
    ASSERT_TRUE(Formation().AddMember(w.Record(bow)));
    CLine& front = Formation().GetLine(CLine::Front);
    ASSERT_TRUE(front.Contains(w.Record(bow)));
    // The partner goes straight into the line with Add, because AddMember would choose the line
    // itself.
    ASSERT_TRUE(front.Add(w.Record(partner)));
    EXPECT_EQ(front.GetSlotPosition(&w.Record(bow)), (GAI::CVector{8.0f, 15.0f}));
    // The second slot lies two cells behind the first, against the direction: 15 - 2 = 13.
    EXPECT_EQ(front.GetSlotPosition(&w.Record(partner)), (GAI::CVector{8.0f, 13.0f}));
    // A null record gets the same point as slot 0.
    EXPECT_EQ(front.GetSlotPosition(nullptr), (GAI::CVector{8.0f, 15.0f}));
    // d = (0, 1): the left wing at P + 8 (-dy, dx), the rear 5 behind.
    EXPECT_EQ(Formation().GetLine(CLine::LeftWing).GetSlotPosition(0), (GAI::CVector{0.0f, 15.0f}));
    // The mirror of the left wing, P + 8 (dy, -dx): 8 + 8 = 16, with y unchanged.
    EXPECT_EQ(Formation().GetLine(CLine::RightWing).GetSlotPosition(0), (GAI::CVector{16.0f, 15.0f}));
    // Both offsets add up for the rear's second slot: 15 - 5 for the line, - 2 for the slot, gives
    // 8.
    EXPECT_EQ(Formation().GetLine(CLine::Rear).GetSlotPosition(1), (GAI::CVector{8.0f, 8.0f}));
    EXPECT_STREQ(Formation().GetLine(CLine::LeftWing).GetShortName(), "LW");
    // The record learns its line, its slot and its formation type.
    EXPECT_EQ(w.Record(bow).GetFight().GetFirstInLine(), 1);
    // The value is a flag and not the slot number: 1 in slot 0 and 0 in slot 1.
    EXPECT_EQ(w.Record(partner).GetFight().GetFirstInLine(), 0);
    GAI::CFormation& other = w.Army(1, 1).GetFormation();
    other.SetLayout(1);
    ASSERT_TRUE(other.AddMember(w.Record(cavalry)));
    EXPECT_EQ(w.Record(cavalry).GetLineLink().GetLine(), &other.GetLine(CLine::Rear));
}

TEST_F(Formations, ACallbackHoldsOrAdvancesTheWaypointsAndAWrapAddsARun) {
    GAI::SetScriptState(w.world.Script());
    // The script's global Answer is what the callback returns, so the test steers the waypoints by
    // changing it: 0 holds, 1 lets them advance.
    ASSERT_TRUE(EScr::DoString(w.world.Script(),
                               "Answer = 0 Asked = -5 function WaypointReached(i) Asked = i return Answer end"));
    const uint32_t leader = w.LeaderOf(CArmyWorld::Sword, 5.0f, 5.0f);
    // The leader stands exactly on the deployment point, which makes the army fully gathered, with
    // a concentration of 1.
    Formation().GetDeployment().SetPosition({5.0f, 5.0f});
    ASSERT_TRUE(Formation().AddMember(w.Record(leader)));
    w.Record(leader).Update();  // its distance to the army: 0
    // This has to follow the record's own update, which works out the distance that the
    // concentration is built from.
    Formation().GetConcentration().Update();
    ASSERT_EQ(Formation().GetConcentration().GetValue(), 1.0f);

    GAI::CFormationComponentWaypoints& waypoints = Formation().GetWaypoints();
    for (float x : {6.0f, 7.0f}) {
        GAI::CDeployment point;
        point.SetPosition({x, 5.0f});
        waypoints.Add(point);
    }
    waypoints.SetCallback("WaypointReached");
    // With the answer 0 the index stays at -1, ahead of the first waypoint.
    waypoints.Update();
    EXPECT_EQ(waypoints.GetIndex(), -1);
    ASSERT_TRUE(EScr::DoString(w.world.Script(), "Answer = 1"));
    // Each row is the index and the number of runs after one update. With two waypoints the third
    // step wraps from 1 to 0 and the runs go from 0 to 1.
    const int expected[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& row : expected) {
        waypoints.Update();
        EXPECT_EQ(waypoints.GetIndex(), row[0]);
        EXPECT_EQ(waypoints.GetRuns(), row[1]);
    }
    ASSERT_TRUE(EScr::DoString(w.world.Script(), "Answer = 0"));
    waypoints.Update();
    EXPECT_EQ(waypoints.GetIndex(), 1);
    waypoints.Clear();
    EXPECT_EQ(waypoints.GetIndex(), -1);
    EXPECT_EQ(waypoints.GetRuns(), 0);
    // The script belongs to the fixture's world, which ends with this test, so the shared pointer
    // is taken back first.
    GAI::SetScriptState(nullptr);
}

TEST_F(Formations, FindEnemyRadiusZeroFindsNothingNegativeFindsTheNearestInTheSector) {
    const uint32_t own = w.LeaderOf(CArmyWorld::Sword, 4.0f, 4.0f, 1);
    const uint32_t near = w.LeaderOf(CArmyWorld::Sword, 5.0f, 10.0f, 2);
    const uint32_t far = w.LeaderOf(CArmyWorld::Sword, 5.0f, 20.0f, 2);
    const uint32_t across = w.LeaderOf(CArmyWorld::Sword, 18.0f, 4.0f, 2);  // the other side of the wall
    w.Ticks(1);                                                             // the records' cells
    GAI::CTargetFinder& finder = GAI::CTargetFinder::GetInstance();
    // An enemy stands on the very point of the search, and radius 0 still finds nobody.
    EXPECT_EQ(finder.FindEnemy({5.0f, 10.0f}, 1, 0.0f, false), nullptr);
    EXPECT_TRUE(finder.GetCandidates().empty());
    // A negative radius sets no limit on distance, but the search stays within the sector of the
    // point. From y 19 the far enemy is 1 cell away and the near one 9.
    EXPECT_EQ(finder.FindEnemy({5.0f, 19.0f}, 1, -1.0f, true), &w.Record(far));
    EXPECT_EQ(finder.FindEnemy({4.0f, 4.0f}, 1, -1.0f, true), &w.Record(near));
    EXPECT_EQ(finder.FindEnemy({4.0f, 4.0f}, 1, -1.0f, false), &w.Record(near));
    EXPECT_EQ(finder.FindEnemy({17.0f, 4.0f}, 1, -1.0f, false), &w.Record(across));
    EXPECT_EQ(finder.FindEnemy({20.0f, 10.0f}, 1, -1.0f, true), &w.Record(across));
    EXPECT_EQ(finder.FindEnemy({5.0f, 10.0f}, 1, 5.0f, true), &w.Record(near));
    // The radius is exclusive: from y 15 the enemies at y 10 and y 20 are exactly 5 away and
    // neither counts.
    EXPECT_EQ(finder.FindEnemy({5.0f, 15.0f}, 1, 5.0f, true), nullptr);  // both exactly 5 away
    EXPECT_EQ(finder.FindEnemy({4.0f, 4.0f}, 2, -1.0f, true), &w.Record(own));
    // The candidates in the order found, each nearer than the one before.
    EXPECT_EQ(finder.FindEnemy({5.0f, 30.0f}, 2, -1.0f, false), &w.Record(own));
    EXPECT_EQ(finder.FindEnemy({5.0f, 30.0f}, 1, -1.0f, false), &w.Record(far));
    // From y 30 the near enemy is 20 cells away and is met first, then the far one at 10 replaces
    // it. Met the other way round, only the far one would be listed.
    EXPECT_EQ(finder.GetCandidates(), (std::vector<GAI::CEntity*>{&w.Record(near), &w.Record(far)}));
    EXPECT_TRUE(GAI::IsHostileTarget(1, w.Record(near)));
    EXPECT_FALSE(GAI::IsHostileTarget(1, w.Record(own)));
}

}  // namespace
}  // namespace AITest
