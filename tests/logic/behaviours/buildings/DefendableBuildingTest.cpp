/*
 * Tests how a tower shoots, chooses targets, does damage and enters and leaves its defending
 * state. Each test builds a CDefenceWorld, which supplies the rules and the types, and then either
 * calls the tower's behaviour directly or sends it events. Rule values are changed after the world
 * is built, because building it sets them from the config. Defenders are linked with Fill and
 * never walk in, so a tower's strength depends only on the number of links.
 */
#include "DefenceWorld.h"

#include "logic/behaviours/buildings/DefendableBuildingBehavior.h"
#include "logic/engine/Entity.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/game/LogicProperties.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/events/KindQueryIds.h"

#include <gtest/gtest.h>

#include <vector>

namespace DefenceTest {
namespace {

constexpr uint32_t ConstructionComplete = 0x17005;

uint32_t Defenders() {
    return GGL::ATTACHMENT_DEFENDER_BUILDING.GetID();
}

// The shots of each of the turns, run through the building's own state.
std::vector<int32_t> ShotsPerTurn(CDefenceWorld& w, uint32_t tower, int turns) {
    // Defend is called directly, so one call stands for one turn and the rest of the world stands
    // still. The time left over stays in the tower between calls.
    std::vector<int32_t> shots;
    for (int i = 0; i < turns; ++i)
        shots.push_back(w.Tower(tower).Defend());
    return shots;
}

TEST(DefendableBuilding, ShotsFollowTheDefendersShareOfTheInterval) {
    struct Case {
        int defenders;
        int32_t msPerShot;
        std::vector<int32_t> shots;
        int32_t remainder;
    };
    // A turn adds 100 ms, and the interval is msPerShot divided by the defenders. Two defenders
    // give 500, so every fifth turn shoots. Four give 250: turn 3 reaches 300, shoots and keeps
    // 50, and turn 5 reaches 250 and shoots again. Three give 333: shots at 400, 367 and 334 leave
    // 67, 34 and finally 1. With 3 ms and four defenders the division gives 0, which is raised to
    // 1, hence 100 shots a turn.
    const Case cases[] = {
        {0, 1000, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {2, 1000, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0},
        {4, 1000, {0, 0, 1, 0, 1, 0, 0, 1, 0, 1}, 0},
        // More defenders than milliseconds: interval 1.
        {4, 3, {100, 100, 100, 100, 100, 100, 100, 100, 100, 100}, 0},
        {3, 1000, {0, 0, 0, 1, 0, 0, 1, 0, 0, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.defenders << " defenders, " << c.msPerShot << " ms");
        // A new world for each case starts the remainder at 0 again.
        CDefenceWorld w;
        GGL::GetLogicProperties()->defenderMSPerShot = c.msPerShot;
        const uint32_t tower = w.Create("PB_Tower", {2000.0f, 2000.0f});
        w.Fill(tower, Defenders(), c.defenders);
        EXPECT_EQ(ShotsPerTurn(w, tower, 10), c.shots);
        EXPECT_EQ(w.Tower(tower).remainderMS, c.remainder);
    }
}

// The four units that don't count stand 300 away, closer than the valid ones at 900 and 1200, so a
// missing filter would change the result. The last unit is 2500 away, beyond the range of 2000.
TEST(DefendableBuilding, TheNearestHostileNonSoldierInRangeIsTheTarget) {
    CDefenceWorld w;
    const uint32_t tower = w.Create("PB_Tower", {2000.0f, 2000.0f});
    // Nearer ones that never count: a soldier, a friend, a neutral, a dead one.
    w.Create("PU_EnemySoldier", {2300.0f, 2000.0f}, 2);
    w.Create("PU_Enemy", {2000.0f, 2300.0f}, 3);
    w.Create("PU_Enemy", {1700.0f, 2000.0f}, 4);
    w.Entity(w.Create("PU_Enemy", {2000.0f, 1700.0f}, 2))->SetHealth(0);
    const uint32_t leader = w.Create("PU_Enemy", {2900.0f, 2000.0f}, 2);
    const uint32_t far = w.Create("PU_Enemy", {2000.0f, 3200.0f}, 2);
    const uint32_t beyond = w.Create("PU_Enemy", {2000.0f, 4500.0f}, 2);
    (void)beyond;
    ASSERT_NE(w.Tower(tower).FindTarget(), nullptr);
    EXPECT_EQ(w.Tower(tower).FindTarget()->GetID(), leader);
    w.Entity(leader)->SetHealth(0);
    ASSERT_NE(w.Tower(tower).FindTarget(), nullptr);
    EXPECT_EQ(w.Tower(tower).FindTarget()->GetID(), far);
    // Rain halves the range to 1000: nobody is left.
    w.SetWeather(2);
    // The unit at 1200 is now out of range, and the one at 900 would be in range but is dead. Fire
    // must then report false.
    EXPECT_EQ(w.Tower(tower).FindTarget(), nullptr);
    EXPECT_FALSE(w.Tower(tower).Fire());
}

TEST(DefendableBuilding, AHitDoesAtLeastOne) {
    CDefenceWorld w;
    const uint32_t enemy = w.Create("PU_Enemy", {2000.0f, 2500.0f}, 2);
    EXPECT_EQ(GGL::CDefendableBuildingBehavior::Damage(*w.Entity(enemy)), 10);
    // With the rule at 0 the hit would do nothing; the result must still be 1.
    GGL::GetLogicProperties()->defenderProjectileDamage = 0;
    EXPECT_EQ(GGL::CDefendableBuildingBehavior::Damage(*w.Entity(enemy)), 1);
}

TEST(DefendableBuilding, TheAlarmSetsStateNineteenAndItsEndTheStateBefore) {
    CDefenceWorld w;
    const uint32_t standing = w.Create("PB_Tower", {2000.0f, 2000.0f});
    const uint32_t unfinished = w.Create("PB_Tower", {4000.0f, 2000.0f});
    const uint32_t collapsing = w.Create("PB_Tower", {2000.0f, 4000.0f});
    // The states differ on purpose: 9 can't be mistaken for the 0 of an untouched tower when the
    // alarm ends.
    w.Entity(standing)->SetTaskState(9);
    GGL::CBuilding::FromEntity(w.Entity(unfinished))->SetConstructionProgress(0.5f);
    w.Entity(collapsing)->SetTaskState(10);
    w.Fill(standing, Defenders(), 2);

    w.SetAlarm(1, true);
    EXPECT_EQ(w.Entity(standing)->GetTaskState(), 19);
    EXPECT_EQ(w.Entity(unfinished)->GetTaskState(), 0);
    EXPECT_EQ(w.Entity(collapsing)->GetTaskState(), 10);
    EXPECT_EQ(w.Tower(unfinished).oldState, 0);
    // Finished during the alarm: defends, without recording a state.
    w.Entity(unfinished)->SetTaskState(9);
    // The progress is set before the event, so the handler finds a finished building while the
    // alarm is still on.
    GGL::CBuilding::FromEntity(w.Entity(unfinished))->SetConstructionProgress(1.0f);
    w.SendPlain(unfinished, ConstructionComplete);
    EXPECT_EQ(w.Entity(unfinished)->GetTaskState(), 19);
    // A collapsing building never defends, not even when told it is complete.
    w.SendPlain(collapsing, ConstructionComplete);
    EXPECT_EQ(w.Entity(collapsing)->GetTaskState(), 10);

    // The state handler gathers time while defenders are inside, also across a load.
    w.Ticks(3);
    // Three turns give 3 x 100 = 300. That is below the interval of 500 for two defenders, so no
    // shot has taken time off. The other tower has no defenders and gathers nothing.
    EXPECT_EQ(w.Tower(standing).remainderMS, 300);
    EXPECT_EQ(w.Tower(unfinished).remainderMS, 0);
    ASSERT_TRUE(w.SaveAndLoad());
    EXPECT_EQ(w.Tower(standing).remainderMS, 300);
    // This has to survive the load, since the end of the alarm sets the tower back to it.
    EXPECT_EQ(w.Tower(standing).oldState, 9);

    w.SetAlarm(1, false);
    EXPECT_EQ(w.Entity(standing)->GetTaskState(), 9);
    // This tower was given state 9 before it was finished, but none was recorded, so it goes to 0
    // and not to 9.
    EXPECT_EQ(w.Entity(unfinished)->GetTaskState(), 0);
    EXPECT_EQ(w.Entity(collapsing)->GetTaskState(), 10);
}

TEST(DefendableBuilding, OnlyAnIdleBuildingCanBeDefended) {
    CDefenceWorld w;
    const uint32_t tower = w.Create("PB_Tower", {2000.0f, 2000.0f});
    GGL::CBuilding::FromEntity(w.Entity(tower))->SetConstructionProgress(0.5f);
    EGL::CEventGetValueBool unfinished(GGL::KindQueries::IsDefendable);
    w.Entity(tower)->DispatchEvent(unfinished);
    EXPECT_FALSE(unfinished.GetValue());
    GGL::CBuilding::FromEntity(w.Entity(tower))->SetConstructionProgress(1.0f);
    // A second query object is used so that the answer can't be left over from the first; only the
    // construction progress differs between the two.
    EGL::CEventGetValueBool finished(GGL::KindQueries::IsDefendable);
    w.Entity(tower)->DispatchEvent(finished);
    EXPECT_TRUE(finished.GetValue());
}

}  // namespace
}  // namespace DefenceTest
