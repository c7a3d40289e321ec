/*
 * Plays thieves, their victims and their hiding in a small simulated world, and checks links,
 * stocks, models and checksums against worked numbers. An order sets a link from thief to
 * building; the thief walks there, enters its theft state, and 50 turns later goods move from the
 * victim's stock to the thief, whose camouflage falls. A second order carries the goods to a
 * refuge, where they reach the thief's own player. Entities are named by id and looked up afresh
 * by the helpers, which matters once a load has rebuilt the world.
 */
#include "logic/behaviours/units/ThiefWorld.h"

#include "core/Event.h"
#include "logic/behaviours/units/ThiefBehavior.h"
#include "logic/behaviours/units/ThiefCamouflageBehavior.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ThiefTest {

namespace {

using GGL::CThiefBehavior;
using GGL::CThiefCamouflageBehavior;

constexpr int32_t Gold = 1;
constexpr int32_t Wood = 13;
const EGL::C2DVector HousePlace{1000.0f, 1000.0f};
const EGL::C2DVector ThiefPlace{1000.0f, 300.0f};

// The link a thief holds from an accepted steal order until the theft is over or the building is
// gone; the tests read 0 here as an order that was refused or has ended.
uint32_t TargetLink() {
    return GGL::ATTACHMENT_THIEF_TARGET_BUILDING.GetFixedID();
}

// The result is dereferenced unchecked, so the id must name a living entity whose type carries
// this behaviour.
CThiefBehavior& Thief(CThiefWorld& w, uint32_t id) {
    return *BehaviorOf<CThiefBehavior>(w.Entity(id));
}

CThiefCamouflageBehavior& Camouflage(CThiefWorld& w, uint32_t id) {
    return *BehaviorOf<CThiefCamouflageBehavior>(w.Entity(id));
}

// Dispatches the order straight to the thief, past the game logic's command queue, so its effect
// on the links can be read without a tick.
void Order(CThiefWorld& w, uint32_t thief, uint32_t eventId, uint32_t building) {
    EGL::CEvent1Entity order(eventId, building);
    w.Send(thief, order);
}

float Stock(CThiefWorld& w, int player, int32_t good) {
    return w.world.Player(player).resources.Get(good);
}

// Ticks until the thief sits in its theft state; the turns it took, -1 when it never did.
int TicksUntilStealing(CThiefWorld& w, uint32_t thief) {
    // Ticks before it looks, so the smallest result is 1 and callers test for more than 0. It
    // stops on the first turn the state is seen, which is why the callers can count the 50 turns
    // of the theft from its return.
    for (int turn = 1; turn <= 200; ++turn) {
        w.world.Ticks(1);
        if (w.Entity(thief)->GetTaskState() == CThiefBehavior::StealState)
            return turn;
    }
    return -1;
}

}  // namespace

// The maximum itself is never drawn: 10 to 20 gives 10 to 19, and 0 to 1 can only give 0 although
// it still uses the generator. Equal bounds return that number without a draw, and a maximum below
// the minimum gives 0.
TEST(ThiefAmount, DrawsBelowTheMaximumAndDrawsNothingWithoutARange) {
    // No entity is needed, but the static DrawAmount takes its numbers from the engine's random
    // seed, so a world has to exist.
    CThiefWorld w;
    EGL::CGLEGameLogic& engine = w.world.Engine();
    const struct {
        uint32_t minimum;
        uint32_t maximum;
        uint32_t low;
        uint32_t high;
        bool draws;
    } cases[] = {{10, 20, 10, 19, true}, {10, 5, 0, 0, false}, {1, 1, 1, 1, false}, {7, 7, 7, 7, false},
                 {0, 1, 0, 0, true}};
    for (const auto& c : cases) {
        // One slot for each amount that may come up: 10 to 19 gives ten. In 400 draws a given one
        // of ten equally likely values is missed with a chance of 0.9 to the power 400,
        // practically nil.
        std::vector<bool> seen(c.high - c.low + 1, false);
        for (int draw = 0; draw < 400; ++draw) {
            const uint32_t seed = engine.GetRandomSeed();
            const uint32_t amount = CThiefBehavior::DrawAmount(c.minimum, c.maximum);
            // Must stop the test on failure: an amount below the low bound would wrap around in
            // the unsigned index below.
            ASSERT_GE(amount, c.low) << c.minimum << " " << c.maximum;
            ASSERT_LE(amount, c.high) << c.minimum << " " << c.maximum;
            seen[amount - c.low] = true;
            // A changed seed shows that a number was drawn. A needless draw would shift later
            // random results, and so the checksums, even where the amount is right.
            EXPECT_EQ(engine.GetRandomSeed() != seed, c.draws) << c.minimum << " " << c.maximum;
        }
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_TRUE(seen[i]) << c.minimum << " " << c.maximum << " misses " << c.low + i;
    }
}

