/*
 * Drives two hero abilities, the circular attack and the fear effect, in a small simulated world
 * and checks damage, choice of targets, held links and saved state. A test builds its own
 * CAbilityWorld, places a hero and units, sends the order event straight to the hero and runs a
 * few turns before it reads health, walk orders or links. The number of TerrorLink attachments on
 * the hero stands for the units it holds in fear. Listeners must be registered before the order
 * goes out, because they record only what is dispatched after that.
 */
#include "logic/behaviours/heroes/AbilityWorld.h"

#include "core/Event.h"
#include "logic/behaviours/heroes/CircularAttack.h"
#include "logic/behaviours/heroes/InflictFearAbility.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Players.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/DorvainProps.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <gtest/gtest.h>

#include <vector>

namespace HeroAbilitiesTest {

namespace {

using GGL::CCircularAttack;
using GGL::CInflictFearAbility;

constexpr uint32_t CircularOrder = 0x16022;
constexpr uint32_t FearOrder = 0x16026;
constexpr uint32_t WalkOrder = 0x11002;

uint32_t TerrorLink() {
    return GGL::ATTACHMENT_INFLICTOR_TERRORIZED.GetFixedID();
}

// The walk orders a unit hears.
struct CWalks {
    std::vector<EGL::C2DVector> targets;
    // The handler captures this, so the object must stay at its address while walk events can
    // still reach the unit. An event with the walk id but another class fails the cast and isn't
    // recorded.
    void Listen(CAbilityWorld& w, uint32_t unit) {
        w.Listen(unit, WalkOrder, [this](QN::CEvent* event) {
            if (auto* walk = dynamic_cast<EGL::CEventPosition*>(event))
                targets.push_back(walk->GetPosition());
        });
    }
};

}  // namespace

TEST(CircularAttack, DamageIsFactoredLessTheArmourAndNeverBelowZero) {
    CAbilityWorld w;
    const uint32_t hero = w.Hero({2000.0f, 2000.0f});
    CCircularAttack& attack = *BehaviorOf<CCircularAttack>(w.Entity(hero));
    const uint32_t unit = w.Unit({2200.0f, 2000.0f});
    EXPECT_EQ(attack.DamageTo(*w.Entity(unit)), 65);  // 50 x 1.5 - 10
    const uint32_t stiff = w.world.Create(w.stiffUnitType, {2200.0f, 2200.0f}, 2);
    // The armour sits in the type's props, not in the entity, so the const has to be cast away to
    // change it for this unit.
    auto& props = const_cast<GGL::CGLDorvainProps&>(*static_cast<const GGL::CGLDorvainProps*>(
        w.Entity(stiff)->GetTypeProps()));
    // 80 is more than the factored 50 x 1.5 = 75; plain subtraction would give -5, so the 0 below
    // shows the lower bound.
    props.armorAmount = 80;
    EXPECT_EQ(attack.DamageTo(*w.Entity(stiff)), 0);
}

TEST(CircularAttack, HitsOnlyPresentHostilePlayersWithinRange) {
    CAbilityWorld w;
    const uint32_t hero = w.Hero({2000.0f, 2000.0f});
    // Apart from far, 1500 away, the spared units stand 300 to about 424 from the hero, nearer
    // than the house at 700 that is hit. Range therefore can't explain why they are spared; the
    // owner does.
    const uint32_t hostile = w.Unit({2300.0f, 2000.0f}, 2);
    const uint32_t house = w.world.Create(w.houseType, {2000.0f, 2700.0f}, 2);
    const uint32_t far = w.Unit({3500.0f, 2000.0f}, 2);
    const uint32_t friendly = w.Unit({1700.0f, 2000.0f}, 3);
    const uint32_t neutral = w.Unit({2000.0f, 1700.0f}, 4);
    const uint32_t nobody = w.Unit({2300.0f, 2300.0f}, 0);
    const uint32_t own = w.Unit({1700.0f, 1700.0f}, 1);
    const uint32_t absent = w.Unit({2300.0f, 1700.0f}, 6);
    // The player goes after its unit was made, and the next check makes sure the unit is still
    // there. Without it the health check below would have no entity to read.
    ASSERT_TRUE(w.world.Engine().GetPlayers()->RemovePlayer(6));
    ASSERT_NE(w.Entity(absent), nullptr);
    w.SendPlain(hero, CircularOrder);
    // The charge is spent inside the dispatch, before a turn has run; the damage is looked for
    // after two turns.
    EXPECT_EQ(w.Charge(hero, CCircularAttack::AbilityId), 0);
    w.world.Ticks(2);
    EXPECT_EQ(w.Entity(hostile)->GetHealth(), 200 - 65);
    EXPECT_LT(w.Entity(house)->GetHealth(), 1000);
    for (uint32_t id : {far, friendly, neutral, nobody, own, absent})
        EXPECT_EQ(w.Entity(id)->GetHealth(), 200) << id;
}

// The order is paid for though no attack follows: the hostile unit at 300 keeps its 200 health.
// The fear order to the same hero likewise costs its charge and leaves no link.
TEST(CircularAttack, WithoutABattleBehaviourTheChargeIsSpentOnly) {
    CAbilityWorld w;
    const uint32_t hero = w.world.Create(w.plainHeroType, {2000.0f, 2000.0f}, 1);
    const uint32_t hostile = w.Unit({2300.0f, 2000.0f}, 2);
    w.SendPlain(hero, CircularOrder);
    w.world.Ticks(2);
    EXPECT_EQ(w.Charge(hero, CCircularAttack::AbilityId), 0);
    EXPECT_EQ(w.Entity(hostile)->GetHealth(), 200);
    w.SendPlain(hero, FearOrder);
    w.world.Ticks(2);
    EXPECT_EQ(w.Charge(hero, CInflictFearAbility::AbilityId), 0);
    EXPECT_EQ(w.HeldCount(hero, TerrorLink()), 0u);
}

TEST(InflictFear, HostileUnitsFleeAndAreHeldForTheDurationButTheFearlessStay) {
    CAbilityWorld w;
    const uint32_t hero = w.Hero({2000.0f, 2000.0f});
    const uint32_t onSpot = w.Unit({2000.0f, 2000.0f});
    const uint32_t east = w.Unit({2300.0f, 2000.0f});
    const uint32_t fearless = w.world.Create(w.fearlessType, {1700.0f, 2000.0f}, 2);
    const uint32_t friendly = w.Unit({2000.0f, 2300.0f}, 3);
    CWalks spot, away, brave, friend_;
    spot.Listen(w, onSpot);
    away.Listen(w, east);
    brave.Listen(w, fearless);
    friend_.Listen(w, friendly);
    w.SendPlain(hero, FearOrder);
    w.world.Ticks(2);
    ASSERT_EQ(spot.targets.size(), 1u);
    // Hero and unit share one position, which gives no direction to flee in. The test pins just
    // the quadrant: neither coordinate may drop below 2000.
    EXPECT_GE(spot.targets[0].x, 2000.0f);
    EXPECT_GE(spot.targets[0].y, 2000.0f);
    ASSERT_EQ(away.targets.size(), 1u);
    EXPECT_FLOAT_EQ(away.targets[0].x, 3300.0f);  // 1000 on from the unit, on the cell grid
    EXPECT_FLOAT_EQ(away.targets[0].y, 2000.0f);
    EXPECT_TRUE(brave.targets.empty());
    EXPECT_TRUE(friend_.targets.empty());
    // The two links belong to onSpot and east; the fearless and the friendly unit are not held.
    EXPECT_EQ(w.HeldCount(hero, TerrorLink()), 2u);

    // "FlightDuration" 3: released at the fourth second.
    for (int second = 1; second <= 3; ++second) {
        // The second is dispatched by hand with no turns in between, so one pass of the loop is
        // one step of the countdown.
        w.SendPlain(hero, EGL::EventId::EverySecond);
        EXPECT_EQ(w.HeldCount(hero, TerrorLink()), 2u) << second;
    }
    w.SendPlain(hero, EGL::EventId::EverySecond);
    EXPECT_EQ(w.HeldCount(hero, TerrorLink()), 0u);
}

TEST(InflictFear, TheHerosFallReleasesAndSecondsSurviveSaveAndLoad) {
    CAbilityWorld w;
    const uint32_t hero = w.Hero({2000.0f, 2000.0f});
    w.Unit({2300.0f, 2000.0f});
    w.SendPlain(hero, FearOrder);
    w.world.Ticks(2);
    ASSERT_EQ(w.HeldCount(hero, TerrorLink()), 1u);
    // Written by hand so that the value after loading must come from the save. The checksum is
    // taken after this write, or it would describe a different state.
    BehaviorOf<CInflictFearAbility>(w.Entity(hero))->secondsRemaining = 2;
    const uint32_t before = w.world.Checksum();
    std::string log;
    ASSERT_TRUE(w.world.SaveAndLoad(&log)) << log;
    w.MakeTaskLists();
    EXPECT_EQ(w.world.Checksum(), before);
    EXPECT_EQ(BehaviorOf<CInflictFearAbility>(w.Entity(hero))->secondsRemaining, 2);
    EXPECT_EQ(w.HeldCount(hero, TerrorLink()), 1u);
    // Sends the event alone, without hurting the hero; the release happens within the dispatch, as
    // no turn follows.
    w.SendPlain(hero, EGL::EventId::HealthReachedZero);
    EXPECT_EQ(w.HeldCount(hero, TerrorLink()), 0u);
}

TEST(InflictFear, WithoutAFreeCellWithin2500TheUnitStaysButIsOrderedAndHeld) {
    // A pocket of open ground in a sea of walls; the flight ends deep in the walls.
    std::vector<std::string> rows(100, std::string(100, '#'));
    for (int y = 10; y <= 12; ++y)
        rows[static_cast<size_t>(y)].replace(10, 3, "...");
    CAbilityWorld w(rows);
    const uint32_t hero = w.Hero({1000.0f, 1100.0f});
    const uint32_t unit = w.Unit({1100.0f, 1100.0f});
    // From x = 1100 the flight aims at x = 7100, some 5800 from the pocket and far beyond 2500.
    // With the 1000 of the earlier test it would aim at 2100, near enough for a cell of the pocket
    // to be found.
    TypeBehaviorProps<GGL::CInflictFearAbilityProps>(w.heroType).flightDistance = 6000.0f;
    CWalks walks;
    walks.Listen(w, unit);
    w.SendPlain(hero, FearOrder);
    w.world.Ticks(2);
    ASSERT_EQ(walks.targets.size(), 1u);
    // The walk order is still sent, but to the place where the unit already stands.
    EXPECT_FLOAT_EQ(walks.targets[0].x, 1100.0f);
    EXPECT_FLOAT_EQ(walks.targets[0].y, 1100.0f);
    EXPECT_EQ(w.HeldCount(hero, TerrorLink()), 1u);
}

}  // namespace HeroAbilitiesTest
