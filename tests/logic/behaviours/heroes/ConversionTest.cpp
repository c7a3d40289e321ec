/*
 * Checks how a hero takes over units and buildings of a hostile player. An accepted order links
 * the target to the hero; once the hero is in its convert state and in range, a time count runs
 * down turn by turn, and then the target changes to the hero's player. Orders are sent either
 * straight to the hero as events or as net commands in a player's name, the path used to show that
 * unfit targets are refused. The link on the hero is the state to watch: it appears with the order
 * and is gone after a conversion, a hit or an interruption.
 */
#include "logic/behaviours/heroes/AbilityWorld.h"

#include "core/Event.h"
#include "logic/behaviours/heroes/ConvertBuildingAbility.h"
#include "logic/behaviours/heroes/ConvertDorvainAbility.h"
#include "logic/behaviours/leaders/LeaderWorld.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HeroAbilitiesTest {

namespace {

using GGL::CConvertBuildingAbility;
using GGL::CConvertDorvainAbility;

constexpr uint32_t ConvertUnit = 0x16027;
constexpr uint32_t ConvertBuilding = 0x16023;
constexpr uint32_t Hurt = 0x1500E;
constexpr uint32_t Interrupted = 0x1600D;
constexpr uint32_t CommandConvertUnit = 0x1103F;
constexpr uint32_t CommandConvertBuilding = 0x1103D;

uint32_t UnitLink() {
    return GGL::ATTACHMENT_CONVERTER_DORVAIN.GetFixedID();
}

uint32_t BuildingLink() {
    return GGL::ATTACHMENT_CONVERTER_BUILDING.GetFixedID();
}

void Order(CAbilityWorld& w, uint32_t hero, uint32_t eventId, uint32_t target) {
    EGL::CEvent1Entity order(eventId, target);
    w.Send(hero, order);
}

// Looks the behaviour up on each call, so it can be used again right after a load. The result is
// dereferenced unchecked: the hero must exist and carry the ability.
CConvertDorvainAbility& Converter(CAbilityWorld& w, uint32_t hero) {
    return *BehaviorOf<CConvertDorvainAbility>(w.Entity(hero));
}

// Ticks until the hero is in the state; false after 10 turns.
bool TickInto(CAbilityWorld& w, uint32_t hero, int state) {
    for (int i = 0; i < 10; ++i) {
        // Tested before the turn runs, so a hero already in the state costs no turn and the caller
        // stops at the first turn that shows it. Tests that count turns exactly afterwards depend
        // on this.
        if (w.Entity(hero)->GetTaskState() == state)
            return true;
        w.world.Ticks(1);
    }
    // Catches a state reached by the tenth and last turn, which the loop itself no longer looks
    // at.
    return w.Entity(hero)->GetTaskState() == state;
}

// The units of the type that player owns.
size_t OwnedBy(CAbilityWorld& w, uint32_t type, int player) {
    size_t n = 0;
    for (uint32_t id : w.OfType(type))
        n += w.Entity(id)->GetPlayer() == player ? 1 : 0;
    return n;
}

// Speaks for player 1, so a hero that is meant to obey must belong to that player.
void SendCommand(CAbilityWorld& w, uint32_t id, uint32_t hero, uint32_t target) {
    EGL::CNetEvent2Entities command(id);
    command.entityId1 = hero;
    command.entityId2 = target;
    w.Command(command, 1);
}

}  // namespace

TEST(ConvertUnit, MaximumHealth200AtFactor50Takes100TurnsInRange) {
    CAbilityWorld w;
    const uint32_t hero = w.Hero({1000.0f, 1000.0f});
    const uint32_t unit = w.Unit({1200.0f, 1000.0f});
    Order(w, hero, ConvertUnit, unit);
    EXPECT_EQ(w.Charge(hero, CConvertDorvainAbility::AbilityId), 0);
    EXPECT_EQ(w.Held(hero, UnitLink()), unit);
    ASSERT_TRUE(TickInto(w, hero, CConvertDorvainAbility::ConvertState));
    // 200 health x factor 50 = 10000 ms; a turn takes off 100, which makes the 100 turns below.
    EXPECT_EQ(Converter(w, hero).timeToConvert, 10000);
    EXPECT_FALSE(Converter(w, hero).conversionNotStarted);
    w.world.Ticks(100);
    EXPECT_EQ(Converter(w, hero).timeToConvert, 0);
    // The count has reached 0, yet the unit still belongs to player 2: the change of owner comes
    // one turn later.
    EXPECT_EQ(w.Entity(unit)->GetPlayer(), 2);
    w.world.Ticks(1);
    // Counted by type and player instead of through the unit's old id, so the check doesn't depend
    // on the entity keeping that id.
    EXPECT_EQ(OwnedBy(w, w.unitType, 1), 1u);
    EXPECT_EQ(OwnedBy(w, w.unitType, 2), 0u);
    EXPECT_EQ(w.Held(hero, UnitLink()), 0u);
}