TEST(Thief, StealsAfterItsSecondsRevealsItselfAndBringsTheGoodsHome) {
    CThiefWorld w;
    w.world.Player(2).resources.Set(Gold, 100.0f);
    w.world.Player(1).resources.Set(Gold, 0.0f);
    const uint32_t house = w.Create(w.houseType, HousePlace, 2);
    const uint32_t refuge = w.Create(w.refugeType, {2500.0f, 1000.0f}, 1);
    const uint32_t thief = w.Create(w.thiefType, ThiefPlace, 1);
    EXPECT_TRUE(Camouflage(w, thief).IsCamouflaged());
    EXPECT_TRUE(w.AskBool(thief, GGL::KindQueries::IsThief));

    Order(w, thief, GGL::SabotageEvents::StealOrder, house);
    ASSERT_EQ(w.Held(thief, TargetLink()), house);
    ASSERT_GT(TicksUntilStealing(w, thief), 0);
    // The state has just been entered, so none of the 50 turns has counted yet.
    EXPECT_FLOAT_EQ(w.AskFloat(thief, GGL::SabotageEvents::StealProgress), 0.0f);
    EXPECT_TRUE(Camouflage(w, thief).IsCamouflaged());

    // The theft comes 50 turns after the task.
    w.world.Ticks(25);
    EXPECT_FLOAT_EQ(w.AskFloat(thief, GGL::SabotageEvents::StealProgress), 0.5f);
    w.world.Ticks(24);
    // 25 + 24 turns make 49 of 50, thus 0.98: the last turn before the theft, with nothing taken
    // so far.
    EXPECT_FLOAT_EQ(w.AskFloat(thief, GGL::SabotageEvents::StealProgress), 0.98f);
    EXPECT_EQ(Thief(w, thief).stolenAmount, 0u);
    w.world.Ticks(1);
    EXPECT_FLOAT_EQ(w.AskFloat(thief, GGL::SabotageEvents::StealProgress), 1.0f);
    const uint32_t amount = Thief(w, thief).stolenAmount;
    // The type steals from 10 up to, but not including, 20.
    EXPECT_GE(amount, 10u);
    EXPECT_LE(amount, 19u);
    EXPECT_EQ(w.AskInt(thief, GGL::SabotageEvents::StolenAmount), static_cast<int>(amount));
    EXPECT_EQ(w.AskInt(thief, GGL::SabotageEvents::StolenType), Gold);
    EXPECT_EQ(Thief(w, thief).robbedPlayerID, 2);
    EXPECT_FLOAT_EQ(Stock(w, 2, Gold), 100.0f - static_cast<float>(amount));
    EXPECT_EQ(w.Held(thief, TargetLink()), 0u);
    // Model 7 is the type's carryingModelID; it shows as long as the thief has goods on it.
    EXPECT_EQ(w.Entity(thief)->GetModel(), 7u);
    EXPECT_FALSE(Camouflage(w, thief).IsCamouflaged());
    EXPECT_TRUE(w.AskBool(thief, GGL::SabotageEvents::CarriesGoods));

    Order(w, thief, GGL::SabotageEvents::SecureOrder, refuge);
    // Stops on the turn the goods are handed over, so the checks below see that very turn; 300
    // turns bound the walk.
    for (int turn = 0; turn < 300 && Thief(w, thief).stolenAmount != 0; ++turn)
        w.world.Ticks(1);
    EXPECT_EQ(Thief(w, thief).stolenAmount, 0u);
    EXPECT_EQ(Thief(w, thief).stolenType, 0);
    EXPECT_EQ(Thief(w, thief).robbedPlayerID, 0);
    EXPECT_FLOAT_EQ(Stock(w, 1, Gold), static_cast<float>(amount));
    // The loop ended as soon as the amount fell to 0. One more turn lets the list go on to the
    // task after the delivery, which puts the ordinary model back.
    w.world.Ticks(1);
    EXPECT_EQ(w.Entity(thief)->GetModel(), 0u);
}

