/*
 * Plays out sabotage with kegs: a thief walks to a building, places a keg and arms it, and the keg
 * blows, is disarmed or goes when the thief is interrupted. Orders reach the thief as events, and
 * the tests follow it through its task state, through the attachments that link thief, keg and
 * building, and through queries. Where no thief is needed, a keg is armed by events alone, which
 * gives exact turn counts. Seconds become turns of 100 ms: by default 50 to arm or disarm and 30
 * until the blast.
 */
#include "logic/behaviours/units/ThiefWorld.h"

#include "core/Event.h"
#include "logic/behaviours/heroes/KegBehavior.h"
#include "logic/behaviours/heroes/KegPlacerBehavior.h"
#include "logic/engine/Attachable.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/ResourceEventIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ThiefTest {

namespace {

using GGL::CKegBehavior;
using GGL::CKegPlacerBehavior;

const EGL::C2DVector HousePlace{1000.0f, 1000.0f};
// 700 away from the house, so a place order begins with a walk; the interruption test relies on
// that.
const EGL::C2DVector ThiefPlace{1000.0f, 300.0f};

uint32_t Link(const GGL::CStaticAttachmentTypeID& type) {
    return type.GetFixedID();
}

// Returns a reference, so the thief must exist and carry the behaviour.
CKegPlacerBehavior& Placer(CThiefWorld& w, uint32_t thief) {
    return *BehaviorOf<CKegPlacerBehavior>(w.Entity(thief));
}

CKegBehavior* Keg(CThiefWorld& w, uint32_t keg) {
    return BehaviorOf<CKegBehavior>(w.Entity(keg));
}

void Order(CThiefWorld& w, uint32_t thief, uint32_t eventId, uint32_t target) {
    EGL::CEvent1Entity order(eventId, target);
    w.Send(thief, order);
}

// A keg of the player set against the building and armed at once.
uint32_t ArmedKeg(CThiefWorld& w, EGL::C2DVector at, int player, uint32_t building) {
    const uint32_t keg = w.Create(w.kegType, at, player);
    // The target is told before the keg is armed. Building 0 stands for a keg without a target.
    GGL::CEventKegInfo info(GGL::SabotageEvents::KegTargetInfo, building);
    w.Send(keg, info);
    w.SendPlain(keg, GGL::SabotageEvents::Armed);
    return keg;
}

// Counts turns from 1 and gives up with -1 after 300, which is why callers test for more than 0.
// The state is read after each turn, so the entity must live that long.
int TicksUntilState(CThiefWorld& w, uint32_t id, int state) {
    for (int turn = 1; turn <= 300; ++turn) {
        w.world.Ticks(1);
        if (w.Entity(id)->GetTaskState() == state)
            return turn;
    }
    return -1;
}

}  // namespace

