/*
 * Tests whom a camouflaged hero is hidden from, how long that lasts and what ends it early. Each
 * test orders a hero into hiding and then reads the behaviour directly, asks by event, or asks
 * through the slot as a given player. The behaviour counts whole seconds down, ten turns each, and
 * a count of 0 means visible, so tests set that counter to reach a state quickly.
 */
#include "logic/behaviours/heroes/CamouflageBehavior.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/behaviours/heroes/HeroWorld.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/WeatherHandler.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"

#include <gtest/gtest.h>

namespace HeroesTest {

namespace {

using GGL::CCamouflageBehavior;
using GGL::SSlotArgsCamouflage;

// Plain pointers into the world, good until the hero is removed or a game is loaded.
struct CHidden {
    CCamouflageBehavior* camouflage;
    EGL::CGLEEntity* hero;
};

// The order is dispatched, not queued, so the hero is already hidden on return without a tick.
CHidden HiddenHero(CHeroWorld& w, EGL::C2DVector at) {
    EGL::CGLEEntity* hero = w.Entity(w.Hero(at, 1));
    QN::CEvent order(GGL::HeroEvents::Camouflage);
    hero->DispatchEvent(order);
    return {BehaviorOf<CCamouflageBehavior>(hero), hero};
}

// Answers for one asking player, as the hiding depends on who looks. If the slot has the wrong
// type the expectation fails and the untouched default arguments come back, so the test goes on
// without a crash.
SSlotArgsCamouflage AskSlot(EGL::CGLEEntity* hero, int32_t player) {
    SSlotArgsCamouflage args;
    args.askingPlayer = player;
    auto* slot = dynamic_cast<GGL::ICamouflageSlot*>(hero->GetBehaviorSlot(BehaviorOf<CCamouflageBehavior>(hero)->GetSlotIndex()));
    EXPECT_NE(slot, nullptr);
    if (slot)
        slot->GetArgs(&args);
    return args;
}

// If nothing handles the event, the result is the query's initial value.
bool AskBool(EGL::CGLEEntity* entity, uint32_t id) {
    EGL::CEventGetValueBool query(id);
    entity->DispatchEvent(query);
    return query.GetValue();
}

}  // namespace

TEST(Camouflage, HiddenFromNeutralAndHostileOnlyAndNeverFromAbsentPlayers) {
    CHeroWorld w;
    w.world.SetDiplomacy(1, 2, GGL::DiplomacyFriendly);
    w.world.SetDiplomacy(1, 3, GGL::DiplomacyNeutral);
    w.world.SetDiplomacy(1, 4, GGL::DiplomacyHostile);
    const CHidden h = HiddenHero(w, {2000, 2000});
    ASSERT_TRUE(h.camouflage->IsCamouflaged());
    EXPECT_TRUE(AskBool(h.hero, GGL::HeroEvents::IsCamouflaged));
    EXPECT_TRUE(AskBool(h.hero, GGL::BattleEvents::Camouflaged));

    // Hidden from neutral player 3 and hostile player 4, but not from the owner or friendly player
    // 2. The numbers 0, 9 and -1 lie outside players 1 to 8 and must get a plain no instead of a
    // diplomacy lookup gone wrong.
    const struct {
        int32_t player;
        bool hidden;
        bool owner;
    } cases[] = {{1, false, true}, {2, false, false}, {3, true, false}, {4, true, false},
                 {0, false, false}, {9, false, false}, {-1, false, false}};
    for (const auto& c : cases) {
        const SSlotArgsCamouflage args = AskSlot(h.hero, c.player);
        EXPECT_EQ(args.hiddenFromPlayer, c.hidden) << c.player;
        EXPECT_EQ(args.askerIsOwner, c.owner) << c.player;
    }
    // Visible to everybody once it ends.
    h.camouflage->secondsLeftCamouflaged = 0;
    EXPECT_FALSE(AskSlot(h.hero, 4).hiddenFromPlayer);
    // Even the owner gets false here: the flag is tied to a running camouflage, not to ownership
    // alone.
    EXPECT_FALSE(AskSlot(h.hero, 1).askerIsOwner);
}

TEST(Camouflage, LastsTheDurationAndEndsOnAnAttackOrderOrAHit) {
    CHeroWorld w;
    const CHidden h = HiddenHero(w, {2000, 2000});
    EGL::CEventGetValueInt duration(GGL::HeroEvents::CamouflageDuration);
    h.hero->DispatchEvent(duration);
    EXPECT_EQ(duration.GetValue(), 10);
    // 90 turns are 9 of the 10 seconds, which leaves 1 and the hero still hidden; the next 10
    // turns bring it to 0.
    w.world.Ticks(90);
    EXPECT_EQ(h.camouflage->secondsLeftCamouflaged, 1);
    EXPECT_TRUE(h.camouflage->IsCamouflaged());
    w.world.Ticks(10);
    EXPECT_FALSE(h.camouflage->IsCamouflaged());

    for (uint32_t reveal : {GGL::BattleEvents::Attack, GGL::BattleEvents::AttackedBy}) {
        // Set anew for each event, since the countdown above and the previous round both leave it
        // at 0.
        h.camouflage->secondsLeftCamouflaged = 5;
        // Carries entity id 0, so the reveal may not depend on finding the other entity.
        EGL::CEvent1Entity event(reveal, 0);
        h.hero->DispatchEvent(event);
        EXPECT_EQ(h.camouflage->secondsLeftCamouflaged, 0) << reveal;
    }
}

TEST(Camouflage, MilitaryUnitsOfNonFriendsDiscoverWithinTheWeatherScaledRange) {
    // The limit itself still discovers: 500 does and 501 does not in weather 2, 1000 and 1001
    // likewise in weather 1. In weather 3 the range reaches at least 1900. The soldiers of a
    // friend and of the owner stay blind even at 300.
    const struct {
        int player;
        int32_t diplomacy;
        int32_t weather;
        float distance;
        bool discovered;
    } cases[] = {
        {2, GGL::DiplomacyHostile, 2, 500.0f, true},   {2, GGL::DiplomacyHostile, 2, 501.0f, false},
        {2, GGL::DiplomacyNeutral, 1, 1000.0f, true},  {2, GGL::DiplomacyNeutral, 1, 1001.0f, false},
        {2, GGL::DiplomacyFriendly, 1, 300.0f, false}, {1, GGL::DiplomacyFriendly, 1, 300.0f, false},
        {2, GGL::DiplomacyHostile, 3, 1900.0f, true},
    };
    for (const auto& c : cases) {
        CHeroWorld w;
        // Player 1 owns the hero, and the relation to oneself is not set.
        if (c.player != 1)
            w.world.SetDiplomacy(1, c.player, c.diplomacy);
        w.world.Logic().GetWeatherHandler()->SetWeatherState(c.weather);
        const CHidden h = HiddenHero(w, {2000, 2000});
        w.Soldier({2000 + c.distance, 2000}, c.player);
        // One second, enough for a discovery check, and far short of the 10 seconds after which
        // the camouflage would end by itself.
        w.world.Ticks(10);
        EXPECT_EQ(!h.camouflage->IsCamouflaged(), c.discovered)
            << c.player << " " << c.diplomacy << " " << c.weather << " " << c.distance;
    }
}

TEST(Camouflage, SecondsLeftSurviveSaveAndLoad) {
    CHeroWorld w;
    const CHidden h = HiddenHero(w, {2000, 2000});
    const uint32_t id = h.hero->GetID();
    // Differs from the 10 a fresh camouflage starts with, so a 6 after loading can only come from
    // the save.
    h.camouflage->secondsLeftCamouflaged = 6;
    std::string log;
    ASSERT_TRUE(w.world.SaveAndLoad(&log)) << log;
    w.SetRules();
    // Looked up again by id, because the pointers in h belong to the state before the load.
    EGL::CGLEEntity* hero = w.Entity(id);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(BehaviorOf<CCamouflageBehavior>(hero)->secondsLeftCamouflaged, 6);
    EXPECT_TRUE(AskSlot(hero, 3).hiddenFromPlayer);
}

}  // namespace HeroesTest
