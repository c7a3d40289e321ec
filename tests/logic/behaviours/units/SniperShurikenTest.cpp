/*
 * Checks how the hero's two ranged attacks choose a target, what they do to it and when the charge
 * is spent or given back. An order names its target by id and takes the charge at once; if the
 * hero must turn first, the target may change before the shot, and the tests use that gap. The
 * sniper spares a lost target and keeps the charge spent, while the shuriken looks for a
 * replacement for a hidden one or refunds the charge. TargetsAround and FillProjectile are also
 * called directly, to check selection and projectile data without a throw.
 */
#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/effects/ProjectileEffectCreator.h"
#include "logic/behaviours/heroes/CamouflageBehavior.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/behaviours/units/RangedWorld.h"
#include "logic/behaviours/units/ShurikenAbility.h"
#include "logic/behaviours/units/SniperAbility.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/HeroEventIds.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace RangedTest {

namespace {

using GGL::CShurikenAbility;
using GGL::CSniperAbility;

void Order(EGL::CGLEEntity* hero, uint32_t event, uint32_t target) {
    EGL::CEvent1Entity order(event, target);
    hero->DispatchEvent(order);
}

// Sorted, so that the tests compare which entities were chosen and not the order in which they
// were found.
std::vector<uint32_t> Ids(const std::vector<EGL::CGLEEntity*>& entities) {
    std::vector<uint32_t> ids;
    for (const EGL::CGLEEntity* entity : entities)
        ids.push_back(entity->GetID());
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

TEST(Sniper, HitsAtExactlyRangeWithATruncatedShareOfMaximumHealth) {
    const struct {
        float factor;
        int32_t damage;
    } cases[] = {{0.25f, 250}, {0.0129f, 12}};
    // Of 1000 health, 0.0129 is 12.9, which must become 12 and not 13. Each case needs its own
    // world, as the first shot hurts the target and spends the charge.
    for (const auto& c : cases) {
        CRangedWorld w;
        PropsOf<GGL::CSniperAbilityProps>(w.heroType).damageFactor = c.factor;
        EGL::CGLEEntity* hero = w.Entity(w.Hero({200, 300}));
        // Exactly 2000 east of the hero, equal to the range, so a strict comparison would miss it.
        const uint32_t target = w.Target({2200, 300});
        // The range answer the GUI asks for.
        EGL::CEventGetValueFloat range(GGL::HeroEvents::SniperRange);
        hero->DispatchEvent(range);
        EXPECT_EQ(range.GetValue(), 2000.0f);

        Order(hero, GGL::HeroEvents::SnipeOrder, target);
        EXPECT_EQ(Charge(hero, CSniperAbility::AbilityId), 0);
        EXPECT_EQ(BehaviorOf<GGL::CBattleBehavior>(hero)->GetCommand(), GGL::HeroEvent::CommandAbility);
        w.world.Ticks(30);
        EXPECT_EQ(w.Entity(target)->GetHealth(), 1000 - c.damage) << c.factor;
        // A second order while recharging does nothing.
        Order(hero, GGL::HeroEvents::SnipeOrder, target);
        // Only about 3 of the 60 seconds have come back by now, so the health must stay where the
        // first shot left it.
        w.world.Ticks(30);
        EXPECT_EQ(w.Entity(target)->GetHealth(), 1000 - c.damage) << c.factor;
    }
}

TEST(Sniper, ATargetThatDiedLeftOrHidMeanwhileIsSparedAndTheChargeStaysSpent) {
    for (int variant = 0; variant < 3; ++variant) {
        CRangedWorld w;
        EGL::CGLEEntity* hero = w.Entity(w.Hero({200, 300}));
        // North-east: the hero turns a few turns before it shoots.
        const uint32_t target = variant == 2 ? w.world.Create(w.hiddenType, {1200, 1300}, 2) : w.Target({1200, 1300});
        // Hostile and about 1490 from the hero, so within range: a shot that looked for a
        // substitute would hit this one.
        const uint32_t bystander = w.Target({1300, 1300});
        // The target is still valid here, about 1414 away, so the order is accepted. The change
        // follows before any tick and has to be noticed when the shot is due. The move puts the
        // target about 2236 away, out of range; the 10 seconds of camouflage outlast the 30 turns.
        Order(hero, GGL::HeroEvents::SnipeOrder, target);
        if (variant == 0)
            w.Entity(target)->Kill(false);
        else if (variant == 1)
            w.Entity(target)->SetPosition({2200, 1300});
        else
            BehaviorOf<GGL::CCamouflageBehavior>(w.Entity(target))->secondsLeftCamouflaged = 10;
        w.world.Ticks(30);
        // A killed target may already be gone from the store, so its health is not read.
        if (variant != 0) {
            EXPECT_EQ(w.Entity(target)->GetHealth(), 1000) << variant;
        }
        EXPECT_EQ(w.Entity(bystander)->GetHealth(), 1000) << variant;
        EXPECT_LT(Charge(hero, CSniperAbility::AbilityId), 60) << variant;
    }
}

TEST(Shuriken, TakesOnlyHostileUnitsInRangeAndArcUpToTheNumber) {
    CRangedWorld w;
    auto& props = PropsOf<GGL::CShurikenAbilityProps>(w.heroType);
    // More than the units placed, so that range, arc and player decide the result and not the
    // number.
    props.numberShuriken = 10;
    EGL::CGLEEntity* hero = w.Entity(w.Hero({500, 600}));
    auto* shuriken = BehaviorOf<CShurikenAbility>(hero);
    const uint32_t ordered = w.Target({1500, 600});
    // 200 aside at a distance of 1000 is about 11 degrees off the line to the ordered target,
    // inside the arc.
    const uint32_t hostile = w.Target({1500, 800});
    for (int player : {1, 3, 4, 0})
        w.Target({1500.0f + 50.0f * static_cast<float>(player), 500}, player);
    w.Target({2100, 600});   // near the ordered one, 1600 from the hero
    w.Target({600, 1300});   // in range of the hero, far outside the arc
    // The units of players 0, 1, 3 and 4 stand within range and only some 5 degrees off, so
    // nothing but their player keeps them out.
    EXPECT_EQ(Ids(shuriken->TargetsAround(*w.Entity(ordered))), (std::vector<uint32_t>{ordered, hostile}));

    for (int number : {0, 1}) {
        // A number of 0 acts like 1: the ordered target is taken in any case, and the second
        // hostile is dropped.
        props.numberShuriken = number;
        EXPECT_EQ(Ids(shuriken->TargetsAround(*w.Entity(ordered))), std::vector<uint32_t>{ordered}) << number;
    }

    // Thrown through the task list: one projectile per target.
    props.numberShuriken = 0;
    const size_t before = w.EffectCount();
    // The target lies straight ahead to the east, so the throw happens during the dispatch and the
    // projectile is counted without a tick.
    Order(hero, GGL::HeroEvents::ShurikenOrder, ordered);
    EXPECT_EQ(Charge(hero, CShurikenAbility::AbilityId), 0);
    EXPECT_EQ(w.EffectCount() - before, 1u);
}

TEST(Shuriken, TheRecordCarriesTheDamageOrNoneAndNeverLessThanOne) {
    CRangedWorld w;
    auto& props = PropsOf<GGL::CShurikenAbilityProps>(w.heroType);
    props.projectileOffsetFront = 100.0f;
    props.projectileOffsetRight = 50.0f;
    props.projectileOffsetHeight = 120.0f;
    props.projectileType = 7;
    EGL::CGLEEntity* hero = w.Entity(w.Hero({500, 600}));
    // Facing along x makes the offsets easy to follow: 100 to the front gives x = 600, and 50 to
    // the right lowers y from 600 to 550.
    hero->SetOrientation(0.0f);
    auto* shuriken = BehaviorOf<CShurikenAbility>(hero);
    EGL::CGLEEntity* target = w.Entity(w.Target({1500, 600}));

    const struct {
        int32_t amount;
        int32_t carried;
    } cases[] = {{10, 10}, {0, -1}, {-5, 1}};
    // An amount of 0 is carried as -1, meaning no damage of its own, while -5 is raised to the
    // minimum of 1.
    for (const auto& c : cases) {
        props.damageAmount = c.amount;
        // The hero's modified damage is kept for the turn: a new amount needs a new turn.
        w.world.Ticks(1);
        CProjectileEffectCreator record;
        shuriken->FillProjectile(*target, record);
        EXPECT_EQ(record.overrideDamage, c.carried) << c.amount;
        EXPECT_EQ(record.effectType, 7u);
        EXPECT_EQ(record.firingEntityId, hero->GetID());
        EXPECT_EQ(record.targetEntityId, target->GetID());
        EXPECT_FLOAT_EQ(record.startPosition.x, 600.0f);
        EXPECT_FLOAT_EQ(record.startPosition.y, 550.0f);
        EXPECT_FLOAT_EQ(record.position.x, record.startPosition.x);
        EXPECT_FLOAT_EQ(record.targetPosition.x, 1500.0f);
        EXPECT_FLOAT_EQ(record.extra, 120.0f);
        // Player 0 stands here although the hero belongs to player 1; the thrower is told by
        // firingEntityId.
        EXPECT_EQ(record.playerId, 0);
        EXPECT_FALSE(record.misses);
    }
}

TEST(Shuriken, AHiddenTargetGivesWayToTheHostileNearestInAngleOrTheChargeComesBack) {
    for (bool replacement : {true, false}) {
        CRangedWorld w;
        EGL::CGLEEntity* hero = w.Entity(w.Hero({500, 600}));
        const uint32_t hidden = w.world.Create(w.hiddenType, {1500, 600}, 2);
        BehaviorOf<GGL::CCamouflageBehavior>(w.Entity(hidden))->secondsLeftCamouflaged = 10;
        uint32_t nearer = 0;
        // The friendly unit is only 5.7 degrees off, closer in angle than both hostile ones, so
        // picking by angle alone would take it. Among the hostile, 8.5 degrees beats 16.7.
        if (replacement) {
            w.Target({1500, 900});                // 16.7 degrees off
            nearer = w.Target({1500, 450});       // 8.5 degrees off
            w.Target({1500, 700}, 3);             // friendly
        } else {
            w.Target({500, 1300});                // 90 degrees off
        }
        const size_t before = w.EffectCount();
        Order(hero, GGL::HeroEvents::ShurikenOrder, hidden);
        auto* shuriken = BehaviorOf<CShurikenAbility>(hero);
        if (replacement) {
            w.world.Ticks(30);
            EXPECT_EQ(shuriken->targetId, nearer);
            EXPECT_LT(Charge(hero, CShurikenAbility::AbilityId), 60);
        } else {
            // No tick has passed: the search for a replacement fails within the order itself,
            // which clears the target and restores the full charge before the dispatch returns.
            EXPECT_EQ(shuriken->targetId, 0u);
            EXPECT_EQ(w.EffectCount(), before);
            EXPECT_EQ(Charge(hero, CShurikenAbility::AbilityId), 60);
        }
    }
}

TEST(Shuriken, ATargetGoneFromTheStoreGivesTheChargeBack) {
    CRangedWorld w;
    EGL::CGLEEntity* hero = w.Entity(w.Hero({500, 600}));
    const uint32_t target = w.Target({1000, 1300});   // the hero turns first
    Order(hero, GGL::HeroEvents::ShurikenOrder, target);
    EXPECT_EQ(Charge(hero, CShurikenAbility::AbilityId), 0);
    // The target is about 54 degrees off the hero's line, so the kill comes before the throw.
    // Unlike the sniper, the hero then gets the whole charge back.
    w.Entity(target)->Kill(false);
    w.world.Ticks(30);
    EXPECT_EQ(Charge(hero, CShurikenAbility::AbilityId), 60);
}

}  // namespace RangedTest