TEST(KegPlacer, ArmsFiftyTurnsAndTheKegBlowsHalfTheBuildingAway) {
    CThiefWorld w;
    const uint32_t house = w.Create(w.houseType, HousePlace, 2);
    const uint32_t thief = w.Create(w.thiefType, ThiefPlace, 1);
    // No arming under way reads as finished, not as zero: the value is 1 before the order, 0 when
    // arming starts and 1 again afterwards.
    EXPECT_FLOAT_EQ(w.AskFloat(thief, GGL::SabotageEvents::ArmingProgress), 1.0f);
    Order(w, thief, GGL::SabotageEvents::PlaceKegOrder, house);
    // The charge is spent when the order is accepted, before the thief has walked or placed
    // anything.
    EXPECT_EQ(w.Charge(thief, CKegPlacerBehavior::AbilityId), 0);
    EXPECT_EQ(w.Held(thief, Link(GGL::ATTACHMENT_THIEF_KEG_TARGET)), house);

    ASSERT_GT(TicksUntilState(w, thief, CKegPlacerBehavior::ArmingState), 0);
    const std::vector<uint32_t> kegs = w.OfType(w.kegType);
    ASSERT_EQ(kegs.size(), 1u);
    const uint32_t keg = kegs[0];
    // Placing the keg hands the target over: the keg now links to the building, and the thief
    // drops its own target link and holds the keg instead.
    EXPECT_EQ(w.Held(thief, Link(GGL::ATTACHMENT_ARMING_THIEF_KEG)), keg);
    EXPECT_EQ(w.Held(keg, Link(GGL::ATTACHMENT_KEG_TARGET_BUILDING)), house);
    EXPECT_EQ(w.Held(thief, Link(GGL::ATTACHMENT_THIEF_KEG_TARGET)), 0u);
    EXPECT_FLOAT_EQ(w.AskFloat(thief, GGL::SabotageEvents::ArmingProgress), 0.0f);
    // -1 marks a keg that is not armed yet, as distinct from 0 for a countdown that has run out.
    EXPECT_EQ(w.AskInt(keg, GGL::SabotageEvents::SecondsToBlast), -1);
    EXPECT_FALSE(w.AskBool(keg, GGL::SabotageEvents::CanBeDisarmed));

    int armedAfter = 0;
    // The limit of 100 turns makes a keg that is never armed fail the check below instead of
    // looping forever.
    while (armedAfter < 100 && !Keg(w, keg)->isArmed) {
        w.world.Ticks(1);
        ++armedAfter;
    }
    EXPECT_EQ(armedAfter, 50);
    EXPECT_EQ(w.Held(thief, Link(GGL::ATTACHMENT_ARMING_THIEF_KEG)), 0u);
    EXPECT_NE(w.Entity(thief)->GetTaskState(), CKegPlacerBehavior::ArmingState);
    EXPECT_FLOAT_EQ(w.AskFloat(thief, GGL::SabotageEvents::ArmingProgress), 1.0f);
    EXPECT_EQ(w.AskInt(keg, GGL::SabotageEvents::SecondsToBlast), 3);
    EXPECT_TRUE(w.AskBool(keg, GGL::SabotageEvents::CanBeDisarmed));

    // Stops once the keg is gone; forty turns leave ten to spare over the countdown of 30.
    for (int turn = 0; turn < 40 && w.Entity(keg); ++turn)
        w.world.Ticks(1);
    EXPECT_EQ(w.Entity(keg), nullptr);
    EXPECT_EQ(w.Entity(house)->GetHealth(), 500);
}

TEST(Keg, BlowsThirtyTurnsAfterArmingAndHurtsByTheBuildingsFactor) {
    // The damage depends on the building's type: of 1000 health the plain house loses 500 and the
    // sturdy one 250.
    const struct {
        bool sturdy;
        int32_t health;
    } cases[] = {{false, 500}, {true, 750}};
    for (const auto& c : cases) {
        CThiefWorld w;
        const uint32_t house = w.Create(c.sturdy ? w.sturdyType : w.houseType, HousePlace, 2);
        const uint32_t keg = ArmedKeg(w, {1000.0f, 1350.0f}, 1, house);
        EXPECT_EQ(Keg(w, keg)->turnsUntilBlast, 30u);
        EXPECT_EQ(w.AskInt(keg, GGL::SabotageEvents::SecondsToBlast), 3);
        w.world.Ticks(29);
        ASSERT_NE(w.Entity(keg), nullptr);
        // One turn is left after 29, and it still shows as a full second.
        EXPECT_EQ(w.AskInt(keg, GGL::SabotageEvents::SecondsToBlast), 1);
        EXPECT_EQ(w.Entity(house)->GetHealth(), 1000);
        w.world.Ticks(1);
        EXPECT_EQ(w.Entity(keg), nullptr);
        EXPECT_EQ(w.Entity(house)->GetHealth(), c.health) << c.sturdy;
    }
}

