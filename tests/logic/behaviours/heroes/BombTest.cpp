/*
 * Checks the bomb's countdown and damage, and the hero's walk to place it. Bombs are either
 * created directly, to time the explosion, or ordered from a hero, to follow the walk, the charge
 * and the way back. Time is counted in turns, ten to a second, and the end of a bomb is seen by
 * its entity disappearing. The last test compares checksums turn by turn to show that runs repeat,
 * with or without a save in the middle.
 */
#include "logic/behaviours/units/ThiefWorld.h"

#include "core/Event.h"
#include "logic/behaviours/heroes/BombBehavior.h"
#include "logic/behaviours/heroes/BombPlacerBehavior.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/PathFinder.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/BattleEventIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ThiefTest {

namespace {

using GGL::CBombBehavior;
using GGL::CBombPlacerBehavior;

// Dereferences without a check, so the hero must exist and carry the placer behaviour. Ask again
// after a load instead of keeping the reference.
CBombPlacerBehavior& Placer(CThiefWorld& w, uint32_t hero) {
    return *BehaviorOf<CBombPlacerBehavior>(w.Entity(hero));
}

// Hands the order straight to the hero; the player command that leads to the same place is tested
// separately below.
void Order(CThiefWorld& w, uint32_t hero, EGL::C2DVector at) {
    EGL::CEventPosition order(GGL::BattleEvents::PlaceBombTask, at);
    w.Send(hero, order);
}

// Returns the turn, counted from 1, after which the entity was missing, or -1 if it outlives 200
// turns. That is five times the 40 turns of the default bomb.
int TicksUntilGone(CThiefWorld& w, uint32_t id) {
    for (int turn = 1; turn <= 200; ++turn) {
        w.world.Ticks(1);
        if (!w.Entity(id))
            return turn;
    }
    return -1;
}

}  // namespace

TEST(Bomb, CountsItsDelayInTurnsAndAZeroDelayBlowsOnTheFirstTurn) {
    // The delay times ten is cut to a whole number: 0.25 s gives 2.5 and so 2 turns. A delay of 0
    // starts with 0 turns left, yet the bomb still needs one turn to go off.
    const struct {
        float delay;
        int turns;
    } cases[] = {{4.0f, 40}, {0.0f, 1}, {0.25f, 2}};
    for (const auto& c : cases) {
        CThiefWorld w;
        // Changed before the bomb is created, because the remaining turns are already worked out
        // from the delay when the bomb stands.
        TypeBehaviorProps<GGL::CBombBehaviorProperties>(w.bombType).delay = c.delay;
        const uint32_t bomb = w.Create(w.bombType, {2000.0f, 2000.0f}, 1);
        const uint32_t enemy = w.Create(w.soldierType, {2100.0f, 2000.0f}, 2);
        EXPECT_EQ(BehaviorOf<CBombBehavior>(w.Entity(bomb))->remainingTurns, static_cast<int32_t>(c.delay * 10.0f));
        EXPECT_EQ(TicksUntilGone(w, bomb), c.turns) << c.delay;
        EXPECT_LT(w.Entity(enemy)->GetHealth(), 200) << c.delay;
    }
}

TEST(Bomb, HurtsAtMostThreeOfEachListedTypeAndNoneOfItsOwnPlayer) {
    CThiefWorld w;
    // Player 4 is not hostile to 1: only the listed types' direct damage reaches it.
    std::vector<uint32_t> others;
    std::vector<uint32_t> own;
    const uint32_t types[] = {w.victimA, w.victimB, w.victimC};
    // Others stand at x 1500 to 1800 and the bomb's own from 1250 down to 950. In the first row
    // the others are 0, 100, 200 and 300 away and the nearest own is 250 away, so it lies between
    // the third and the fourth. The same order holds in the two rows farther off.
    for (int t = 0; t < 3; ++t) {
        for (int n = 0; n < 4; ++n) {
            const EGL::C2DVector at{1500.0f + 100.0f * static_cast<float>(n), 1500.0f + 300.0f * static_cast<float>(t)};
            others.push_back(w.Create(types[t], at, 4));
            // The bomb's own, a little farther than the first three of each type.
            own.push_back(w.Create(types[t], {1250.0f - 100.0f * static_cast<float>(n), at.y}, 1));
        }
    }
    const uint32_t far = w.Create(w.victimA, {3700.0f, 1500.0f}, 4);
    const uint32_t bomb = w.Create(w.bombType, {1500.0f, 1500.0f}, 1);
    ASSERT_EQ(TicksUntilGone(w, bomb), 40);
    int hurt = 0;
    for (size_t i = 0; i < others.size(); ++i) {
        const int32_t health = w.Entity(others[i])->GetHealth();
        // A listed type loses 30 points from its 200, once at most; anything else would mean a
        // second hit or another kind of damage.
        EXPECT_TRUE(health == 200 || health == 170) << i;
        hurt += health == 170 ? 1 : 0;
        // The three nearest of each type are the first three placed.
        EXPECT_EQ(health, i % 4 == 3 ? 200 : 170) << i;
    }
    // Three types with three hits each.
    EXPECT_EQ(hurt, 9);
    for (uint32_t id : own)
        EXPECT_EQ(w.Entity(id)->GetHealth(), 200);
    EXPECT_EQ(w.Entity(far)->GetHealth(), 200);
}