TEST(ConvertUnit, OutOfRangeTheCountPausesKeepingItsTimeAcrossASaveAndFactor0ConvertsAtOnce) {
    CAbilityWorld w;
    const uint32_t hero = w.Hero({1000.0f, 1000.0f});
    const uint32_t unit = w.Unit({1200.0f, 1000.0f});
    Order(w, hero, ConvertUnit, unit);
    ASSERT_TRUE(TickInto(w, hero, CConvertDorvainAbility::ConvertState));
    w.world.Ticks(10);
    EXPECT_EQ(Converter(w, hero).timeToConvert, 9000);
    // The running count has left this flag false. Setting it to true by hand means that a load
    // which merely started the behaviour afresh in its running state would be noticed.
    Converter(w, hero).conversionNotStarted = true;
    const uint32_t before = w.world.Checksum();
    std::string log;
    ASSERT_TRUE(w.world.SaveAndLoad(&log)) << log;
    w.MakeTaskLists();
    EXPECT_EQ(w.world.Checksum(), before);
    EXPECT_EQ(Converter(w, hero).timeToConvert, 9000);
    EXPECT_TRUE(Converter(w, hero).conversionNotStarted);
    EXPECT_EQ(w.Held(hero, UnitLink()), unit);
    // Put back, so that the rest of the test goes on with a count that has begun.
    Converter(w, hero).conversionNotStarted = false;
    w.Entity(unit)->SetPosition({2500.0f, 1000.0f});  // 1500 away: beyond the maximum range
    // Three turns in range would take off 300 and leave 8700; the unchanged 9000 shows the pause.
    w.world.Ticks(3);
    EXPECT_EQ(Converter(w, hero).timeToConvert, 9000);
    EXPECT_EQ(w.Held(hero, UnitLink()), unit);  // still held

    // Factor 0: the first state call converts.
    CConvertDorvainAbility& converter = Converter(w, hero);
    // Clearing the count by hand stands in for a factor of 0, under which health x factor gives 0
    // from the start.
    converter.timeToConvert = 0;
    w.Entity(unit)->SetPosition({1200.0f, 1000.0f});
    // Setting the state directly makes the single turn below a call of that state, with no walk
    // before it.
    w.Entity(hero)->SetTaskState(CConvertDorvainAbility::ConvertState);
    w.world.Ticks(1);
    EXPECT_EQ(OwnedBy(w, w.unitType, 1), 1u);
}

TEST(ConvertUnit, AHitBreaksOffAndAnInterruptionBeforeTheCountGivesTheChargeBack) {
    CAbilityWorld w;
    const uint32_t hero = w.Hero({1000.0f, 1000.0f});
    // 2000 away, farther than the 1500 treated as out of range above, and this test runs no turns.
    // The count therefore hasn't begun when the hit or the interruption arrives.
    const uint32_t unit = w.Unit({3000.0f, 1000.0f});
    std::vector<uint32_t> hurts;
    // Stores what the hero holds at the moment the hit is heard, so the order of dropping and
    // notifying is checked and not just the final state.
    w.Listen(hero, Hurt, [&](QN::CEvent*) { hurts.push_back(w.Held(hero, UnitLink())); });
    Order(w, hero, ConvertUnit, unit);
    EGL::CEvent1Entity hit(Hurt, unit);
    w.Send(hero, hit);
    EXPECT_EQ(w.Held(hero, UnitLink()), 0u);
    // The listener registered after the ability hears the hit twice: once from
    // the re-dispatch (the unit already dropped), once from the first round.
    EXPECT_EQ(hurts, (std::vector<uint32_t>{0u, 0u}));
    EXPECT_EQ(w.Charge(hero, CConvertDorvainAbility::AbilityId), 0);  // a hit refunds nothing

    // The first order used up the charge, and a hit gives nothing back, so it is filled by hand
    // for the second order.
    BehaviorOf<CConvertDorvainAbility>(w.Entity(hero))->secondsCharged = 30;
    Order(w, hero, ConvertUnit, unit);
    // With the charge at 0 here and no turn run before the last check, the 30 at the end can come
    // only from the refund.
    EXPECT_EQ(w.Charge(hero, CConvertDorvainAbility::AbilityId), 0);
    w.SendPlain(hero, Interrupted);
    EXPECT_EQ(w.Held(hero, UnitLink()), 0u);
    EXPECT_EQ(w.Charge(hero, CConvertDorvainAbility::AbilityId), 30);
}