TEST(Keg, SecondsShownAndProgressRead) {
    CThiefWorld w;
    const uint32_t keg = ArmedKeg(w, {2000.0f, 2000.0f}, 1, 0);
    const struct {
        uint32_t turns;
        int32_t seconds;
    } shown[] = {{30, 3}, {29, 3}, {21, 3}, {20, 2}, {11, 2}, {10, 1}, {1, 1}, {0, 0}};
    // Seconds are rounded up: 21 turns show as 3, 20 as 2, and 0 appears when no turn is left. The
    // field is written directly and no turn runs, so the keg does not blow in between.
    for (const auto& s : shown) {
        Keg(w, keg)->turnsUntilBlast = s.turns;
        EXPECT_EQ(w.AskInt(keg, GGL::SabotageEvents::SecondsToBlast), s.seconds) << s.turns;
    }
    // Progress is the part of the needed turns already done: 25 left of 50 gives 0.5. No
    // countdown, a needed time of zero and a countdown above the whole, such as 80 of 50, all read
    // as 1.
    const struct {
        uint32_t countdown;
        float needed;
        float progress;
    } progress[] = {{CKegPlacerBehavior::NoCountdown, 5.0f, 1.0f}, {50, 0.0f, 1.0f}, {0, 0.0f, 1.0f},
                    {50, 5.0f, 0.0f}, {25, 5.0f, 0.5f}, {0, 5.0f, 1.0f}, {80, 5.0f, 1.0f}};
    for (const auto& p : progress)
        EXPECT_FLOAT_EQ(CKegPlacerBehavior::Progress(p.countdown, p.needed), p.progress) << p.countdown;
    // Less than a turn gives 0, as 0.05 s does, and so does a negative time. Huge times are capped
    // one below the largest 32-bit value instead of overflowing.
    const struct {
        float seconds;
        uint32_t turns;
    } turns[] = {{5.0f, 50}, {3.0f, 30}, {0.1f, 1}, {0.05f, 0}, {0.0f, 0}, {-2.0f, 0}, {1e12f, 0xFFFFFFFEu}};
    for (const auto& t : turns)
        EXPECT_EQ(CKegPlacerBehavior::TurnsOf(t.seconds), t.turns) << t.seconds;
}

TEST(Keg, ADisarmerCloserThanThreeDiesInTheBlast) {
    // The limit is exclusive: at 2.9 the thief dies, at exactly 3.0 it lives.
    const struct {
        float distance;
        bool dies;
    } cases[] = {{2.9f, true}, {3.0f, false}, {0.0f, true}};
    for (const auto& c : cases) {
        CThiefWorld w;
        const uint32_t keg = ArmedKeg(w, {2000.0f, 2000.0f}, 2, 0);
        const uint32_t thief = w.Create(w.thiefType, {2000.0f + c.distance, 2000.0f}, 1);
        // Attaching by hand replaces the order and the walk, so the thief stays at the distance of
        // the row. The link also occupies the keg, which is why it cannot be disarmed by another.
        EGL::AttachEntity(&w.Entity(thief)->GetAttachable(), Link(GGL::ATTACHMENT_DISARMING_THIEF_KEG), keg, 0, 0);
        EXPECT_FALSE(w.AskBool(keg, GGL::SabotageEvents::CanBeDisarmed));
        w.world.Ticks(30);
        ASSERT_EQ(w.Entity(keg), nullptr);
        EGL::CGLEEntity* survivor = w.Entity(thief);
        // A dead thief may already be removed or still be there with zero health; both count as
        // dying.
        EXPECT_EQ(!survivor || survivor->GetHealth() == 0, c.dies) << c.distance;
    }
}

