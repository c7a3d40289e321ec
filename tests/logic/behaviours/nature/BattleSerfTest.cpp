/*
 * Checks how a battle serf becomes a serf again: when its seconds run out, or when the task for it
 * runs at once. Each test builds its own CDefenceWorld, whose optional second argument sets the
 * seconds a battle serf starts with. Turning back replaces the unit, so the tests look for the new
 * serf by type and ask of the old id only whether it is still a living battle serf.
 */
#include "../buildings/DefenceWorld.h"

#include "logic/behaviours/nature/BattleSerfBehavior.h"
#include "logic/engine/Entity.h"
#include "logic/entities/AttachmentTypes.h"

#include <gtest/gtest.h>

#include <vector>

namespace DefenceTest {
namespace {

constexpr int TaskGoToMainHouse = 28;
constexpr int TaskTurnIntoSerf = 132;
constexpr uint32_t SecondsLeft = 0x14008;
constexpr uint32_t WorkResource = 0x10009;

// Turning back may leave the id unknown, marked destroyed or in use by another type, and each of
// these counts as no.
bool IsBattleSerf(CDefenceWorld& w, uint32_t id) {
    const EGL::CGLEEntity* e = w.Entity(id);
    return e && !e->IsDestroyed() && e->GetType() == w.TypeId("PU_BattleSerf");
}

TEST(BattleSerf, TurnsBackWhenItsSecondsRunOut) {
    // With 60 seconds the unit must last 590 turns and be gone after 600. Zero acts like one: no
    // turns pass first, and the next second's tick turns it back.
    for (const int32_t seconds : {60, 1, 0}) {
        SCOPED_TRACE(testing::Message() << seconds << " seconds");
        CDefenceWorld w(false, seconds);
        const uint32_t unit = w.Create("PU_BattleSerf", {2000.0f, 2000.0f});
        EXPECT_EQ(w.Ask(unit, SecondsLeft), seconds);
        // Any ten turns hold one second's tick.
        w.Ticks(seconds > 0 ? 10 * (seconds - 1) : 0);
        EXPECT_TRUE(IsBattleSerf(w, unit));
        w.Ticks(10);
        EXPECT_FALSE(IsBattleSerf(w, unit));
        EXPECT_EQ(w.OfType("PU_Serf").size(), 1u);
    }
}

// One second would turn a living unit back within ten turns. After 50 turns the dead one still has
// its 1 second, so the countdown itself has stopped, not just the change.
TEST(BattleSerf, ADeadOneNeverTurnsBack) {
    CDefenceWorld w(false, 1);
    const uint32_t unit = w.Create("PU_BattleSerf", {2000.0f, 2000.0f});
    w.Entity(unit)->SetHealth(0);
    w.Ticks(50);
    EXPECT_TRUE(w.OfType("PU_Serf").empty());
    EXPECT_EQ(w.Ask(unit, SecondsLeft), 1);
}

TEST(BattleSerf, TheSerfKeepsTheHealthAndAFreeResource) {
    struct Case {
        bool mineHoldsIt;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.mineHoldsIt ? "held by a mine" : "free");
        CDefenceWorld w;
        const uint32_t stone = w.Create("XD_Stone", {3000.0f, 3000.0f}, 0);
        if (c.mineHoldsIt)
            w.Link(w.Create("PB_Home", {4000.0f, 4000.0f}), GGL::ATTACHMENT_MINE_RESOURCE.GetID(), stone);
        const uint32_t unit = w.Create("PU_BattleSerf", {2000.0f, 2000.0f});
        w.Entity(unit)->SetHealth(35);
        w.SendEntity(unit, WorkResource, stone);
        // The task only reports success here; the serf is looked for after the next turn.
        EXPECT_EQ(w.RunTask(unit, TaskTurnIntoSerf), 1);
        w.Ticks(1);
        const std::vector<uint32_t> serfs = w.OfType("PU_Serf");
        ASSERT_EQ(serfs.size(), 1u);
        EXPECT_EQ(w.Entity(serfs[0])->GetHealth(), 35);
        // The log holds the event id followed by the entity it named, so one passed-on resource
        // gives two numbers. A resource held by a mine leaves the log empty.
        const std::vector<uint32_t> passedOn{WorkResource, stone};
        EXPECT_EQ(w.Events(serfs[0]), c.mineHoldsIt ? std::vector<uint32_t>() : passedOn);
        EXPECT_FALSE(IsBattleSerf(w, unit));
    }
}

TEST(BattleSerf, GoesToTheNearestConversionBuildingOrOnWithItsList) {
    CDefenceWorld w(true);
    const uint32_t unit = w.Create("PU_BattleSerf", {2000.0f, 2000.0f});
    // Without any building the task gives 0 and the search finds no id.
    EXPECT_EQ(w.RunTask(unit, TaskGoToMainHouse), 0);
    EXPECT_EQ(w.BattleSerf(unit).FindConversionBuilding(), 0u);
    // Across the water only: taken all the same, as the first of the player.
    const uint32_t across = w.Create("PB_Home", {2000.0f, 4500.0f});
    EXPECT_EQ(w.BattleSerf(unit).FindConversionBuilding(), across);
    // About 3162 away, farther than the 2500 of the one across the water. The next building is
    // about 1414 away and made last, so finding it shows that distance decides, not the order of
    // creation.
    w.Create("PB_Home", {5000.0f, 1000.0f});
    const uint32_t near = w.Create("PB_Home", {1000.0f, 1000.0f});
    EXPECT_EQ(w.BattleSerf(unit).FindConversionBuilding(), near);
    EXPECT_EQ(w.RunTask(unit, TaskGoToMainHouse), 1);
    EXPECT_EQ(w.BattleSerf(unit).GetCommand(), 8);
}

// The straight run goes first and leaves its checksums for the reloaded run to match, so the order
// of the two cases must stay.
TEST(BattleSerf, ASavedOneKeepsTheSecondsItHadLeft) {
    std::vector<uint32_t> straight;
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "saved and loaded" : "straight");
        CDefenceWorld w(false, 60);
        const uint32_t unit = w.Create("PU_BattleSerf", {2000.0f, 2000.0f});
        // 500 turns are 50 second ticks, which leaves 60 - 50 = 10 seconds at the moment of
        // saving.
        w.Ticks(500);
        ASSERT_EQ(w.Ask(unit, SecondsLeft), 10);
        if (reload) {
            ASSERT_TRUE(w.SaveAndLoad());
        }
        EXPECT_EQ(w.Ask(unit, SecondsLeft), 10);
        std::vector<uint32_t> sums;
        // Twelve rounds of ten turns go two seconds past the ten left, so the checksums also cover
        // the change and what follows it.
        for (int i = 0; i < 12; ++i) {
            w.Ticks(10);
            sums.push_back(w.Checksum());
        }
        EXPECT_FALSE(IsBattleSerf(w, unit));
        if (reload) {
            EXPECT_EQ(sums, straight);
        } else {
            straight = sums;
        }
    }
}

}  // namespace
}  // namespace DefenceTest
