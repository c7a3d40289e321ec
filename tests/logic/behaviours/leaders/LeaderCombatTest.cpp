#include "logic/behaviours/leaders/LeaderWorld.h"

#include "logic/behaviours/battle/BattleBehaviorProps.h"
#include "logic/behaviours/leaders/LeaderBehavior.h"
#include "logic/behaviours/leaders/LeaderBehaviorProps.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/TaskList.h"
#include "logic/entities/AttachmentTypes.h"

#include <gtest/gtest.h>

namespace {

using GGL::CLeaderBehavior;
using LeadersTest::CLeaderWorld;

constexpr uint32_t Attack = 0x15004;
constexpr uint32_t Stand = 0x1502F;
constexpr uint32_t GoIdle = 0x12002;
constexpr int GetCloseToTarget = 148;

uint32_t Held(CLeaderWorld& w, uint32_t id, const GGL::CStaticAttachmentTypeID& type) {
    return EGL::GetFirst(w.world.Entity(id)->GetAttachable().LinksToEntities(), type.GetID());
}

uint32_t CurrentList(CLeaderWorld& w, uint32_t id) {
    const EGL::CGLETaskList* list = w.world.Entity(id)->GetCurrentTaskList();
    return list ? list->GetID() : 0;
}

class LeaderCombat : public testing::Test {
protected:
    void SetUp() override {
        leader = w.Leader({2000.0f, 2000.0f});
        w.Ticks(1);
    }
    CLeaderBehavior& B() { return w.Behavior(leader); }
    GGL::CLeaderBehaviorProps& Props() { return const_cast<GGL::CLeaderBehaviorProps&>(*B().GetLeaderProps()); }