TEST(ConvertUnit, RefusedOrdersKeepTheChargeAndTheChecksum) {
    // What each refused command names, and the run it must not change.
    auto run = [](bool withCommands) {
        CAbilityWorld w;
        const uint32_t hero = w.Hero({1000.0f, 1000.0f});
        const uint32_t plain = w.world.Create(w.plainHeroType, {1000.0f, 3000.0f}, 1);
        // A braced list is evaluated from left to right, so the units are created in the same
        // order in both runs. That keeps the runs comparable.
        std::vector<uint32_t> targets = {
            w.Unit({1300.0f, 1000.0f}, 3),                           // friendly
            w.Unit({1300.0f, 1200.0f}, 4),                           // neutral
            w.Unit({1300.0f, 1400.0f}, 0),                           // nobody's
            w.Unit({1300.0f, 1600.0f}, 1),                           // own
            w.world.Create(w.stiffUnitType, {1500.0f, 1000.0f}, 2),  // not convertible
            w.world.Create(w.houseType, {2500.0f, 2500.0f}, 2),      // not a unit
            w.Hero({1600.0f, 1000.0f}, 2),                           // an enemy hero: not convertible
            0u,
            99999u,
        };
        std::vector<uint32_t> sums;
        for (int turn = 0; turn < 20; ++turn) {
            // Nine targets take turns 0 to 8; the eleven turns after them give a delayed effect
            // time to reach the checksum.
            if (withCommands && turn < static_cast<int>(targets.size())) {
                SendCommand(w, CommandConvertUnit, hero, targets[static_cast<size_t>(turn)]);
                // Nothing is asked of this second hero directly; a trace left on it would show in
                // the checksums.
                SendCommand(w, CommandConvertUnit, plain, targets[static_cast<size_t>(turn)]);
                // Read before the turn runs, so the charge has had no time to refill and hide a
                // spent one.
                EXPECT_EQ(w.Charge(hero, CConvertDorvainAbility::AbilityId), 30) << turn;
                EXPECT_EQ(w.Held(hero, UnitLink()), 0u) << turn;
            }
            w.world.Ticks(1);
            sums.push_back(w.world.Checksum());
        }
        return sums;
    };
    const std::vector<uint32_t> quiet = run(false);
    EXPECT_EQ(run(true), quiet);
}

TEST(ConvertUnit, ASoldiersOrderConvertsItsLeadersWholeGroup) {
    // This world has leaders with soldiers but is not a CAbilityWorld, so the test puts together
    // its own hero type with the conversion ability.
    LeadersTest::CLeaderWorld w;
    auto heroProps = std::make_unique<GGL::CGLDorvainProps>();
    heroProps->entityClass = GGL::CDorvain::ClassId;
    heroProps->accessCategory = 1;
    heroProps->maxHealth = 500;
    auto convert = std::make_unique<GGL::CConvertDorvainAbilityProps>();
    convert->behaviorClass = CConvertDorvainAbility::ClassId;
    convert->conversionMaxRange = 1000.0f;
    // The props are complete before they are moved: the ability's into the hero's here, then the
    // hero's into the world. After a move the local pointer is empty and must not be used.
    heroProps->AddBehaviorProps(std::move(convert));
    const uint32_t heroType = w.world.AddType("PU_TestConverter", std::move(heroProps));
    const uint32_t hero = w.Create(heroType, {2000.0f, 2000.0f}, 1);
    const uint32_t leader = w.Group({2300.0f, 2000.0f}, 3, 2);
    const std::vector<uint32_t> soldiers = w.Soldiers(leader);
    ASSERT_EQ(soldiers.size(), 3u);
    // Names a soldier, while the link checked below goes to its leader; the group is converted
    // through the leader.
    EGL::CEvent1Entity order(ConvertUnit, soldiers[1]);
    w.Send(hero, order);
    EGL::CGLEEntity* heroEntity = w.world.Entity(hero);
    ASSERT_EQ(EGL::GetFirst(heroEntity->GetAttachable().LinksToEntities(), UnitLink()), leader);
    EXPECT_EQ(w.RunTask(hero, CConvertDorvainAbility::ConvertDorvainTask), 1);
    // Cleared after the task has run, so that a time set by the task could not replace the 0. The
    // two turns that follow are then enough for the conversion.
    BehaviorOf<CConvertDorvainAbility>(heroEntity)->timeToConvert = 0;
    w.Ticks(2);
    auto count = [](int player, uint32_t type) {
        int n = 0;
        EGL::CPlayerEntityIterator it(player, type);
        while (it.Next())
            ++n;
        return n;
    };
    const int leaders = count(1, w.leaderType);
    const int converted = count(1, w.soldierType);
    // Adds up both types for player 2, so a soldier or leader left behind by the conversion would
    // show here.
    const int kept = count(2, w.soldierType) + count(2, w.leaderType);
    EXPECT_EQ(leaders, 1);
    EXPECT_EQ(kept, 0);
    EXPECT_EQ(converted, 3);
}

