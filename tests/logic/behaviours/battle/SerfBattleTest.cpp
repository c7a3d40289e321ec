/*
 * Tests how a serf switches between work, walking and fighting, and which attack orders it
 * accepts. The fixture turns a dummy unit into a serf by adding the serf battle behaviour to its
 * type, and the tests then send events and read back the command number and the two target links.
 * The command target is what the serf was told to fight, and the current target is what it is
 * fighting now. One group runs on an open map, and the other on a walled map that is split into
 * sectors.
 */
#include "BattleWorld.h"

#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/workers/SerfBattleBehavior.h"
#include "logic/behaviours/workers/SerfBattleBehaviorProps.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <gtest/gtest.h>

#include <memory>

namespace BattleTest {
namespace {

constexpr uint32_t WalkOrder = 0x11002;
constexpr uint32_t BuildOrder = 0x14003;
constexpr uint32_t StopFighting = 0x1503C;
constexpr uint32_t IsSoldier = 0x18005;
constexpr uint32_t IsInBattle = 0x18009;

// These are functions, not constants, so the ids are read when a test runs and the world has been
// set up.
uint32_t CommandTargetLink() { return GGL::ATTACHMENT_ATTACKER_COMMAND_TARGET.GetID(); }
uint32_t TargetLink() { return GGL::ATTACHMENT_ATTACKER_TARGET.GetID(); }

// Answers yes to a bool query. The cast relies on the handler being registered only for an event
// that is sent as a bool query.
class CYes {
public:
    void Answer(QN::CEvent* event) { static_cast<EGL::CEventGetValueBool*>(event)->SetValue(true); }
};

// "PU_Dummy" becomes the serf: a person unit with the serf battle behaviour.
class SerfBattle : public testing::TestWithParam<bool> {
protected:
    // The test parameter goes to the world and selects the walled map. The behaviour is added to
    // the type here, before a test creates its first serf.
    SerfBattle() : battle(GetParam()) {
        auto props = std::make_unique<GGL::CSerfBattleBehaviorProps>();
        props->behaviorClass = GGL::CSerfBattleBehavior::ClassId;
        props->battleTaskList = battle.ListId("TL_BATTLE");
        props->damageAmount = 5;
        props->maxRange = 150.0f;
        battle.TypeProps("PU_Dummy").AddBehaviorProps(std::move(props));
    }
    uint32_t Serf(EGL::C2DVector at) { return battle.Create("PU_Dummy", at); }
    // Stops the program when the behaviour is missing, since there is no serf part to return a
    // reference to.
    GGL::CSerfBattleBehavior& Part(uint32_t id) {
        auto* serf = dynamic_cast<GGL::CSerfBattleBehavior*>(&battle.Battle(id));
        if (!serf) {
            ADD_FAILURE() << "no serf battle behaviour on " << id;
            std::abort();
        }
        return *serf;
    }
    int32_t Command(uint32_t id) { return battle.Battle(id).GetCommand(); }
    void Tell(uint32_t id, uint32_t eventId, uint32_t about) {
        EGL::CEvent1Entity event(eventId, about);
        battle.Entity(id)->DispatchEvent(event);
    }
    void Send(uint32_t id, uint32_t eventId) {
        QN::CEvent event(eventId);
        battle.Entity(id)->DispatchEvent(event);
    }
    void WalkTo(uint32_t id, EGL::C2DVector to) {
        EGL::CEventPosition walk(WalkOrder, to);
        battle.Entity(id)->DispatchEvent(walk);
    }
    // Links the serf to a building directly, without a walk to its door. The building stands far
    // from the places used in the fights.
    void EnterBuilding(uint32_t serf) {
        const uint32_t building = battle.Create("PB_Target", {1000.0f, 4000.0f});
        EGL::AttachEntity(&battle.Entity(serf)->GetAttachable(), GGL::ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetFixedID(),
                          building, 0, 0);
    }