    CLeaderWorld w;
    uint32_t leader = 0;
};

TEST_F(LeaderCombat, EqualDistancesKeepTheFirstFound) {
    const uint32_t first = w.Leader({2600.0f, 2000.0f}, 2);
    w.Leader({1400.0f, 2000.0f}, 2);
    EXPECT_EQ(B().FindAutoTarget(), first);
}

// Ties go to the first met region by region (3,200 world units square, row by
// row), each region's units in their filing order, not to the nearer row.
TEST_F(LeaderCombat, EqualDistancesKeepTheFirstInTheRegionsOrder) {
    w.Leader({3300.0f, 1300.0f}, 2);                        // the next region
    const uint32_t first = w.Leader({700.0f, 2700.0f}, 2);  // first in the first region
    w.Leader({1300.0f, 700.0f}, 2);                         // a lower row of the first region
    EXPECT_EQ(B().FindAutoTarget(), first);
    w.world.Entity(first)->SetPosition({700.0f, 1300.0f});
    EXPECT_EQ(B().FindAutoTarget(), first);
}

// A defending leader takes only targets inside its territory, also when the
// territory reaches over region borders (3,200 world units) into the regions
// around one corner, and none in range but outside it. The leader stands in
// another region than most of its territory, within its defend range of all.
TEST_F(LeaderCombat, TheTerritoryDecidesAcrossRegionBorders) {
    w.world.Entity(leader)->SetPosition({3190.0f, 2400.0f});
    B().usingTerritory = true;
    B().territoryCenter = {3190.0f, 3190.0f};
    B().territoryRadius = 150.0f;
    ASSERT_EQ(B().GetCommand(), CLeaderBehavior::CommandDefend);
    const uint32_t enemy = w.Leader({2000.0f, 1000.0f}, 2);
    struct SCase {
        EGL::C2DVector at;
        bool inside;
    };
    const SCase cases[] = {
        {{3250.0f, 3250.0f}, true},  {{3100.0f, 3300.0f}, true},  {{3300.0f, 3100.0f}, true},
        {{3100.0f, 3100.0f}, true},  {{3339.0f, 3190.0f}, true},  {{3400.0f, 3190.0f}, false},
        {{3190.0f, 3345.0f}, false}, {{3300.0f, 3300.0f}, false}, {{3190.0f, 2000.0f}, false},
    };
    for (const SCase& c : cases) {
        w.world.Entity(enemy)->SetPosition(c.at);
        EXPECT_EQ(B().FindAutoTarget(), c.inside ? enemy : 0u) << c.at.x << ", " << c.at.y;
    }
    // Without the territory the same positions are all in range.
    B().SetCommand(CLeaderBehavior::CommandAggressive);
    B().usingTerritory = false;
    for (const SCase& c : cases) {
        w.world.Entity(enemy)->SetPosition(c.at);
        EXPECT_EQ(B().FindAutoTarget(), enemy) << c.at.x << ", " << c.at.y;
    }
}

TEST_F(LeaderCombat, ALeaderInsideTheMinimumRangeOnlyWithFreeTargetChoice) {
    Props().minRange = 300.0f;
    const uint32_t close = w.Leader({2150.0f, 2000.0f}, 2);
    EXPECT_EQ(B().FindAutoTarget(), close);  // defending: free choice
    w.SendPlain(leader, Stand);
    EXPECT_EQ(B().FindAutoTarget(), 0u);
    // A leader beyond the minimum range wins over the one inside it.
    B().SetCommand(CLeaderBehavior::CommandAggressive);
    const uint32_t far = w.Leader({2000.0f, 2800.0f}, 2);
    EXPECT_EQ(B().FindAutoTarget(), far);
    Props().minRange = 0.0f;
}

TEST_F(LeaderCombat, MilitaryBuildingsBeatNearerOnesAndLeadersBeatBuildings) {
    const uint32_t worker = w.Create(w.workerType, {2300.0f, 2000.0f}, 2);
    EXPECT_EQ(B().FindAutoTarget(), worker);
    const uint32_t house = w.Create(w.houseType, {2000.0f, 2800.0f}, 2);
    EXPECT_EQ(B().FindAutoTarget(), house);
    const uint32_t tower = w.Create(w.towerType, {3100.0f, 2000.0f}, 2);
    EXPECT_EQ(B().FindAutoTarget(), tower);
    const uint32_t enemy = w.Leader({2000.0f, 900.0f}, 2);
    EXPECT_EQ(B().FindAutoTarget(), enemy);
    // Friends and own units are never targets.
    EXPECT_EQ(w.world.Entity(w.Leader({2100.0f, 2100.0f}, 1))->GetPlayer(), 1);
    EXPECT_EQ(B().FindAutoTarget(), enemy);
}

TEST_F(LeaderCombat, ASoldierAsTargetMakesItsLeaderTheCommandedOne) {
    const uint32_t enemy = w.Group({2200.0f, 2000.0f}, 2, 2);
    const uint32_t soldier = w.Soldiers(enemy).front();
    w.SendEntity(leader, Attack, soldier);
    EXPECT_EQ(Held(w, leader, GGL::ATTACHMENT_ATTACKER_COMMAND_TARGET), enemy);
    EXPECT_EQ(B().GetCommand(), CLeaderBehavior::CommandAttack);
    EXPECT_EQ(w.Ask(leader, 0x15021), static_cast<int>(enemy));
}

TEST_F(LeaderCombat, ApproachRangeDecidesBetweenWalkingAndAttacking) {
    // R(T) = "MaxRange" 200 + "LeaderApproachRange" 200.
    const uint32_t atRange = w.Leader({2400.0f, 2000.0f}, 2);
    EGL::AttachEntity(&w.world.Entity(leader)->GetAttachable(), GGL::ATTACHMENT_LEADER_TARGET.GetID(), atRange, 0,
                      0x15005);
    EXPECT_EQ(w.RunTask(leader, GetCloseToTarget), 0);
    w.world.Entity(atRange)->SetPosition({2401.0f, 2000.0f});
    EXPECT_EQ(w.RunTask(leader, GetCloseToTarget), 1);
    EXPECT_EQ(w.world.Entity(leader)->GetTaskState(), CLeaderBehavior::ApproachState);
}

TEST_F(LeaderCombat, ANearTargetIsAttackedAtOnce) {
    const uint32_t near = w.Leader({2430.0f, 2000.0f}, 2);
    w.SendEntity(leader, Attack, near);
    EXPECT_EQ(Held(w, leader, GGL::ATTACHMENT_ATTACKER_COMMAND_TARGET), near);
    EXPECT_EQ(Held(w, leader, GGL::ATTACHMENT_LEADER_TARGET), 0u);
    EXPECT_EQ(CurrentList(w, leader), w.ListId("TL_TEST_BATTLE"));
}

TEST_F(LeaderCombat, AnIdleLeaderTakesUpTheCommandedTargetItStillHolds) {
    // Gone idle in its battle list (holding its position), the commanded
    // target kept: a new order for that target changes nothing, so the
    // leader must notice by itself.
    const uint32_t near = w.Leader({2430.0f, 2000.0f}, 2);
    w.SendEntity(leader, Attack, near);
    w.SendPlain(leader, GoIdle);
    ASSERT_EQ(w.world.Entity(leader)->GetTaskState(), CLeaderBehavior::IdleState);
    ASSERT_EQ(CurrentList(w, leader), w.ListId("TL_TEST_BATTLE"));
    const int32_t before = w.Health(near);
    w.SendEntity(leader, Attack, near);
    w.Ticks(30);
    EXPECT_EQ(Held(w, leader, GGL::ATTACHMENT_ATTACKER_COMMAND_TARGET), near);
    EXPECT_LT(w.Health(near), before);
}

TEST_F(LeaderCombat, AFarTargetIsApproachedFirstAndTheSoldiersRecalled) {
    const uint32_t own = w.Group({2000.0f, 3000.0f}, 1, 1);
    w.Ticks(1);
    const uint32_t target = w.Leader({2445.0f, 3000.0f}, 2);
    w.SendEntity(own, Attack, target);
    EXPECT_EQ(Held(w, own, GGL::ATTACHMENT_LEADER_TARGET), target);
    EXPECT_EQ(Held(w, own, GGL::ATTACHMENT_ATTACKER_COMMAND_TARGET), 0u);
    EXPECT_EQ(CurrentList(w, own), w.ListId("TL_START_BATTLE"));
    // The soldiers were recalled: no target of their own.
    EXPECT_EQ(Held(w, w.Soldiers(own).front(), GGL::ATTACHMENT_ATTACKER_TARGET), 0u);
}

TEST_F(LeaderCombat, AutoAttackRangeOfTheRulesOrTheProps) {
    EXPECT_FLOAT_EQ(B().GetBaseAutoAttackRange(), 2000.0f);
    // Leaders made after the change (a leader keeps the ranges it has looked up).
    const float ranges[] = {0.0f, 700.0f, -5.0f};
    const float want[] = {0.0f, 700.0f, 2000.0f};
    for (int i = 0; i < 3; ++i) {
        Props().autoAttackRange = ranges[i];
        const uint32_t fresh = w.Leader({1000.0f + 500.0f * static_cast<float>(i), 4000.0f});
        EXPECT_FLOAT_EQ(w.Behavior(fresh).GetBaseAutoAttackRange(), want[i]) << ranges[i];
    }
    Props().autoAttackRange = -1.0f;
}

}  // namespace
