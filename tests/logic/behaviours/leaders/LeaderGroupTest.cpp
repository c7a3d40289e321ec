/*
 * Checks how a leader and its soldiers act as one group: sharing damage, taking in soldiers,
 * changing player, fighting and obeying orders. Each test builds its own world, sends events
 * straight to a leader or posts net events to the game logic, then compares health, survivors and
 * counts. Group health is a pool of 100 per soldier kept apart from the leader's own 300. The
 * fight and order tests compare state strings between runs, so they rely on identical setups
 * giving identical results.
 */
#include "logic/behaviours/leaders/LeaderWorld.h"

#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/leaders/LeaderBehavior.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/NetEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using GGL::CLeaderBehavior;
using LeadersTest::CLeaderWorld;

constexpr uint32_t TakeSoldier = 0x15009;
constexpr uint32_t GroupDamage = 0x15023;
constexpr uint32_t SoldierCount = 0x15016;
constexpr uint32_t ChangePlayer = 0x12008;

void Hit(CLeaderWorld& w, uint32_t leader, int32_t damage) {
    EGL::CEventValueInt hit(GroupDamage, damage);
    w.Send(leader, hit);
}

// The ids must be gathered before the hit, so that soldiers who fell are still looked up and
// counted as dead.
int AliveOf(CLeaderWorld& w, const std::vector<uint32_t>& ids) {
    int alive = 0;
    for (const uint32_t id : ids)
        alive += w.Alive(id) ? 1 : 0;
    return alive;
}

// Survivors follow from the pool, 100 health to a soldier with a started hundred keeping one
// alive: a hit of 250 leaves 50 and one soldier, and 299 leaves 1 and still one. A hit of 340
// empties the pool of 300, and the remaining 40 bring the leader to 260.
TEST(LeaderGroup, DamageIsTakenFromTheSoldiersFirst) {
    const struct {
        int32_t damage;
        int32_t health;
        int alive;
    } rows[] = {{50, 250, 3}, {100, 200, 2}, {250, 50, 1}, {299, 1, 1}, {340, 0, 0}};
    for (const auto& row : rows) {
        // A fresh world for each row, so that each hit meets a full group.
        CLeaderWorld w;
        const uint32_t leader = w.Group({2000.0f, 2000.0f}, 3);
        const std::vector<uint32_t> soldiers = w.Soldiers(leader);
        CLeaderBehavior& b = w.Behavior(leader);
        ASSERT_EQ(b.GroupHealth(), 300);
        Hit(w, leader, row.damage);
        EXPECT_EQ(b.GroupHealth(), row.health) << row.damage;
        EXPECT_EQ(AliveOf(w, soldiers), row.alive) << row.damage;
        EXPECT_EQ(w.Ask(leader, SoldierCount), row.alive) << row.damage;
        // The rest of a hit beyond the group reaches the leader.
        EXPECT_EQ(w.Health(leader), row.damage > 300 ? 300 - (row.damage - 300) : 300) << row.damage;
    }
}

TEST(LeaderGroup, GroupHealthZeroKillsEverySoldierAndHurtsTheLeader) {
    CLeaderWorld w;
    const uint32_t leader = w.Group({2000.0f, 2000.0f}, 3);
    const std::vector<uint32_t> soldiers = w.Soldiers(leader);
    // The pool is emptied by hand while three soldiers still stand, a state that damage alone does
    // not leave behind. The next hit must clear them out and pass its full 30 to the leader, 300 -
    // 30 = 270.
    w.Behavior(leader).groupHealth = 0;
    Hit(w, leader, 30);
    EXPECT_EQ(AliveOf(w, soldiers), 0);
    EXPECT_EQ(w.Health(leader), 270);
    EXPECT_EQ(w.Ask(leader, SoldierCount), 0);
}

TEST(LeaderGroup, TheSoldierHitMostRecentlyDiesFirst) {
    CLeaderWorld w;
    w.Ticks(20);
    const uint32_t leader = w.Group({2000.0f, 2000.0f}, 3);
    const std::vector<uint32_t> soldiers = w.Soldiers(leader);
    // The last two tie at turn 12, and the earlier one in the soldier list is expected to fall.
    // The 20 turns run beforehand put these hit turns in the past.
    const int32_t turns[] = {10, 12, 12};
    for (size_t i = 0; i < soldiers.size(); ++i)
        w.Battle(soldiers[i]).latestHitTurn = turns[i];
    Hit(w, leader, 100);
    EXPECT_TRUE(w.Alive(soldiers[0]));
    EXPECT_FALSE(w.Alive(soldiers[1]));
    EXPECT_TRUE(w.Alive(soldiers[2]));
}

