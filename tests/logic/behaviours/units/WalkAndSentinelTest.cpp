/*
 * Checks where walking units are sent and when a sentinel raises its urgency. Walk orders mostly
 * go in as player commands through the game logic, a turn is ticked, and the target the behaviour
 * chose is compared with the point asked for. The sentinel is observed by placing a unit near it,
 * letting ten turns pass and asking it for its urgency by event. Both parts also save and load to
 * show that their state is kept.
 */
#include "logic/behaviours/heroes/HeroWorld.h"
#include "logic/behaviours/units/BehaviorWalkCommand.h"
#include "logic/behaviours/units/SentinelBehavior.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/HeroEventIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace HeroesTest {

namespace {

using GGL::CBehaviorWalkCommand;

// The player's walk command through the checked command path.
void WalkCommand(CHeroWorld& w, uint32_t unit, EGL::C2DVector to, int sender = 1) {
    // The command carries an array of points; a single one is enough for a plain walk.
    EGL::CNetEventEntityAndPosArray command(0x11002);
    command.entityId = unit;
    command.positions.push_back(to);
    command.SetSender(sender);
    w.world.Logic().PostEvent(command);
}

EGL::C2DVector TargetOf(CHeroWorld& w, uint32_t unit) {
    // The cast is not checked, so the id must belong to a unit that can move.
    return dynamic_cast<EGL::CMovingEntity*>(w.Entity(unit))->GetTargetPosition();
}

// Whether two points are the same.
bool Same(const EGL::C2DVector& a, const EGL::C2DVector& b) {
    // Exact comparison is meant: a free target is taken over unchanged, not computed. A NaN is
    // unequal even to itself, so one that slipped into a target would fail the check.
    return a.x == b.x && a.y == b.y;
}

int32_t Urgency(EGL::CGLEEntity* sentinel) {
    EGL::CEventGetValueInt query(GGL::HeroEvents::Urgency);
    sentinel->DispatchEvent(query);
    return query.GetValue();
}

}  // namespace

TEST(WalkCommand, ASecondUnitSentToATakenPointTakesTheNearestFreeCell) {
    CHeroWorld w;
    const EGL::C2DVector point{2000.0f, 2000.0f};
    const uint32_t first = w.Soldier({1000, 1000});
    const uint32_t second = w.Soldier({3000, 1000});
    WalkCommand(w, first, point);
    // The first unit needs its target before the second asks for the same point; otherwise the
    // point would still count as free.
    w.world.Ticks(1);
    EXPECT_TRUE(Same(BehaviorOf<CBehaviorWalkCommand>(w.Entity(first))->walkTarget, point));
    EXPECT_TRUE(Same(TargetOf(w, first), point));
    WalkCommand(w, second, point);
    w.world.Ticks(1);
    const EGL::C2DVector chosen = BehaviorOf<CBehaviorWalkCommand>(w.Entity(second))->walkTarget;
    // A cell of the first ring of the spiral search around the point.
    EXPECT_EQ(std::max(std::fabs(chosen.x - point.x), std::fabs(chosen.y - point.y)), 100.0f)
        << chosen.x << " " << chosen.y;
    EXPECT_TRUE(Same(TargetOf(w, second), chosen));
    // Time for both to arrive, which shows that the chosen cell is really walked to and not merely
    // noted.
    w.world.Ticks(100);
    EXPECT_LT(w.Entity(first)->GetPosition().Distance(point), 1.0f);
    EXPECT_LT(w.Entity(second)->GetPosition().Distance(chosen), 1.0f);
}

TEST(WalkCommand, ATargetExactlyFortyAwayDoesNotCount) {
    CHeroWorld w;
    const uint32_t first = w.Soldier({1000, 1000});
    const uint32_t second = w.Soldier({3000, 1000});
    // 2040 - 2000 is exactly 40, and at that distance the second unit still gets the point it
    // asked for. In the test before, the distance was 0 and it had to give way.
    WalkCommand(w, first, {2000.0f, 2040.0f});
    w.world.Ticks(1);
    WalkCommand(w, second, {2000.0f, 2000.0f});
    w.world.Ticks(1);
    EXPECT_TRUE(Same(BehaviorOf<CBehaviorWalkCommand>(w.Entity(second))->walkTarget, EGL::C2DVector{2000.0f, 2000.0f}));
}

