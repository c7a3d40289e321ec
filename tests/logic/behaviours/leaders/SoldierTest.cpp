#include "logic/behaviours/leaders/LeaderBehavior.h"
#include "logic/behaviours/leaders/SoldierBehavior.h"
#include "logic/behaviours/leaders/SoldierWorld.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"

#include <gtest/gtest.h>

#include <vector>

namespace LeadersTest {
namespace {

constexpr uint32_t GroupDamage = 0x15023;
constexpr uint32_t AttackBegins = 0x15006;
constexpr uint32_t Attacked = 0x1500E;
constexpr uint32_t AttackOrder = 0x15004;

void Link(CLeaderWorld& w, uint32_t attacker, uint32_t target) {
    EGL::AttachEntity(&w.world.Entity(attacker)->GetAttachable(), GGL::ATTACHMENT_ATTACKER_TARGET.GetID(), target,
                      0x1500D, 0);
}

// Without a leader a soldier cannot live: group damage of 1 kills it, and an
// attack on it or a hurt notice destroys it; below health 1 an attack is ignored.
TEST(SoldierBehavior, WithoutALeaderTheSoldierEnds) {
    CSoldierWorld w;
    const uint32_t enemy = w.Leader({4000.0f, 4000.0f}, 2);
    struct Row {
        const char* what;
        uint32_t eventId;
        int32_t health;  // before the event; 0 leaves it full
        bool survives;
    };
    const Row rows[] = {
        {"group damage 1", GroupDamage, 0, false},
        {"attack begins", AttackBegins, 0, false},
        {"hurt by an attacker", Attacked, 0, false},
    };
    for (const Row& row : rows) {
        const uint32_t soldier = w.Soldier({2000.0f, 2000.0f}, 1, w.groupSoldierType);
        if (row.eventId == GroupDamage) {
            EGL::CEventValueInt damage(GroupDamage, 1);
            w.Send(soldier, damage);
        } else {
            w.SendEntity(soldier, row.eventId, enemy);
        }
        w.Ticks(1);
        EXPECT_EQ(w.Alive(soldier), row.survives) << row.what;
    }
    // Below health 1 an attack beginning is ignored (the dying runs on).
    const uint32_t dying = w.Soldier({2000.0f, 2400.0f}, 1, w.groupSoldierType);
    w.world.Entity(dying)->SetHealth(0);
    w.SendEntity(dying, AttackBegins, enemy);
    EXPECT_NE(w.world.Entity(dying), nullptr);
    EXPECT_FALSE(w.world.Entity(dying)->IsDestroyed());
}

TEST(SoldierBehavior, GroupDamageAndQueriesGoToTheLeader) {
    CSoldierWorld w;
    const uint32_t leader = w.MeleeGroup({2000.0f, 2000.0f}, 2);
    const uint32_t soldier = w.Soldiers(leader).front();
    EXPECT_EQ(w.Ask(soldier, 0x15029), static_cast<int>(leader));
    EXPECT_EQ(w.Ask(leader, 0x15029), 0);
    EGL::CEventValueInt damage(GroupDamage, 150);
    w.Send(soldier, damage);
    // The group lost one soldier and half of the next; the leader is whole.
    EXPECT_EQ(w.Soldiers(leader).size(), 1u);
    EXPECT_EQ(w.Health(leader), 300);
    EXPECT_EQ(w.Ask(soldier, 0x1500A), 0) << "a soldier answers no group health";
}

// Leaving the barracks: without a barracks the walk is done at once and the
// soldier joins its group in the same turn; without a leader it ends.
TEST(SoldierBehavior, LeavingTheBarracksJoinsTheLeaderOrEnds) {
    CSoldierWorld w;
    const uint32_t leader = w.MeleeGroup({2000.0f, 2000.0f}, 1);
    const uint32_t soldier = w.Soldiers(leader).front();
    w.world.Entity(soldier)->SetTaskListByID(w.ListId("TL_SOLDIER_LEAVE_BARRACKS"), true);
    EXPECT_EQ(w.TaskListName(soldier), "TL_FORMATION");

    const uint32_t alone = w.Soldier({3000.0f, 3000.0f}, 1, w.groupSoldierType);
    w.world.Entity(alone)->SetTaskListByID(w.ListId("TL_SOLDIER_LEAVE_BARRACKS"), true);
    w.Ticks(1);
    EXPECT_FALSE(w.Alive(alone));
}

// The target among a commanded group: the nearest, the earlier on a tie, and
// for a melee soldier no unit that already has the cap of melee attackers.
TEST(SoldierBehavior, ChoosesTheNearestAcceptableTargetOfTheCommandedGroup) {
    CSoldierWorld w;
    const uint32_t ours = w.MeleeGroup({2000.0f, 2000.0f}, 1);
    const uint32_t melee = w.Soldiers(ours).front();
    const uint32_t bows = w.GroupOf(w.bowLeaderType, {2000.0f, 1500.0f}, 1);
    const uint32_t bowman = w.Soldiers(bows).front();
    const EGL::C2DVector at = w.world.Entity(melee)->GetPosition();
    // An enemy leader and its soldier at the same distance, on either side.
    const uint32_t enemy = w.Leader({at.x + 300.0f, at.y}, 2, w.groupLeaderType);
    const uint32_t enemySoldier = w.Soldier({at.x - 300.0f, at.y}, 2, w.groupSoldierType);
    w.SendEntity(enemy, 0x15009, enemySoldier);
    GGL::CSoldierBehavior& b = w.SoldierBehavior(melee);
    b.SetCommand(GGL::CBattleBehavior::CommandAttack);
    EXPECT_EQ(b.ChooseTarget(enemy), enemy) << "ties keep the leader, the earlier candidate";
    EXPECT_EQ(b.ChooseTarget(enemySoldier), enemySoldier) << "a plain unit is its own only candidate";

    // Two melee attackers on the leader (the cap is 2): the melee soldier takes the soldier.
    const uint32_t a1 = w.Soldier({at.x + 400.0f, at.y + 100.0f}, 1, w.groupSoldierType);
    const uint32_t a2 = w.Soldier({at.x + 400.0f, at.y - 100.0f}, 1, w.groupSoldierType);
    Link(w, a1, enemy);
    Link(w, a2, enemy);
    EXPECT_EQ(b.ChooseTarget(enemy), enemySoldier);
    GGL::CSoldierBehavior& archer = w.SoldierBehavior(bowman);
    archer.SetCommand(GGL::CBattleBehavior::CommandAttack);
    EXPECT_EQ(archer.ChooseTarget(enemy), enemy) << "a soldier that is not melee ignores the cap";
    // A building is chosen at any count.
    const uint32_t house = w.Create(w.houseType, {at.x + 500.0f, at.y + 500.0f}, 2);
    Link(w, a1, house);
    Link(w, a2, house);
    EXPECT_EQ(b.ChooseTarget(house), house);
}

// The melee attackers on a candidate are counted once and kept: every change
// of its attackers shows in the next choice (the cap is 2).
TEST(SoldierBehavior, TheMeleeCapFollowsEveryChangeOfTheAttackers) {
    CSoldierWorld w;
    const uint32_t ours = w.MeleeGroup({2000.0f, 2000.0f}, 1);
    const uint32_t melee = w.Soldiers(ours).front();
    const EGL::C2DVector at = w.world.Entity(melee)->GetPosition();
    // At the same distance the leader wins; its soldier is taken only when the leader is full.
    const uint32_t enemy = w.Leader({at.x + 300.0f, at.y}, 2, w.groupLeaderType);
    const uint32_t enemySoldier = w.Soldier({at.x - 300.0f, at.y}, 2, w.groupSoldierType);
    w.SendEntity(enemy, 0x15009, enemySoldier);
    GGL::CSoldierBehavior& b = w.SoldierBehavior(melee);
    b.SetCommand(GGL::CBattleBehavior::CommandAttack);
    const auto attacker = [&](uint32_t type, float dy) {
        const uint32_t id = w.Soldier({at.x + 600.0f, at.y + dy}, 1, type);
        Link(w, id, enemy);
        return id;
    };
    EXPECT_EQ(b.ChooseTarget(enemy), enemy) << "no attackers";
    const uint32_t a1 = attacker(w.groupSoldierType, 100.0f);
    EXPECT_EQ(b.ChooseTarget(enemy), enemy) << "one melee attacker";
    const uint32_t a2 = attacker(w.groupSoldierType, -100.0f);
    EXPECT_EQ(b.ChooseTarget(enemy), enemySoldier) << "two melee attackers";
    w.world.Entity(a2)->Kill(false);
    EXPECT_EQ(b.ChooseTarget(enemy), enemy) << "one of them killed";
    attacker(w.bowmanType, 200.0f);
    EXPECT_EQ(b.ChooseTarget(enemy), enemy) << "a bowman does not count";
    const uint32_t a3 = attacker(w.groupSoldierType, -200.0f);
    EXPECT_EQ(b.ChooseTarget(enemy), enemySoldier) << "a second melee attacker again";
    // a3 is replaced by a bowman that takes over its links, as an upgrade does.
    const uint32_t successor = w.Soldier({at.x + 600.0f, at.y - 300.0f}, 1, w.bowmanType);
    w.world.Entity(a3)->GetAttachable().HandOverTo(w.world.Entity(successor)->GetAttachable());
    w.world.Entity(a3)->Kill(false);
    EXPECT_EQ(b.ChooseTarget(enemy), enemy) << "the melee attacker replaced by a bowman";
    w.world.Entity(a1)->GetAttachable().DetachEntity(GGL::ATTACHMENT_ATTACKER_TARGET.GetID(), enemy);
    attacker(w.groupSoldierType, 300.0f);
    EXPECT_EQ(b.ChooseTarget(enemy), enemy) << "one melee attacker swapped for another";
    attacker(w.groupSoldierType, -300.0f);
    EXPECT_EQ(b.ChooseTarget(enemy), enemySoldier) << "two melee attackers at the end";
}

// An attack order whose target is not acceptable holds the soldier in state
// 24; it attacks once the target becomes acceptable.
TEST(SoldierBehavior, ATargetLessAttackOrderWaitsAndThenAttacks) {
    CSoldierWorld w;
    const uint32_t ours = w.MeleeGroup({2000.0f, 2000.0f}, 1);
    const uint32_t soldier = w.Soldiers(ours).front();
    w.Ticks(20);
    // Close enough for the leader to attack at once rather than approach first.
    const EGL::C2DVector at = w.world.Entity(ours)->GetPosition();
    const uint32_t enemy = w.Leader({at.x + 150.0f, at.y}, 2, w.groupLeaderType);
    // Two melee attackers already hold the enemy (the cap is 2).
    const uint32_t s1 = w.Soldier({3100.0f, 3000.0f}, 1, w.groupSoldierType);
    const uint32_t s2 = w.Soldier({3100.0f, 3100.0f}, 1, w.groupSoldierType);
    Link(w, s1, enemy);
    Link(w, s2, enemy);
    w.SendEntity(ours, AttackOrder, enemy);
    w.Ticks(2);
    EXPECT_EQ(w.TaskState(soldier), GGL::CSoldierBehavior::WaitForTargetState);
    EXPECT_EQ(w.TargetOf(soldier), 0u);
    // The leader (a melee unit too) attacks the enemy: with the two others gone one melee attacker is left.
    w.world.Entity(s1)->GetAttachable().DetachEntity(GGL::ATTACHMENT_ATTACKER_TARGET.GetID(), enemy);
    w.world.Entity(s2)->GetAttachable().DetachEntity(GGL::ATTACHMENT_ATTACKER_TARGET.GetID(), enemy);
    w.Ticks(2);
    EXPECT_EQ(w.TargetOf(soldier), enemy);
    EXPECT_NE(w.TaskState(soldier), GGL::CSoldierBehavior::WaitForTargetState);
}

}  // namespace
}  // namespace LeadersTest