TEST(Thief, ACarryingThiefPaysItsNewVictimFirstAndAVictimWithoutTheGoodLosesNothing) {
    // Carrying wood, the thief robs a house whose owner has gold: the owner gets the wood.
    {
        CThiefWorld w;
        w.world.Player(2).resources.Set(Gold, 100.0f);
        w.world.Player(2).resources.Set(Wood, 0.0f);
        const uint32_t house = w.Create(w.houseType, HousePlace, 2);
        const uint32_t thief = w.Create(w.thiefType, ThiefPlace, 1);
        Thief(w, thief).stolenAmount = 5;
        Thief(w, thief).stolenType = Wood;
        // Player 4 is not the owner of the house, so the 5 wood turning up at player 2 prove that
        // the new victim is paid and not the earlier one.
        Thief(w, thief).robbedPlayerID = 4;
        Order(w, thief, GGL::SabotageEvents::StealOrder, house);
        ASSERT_GT(TicksUntilStealing(w, thief), 0);
        w.world.Ticks(50);
        EXPECT_FLOAT_EQ(Stock(w, 2, Wood), 5.0f);
        EXPECT_EQ(Thief(w, thief).stolenType, Gold);
        EXPECT_GE(Thief(w, thief).stolenAmount, 10u);
    }
    // A victim holding nothing of the good: nothing taken, the thief stays hidden.
    {
        CThiefWorld w;
        w.world.Player(2).resources.Clear();
        const uint32_t house = w.Create(w.houseType, HousePlace, 2);
        const uint32_t thief = w.Create(w.thiefType, ThiefPlace, 1);
        Order(w, thief, GGL::SabotageEvents::StealOrder, house);
        ASSERT_GT(TicksUntilStealing(w, thief), 0);
        w.world.Ticks(50);
        EXPECT_EQ(Thief(w, thief).stolenAmount, 0u);
        // The link goes even when the theft brings nothing, so the thief is not left bound to the
        // house.
        EXPECT_EQ(w.Held(thief, TargetLink()), 0u);
        EXPECT_TRUE(Camouflage(w, thief).IsCamouflaged());
        EXPECT_EQ(w.Entity(thief)->GetModel(), 0u);
        // Looks at goods 1 to 17 one by one, since a stock pushed below zero in a single good
        // would be just as wrong as a payment.
        for (int good = 1; good <= 17; ++good)
            EXPECT_EQ(Stock(w, 2, good), 0.0f) << good;
    }
}

