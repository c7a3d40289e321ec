/*
 * Checks the charge that hero abilities draw on: it grows by one a second up to the recharge time,
 * is spent by an order, is emptied by death and survives a save. Queries and settings are events
 * dispatched to the hero with an ability id, which picks the behaviour concerned. Orders travel as
 * net commands through the game logic, which drops those with a wrong sender, entity or class
 * before they can cost anything.
 */
#include "logic/behaviours/heroes/CamouflageBehavior.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/behaviours/heroes/HeroWorld.h"
#include "logic/behaviours/units/SummonBehavior.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/HeroAbilityEvents.h"
#include "logic/game/WeatherHandler.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/HeroEventIds.h"

#include <gtest/gtest.h>

namespace HeroesTest {

namespace {

using GGL::CCamouflageBehavior;
using GGL::CSummonBehavior;
namespace HeroEvent = GGL::HeroEvent;

constexpr uint32_t Camouflage = CCamouflageBehavior::AbilityId;
constexpr uint32_t Summon = CSummonBehavior::AbilityId;
constexpr uint32_t SendHawk = 1;

// The answer comes back inside the event, filled in during the dispatch. For an ability the hero
// lacks the result is 0, the same as for an empty charge; the AbilitySupported query tells the two
// apart.
int32_t Ask(EGL::CGLEEntity* hero, uint32_t eventId, uint32_t ability) {
    GGL::CEventHeroAbilityGetInteger query(eventId, ability);
    hero->DispatchEvent(query);
    return query.value;
}

void SetCharge(EGL::CGLEEntity* hero, uint32_t ability, int32_t seconds) {
    GGL::CEventHeroAbilityInteger set(GGL::HeroEvents::SetChargeSeconds, seconds, ability);
    hero->DispatchEvent(set);
}

int32_t Charge(EGL::CGLEEntity* hero, uint32_t ability) {
    return Ask(hero, GGL::HeroEvents::ChargeSeconds, ability);
}

// A player command through the game logic's checked path.
void Command(CHeroWorld& w, uint32_t id, uint32_t entity, int sender) {
    EGL::CNetEventEntityID command(id);
    command.entityId = entity;
    command.SetSender(sender);
    w.world.Logic().PostEvent(command);
}

void Seconds(CHeroWorld& w, int seconds) {
    // Ten turns make a second, so five seconds are 50 turns and add 5 to a charge that isn't full.
    w.world.Ticks(10 * seconds);
}

}  // namespace

TEST(HeroAbility, ChargeFillsWhileAliveAndIsClampedWhenSet) {
    CHeroWorld w;
    EGL::CGLEEntity* hero = w.Entity(w.Hero({2000, 2000}));
    ASSERT_NE(hero, nullptr);
    // A new hero is ready; an ability it lacks answers 0 to every query.
    EXPECT_EQ(Charge(hero, Camouflage), 30);
    EXPECT_EQ(Ask(hero, GGL::HeroEvents::RechargeTime, Camouflage), 30);
    EXPECT_EQ(Ask(hero, GGL::HeroEvents::AbilitySupported, Summon), 1);
    // This hero has no such ability, which makes the id fit for testing unanswered queries.
    EXPECT_EQ(Ask(hero, GGL::HeroEvents::AbilitySupported, SendHawk), 0);
    EXPECT_EQ(Ask(hero, GGL::HeroEvents::RechargeTime, SendHawk), 0);
    EXPECT_EQ(Charge(hero, SendHawk), 0);

    const struct {
        int32_t set;
        int32_t stored;
    } cases[] = {{-5, 0}, {12, 12}, {31, 30}, {1000, 30}};
    // The bounds are 0 and the recharge time of 30: -5 is stored as 0, 31 and 1000 as 30.
    for (const auto& c : cases) {
        SetCharge(hero, Camouflage, c.set);
        EXPECT_EQ(Charge(hero, Camouflage), c.stored) << c.set;
    }
    // Setting one ability leaves the other alone.
    EXPECT_EQ(Charge(hero, Summon), 60);

    SetCharge(hero, Camouflage, 0);
    Seconds(w, 5);
    EXPECT_EQ(Charge(hero, Camouflage), 5);

    // Death empties the charge and stops the recharge.
    hero->Hurt(hero->GetHealth());
    EXPECT_EQ(Charge(hero, Camouflage), 0);
    EXPECT_EQ(Charge(hero, Summon), 0);
    // A living hero would have regained 5 by now.
    Seconds(w, 5);
    EXPECT_EQ(Charge(hero, Camouflage), 0);
}

TEST(HeroAbility, ZeroRechargeTimeIsAlwaysReady) {
    CHeroWorld w;
    EGL::CGLEEntity* hero = w.Entity(w.Hero({2000, 2000}));
    auto* camouflage = BehaviorOf<CCamouflageBehavior>(hero);
    ASSERT_NE(camouflage, nullptr);
    // Index 3 is the place of the camouflage props in the hero type's list. If that order changes,
    // the cast to a reference throws instead of letting the test write to the props of another
    // behaviour.
    auto& props = const_cast<GGL::CCamouflageBehaviorProps&>(
        dynamic_cast<const GGL::CCamouflageBehaviorProps&>(*EGL::GetEntityTypeProps(w.heroType)->GetBehaviorProps()[3]));
    props.rechargeTimeSeconds = 0;
    camouflage->secondsCharged = 0;
    EXPECT_TRUE(camouflage->IsRechargeDone());
    // With a recharge time of 0, a charge of 0 already counts as full. Using it succeeds twice in
    // a row and must not push the stored seconds below 0.
    EXPECT_TRUE(camouflage->TryUseCharge());
    EXPECT_EQ(camouflage->secondsCharged, 0);
    EXPECT_TRUE(camouflage->TryUseCharge());
    // The props belong to the type, not to this hero, so the usual 30 is put back.
    props.rechargeTimeSeconds = 30;
}

TEST(HeroAbility, CommandsOfOtherPlayersAndBadIdsChangeNothing) {
    CHeroWorld w;
    const uint32_t heroId = w.Hero({2000, 2000}, 1);
    EGL::CGLEEntity* hero = w.Entity(heroId);
    // Belongs to the sender of the command below, so the missing ability is the one reason left to
    // refuse it.
    const uint32_t soldier = w.Soldier({3000, 3000}, 1);
    // Another player, an id of nobody, a stale id, a unit without the ability.
    Command(w, 0x11032, heroId, 2);
    Command(w, 0x11035, heroId, 2);
    Command(w, 0x11032, 0, 1);
    Command(w, 0x11035, 99999, 1);
    Command(w, 0x11032, soldier, 1);
    EXPECT_EQ(Charge(hero, Camouflage), 30);
    EXPECT_EQ(Charge(hero, Summon), 60);
    EXPECT_FALSE(BehaviorOf<CCamouflageBehavior>(hero)->IsCamouflaged());
    // A command of the wrong class for its id is dropped too.
    EGL::CNetEventEntityAndPos wrongClass(0x11032);
    wrongClass.entityId = heroId;
    wrongClass.SetSender(1);
    w.world.Logic().PostEvent(wrongClass);
    EXPECT_EQ(Charge(hero, Camouflage), 30);
    // The owner's command spends the charge.
    Command(w, 0x11032, heroId, 1);
    EXPECT_EQ(Charge(hero, Camouflage), 0);
    EXPECT_TRUE(BehaviorOf<CCamouflageBehavior>(hero)->IsCamouflaged());
    // A second order while recharging does nothing.
    BehaviorOf<CCamouflageBehavior>(hero)->secondsLeftCamouflaged = 0;
    Command(w, 0x11032, heroId, 1);
    EXPECT_FALSE(BehaviorOf<CCamouflageBehavior>(hero)->IsCamouflaged());
}

TEST(HeroAbility, ChargeSurvivesSaveAndLoad) {
    CHeroWorld w;
    const uint32_t heroId = w.Hero({2000, 2000});
    // 7 and 0 differ from the full 30 and 60 of a new hero, so a load that merely recreated the
    // hero would be noticed.
    SetCharge(w.Entity(heroId), Camouflage, 7);
    SetCharge(w.Entity(heroId), Summon, 0);
    std::string log;
    ASSERT_TRUE(w.world.SaveAndLoad(&log)) << log;
    // Fetched again by id, since a pointer from before the load may no longer refer to the entity.
    EGL::CGLEEntity* hero = w.Entity(heroId);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(Charge(hero, Camouflage), 7);
    EXPECT_EQ(Charge(hero, Summon), 0);
    EXPECT_EQ(Ask(hero, GGL::HeroEvents::RechargeTime, Camouflage), 30);
}

}  // namespace HeroesTest