    CBattleWorld battle;
};

// Two empty fixtures let each group of tests be instantiated with its own map: the open one with
// false, the walled one with true.
class SerfBattleOpen : public SerfBattle {};
class SerfBattleWalled : public SerfBattle {};

// A new serf has command 9, and counts as in battle even so. The build order gives 10 and the walk
// order gives 8, which must still hold after the reload, along with the territory centre. The last
// event brings the serf back to 9.
TEST_P(SerfBattleOpen, StatusFollowsOrdersAndSurvivesASave) {
    const uint32_t serf = Serf({2000.0f, 2000.0f});
    EXPECT_EQ(Command(serf), 9);
    bool inBattle = false;
    {
        EGL::CEventGetValueBool query(IsInBattle);
        battle.Entity(serf)->DispatchEvent(query);
        inBattle = query.GetValue();
    }
    EXPECT_TRUE(inBattle);
    Tell(serf, BuildOrder, 0);
    EXPECT_EQ(Command(serf), 10);
    WalkTo(serf, {2500.0f, 2000.0f});
    EXPECT_EQ(Command(serf), 8);
    EGL::CEventPosition center(0x11003, {1234.0f, 2345.0f});
    battle.Entity(serf)->DispatchEvent(center);
    ASSERT_TRUE(battle.SaveAndReload());
    EXPECT_EQ(Command(serf), 8);
    // Part looks the behaviour up anew on each call. A reference taken before the reload would
    // belong to the old world.
    EXPECT_FLOAT_EQ(Part(serf).territoryCenter.x, 1234.0f);
    EXPECT_FLOAT_EQ(Part(serf).territoryCenter.y, 2345.0f);
    Send(serf, 0x12002);
    EXPECT_EQ(Command(serf), 9);
}

TEST_P(SerfBattleOpen, AnAttackOnASoldierTargetsItsLeader) {
    const uint32_t serf = Serf({2000.0f, 2000.0f});
    const uint32_t leader = battle.Create("PU_Sword", {2600.0f, 2000.0f}, 2);
    const uint32_t soldier = battle.Create("PU_Sword", {2600.0f, 2200.0f}, 2);
    CYes yes;
    // The unit passes for a soldier through two things: it answers the soldier query with yes, and
    // it hangs on the leader by the leader link. The attack names the soldier, but both targets
    // must then hold the leader.
    battle.Entity(soldier)->AddEventHandler(
        IsSoldier, new EGL::TEventHandler<IsSoldier, QN::CEvent, CYes>(&yes, &CYes::Answer));
    EGL::AttachEntity(&battle.Entity(leader)->GetAttachable(), GGL::ATTACHMENT_LEADER_SOLDIER.GetID(), soldier, 0, 0);
    Tell(serf, GGL::BattleEvents::Attack, soldier);
    EXPECT_EQ(battle.Held(serf, CommandTargetLink()), leader);
    EXPECT_EQ(battle.Held(serf, TargetLink()), leader);
    EXPECT_EQ(Command(serf), 0);
    EXPECT_EQ(battle.Entity(serf)->GetTaskListID(), battle.ListId("TL_BATTLE"));
    // This query gives the target as an entity id in an integer, so it has to be the leader's id
    // too.
    EGL::CEventGetValueInt query(0x15021);
    battle.Entity(serf)->DispatchEvent(query);
    EXPECT_EQ(query.GetValue(), static_cast<int32_t>(leader));

    // Stop fighting: the current target goes, the serf is at peace.
    Send(serf, StopFighting);
    EXPECT_EQ(battle.Held(serf, TargetLink()), 0u);
    EXPECT_EQ(Command(serf), 9);
}

TEST_P(SerfBattleOpen, InsideABuildingWalkAndAttackOrdersAreIgnored) {
    const uint32_t serf = Serf({2000.0f, 2000.0f});
    const uint32_t enemy = battle.Create("PU_Sword", {2300.0f, 2000.0f}, 2);
    EnterBuilding(serf);
    Tell(serf, GGL::BattleEvents::Attack, enemy);
    WalkTo(serf, {2500.0f, 2000.0f});
    EXPECT_EQ(battle.Held(serf, CommandTargetLink()), 0u);
    EXPECT_EQ(battle.Held(serf, TargetLink()), 0u);
    EXPECT_EQ(Command(serf), 9);
    // Being attacked makes no difference inside the building either, although the serf is at peace
    // with command 9.
    Tell(serf, GGL::BattleEvents::AttackedBy, enemy);
    EXPECT_EQ(battle.Held(serf, CommandTargetLink()), 0u);
}

TEST_P(SerfBattleOpen, OnlyAnIdleSerfAtPeaceTakesItsAttackerAndAJobIgnoresTheLoss) {
    const uint32_t serf = Serf({2000.0f, 2000.0f});
    const uint32_t enemy = battle.Create("PU_Sword", {2300.0f, 2000.0f}, 2);
    // Any task state other than 0 stands for being busy here: in state 5 the attacker is ignored,
    // and in state 0 the same event makes it the command target.
    battle.Entity(serf)->SetTaskState(5);
    Tell(serf, GGL::BattleEvents::AttackedBy, enemy);
    EXPECT_EQ(battle.Held(serf, CommandTargetLink()), 0u);

    battle.Entity(serf)->SetTaskState(0);
    Tell(serf, GGL::BattleEvents::AttackedBy, enemy);
    EXPECT_EQ(battle.Held(serf, CommandTargetLink()), enemy);
    // The territory centre is where the serf stands as it takes up the fight; it is the place the
    // serf is later sent back to.
    EXPECT_FLOAT_EQ(Part(serf).territoryCenter.x, 2000.0f);

    // On a job the lost command target changes nothing.
    Tell(serf, BuildOrder, 0);
    // The build order has set command 10. Losing the command target must then neither change the
    // command nor replace the task list, or the serf would drop its work.
    const uint32_t listBefore = battle.Entity(serf)->GetTaskListID();
    Tell(serf, GGL::BattleEvents::CommandTargetGone, enemy);
    EXPECT_EQ(Command(serf), 10);
    EXPECT_EQ(battle.Entity(serf)->GetTaskListID(), listBefore);
}

TEST_P(SerfBattleOpen, ASerfDrawnAwayIsSentBackToItsTerritory) {
    const uint32_t serf = Serf({2000.0f, 2000.0f});
    const uint32_t enemy = battle.Create("PU_Dummy", {2100.0f, 2000.0f}, 2);
    Tell(serf, GGL::BattleEvents::AttackedBy, enemy);
    ASSERT_EQ(battle.Held(serf, CommandTargetLink()), enemy);
    // Chasing on away from home, at task state 0.
    battle.Entity(serf)->SetPosition({3500.0f, 2000.0f});
    EGL::CEventPosition away(EGL::EventId::MoveToPosition, {4500.0f, 2000.0f});
    battle.Entity(serf)->DispatchEvent(away);
    battle.Entity(serf)->SetTaskState(0);
    QN::CEvent second(EGL::EventId::EverySecond);
    battle.Entity(serf)->DispatchEvent(second);
    // The walk order home: both targets dropped, the command kept.
    EXPECT_EQ(battle.Battle(serf).battleStatus, GGL::CBattleBehavior::StatusMoving);
    // A walk order from outside would have set the command to 8. The way home leaves it at 9, so
    // the serf is still at peace when it arrives.
    EXPECT_EQ(Command(serf), 9);
    EXPECT_EQ(battle.Held(serf, CommandTargetLink()), 0u);
}

TEST_P(SerfBattleWalled, ATargetInAnotherSectorLeavesTheSerfWithoutTargets) {
    const uint32_t serf = Serf({2000.0f, 2000.0f});
    const uint32_t near = battle.Create("PU_Sword", {2300.0f, 2000.0f}, 2);
    const uint32_t across = battle.Create("PU_Sword", {4000.0f, 2000.0f}, 2);
    Tell(serf, GGL::BattleEvents::Attack, near);
    ASSERT_EQ(battle.Held(serf, CommandTargetLink()), near);
    // The second order fails because its target is in another sector. The serf does not fall back
    // on the near enemy: the earlier command target is dropped as well.
    Tell(serf, GGL::BattleEvents::Attack, across);
    EXPECT_EQ(battle.Held(serf, CommandTargetLink()), 0u);
    EXPECT_EQ(battle.Held(serf, TargetLink()), 0u);
}

INSTANTIATE_TEST_SUITE_P(Open, SerfBattleOpen, testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Walled, SerfBattleWalled, testing::Values(true));

}  // namespace
}  // namespace BattleTest