TEST(KegPlacer, ADisarmingThiefTakesTheKegAwayInTime) {
    CThiefWorld w;
    // 30 s are 300 turns. With the usual 30 turns the keg could blow before the thief has walked
    // up and spent 50 turns on it.
    TypeBehaviorProps<GGL::CKegBehaviorProperties>(w.kegType).delay = 30.0f;
    const uint32_t house = w.Create(w.houseType, HousePlace, 1);
    const uint32_t keg = ArmedKeg(w, {1000.0f, 1350.0f}, 2, house);
    const uint32_t thief = w.Create(w.thiefType, {2000.0f, 2000.0f}, 1);
    Order(w, thief, GGL::SabotageEvents::DisarmOrder, keg);
    // Disarming costs nothing: the charge stays at its full 30, while a place order takes it to 0.
    EXPECT_EQ(w.Charge(thief, CKegPlacerBehavior::AbilityId), 30);
    EXPECT_EQ(w.Held(thief, Link(GGL::ATTACHMENT_DISARMING_THIEF_KEG)), keg);
    ASSERT_GT(TicksUntilState(w, thief, CKegPlacerBehavior::DisarmingState), 0);
    EXPECT_FLOAT_EQ(w.AskFloat(thief, GGL::SabotageEvents::DisarmingProgress), 0.0f);
    // Disarming takes about 50 turns. After 49 the keg must still stand, and two more carry the
    // thief past the end.
    w.world.Ticks(49);
    ASSERT_NE(w.Entity(keg), nullptr);
    w.world.Ticks(2);
    EXPECT_EQ(w.Entity(keg), nullptr);
    EXPECT_EQ(w.Entity(house)->GetHealth(), 1000);
    EXPECT_EQ(w.Held(thief, Link(GGL::ATTACHMENT_DISARMING_THIEF_KEG)), 0u);
}

TEST(KegPlacer, AnInterruptionRefundsBeforeTheKegAndRemovesTheArmingKegAfter) {
    CThiefWorld w;
    const uint32_t house = w.Create(w.houseType, HousePlace, 2);
    const uint32_t thief = w.Create(w.thiefType, ThiefPlace, 1);
    Order(w, thief, GGL::SabotageEvents::PlaceKegOrder, house);
    // Two turns are too few for the walk of 700, so no keg exists yet and the interruption gives
    // the whole charge back.
    w.world.Ticks(2);
    w.SendPlain(thief, CKegPlacerBehavior::Interrupted);
    EXPECT_EQ(w.Charge(thief, CKegPlacerBehavior::AbilityId), 30);
    EXPECT_EQ(w.Held(thief, Link(GGL::ATTACHMENT_THIEF_KEG_TARGET)), 0u);

    Order(w, thief, GGL::SabotageEvents::PlaceKegOrder, house);
    ASSERT_GT(TicksUntilState(w, thief, CKegPlacerBehavior::ArmingState), 0);
    const std::vector<uint32_t> kegs = w.OfType(w.kegType);
    ASSERT_EQ(kegs.size(), 1u);
    w.SendPlain(thief, CKegPlacerBehavior::Interrupted);
    w.world.Ticks(1);
    EXPECT_EQ(w.Entity(kegs[0]), nullptr);
    // Once the keg is placed the charge stays spent. Less than 30, rather than 0, allows for what
    // has recharged since the order.
    EXPECT_LT(w.Charge(thief, CKegPlacerBehavior::AbilityId), 30);
    // 80 turns cover 50 of arming and 30 of countdown, so a keg that was still live would have
    // hurt the house by now.
    w.world.Ticks(80);
    EXPECT_EQ(w.Entity(house)->GetHealth(), 1000);
}

TEST(KegPlacer, OrdersFromPeersNeedAHostileBuildingAndSpendNothingWhenRefused) {
    CThiefWorld w;
    const uint32_t thief = w.Create(w.thiefType, ThiefPlace, 1);
    const uint32_t own = w.Create(w.houseType, {1000.0f, 2000.0f}, 1);
    const uint32_t friendly = w.Create(w.houseType, {2000.0f, 2000.0f}, 3);
    const uint32_t neutral = w.Create(w.houseType, {2000.0f, 1000.0f}, 4);
    const uint32_t unit = w.Create(w.soldierType, {500.0f, 500.0f}, 2);
    // Refused in turn are buildings of players 1, 3 and 4, a unit of player 2 that is no building,
    // no entity at all and an id not in use. One thief receives them all, so a charge or link lost
    // to one would also show in the next.
    for (const uint32_t target : {own, friendly, neutral, unit, 0u, 9999u}) {
        Order(w, thief, GGL::SabotageEvents::PlaceKegOrder, target);
        EXPECT_EQ(w.Charge(thief, CKegPlacerBehavior::AbilityId), 30) << target;
        EXPECT_EQ(w.Held(thief, Link(GGL::ATTACHMENT_THIEF_KEG_TARGET)), 0u) << target;
    }
    // A disarm order for nothing does nothing.
    Order(w, thief, GGL::SabotageEvents::DisarmOrder, 9999u);
    EXPECT_EQ(w.Held(thief, Link(GGL::ATTACHMENT_DISARMING_THIEF_KEG)), 0u);
}