TEST(BombPlacer, WalksThereSetsTheBombAndWalksBack) {
    CThiefWorld w;
    const uint32_t hero = w.Create(w.bomberType, {1000.0f, 1000.0f}, 1);
    Order(w, hero, {2000.0f, 1000.0f});
    // The charge is spent when the order is taken, not when the bomb is set.
    EXPECT_EQ(w.Charge(hero, CBombPlacerBehavior::AbilityId), 0);
    std::vector<uint32_t> bombs;
    // Stops on the turn the bomb appears, so the checks below see it with its countdown hardly
    // begun.
    for (int turn = 0; turn < 100 && bombs.empty(); ++turn) {
        w.world.Ticks(1);
        bombs = w.OfType(w.bombType);
    }
    ASSERT_EQ(bombs.size(), 1u);
    EXPECT_NEAR(w.Entity(bombs[0])->GetPosition().x, 2000.0f, 0.01f);
    EXPECT_EQ(w.Entity(bombs[0])->GetPlayer(), 1);
    EXPECT_TRUE(Placer(w, hero).placed);
    // Longer than the 40 turns of the countdown, and enough for the hero to get most of the 1000
    // units back.
    w.world.Ticks(60);
    EXPECT_EQ(w.Entity(bombs[0]), nullptr);
    EXPECT_LT(w.Entity(hero)->GetPosition().x, 1200.0f);
    // After the bomb stands an interruption gives nothing back.
    w.SendPlain(hero, CBombPlacerBehavior::Interrupted);
    // A full charge is 20, so a refund would show as exactly that; the hero has merely recharged
    // for a few seconds.
    EXPECT_LT(w.Charge(hero, CBombPlacerBehavior::AbilityId), 20);
}

TEST(BombPlacer, ABlockedTargetMovesToAFreeCellInTheHerosSector) {
    CThiefWorld w;
    const uint32_t hero = w.Create(w.bomberType, {1000.0f, 1000.0f}, 1);
    const EGL::C2DVector pocket{3200.0f, 3200.0f};
    // Makes sure the map really cuts the pocket off; otherwise the order would have no reason to
    // move the target.
    ASSERT_FALSE(EGL::GetPathLength({1000.0f, 1000.0f}, pocket).found);
    Order(w, hero, pocket);
    // Read without a tick in between, so the new target is chosen while the order is handled.
    const EGL::C2DVector target = Placer(w, hero).targetPosition;
    EXPECT_FALSE(target.x == pocket.x && target.y == pocket.y);
    EXPECT_LE(target.Distance(pocket), 1000.0f);
    EXPECT_TRUE(EGL::GetPathLength({1000.0f, 1000.0f}, target).found);
    EXPECT_EQ(w.Charge(hero, CBombPlacerBehavior::AbilityId), 0);
}

TEST(BombPlacer, AnInterruptionBeforeTheBombRefundsAndTheCommandReachesIt) {
    CThiefWorld w;
    const uint32_t hero = w.Create(w.bomberType, {1000.0f, 1000.0f}, 1);
    Order(w, hero, {2500.0f, 1000.0f});
    // Two turns are far too few for a walk of 1500 units, so no bomb stands yet.
    w.world.Ticks(2);
    w.SendPlain(hero, CBombPlacerBehavior::Interrupted);
    EXPECT_EQ(w.Charge(hero, CBombPlacerBehavior::AbilityId), 20);
    // The place-bomb command of the player reaches the placer.
    EGL::CNetEventEntityAndPos command(0x11024);
    command.entityId = hero;
    command.x = 1500.0f;
    command.y = 1500.0f;
    command.SetSender(1);
    w.world.Logic().PostEvent(command);
    // The refund above had filled the charge to 20, so 0 proves that the command started a new
    // order.
    EXPECT_EQ(w.Charge(hero, CBombPlacerBehavior::AbilityId), 0);
    EXPECT_FLOAT_EQ(Placer(w, hero).targetPosition.x, 1500.0f);
}

TEST(Bomb, ASaveDuringTheCountdownEndsTheSameWayAndRunsRepeat) {
    auto run = [](bool save) {
        CThiefWorld w;
        const uint32_t bomb = w.Create(w.bombType, {2000.0f, 2000.0f}, 1);
        const uint32_t enemy = w.Create(w.victimA, {2100.0f, 2000.0f}, 2);
        // Uses up 15 of the 40 turns, which leaves the 25 expected after loading.
        w.world.Ticks(15);
        if (save) {
            std::string log;
            EXPECT_TRUE(w.world.SaveAndLoad(&log)) << log;
            w.AfterLoad();
            EXPECT_EQ(BehaviorOf<CBombBehavior>(w.Entity(bomb))->remainingTurns, 25);
        }
        std::vector<uint32_t> sums;
        for (int turn = 0; turn < 40; ++turn) {
            w.world.Ticks(1);
            sums.push_back(w.world.Checksum());
        }
        EXPECT_EQ(w.Entity(bomb), nullptr);
        // Below 170 means more than the 30 points of direct damage: this enemy belongs to player
        // 2, and takes further damage that player 4's units in the test above did not.
        EXPECT_LT(w.Entity(enemy)->GetHealth(), 170);
        return sums;
    };
    const std::vector<uint32_t> straight = run(false);
    EXPECT_EQ(straight, run(false));
    const std::vector<uint32_t> saved = run(true);
    EXPECT_EQ(saved, run(true));
    // The saved and the straight run are compared by their final checksum, while repeats of the
    // same run must match on every turn.
    EXPECT_EQ(saved.back(), straight.back());
}

}  // namespace ThiefTest