TEST(WalkCommand, BlockedPointsTerrorisedUnitsAndForeignCommandsChangeNothing) {
    CHeroWorld w;
    // Cell 25, 25 holds the point (2500, 2500), the first of the four targets below.
    w.world.Landscape().SetCellBlocking(25, 25, EGL::CGrid::Blocked);
    const uint32_t unit = w.Soldier({1000, 1000});
    const uint32_t list = w.Entity(unit)->GetTaskListID();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const EGL::C2DVector to : {EGL::C2DVector{2500.0f, 2500.0f}, EGL::C2DVector{-500.0f, 900.0f},
                                    EGL::C2DVector{900000.0f, 900.0f}, EGL::C2DVector{nan, 900.0f}}) {
        // Calls the behaviour directly, so its own check of the point is tested without the
        // command path in front of it. The points are a blocked cell, one below zero, one far
        // beyond the map and one that is no number.
        BehaviorOf<CBehaviorWalkCommand>(w.Entity(unit))->WalkTo(to);
        // (0, 0) is what the target holds before a walk has been accepted.
        EXPECT_TRUE(Same(BehaviorOf<CBehaviorWalkCommand>(w.Entity(unit))->walkTarget, EGL::C2DVector{0.0f, 0.0f}));
        EXPECT_EQ(w.Entity(unit)->GetTaskListID(), list);
    }
    // Another player's command, or one naming nobody.
    WalkCommand(w, unit, {2000, 2000}, 2);
    // Id 0 and 4242 name no unit, so the command has to be dropped without touching the one that
    // exists.
    WalkCommand(w, 0, {2000, 2000}, 1);
    WalkCommand(w, 4242, {2000, 2000}, 1);
    w.world.Ticks(1);
    EXPECT_TRUE(Same(BehaviorOf<CBehaviorWalkCommand>(w.Entity(unit))->walkTarget, EGL::C2DVector{0.0f, 0.0f}));
    // Held by a hero's fear.
    const uint32_t hero = w.Hero({1500, 1500}, 2);
    EGL::AttachEntity(&w.Entity(hero)->GetAttachable(), GGL::ATTACHMENT_INFLICTOR_TERRORIZED.GetFixedID(), unit, 0, 0);
    // Sent by the unit's own player to an open point, so the terror link alone can be what refuses
    // it.
    WalkCommand(w, unit, {2000, 2000});
    w.world.Ticks(1);
    EXPECT_TRUE(Same(BehaviorOf<CBehaviorWalkCommand>(w.Entity(unit))->walkTarget, EGL::C2DVector{0.0f, 0.0f}));
}

TEST(WalkCommand, TheTargetSurvivesSaveAndLoad) {
    CHeroWorld w;
    const uint32_t unit = w.Soldier({1000, 1000});
    WalkCommand(w, unit, {2000, 2000});
    // The command has to be carried out before the save, or there would be no target to keep.
    w.world.Ticks(1);
    std::string log;
    ASSERT_TRUE(w.world.SaveAndLoad(&log)) << log;
    EXPECT_TRUE(Same(BehaviorOf<CBehaviorWalkCommand>(w.Entity(unit))->walkTarget, EGL::C2DVector{2000.0f, 2000.0f}));
}

TEST(Sentinel, ReportsLivingHostileUnitsInRange) {
    const struct {
        int player;
        int32_t health;  // -1: full
        float distance;
        int32_t urgency;
    } cases[] = {
        {2, -1, 900.0f, 1}, {2, 1, 900.0f, 1}, {2, 0, 900.0f, 0}, {2, -1, 1100.0f, 0},
        {3, -1, 900.0f, 0}, {0, -1, 900.0f, 0}, {1, -1, 900.0f, 0},
    };
    for (const auto& c : cases) {
        // A fresh world for each row keeps the units of earlier rows out of the sentinel's range.
        CHeroWorld w;
        w.world.SetDiplomacy(1, 2, GGL::DiplomacyHostile);
        w.world.SetDiplomacy(1, 3, GGL::DiplomacyNeutral);
        EGL::CGLEEntity* sentinel = w.Entity(w.Sentinel({2000, 2000}));
        EGL::CGLEEntity* other = w.Entity(w.Soldier({2000.0f + c.distance, 2000.0f}, c.player));
        if (c.health >= 0)
            other->SetHealth(c.health);
        w.world.Ticks(10);
        EXPECT_EQ(Urgency(sentinel), c.urgency) << c.player << " " << c.health << " " << c.distance;
    }
}

TEST(Sentinel, ADeadSentinelReportsZeroAndTheUrgencySurvivesSaveAndLoad) {
    CHeroWorld w;
    w.world.SetDiplomacy(1, 2, GGL::DiplomacyHostile);
    const uint32_t id = w.Sentinel({2000, 2000});
    w.Soldier({2500, 2000}, 2);
    w.world.Ticks(10);
    ASSERT_EQ(Urgency(w.Entity(id)), 1);
    std::string log;
    ASSERT_TRUE(w.world.SaveAndLoad(&log)) << log;
    // Asked before another turn runs, so the 1 must come from the save and not from a new look
    // around.
    EXPECT_EQ(Urgency(w.Entity(id)), 1);
    // The hostile soldier is still 500 away and well in range, so the 0 can only come from the
    // sentinel's own death.
    w.Entity(id)->SetHealth(0);
    w.world.Ticks(10);
    EXPECT_EQ(Urgency(w.Entity(id)), 0);
}

}  // namespace HeroesTest
