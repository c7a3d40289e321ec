/*
 * Tests how a worker takes, keeps and drops its battle targets. Each test creates units in its own
 * CBattleWorld, sends them events with DispatchEvent and then reads back the command number, the
 * attachments that hold the targets and a few public fields. A target is compared as an attachment
 * link, so a dropped one reads as 0. Where a test is about a later reaction, it first sends Attack
 * or AttackedBy, because that event gives the worker the target the rest depends on.
 */
#include "BattleWorld.h"

#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/workers/WorkerBattleBehavior.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <gtest/gtest.h>

namespace BattleTest {
namespace {

constexpr uint32_t MoveOrder = 0x11002;
constexpr uint32_t IsSoldier = 0x18005;
constexpr uint32_t CommandTargetQuery = 0x15021;

uint32_t CommandTargetLink() {
    return GGL::ATTACHMENT_ATTACKER_COMMAND_TARGET.GetID();
}

// A reference can't be null, so a failed cast has to abort; the failure recorded before it tells
// which id was wrong.
GGL::CWorkerBattleBehavior& WorkerPart(CBattleWorld& battle, uint32_t id) {
    auto* worker = dynamic_cast<GGL::CWorkerBattleBehavior*>(&battle.Battle(id));
    if (!worker) {
        ADD_FAILURE() << "no worker battle behaviour on " << id;
        std::abort();
    }
    return *worker;
}

// Answers true to a yes/no question.
class CYes {
public:
    // The cast is unchecked, so this may only be registered for event ids that are sent as
    // CEventGetValueBool.
    void Answer(QN::CEvent* event) { static_cast<EGL::CEventGetValueBool*>(event)->SetValue(true); }
};

class WorkerBattle : public testing::Test {
protected:
    // The tests read results right after this returns, so they rely on the handlers having run
    // inside DispatchEvent.
    void Tell(uint32_t id, uint32_t eventId, uint32_t about) {
        EGL::CEvent1Entity event(eventId, about);
        battle.Entity(id)->DispatchEvent(event);
    }
    // Sends MoveOrder, which makes the worker give up its targets. The MoveToPosition event used
    // in the chaser test sets a walk and leaves the targets alone.
    void MoveTo(uint32_t id, EGL::C2DVector to) {
        EGL::CEventPosition move(MoveOrder, to);
        battle.Entity(id)->DispatchEvent(move);
    }
    // Asks with a query event instead of reading the link: a handler fills in the value during the
    // dispatch, so this checks the answer other code would get.
    int32_t CommandTarget(uint32_t id) {
        EGL::CEventGetValueInt query(CommandTargetQuery);
        battle.Entity(id)->DispatchEvent(query);
        return query.GetValue();
    }