TEST(Thief, OrdersFromPeersNeedAHostileBuildingOrARefuge) {
    CThiefWorld w;
    const uint32_t thief = w.Create(w.thiefType, ThiefPlace, 1);
    const uint32_t own = w.Create(w.houseType, {1000.0f, 2000.0f}, 1);
    const uint32_t friendly = w.Create(w.houseType, {2000.0f, 2000.0f}, 3);
    const uint32_t neutral = w.Create(w.houseType, {2000.0f, 1000.0f}, 4);
    const uint32_t hostileRefuge = w.Create(w.refugeType, {3000.0f, 1000.0f}, 2);
    const uint32_t house = w.Create(w.houseType, {3000.0f, 2000.0f}, 2);
    const uint32_t unit = w.Create(w.soldierType, {500.0f, 500.0f}, 2);
    // A refused order must leave the task list as it was, not only the link: a thief already at
    // work may not be interrupted by it.
    const uint32_t listBefore = w.Entity(thief)->GetTaskListID();
    // In turn: its own player's house, a friend's, one of a player with no diplomacy set, a refuge
    // although its owner is hostile, a unit instead of a building, no entity, and an id that was
    // not handed out.
    for (const uint32_t target : {own, friendly, neutral, hostileRefuge, unit, 0u, 9999u}) {
        Order(w, thief, GGL::SabotageEvents::StealOrder, target);
        EXPECT_EQ(w.Held(thief, TargetLink()), 0u) << target;
        EXPECT_EQ(w.Entity(thief)->GetTaskListID(), listBefore) << target;
    }
    // Securing needs a refuge: the hostile house, the thief's own residence, a unit and id 0 all
    // fail.
    for (const uint32_t target : {house, own, unit, 0u}) {
        Order(w, thief, GGL::SabotageEvents::SecureOrder, target);
        EXPECT_EQ(w.Held(thief, GGL::ATTACHMENT_THIEF_SECURE_BUILDING.GetFixedID()), 0u) << target;
    }
    // The player command lets one thief per building.
    const uint32_t second = w.Create(w.thiefType, {1500.0f, 300.0f}, 1);
    // The thieves are taken in this order, so the first gets the house and the second finds it
    // spoken for.
    for (const uint32_t who : {thief, second}) {
        EGL::CNetEvent2Entities command(0x11043);
        command.entityId1 = who;
        command.entityId2 = house;
        // Both thieves belong to player 1, so the sender has the right to command them and only
        // the taken building can stop the second.
        command.SetSender(1);
        w.world.Logic().PostEvent(command);
    }
    EXPECT_EQ(w.Held(thief, TargetLink()), house);
    EXPECT_EQ(w.Held(second, TargetLink()), 0u);
    // Losing the link by the building's end sends the thief idle.
    w.Entity(house)->Kill(false);
    w.world.Ticks(1);
    EXPECT_EQ(w.Held(thief, TargetLink()), 0u);
}