TEST(LeaderGroup, OnlyTheSoldierTypeJoinsAndOnlyOnce) {
    CLeaderWorld w;
    const uint32_t leader = w.Group({2000.0f, 2000.0f}, 2);
    CLeaderBehavior& b = w.Behavior(leader);
    EXPECT_EQ(b.GroupHealth(), 200);
    // This soldier already belongs to the group; counting it again would raise the pool to 300 and
    // the count to 3.
    w.SendEntity(leader, TakeSoldier, w.Soldiers(leader).front());
    EXPECT_EQ(b.GroupHealth(), 200);
    EXPECT_EQ(w.Ask(leader, SoldierCount), 2);
    const uint32_t stranger = w.Soldier({2500.0f, 2000.0f}, 1, w.otherSoldierType);
    w.SendEntity(leader, TakeSoldier, stranger);
    // A soldier of the wrong type does not survive the order, unlike the worker below, which is
    // left alone.
    EXPECT_FALSE(w.Alive(stranger));
    EXPECT_EQ(w.Ask(leader, SoldierCount), 2);
    // A worker is no soldier: nothing happens to it.
    const uint32_t worker = w.Create(w.workerType, {2600.0f, 2000.0f});
    w.SendEntity(leader, TakeSoldier, worker);
    EXPECT_TRUE(w.Alive(worker));
    // The soldiers follow the leader's command.
    w.Behavior(leader).SetCommand(CLeaderBehavior::CommandAggressive);
    EXPECT_EQ(w.Battle(w.Soldiers(leader).back()).GetCommand(), CLeaderBehavior::CommandAggressive);
    EXPECT_EQ(w.Ask(leader, 0x1500A), 300 + 200);
    // The first sum uses the two soldiers present, the second counts three although only two have
    // joined.
    EXPECT_EQ(w.Ask(leader, 0x1500B), 300 + 100 * 3);
}

TEST(LeaderGroup, ChangingPlayerMovesTheWholeGroup) {
    CLeaderWorld w;
    const uint32_t leader = w.Group({2000.0f, 2000.0f}, 2);
    w.world.Entity(leader)->SetHealth(250);
    EGL::CEventValueInt change(ChangePlayer, 2);
    w.Send(leader, change);
    w.Ticks(1);
    EXPECT_FALSE(w.Alive(leader));
    // The change replaces the leader by a new entity, so the old id is dead and the new one has to
    // be searched for by player and type. The test makes no other leader for player 2, so the
    // first one found is the right one.
    EGL::CPlayerEntityIterator it(2, w.leaderType);
    const uint32_t found = it.Next() ? it.Current()->GetID() : 0;
    ASSERT_NE(found, 0u) << "no leader of player 2";
    EXPECT_EQ(w.Health(found), 250);
    EXPECT_EQ(w.Ask(found, SoldierCount), 2);
}

// Two groups fight until one leader is dead.
std::vector<std::string> Fight(bool saveHalfway, int* turnsTaken = nullptr) {
    CLeaderWorld w;
    const uint32_t a = w.Group({2000.0f, 2000.0f}, 2, 1);
    const uint32_t b = w.Group({2000.0f, 2900.0f}, 1, 2);
    std::vector<uint32_t> ids{a, b};
    for (const uint32_t leader : {a, b})
        for (const uint32_t soldier : w.Soldiers(leader))
            ids.push_back(soldier);
    w.Ticks(1);
    w.SendEntity(a, 0x15004, b);
    std::vector<std::string> sums;
    for (int turn = 0; turn < 1500; ++turn) {
        // The save falls before turn 100 is run, so the loaded world must produce that turn's
        // state itself. Only ids are kept across the load, no entity or behavior references.
        if (saveHalfway && turn == 100 && !w.SaveAndLoad())
            ADD_FAILURE() << "save and load failed";
        w.Ticks(1);
        sums.push_back(w.State(ids));
        // Tested after the state is stored, so the turn of the death is part of the result. If
        // neither leader dies, turnsTaken is left untouched and the caller's -1 fails its check
        // for more than 100 turns.
        if (!w.Alive(a) || !w.Alive(b)) {
            if (turnsTaken)
                *turnsTaken = turn;
            break;
        }
    }
    return sums;
}

TEST(LeaderGroup, TwoGroupsFightToTheEndAlikeAcrossRunsAndSaves) {
    int turns = -1;
    const std::vector<std::string> straight = Fight(false, &turns);
    EXPECT_GT(turns, 100) << "the fight should outlast the save";
    EXPECT_LT(turns, 1500) << "the fight should end";
    EXPECT_EQ(Fight(false), straight);
    EXPECT_EQ(Fight(true), straight);
}

// Orders through the game's command path: player 2's orders for player 1's
// leader change nothing; player 1's own do.
std::string CommandRun(int sender) {
    CLeaderWorld w;
    const uint32_t leader = w.Group({2000.0f, 2000.0f}, 2, 1);
    const uint32_t enemy = w.Leader({4000.0f, 4000.0f}, 2);
    w.Ticks(2);
    if (sender != 0) {
        EGL::CNetEventEntityAndPosArray move(0x11002);
        move.entityId = leader;
        move.positions.push_back({3000.0f, 2000.0f});
        move.SetSender(sender);
        w.world.Logic().PostEvent(move);
        EGL::CNetEventEntityAndPosArray patrol(0x11025);
        patrol.entityId = leader;
        patrol.positions.push_back({2000.0f, 3500.0f});
        patrol.SetSender(sender);
        w.world.Logic().PostEvent(patrol);
        EGL::CNetEvent2Entities attack(0x11012);
        attack.entityId1 = leader;
        attack.entityId2 = enemy;
        attack.SetSender(sender);
        w.world.Logic().PostEvent(attack);
    }
    w.Ticks(30);
    std::vector<uint32_t> ids{leader, enemy};
    for (const uint32_t soldier : w.Soldiers(leader))
        ids.push_back(soldier);
    return w.State(ids);
}

TEST(LeaderGroup, OrdersOfAnotherPlayerChangeNothing) {
    // Sender 0 posts no orders and gives the state to compare with. The run for player 1 shows
    // that these orders do have an effect, without which the match for player 2 would prove
    // nothing.
    const std::string quiet = CommandRun(0);
    EXPECT_EQ(CommandRun(2), quiet);
    EXPECT_NE(CommandRun(1), quiet);
}

}  // namespace
