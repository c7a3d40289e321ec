#include "ArmyWorld.h"

#include "ai/Army.h"
#include "ai/EntityDynamic.h"
#include "ai/Formation.h"
#include "ai/Player.h"
#include "ai/LogicQueries.h"
#include "ai/Manager.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/entities/LimitedAttachmentBehavior.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

// The leaders' fight, movement and refresh components in scenarios.
namespace AITest {
namespace {

using GAI::CLine;

class Leaders : public testing::Test {
protected:
    GAI::CFormation& Formation(int army = 0) { return w.Army(1, army).GetFormation(); }
    // Ties player 1's army to the cell with rode 0: its deployment point stays there.
    void Anchor(int army, GAI::CVector cell) {
        GAI::CArmyFighting& a = w.Army(1, army);
        a.GetAnchor().GetPosition().SetPosition(cell);
        a.GetAnchor().SetAnchored(true);
        a.GetFormation().GetDeployment().SetPosition(cell);
    }

    CArmyWorld w;
};

TEST_F(Leaders, MeleeLeadersSearch22AndAHalfCellsOnTheRearAnd15OnAWing) {
    struct SCase {
        int line;
        float enemyDistance;
        bool found;
    };
    const SCase cases[] = {{CLine::Rear, 20.0f, true}, {CLine::RightWing, 20.0f, false}, {CLine::RightWing, 14.0f, true}};
    for (const SCase& c : cases) {
        CArmyWorld::EClass unitClass = CArmyWorld::Sword;
        const uint32_t leader = w.LeaderOf(unitClass, 5.0f, 4.0f);
        const uint32_t enemy = w.LeaderOf(CArmyWorld::Sword, 5.0f, 4.0f + c.enemyDistance, 2);
        GAI::CFormation& formation = Formation(c.line);
        formation.GetLine(c.line).Add(w.Record(leader));
        w.Record(enemy).SetLeaderAiEnabled(false);
        w.Ticks(2);  // state 0 holds, state 6 searches
        EXPECT_EQ(w.Record(leader).GetFight().GetEnemy() != nullptr, c.found) << c.line << " " << c.enemyDistance;
        EXPECT_EQ(w.Record(leader).GetFight().GetState().Get(), c.found ? 6 : 0);
        w.Record(leader).GetLineLink().Leave();
        w.world.Entity(leader)->Kill(false);
        w.world.Entity(enemy)->Kill(false);
        w.Ticks(1);
    }
}

TEST_F(Leaders, SpearsPreferCavalryAndOthersBowsOverANearerEnemy) {
    const uint32_t spear = w.LeaderOf(CArmyWorld::Spear, 5.0f, 5.0f);
    const uint32_t sword = w.LeaderOf(CArmyWorld::Sword, 6.0f, 5.0f);
    // Found in this order, each nearer than the last: cavalry, bow, then the infantry next to them.
    const uint32_t cavalry = w.LeaderOf(CArmyWorld::Cavalry, 5.0f, 15.0f, 2);
    const uint32_t bow = w.LeaderOf(CArmyWorld::Bow, 5.0f, 12.0f, 2);
    const uint32_t infantry = w.LeaderOf(CArmyWorld::Sword, 5.0f, 8.0f, 2);
    for (uint32_t id : {cavalry, bow, infantry})
        w.Record(id).SetLeaderAiEnabled(false);
    w.Ticks(2);
    ASSERT_NE(w.Record(spear).GetFight().GetEnemy(), nullptr);
    EXPECT_EQ(w.Record(spear).GetFight().GetEnemy()->GetEntityId(), cavalry);
    ASSERT_NE(w.Record(sword).GetFight().GetEnemy(), nullptr);
    EXPECT_EQ(w.Record(sword).GetFight().GetEnemy()->GetEntityId(), bow);
    EXPECT_TRUE(w.Record(sword).GetFight().IsEngaged());
}

TEST_F(Leaders, WithMaximumSixFourSoldiersStayAndThreeGoToTheBarracks) {
    for (const auto& behavior : EGL::GetEntityTypeProps(w.leaderType)->GetBehaviorProps()) {
        if (auto* limit = dynamic_cast<GGL::CLimitedAttachmentBehaviorProperties*>(behavior.get()))
            limit->attachments.at(0).limit = 6;
    }
    const uint32_t barracks = w.Create(w.barracksType1, CAIWorld::Cell(10, 25));
    const uint32_t four = w.LeaderOf(CArmyWorld::Sword, 4.0f, 5.0f, 1, 4);
    const uint32_t three = w.LeaderOf(CArmyWorld::Sword, 9.0f, 5.0f, 1, 3);
    GAI::CManager::GetInstance().CreateStaticEntityRecord(barracks, 1);
    for (uint32_t leader : {four, three}) {
        w.Record(leader).SetArmySlot(0);
        w.Record(leader).GetRefresh().SetMaxNumberOfSoldiers(8);
        EXPECT_EQ(w.Record(leader).GetRefresh().GetMaxSoldiers(), 6);  // the leader's limit
    }
    // Turn 1 the fight holds (engaged); turn 2 it finds nobody and the refresh looks.
    w.Ticks(2);
    EXPECT_EQ(w.Record(four).GetRefresh().GetSoldiers(), 4);
    EXPECT_EQ(w.Record(four).GetRefresh().GetState(), GAI::CEntityComponentRefresh::Idle);
    EXPECT_EQ(w.Record(three).GetRefresh().GetSoldiers(), 3);
    EXPECT_EQ(w.Record(three).GetRefresh().GetState(), GAI::CEntityComponentRefresh::Refreshing);
    EXPECT_EQ(w.Record(three).GetRefresh().GetBarracksId(), barracks);
    EXPECT_FALSE(w.Record(three).GetLineLink().IsInLine());
}

TEST_F(Leaders, ALeaderWalksToItsSlotFacesTheFormationAndFollowsItWhenItMoves) {
    const uint32_t leader = w.LeaderOf(CArmyWorld::Sword, 5.0f, 5.0f);
    GAI::CFormation& formation = Formation();
    Anchor(0, {8.0f, 10.0f});
    formation.GetLine(CLine::Front).Add(w.Record(leader));
    const GAI::CEntityComponentMovement& movement = w.Record(leader).GetMovement();
    std::vector<int> seen;
    for (int turn = 0; turn < 200 && movement.GetState().Get() != 5; ++turn) {
        w.Ticks(1);
        if (seen.empty() || seen.back() != movement.GetState().Get())
            seen.push_back(movement.GetState().Get());
    }
    ASSERT_EQ(movement.GetState().Get(), 5);
    // The army's advance may have moved the point a step: the goal is the slot.
    const GAI::CVector slot = formation.GetLine(CLine::Front).GetSlotPosition(0);
    EXPECT_EQ(movement.GetGoal(), slot);
    EXPECT_LT(std::abs(movement.GetPosition().x - slot.x) + std::abs(movement.GetPosition().y - slot.y), 3.0f);
    // Near enough from the start: to the deployment point, then to the slot.
    EXPECT_NE(std::find(seen.begin(), seen.end(), 1), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), 3), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), 4), seen.end());

    // The slot moves 10 cells: walk again (state 3) and arrive.
    Anchor(0, {8.0f, 20.0f});
    for (int turn = 0; turn < 20 && movement.GetState().Get() == 5; ++turn)
        w.Ticks(1);
    EXPECT_EQ(movement.GetState().Get(), 3);
    // A slot that moves by more than the root of 5 cells while walking restarts state 2.
    Anchor(0, {8.0f, 26.0f});
    w.Ticks(1);
    const bool restarted = movement.GetState().Get() == 2 ||
                           (movement.GetState().Get() == 3 && movement.GetState().GetEntered() == GAI::GetGameTime());
    EXPECT_TRUE(restarted) << movement.GetState().Get();
    EXPECT_EQ(movement.GetGoal(), formation.GetLine(CLine::Front).GetSlotPosition(0));
}

}  // namespace
}  // namespace AITest