    CBattleWorld battle;
};

TEST_F(WorkerBattle, NewUnitsDefendAndLoadedUnitsKeepTheirCommand) {
    const uint32_t worker = battle.Create("PU_Worker", {2000.0f, 2000.0f});
    EXPECT_EQ(battle.Battle(worker).GetCommand(), 9);
    MoveTo(worker, {2500.0f, 2000.0f});
    EXPECT_EQ(battle.Battle(worker).GetCommand(), 8);
    // Reloading while the command is 8 matters: a load that set the default again would give 9 and
    // fail the next check.
    ASSERT_TRUE(battle.SaveAndReload());
    EXPECT_EQ(battle.Battle(worker).GetCommand(), 8);
    // The default reaction task sets 9 again.
    EGL::CGLETaskArgs reset;
    reset.taskType = 112;
    battle.Entity(worker)->ExecuteTask(reset);
    EXPECT_EQ(battle.Battle(worker).GetCommand(), 9);
}

TEST_F(WorkerBattle, AttackOrderOnASoldierCommandsItsLeader) {
    const uint32_t worker = battle.Create("PU_Worker", {2000.0f, 2000.0f});
    const uint32_t leader = battle.Create("PU_Sword", {2600.0f, 2000.0f}, 2);
    const uint32_t soldier = battle.Create("PU_Sword", {2600.0f, 2200.0f}, 2);
    CYes yes;
    // Only this unit is made to answer as a soldier. The handler keeps a pointer to `yes`, which
    // must live as long as events are sent to the soldier.
    battle.Entity(soldier)->AddEventHandler(
        IsSoldier, new EGL::TEventHandler<IsSoldier, QN::CEvent, CYes>(&yes, &CYes::Answer));
    // The leader holds the link and the soldier is its target, so getting from the attacked
    // soldier to the leader means following the link backwards.
    EGL::AttachEntity(&battle.Entity(leader)->GetAttachable(), GGL::ATTACHMENT_LEADER_SOLDIER.GetID(), soldier, 0, 0);
    Tell(worker, GGL::BattleEvents::Attack, soldier);
    EXPECT_EQ(battle.Held(worker, CommandTargetLink()), leader);
    EXPECT_EQ(battle.Held(worker, GGL::ATTACHMENT_ATTACKER_TARGET.GetID()), leader);
    EXPECT_EQ(battle.Battle(worker).GetCommand(), 0);
    EXPECT_EQ(CommandTarget(worker), static_cast<int32_t>(leader));

    // No leader is linked to this one, so the order takes the unit itself and replaces the earlier
    // command target.
    const uint32_t alone = battle.Create("PU_Dummy", {2000.0f, 2600.0f}, 2);
    Tell(worker, GGL::BattleEvents::Attack, alone);
    EXPECT_EQ(battle.Held(worker, CommandTargetLink()), alone);
}

TEST_F(WorkerBattle, TheFirstAttackerFixesTheTerritoryCentre) {
    const uint32_t worker = battle.Create("PU_Worker", {2000.0f, 2000.0f});
    // Soldiers: a unit fighting a military unit keeps it.
    const uint32_t first = battle.Create("PU_Sword", {2100.0f, 2000.0f}, 2);
    Tell(worker, GGL::BattleEvents::AttackedBy, first);
    EXPECT_EQ(battle.Held(worker, CommandTargetLink()), first);
    EXPECT_EQ(battle.Held(worker, GGL::ATTACHMENT_ATTACKER_TARGET.GetID()), first);
    EXPECT_FLOAT_EQ(WorkerPart(battle, worker).territoryCenter.x, 2000.0f);

    // The worker is moved between the attacks so that a centre taken again would read 2300 instead
    // of 2000.
    battle.Entity(worker)->SetPosition({2300.0f, 2000.0f});
    const uint32_t second = battle.Create("PU_Sword", {2400.0f, 2000.0f}, 2);
    Tell(worker, GGL::BattleEvents::AttackedBy, second);
    EXPECT_EQ(battle.Held(worker, CommandTargetLink()), first);
    EXPECT_FLOAT_EQ(WorkerPart(battle, worker).territoryCenter.x, 2000.0f);
}

// The first attack sets the centre at x 2000, and the worker is then put 1500 away from it. A walk
// to 2500 would end 500 from the centre and is allowed; a walk to 4500 would end 2500 from it and
// is not.
TEST_F(WorkerBattle, AChaserFarFromHomeIsSentBackUnlessWalkingInside) {
    const uint32_t worker = battle.Create("PU_Worker", {2000.0f, 2000.0f});
    const uint32_t enemy = battle.Create("PU_Dummy", {2100.0f, 2000.0f}, 2);
    Tell(worker, GGL::BattleEvents::AttackedBy, enemy);
    auto* moving = dynamic_cast<EGL::CMovingEntity*>(battle.Entity(worker));
    ASSERT_NE(moving, nullptr);

    // Walking back inside the radius: left alone.
    battle.Entity(worker)->SetPosition({3500.0f, 2000.0f});
    EGL::CEventPosition walk(EGL::EventId::MoveToPosition, {2500.0f, 2000.0f});
    battle.Entity(worker)->DispatchEvent(walk);
    // Set by hand so that the check below meets a worker with command 9, whatever the walk event
    // did to it.
    battle.Battle(worker).SetCommand(9);
    // Sent directly instead of running turns, so the check happens once after each walk order
    // while the worker still stands at 3500.
    QN::CEvent second(EGL::EventId::EverySecond);
    battle.Entity(worker)->DispatchEvent(second);
    EXPECT_EQ(battle.Held(worker, CommandTargetLink()), enemy);

    // Walking on away: sent home, the command stays and the targets go.
    EGL::CEventPosition away(EGL::EventId::MoveToPosition, {4500.0f, 2000.0f});
    battle.Entity(worker)->DispatchEvent(away);
    battle.Entity(worker)->DispatchEvent(second);
    EXPECT_EQ(battle.Battle(worker).GetCommand(), 9);
    EXPECT_EQ(battle.Held(worker, CommandTargetLink()), 0u);
    EXPECT_EQ(battle.Held(worker, GGL::ATTACHMENT_ATTACKER_TARGET.GetID()), 0u);
    EXPECT_EQ(battle.Battle(worker).battleStatus, 6);
}

TEST_F(WorkerBattle, AMoveOrderDropsBothTargetsAndStopsDefending) {
    const uint32_t worker = battle.Create("PU_Worker", {2000.0f, 2000.0f});
    const uint32_t enemy = battle.Create("PU_Dummy", {2100.0f, 2000.0f}, 2);
    Tell(worker, GGL::BattleEvents::AttackedBy, enemy);
    MoveTo(worker, {1500.0f, 2000.0f});
    EXPECT_EQ(battle.Battle(worker).GetCommand(), 8);
    EXPECT_EQ(battle.Held(worker, CommandTargetLink()), 0u);
    EXPECT_EQ(battle.Held(worker, GGL::ATTACHMENT_ATTACKER_TARGET.GetID()), 0u);
    // Under command 9 the first AttackedBy gave the worker a target; under command 8 the same
    // event must give none.
    const uint32_t next = battle.Create("PU_Dummy", {2000.0f, 2100.0f}, 2);
    Tell(worker, GGL::BattleEvents::AttackedBy, next);
    EXPECT_EQ(battle.Held(worker, GGL::ATTACHMENT_ATTACKER_TARGET.GetID()), 0u);
}

}  // namespace
}  // namespace BattleTest