TEST(ConvertBuilding, TakesAFinishedHostileBuildingEvenWithAnEmptyCharge) {
    CAbilityWorld w;
    const uint32_t hero = w.Hero({1000.0f, 1000.0f});
    const uint32_t house = w.world.Create(w.houseType, {2000.0f, 2000.0f}, 2);
    // The unit order spends a charge, but the building order is expected to work with none, and
    // the charge stays at 0.
    BehaviorOf<CConvertBuildingAbility>(w.Entity(hero))->secondsCharged = 0;
    Order(w, hero, ConvertBuilding, house);
    EXPECT_EQ(w.Held(hero, BuildingLink()), house);
    EXPECT_EQ(w.Charge(hero, CConvertBuildingAbility::AbilityId), 0);
    // Walk there, then 1000 health x 5 ms: 50 turns.
    int turns = 0;
    // The limit of 200 turns ends the loop if the hero never gets there; the assertion after it
    // then fails instead of the test hanging.
    while (w.Entity(hero)->GetTaskState() != CConvertBuildingAbility::ConvertState && turns < 200) {
        w.world.Ticks(1);
        ++turns;
    }
    ASSERT_LT(turns, 200);
    EXPECT_EQ(BehaviorOf<CConvertBuildingAbility>(w.Entity(hero))->timeToConvert, 5000);
    const uint32_t before = w.world.Checksum();
    std::string log;
    ASSERT_TRUE(w.world.SaveAndLoad(&log)) << log;
    w.MakeTaskLists();
    EXPECT_EQ(w.world.Checksum(), before);
    EXPECT_EQ(BehaviorOf<CConvertBuildingAbility>(w.Entity(hero))->timeToConvert, 5000);
    // 5000 at 100 a turn is 50 turns, plus one for the change of owner, as with units. Saving and
    // loading in between must not cost or add a turn.
    w.world.Ticks(51);
    EXPECT_EQ(OwnedBy(w, w.houseType, 1), 1u);
    EXPECT_EQ(OwnedBy(w, w.houseType, 2), 0u);
    EXPECT_EQ(w.Held(hero, BuildingLink()), 0u);
}

TEST(ConvertBuilding, RefusesFriendlyUnfinishedAndUnconvertibleBuildingsThroughTheCommandPath) {
    CAbilityWorld w;
    const uint32_t hero = w.Hero({1000.0f, 1000.0f});
    const uint32_t own = w.world.Create(w.houseType, {2000.0f, 2000.0f}, 1);
    const uint32_t friendly = w.world.Create(w.houseType, {3000.0f, 2000.0f}, 3);
    const uint32_t fort = w.world.Create(w.fortType, {2000.0f, 3000.0f}, 2);
    const uint32_t site = w.world.Create(w.houseType, {3000.0f, 3000.0f}, 2);
    // At half progress this hostile house differs from one that can be taken only by being
    // unfinished.
    GGL::CBuilding::FromEntity(w.Entity(site))->SetConstructionProgress(0.5f);
    const uint32_t unit = w.Unit({1200.0f, 1000.0f});
    // The last two are no buildings at all: a unit, and the id 0 that names no entity.
    for (uint32_t target : {own, friendly, fort, site, unit, 0u}) {
        SendCommand(w, CommandConvertBuilding, hero, target);
        EXPECT_EQ(w.Held(hero, BuildingLink()), 0u) << target;
    }
    // The hit breaks a running conversion off.
    const uint32_t house = w.world.Create(w.houseType, {1000.0f, 2500.0f}, 2);
    // The same command path accepts a finished hostile house, which shows that the refusals above
    // are due to their targets and not to the path.
    SendCommand(w, CommandConvertBuilding, hero, house);
    ASSERT_EQ(w.Held(hero, BuildingLink()), house);
    // Skips the walk, so the hit arrives while the hero is in the convert state.
    w.Entity(hero)->SetTaskState(CConvertBuildingAbility::ConvertState);
    EGL::CEvent1Entity hit(Hurt, unit);
    w.Send(hero, hit);
    EXPECT_EQ(w.Held(hero, BuildingLink()), 0u);
    // The state is back at 0 without a turn having run, so the handling of the hit resets it at
    // once.
    EXPECT_EQ(w.Entity(hero)->GetTaskState(), 0);
}

}  // namespace HeroAbilitiesTest