TEST(ThiefCamouflage, HidesAgainAfterItsSecondsUnseenAndADiscovererRestartsTheWait) {
    CThiefWorld w;
    const uint32_t thief = w.Create(w.thiefType, {2000.0f, 2000.0f}, 1);
    CThiefCamouflageBehavior& hide = Camouflage(w, thief);
    // The 3 is the type's durationSeconds and the 10 below its rechargeTimeSeconds.
    EXPECT_EQ(hide.secondsLeftCamouflaged, 3);
    EXPECT_EQ(w.Charge(thief, CThiefCamouflageBehavior::AbilityId), 10);

    // Hidden and unseen, the seconds do not run out.
    for (int second = 0; second < 5; ++second)
        hide.OnSecondPassed();
    EXPECT_EQ(hide.secondsLeftCamouflaged, 3);

    w.SendPlain(thief, GGL::HeroEvents::Revealed);
    EXPECT_FALSE(hide.IsCamouflaged());
    hide.OnSecondPassed();
    hide.OnSecondPassed();
    EXPECT_FALSE(hide.IsCamouflaged());
    // The third second after the reveal completes the wait of 3 and the thief hides again.
    hide.OnSecondPassed();
    EXPECT_TRUE(hide.IsCamouflaged());
    EXPECT_EQ(hide.secondsLeftCamouflaged, 3);

    // Revealed again; a discoverer passing at the second second starts the wait anew.
    w.SendPlain(thief, GGL::HeroEvents::Revealed);
    hide.OnSecondPassed();
    hide.OnSecondPassed();
    // A military unit of hostile player 2, 300 away and so within the discovery range of 500.
    const uint32_t soldier = w.Create(w.soldierType, {2300.0f, 2000.0f}, 2);
    // Would have been the third second and hidden the thief. With the soldier near, the wait
    // starts over and this call counts as its first second, so two more are needed once the
    // soldier is gone.
    hide.OnSecondPassed();
    w.Entity(soldier)->Kill(false);
    w.world.Ticks(1);
    hide.OnSecondPassed();
    EXPECT_FALSE(hide.IsCamouflaged());
    hide.OnSecondPassed();
    EXPECT_TRUE(hide.IsCamouflaged());

    // A discoverer finds a hidden thief; the wait starts at once.
    w.Create(w.soldierType, {2300.0f, 2000.0f}, 2);
    hide.OnSecondPassed();
    EXPECT_FALSE(hide.IsCamouflaged());
    // The second that uncovers the thief already counts: 3 less 1 leaves 2.
    EXPECT_EQ(hide.secondsUntilCamouflaged, 2u);
}

// A new thief starts camouflaged, yet with goods on it the first second already finds it in the
// open. Six seconds are twice the usual wait, so it would have hidden by then.
TEST(ThiefCamouflage, ACarryingThiefNeverHides) {
    CThiefWorld v;
    const uint32_t carrier = v.Create(v.thiefType, {2000.0f, 2000.0f}, 1);
    Thief(v, carrier).stolenAmount = 3;
    Thief(v, carrier).stolenType = Gold;
    for (int second = 0; second < 6; ++second) {
        Camouflage(v, carrier).OnSecondPassed();
        EXPECT_FALSE(Camouflage(v, carrier).IsCamouflaged()) << second;
    }
}

TEST(Thief, ASaveDuringATheftEndsItAtOnceAndRunsRepeat) {
    auto run = [](bool save) {
        CThiefWorld w;
        w.world.Player(2).resources.Set(Gold, 100.0f);
        const uint32_t house = w.Create(w.houseType, HousePlace, 2);
        const uint32_t thief = w.Create(w.thiefType, ThiefPlace, 1);
        Order(w, thief, GGL::SabotageEvents::StealOrder, house);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda
        // returns the checksums.
        EXPECT_GT(TicksUntilStealing(w, thief), 0);
        // Ten of the 50 turns are gone, so the save falls in the middle of the theft.
        w.world.Ticks(10);
        if (save) {
            std::string log;
            EXPECT_TRUE(w.world.SaveAndLoad(&log)) << log;
            // Has to come before the next tick, or the thief would go on with an empty task list.
            w.AfterLoad();
            // The countdown is not saved: the theft ends on the next turn.
            EXPECT_EQ(Thief(w, thief).turnsToSteal, 0u);
            w.world.Ticks(1);
            EXPECT_GE(Thief(w, thief).stolenAmount, 10u);
        }
        std::vector<uint32_t> sums;
        // Without a save 40 turns of the theft remain, so 80 are enough to see it through and the
        // amount is checked on both ways.
        for (int turn = 0; turn < 80; ++turn) {
            w.world.Ticks(1);
            sums.push_back(w.world.Checksum());
        }
        EXPECT_GE(Thief(w, thief).stolenAmount, 10u);
        EXPECT_EQ(Thief(w, thief).robbedPlayerID, 2);
        return sums;
    };
    // A run is compared only with one of its own kind: after a load the theft ends early, so saved
    // and unsaved runs differ by design.
    EXPECT_EQ(run(false), run(false));
    EXPECT_EQ(run(true), run(true));
}

}  // namespace ThiefTest