TEST(KegPlacer, TimesBelowATurnFinishAtOnce) {
    CThiefWorld w;
    // 0.05 s becomes zero turns, and so does the keg's delay below. Both countdowns then start at
    // their end and must finish on the next turn, not run on from zero.
    TypeBehaviorProps<GGL::CKegPlacerBehaviorProperties>(w.thiefType).secondsNeededToArm = 0.05f;
    TypeBehaviorProps<GGL::CKegBehaviorProperties>(w.kegType).delay = 0.05f;
    const uint32_t house = w.Create(w.houseType, HousePlace, 2);
    const uint32_t thief = w.Create(w.thiefType, ThiefPlace, 1);
    Order(w, thief, GGL::SabotageEvents::PlaceKegOrder, house);
    ASSERT_GT(TicksUntilState(w, thief, CKegPlacerBehavior::ArmingState), 0);
    const std::vector<uint32_t> kegs = w.OfType(w.kegType);
    ASSERT_EQ(kegs.size(), 1u);
    w.world.Ticks(1);
    EXPECT_NE(w.Entity(thief)->GetTaskState(), CKegPlacerBehavior::ArmingState);
    // Arming ends in the first turn and the blast follows in the second.
    w.world.Ticks(1);
    EXPECT_EQ(w.Entity(kegs[0]), nullptr);
    EXPECT_EQ(w.Entity(house)->GetHealth(), 500);
}

TEST(KegPlacer, ASaveWhileArmingEndsTheSameWayAndRunsRepeat) {
    auto run = [](bool save) {
        CThiefWorld w;
        const uint32_t house = w.Create(w.houseType, HousePlace, 2);
        const uint32_t thief = w.Create(w.thiefType, ThiefPlace, 1);
        Order(w, thief, GGL::SabotageEvents::PlaceKegOrder, house);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda
        // returns the checksums.
        EXPECT_GT(TicksUntilState(w, thief, CKegPlacerBehavior::ArmingState), 0);
        w.world.Ticks(10);
        if (save) {
            std::string log;
            EXPECT_TRUE(w.world.SaveAndLoad(&log)) << log;
            w.AfterLoad();
            EXPECT_EQ(w.Entity(thief)->GetTaskState(), CKegPlacerBehavior::ArmingState);
            // Ten of the 50 arming turns had passed before the save, so 40 must be left after it.
            EXPECT_EQ(Placer(w, thief).turnsUntilArmed, 40u);
            EXPECT_TRUE(Placer(w, thief).placed);
        }
        std::vector<uint32_t> sums;
        for (int turn = 0; turn < 100; ++turn) {
            // A checksum after each turn lets two runs be compared turn by turn; 100 turns cover
            // the remaining 40 of arming and the 30 until the blast.
            w.world.Ticks(1);
            sums.push_back(w.world.Checksum());
        }
        EXPECT_EQ(w.Entity(house)->GetHealth(), 500);
        EXPECT_TRUE(w.OfType(w.kegType).empty());
        return sums;
    };
    const std::vector<uint32_t> straight = run(false);
    EXPECT_EQ(straight, run(false));
    const std::vector<uint32_t> saved = run(true);
    // Runs of the same kind must agree in every turn. A saved and an unsaved run are compared by
    // their last checksum alone, so they may differ on the way but must end alike.
    EXPECT_EQ(saved, run(true));
    EXPECT_EQ(saved.back(), straight.back());
}

}  // namespace ThiefTest
