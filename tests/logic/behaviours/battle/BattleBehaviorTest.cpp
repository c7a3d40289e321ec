/*
 * Drives the battle behaviour of units in a small battle world and checks how it picks, keeps and
 * drops targets, waits, chases and answers queries. Tests act on a unit by direct calls, by single
 * tasks run out of turn, or by events sent to its entity, and read the outcome from attachments,
 * task states and the behaviour's public fields. Type props are shared by the units of a type, so
 * a change to them also counts for units already made. Units are mostly kept as ids and looked up
 * when needed.
 */
#include "BattleWorld.h"

#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/battle/BattleBehaviorProps.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/game/LogicProperties.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace BattleTest {
namespace {

using GGL::CBattleBehavior;

// The attachment that ties an attacker to its target. Tests ask the world for the entity held over
// it; 0 means that the unit has no target.
uint32_t TargetLink() {
    return GGL::ATTACHMENT_ATTACKER_TARGET.GetID();
}

// Counts the events of one id an entity receives.
class CCounter {
public:
    void Count(QN::CEvent* /*event*/) { ++count; }
    int count = 0;
};

class BattleBehavior : public testing::Test {
protected:
    // Runs one task on the unit at once, outside its task list, and hands back the task's own
    // result. For the wait tasks below, 1 comes with a wait and 0 without one.
    int RunTask(uint32_t id, int task) {
        EGL::CGLETaskArgs args;
        args.taskType = static_cast<uint32_t>(task);
        return battle.Entity(id)->ExecuteTask(args);
    }
    // Sends the unit an event that names one other entity, such as its attacker or the one to help
    // against.
    void Tell(uint32_t id, uint32_t eventId, uint32_t about) {
        EGL::CEvent1Entity event(eventId, about);
        battle.Entity(id)->DispatchEvent(event);
    }

    CBattleWorld battle;
};

TEST_F(BattleBehavior, RainShortensOnlyMeleeRanges) {
    // Both types get the same range, so any difference below comes from the sword being melee.
    battle.Props("PU_Sword").maxRange = 200.0f;
    battle.Props("PU_Bow").maxRange = 200.0f;
    const uint32_t sword = battle.Create("PU_Sword", {2000.0f, 2000.0f});
    const uint32_t bow = battle.Create("PU_Bow", {2000.0f, 2400.0f});
    EXPECT_FLOAT_EQ(battle.Battle(sword).GetAttackRange(), 200.0f);
    battle.SetWeather(2);
    EXPECT_FLOAT_EQ(battle.Battle(sword).GetAttackRange(), 100.0f);
    EXPECT_FLOAT_EQ(battle.Battle(bow).GetAttackRange(), 200.0f);

    // Rain has cut the sword's range to 100: the dummy 150 away is now out of reach, while the one
    // exactly 100 away still counts as in range.
    const uint32_t near = battle.Create("PU_Dummy", {2150.0f, 2000.0f}, 2);
    const uint32_t touching = battle.Create("PU_Dummy", {2000.0f, 1900.0f}, 2);
    EXPECT_FALSE(battle.Battle(sword).IsTargetInRange(battle.Entity(near)));
    EXPECT_TRUE(battle.Battle(sword).IsTargetInRange(battle.Entity(touching)));

    // Snow has its own factor; clear weather none.
    battle.Rules().weatherExplorationBuildingSnowFactor = 0.75f;
    // Ends on rain again to show that the range is worked out anew from the weather: 200 gives 150
    // in snow, 200 in clear weather, then 100 and not a half of the last value.
    const struct {
        int32_t weather;
        float sword;
    } rows[] = {{3, 150.0f}, {1, 200.0f}, {2, 100.0f}};
    for (const auto& row : rows) {
        battle.SetWeather(row.weather);
        EXPECT_FLOAT_EQ(battle.Battle(sword).GetAttackRange(), row.sword) << "weather " << row.weather;
        EXPECT_FLOAT_EQ(battle.Battle(bow).GetAttackRange(), 200.0f) << "weather " << row.weather;
    }
}

TEST_F(BattleBehavior, BattleWaitCountsFromTheListStartAndEndsAtTheTwelfthCall) {
    battle.Props("PU_Sword").battleWaitUntil = 1500;
    const uint32_t id = battle.Create("PU_Sword", {2000.0f, 2000.0f});
    EGL::CGLEEntity& unit = *battle.Entity(id);
    // Starting the list anew sets the moment from which the wait counts.
    unit.SetTaskListByID(battle.ListId("TL_QUIET"), true);
    battle.Ticks(3);
    // Three turns of 100 ms have gone since the list start, so 1500 - 300 leaves 1200 ms to wait.
    EXPECT_EQ(RunTask(id, 129), 1);
    EXPECT_EQ(battle.Battle(id).milliSecondsToWait, 1200);
    EXPECT_EQ(unit.GetTaskState(), CBattleBehavior::WaitState);
    int calls = 0;
    // Each handler call uses up 100 ms, so 1200 ms last twelve calls. The limit of 50 ends the
    // loop if the unit never leaves the state.
    while (unit.GetTaskState() == CBattleBehavior::WaitState && calls < 50) {
        unit.RunStateHandlers();
        ++calls;
    }
    EXPECT_EQ(calls, 12);

    // The wait's end now lies before the time already spent in the list: 100 - 300 would be
    // negative, and the remaining time stops at 0. The next handler call then leaves the wait
    // state.
    battle.Props("PU_Sword").battleWaitUntil = 100;
    RunTask(id, 129);
    EXPECT_EQ(battle.Battle(id).milliSecondsToWait, 0);
    unit.RunStateHandlers();
    EXPECT_NE(unit.GetTaskState(), CBattleBehavior::WaitState);
}

TEST_F(BattleBehavior, WaitForLatestAttackWaitsOnlyAfterAnAttack) {
    const uint32_t id = battle.Create("PU_Sword", {2000.0f, 2000.0f});
    // Without an earlier attack there is nothing to wait for, so task 175 answers 0. Once task 174
    // has run it answers 1, and as no turn passes between the two, the full 1000 ms remain.
    EXPECT_EQ(RunTask(id, 175), 0);
    RunTask(id, 174);
    EXPECT_EQ(RunTask(id, 175), 1);
    EXPECT_EQ(battle.Battle(id).milliSecondsToWait, 1000);
}

// One command and what a unit under it does: whether it takes a target when called for help, and
// whether it takes one when attacked itself.
struct CommandCase {
    const char* name;
    int32_t command;
    bool helps;
    bool retaliates;
};

class BattleCommands : public BattleBehavior, public testing::WithParamInterface<CommandCase> {};

TEST_P(BattleCommands, DecideCallsForHelpAndRetaliation) {
    const CommandCase& c = GetParam();
    const uint32_t unit = battle.Create("PU_Bow", {2000.0f, 2000.0f});
    const uint32_t enemy = battle.Create("PU_Dummy", {5000.0f, 5000.0f}, 2);
    battle.Battle(unit).SetCommand(c.command);
    Tell(unit, GGL::BattleEvents::CallForHelp, enemy);
    EXPECT_EQ(battle.Held(unit, TargetLink()) == enemy, c.helps);
    EXPECT_EQ(battle.Battle(unit).helping, c.helps);
    // A target taken for the help call must go first, or the check for retaliation would find it
    // still held.
    battle.Battle(unit).ReleaseAttachedTargets();
    Tell(unit, GGL::BattleEvents::AttackedBy, enemy);
    EXPECT_EQ(battle.Held(unit, TargetLink()) == enemy, c.retaliates);
    // The attacker is remembered under every command, also where the unit does not strike back.
    EXPECT_EQ(battle.Battle(unit).latestAttackerId, enemy);
}

// The enemy stands 4200 away: only command 2 engages without limit.
INSTANTIATE_TEST_SUITE_P(Cases, BattleCommands,
                         testing::Values(CommandCase{"Aggressive", 2, true, true},
                                         CommandCase{"Attack", 0, false, false},
                                         CommandCase{"Move", 8, false, false},
                                         CommandCase{"Ability", 10, false, false},
                                         CommandCase{"DefendOutOfRange", 3, false, false}),
                         [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST_F(BattleBehavior, OnlyHostileAttackersBecomeTargets) {
    const uint32_t unit = battle.Create("PU_Sword", {2000.0f, 2000.0f});
    battle.Battle(unit).SetCommand(2);
    // Players 1, 3 and 4 are not hostile to the unit's player here, player 2 is. All attackers
    // stand at the same spot 100 away, so distance cannot be what decides.
    for (int player : {1, 3, 4}) {
        const uint32_t attacker = battle.Create("PU_Dummy", {2100.0f, 2000.0f}, player);
        Tell(unit, GGL::BattleEvents::AttackedBy, attacker);
        EXPECT_EQ(battle.Held(unit, TargetLink()), 0u) << player;
    }
    const uint32_t enemy = battle.Create("PU_Dummy", {2100.0f, 2000.0f}, 2);
    Tell(unit, GGL::BattleEvents::AttackedBy, enemy);
    EXPECT_EQ(battle.Held(unit, TargetLink()), enemy);
}

TEST_F(BattleBehavior, KeepsAMilitaryTargetUnlessHelping) {
    const uint32_t unit = battle.Create("PU_Sword", {2000.0f, 2000.0f});
    battle.Battle(unit).SetCommand(2);
    const uint32_t soldier = battle.Create("PU_Bow", {2100.0f, 2000.0f}, 2);
    const uint32_t civilian = battle.Create("PU_Dummy", {2000.0f, 2100.0f}, 2);
    const uint32_t attacker = battle.Create("PU_Dummy", {1900.0f, 2000.0f}, 2);

    // A soldier as target is kept when somebody else attacks.
    battle.Battle(unit).SetAttackTarget(soldier);
    Tell(unit, GGL::BattleEvents::AttackedBy, attacker);
    EXPECT_EQ(battle.Held(unit, TargetLink()), soldier);

    // The same attack while the unit is helping: now even the soldier is given up for the
    // attacker.
    battle.Battle(unit).helping = true;
    Tell(unit, GGL::BattleEvents::AttackedBy, attacker);
    EXPECT_EQ(battle.Held(unit, TargetLink()), attacker);

    // A civilian target gives way to the soldier that attacks.
    battle.Battle(unit).SetAttackTarget(civilian);
    Tell(unit, GGL::BattleEvents::AttackedBy, soldier);
    EXPECT_EQ(battle.Held(unit, TargetLink()), soldier);
}

TEST(BattleSectors, MeleeUnitsDoNotRetaliateAcrossAWall) {
    // Needs a world with the wall, so it makes its own instead of using the fixture's.
    CBattleWorld battle(true);
    const uint32_t sword = battle.Create("PU_Sword", {2800.0f, 2000.0f});
    const uint32_t bow = battle.Create("PU_Bow", {2800.0f, 2400.0f});
    battle.Battle(sword).SetCommand(2);
    battle.Battle(bow).SetCommand(2);
    // The wall stands between x 2800 and 3200. Both units have the same command and hear of the
    // same attacker, so only melee against ranged tells them apart.
    const uint32_t across = battle.Create("PU_Dummy", {3200.0f, 2000.0f}, 2);
    for (uint32_t unit : {sword, bow}) {
        EGL::CEvent1Entity attacked(GGL::BattleEvents::AttackedBy, across);
        battle.Entity(unit)->DispatchEvent(attacked);
    }
    EXPECT_EQ(battle.Held(sword, TargetLink()), 0u);
    EXPECT_EQ(battle.Held(bow, TargetLink()), across);
}

TEST_F(BattleBehavior, StandingUnitsDropUnitsOutOfRange) {
    const uint32_t unit = battle.Create("PU_Sword", {2000.0f, 2000.0f});
    const uint32_t enemy = battle.Create("PU_Dummy", {2500.0f, 2000.0f}, 2);
    // Under command 7 the unit holds its ground: the enemy 500 away is beyond its reach, so task
    // 95 drops the target and reports it gone exactly once.
    battle.Battle(unit).SetCommand(7);
    battle.Battle(unit).SetAttackTarget(enemy);
    CCounter lost;
    // The event id stands both in the call and in the handler's type; the two have to be the same.
    battle.Entity(unit)->AddEventHandler(
        GGL::BattleEvents::TargetGone,
        new EGL::TEventHandler<GGL::BattleEvents::TargetGone, QN::CEvent, CCounter>(&lost, &CCounter::Count));
    EXPECT_EQ(RunTask(unit, 95), 0);
    EXPECT_EQ(battle.Held(unit, TargetLink()), 0u);
    EXPECT_EQ(lost.count, 1);

    // In range the target stays and no move is needed.
    const uint32_t close = battle.Create("PU_Dummy", {2100.0f, 2000.0f}, 2);
    battle.Battle(unit).SetAttackTarget(close);
    RunTask(unit, 95);
    EXPECT_EQ(battle.Held(unit, TargetLink()), close);
    EXPECT_TRUE(battle.Battle(unit).noMoveNecessary);
}

// The unit keeps the command it was created with, and the enemy is 600 away. Instead of dropping
// the target, task 95 puts the unit into the follow state and ties it to the enemy with a second
// attachment, that of a follower.
TEST_F(BattleBehavior, ChasesAUnitOutOfRangeInTheFollowState) {
    const uint32_t unit = battle.Create("PU_Sword", {2000.0f, 2000.0f});
    const uint32_t enemy = battle.Create("PU_Dummy", {2600.0f, 2000.0f}, 2);
    battle.Battle(unit).SetAttackTarget(enemy);
    RunTask(unit, 95);
    EXPECT_EQ(battle.Entity(unit)->GetTaskState(), CBattleBehavior::BattleFollowState);
    EXPECT_FALSE(battle.Battle(unit).normalRangeCheckNecessary);
    EXPECT_EQ(battle.Held(unit, GGL::ATTACHMENT_FOLLOWER_FOLLOWED.GetID()), enemy);
}

// The game's own movement (paths over the grid, a tenth of the speed a
// second per turn) in place of the stand-in one.
void UseGameMovement(CBattleWorld& world, const char* type) {
    // Changes the type's props, so it is called before the unit is created; the unit then gets the
    // game's movement class.
    for (const auto& props : world.TypeProps(type).GetBehaviorProps())
        if (auto* movement = dynamic_cast<EGL::CMovementBehaviorProps*>(props.get()))
            movement->behaviorClass = GGL::CDorvainMovement::ClassId;
}

TEST_F(BattleBehavior, ChasesAFleeingUnitWithTheGameMovementAndHitsIt) {
    UseGameMovement(battle, "PU_Sword");
    const uint32_t unit = battle.Create("PU_Sword", {2000.0f, 2000.0f});
    const uint32_t enemy = battle.Create("PU_Dummy", {2600.0f, 2000.0f}, 2);
    battle.Battle(unit).SetCommand(CBattleBehavior::CommandAggressive);
    battle.Battle(unit).SetAttackTarget(enemy);
    // The target is set first, so that the battle list finds one when it starts.
    battle.Battle(unit).EnterBattleTaskList();
    const int32_t start = battle.Health(enemy);
    float closest = 600.0f;
    // The gap of 600 shrinks by about 20 a turn, as the chaser makes some 30 and the target 10. It
    // falls to 150 after about 23 turns, which leaves the rest of the 60 for the hit.
    for (int turn = 0; turn < 60; ++turn) {
        // The target walks away at a third of the chaser's speed.
        EGL::CGLEEntity* fleeing = battle.Entity(enemy);
        fleeing->SetPosition({fleeing->GetPosition().x + 10.0f, 2000.0f});
        battle.Ticks(1);
        // Keeps the smallest distance seen, since the last turn need not be the closest one.
        closest = std::min(closest, battle.Entity(unit)->GetPosition().Distance(fleeing->GetPosition()));
    }
    EXPECT_LE(closest, 150.0f);
    EXPECT_LT(battle.Health(enemy), start);
}

TEST_F(BattleBehavior, AttackOnAFoundationEntityAttacksTheFoundation) {
    const uint32_t unit = battle.Create("PU_Sword", {2000.0f, 2000.0f});
    const uint32_t foundation = battle.Create("PB_Target", {3000.0f, 3000.0f}, 2);
    const uint32_t top = battle.Create("PU_Dummy", {3000.0f, 3000.0f}, 2);
    // Ties the dummy to the building as the entity on top of it. An order against the dummy must
    // then end up on the building.
    EGL::AttachEntity(&battle.Entity(top)->GetAttachable(), GGL::ATTACHMENT_TOP_ENTITY_FOUNDATION.GetID(),
                      foundation, 0, 0);
    battle.Battle(unit).SetAttackTarget(top);
    EXPECT_EQ(battle.Held(unit, TargetLink()), foundation);
}

TEST_F(BattleBehavior, LeavingTheAbilityCommandInterruptsTheAbility) {
    const uint32_t unit = battle.Create("PU_Sword", {2000.0f, 2000.0f});
    CCounter interrupted;
    battle.Entity(unit)->AddEventHandler(
        GGL::HeroEvents::AbilityInterrupted,
        new EGL::TEventHandler<GGL::HeroEvents::AbilityInterrupted, QN::CEvent, CCounter>(&interrupted,
                                                                                          &CCounter::Count));
    CBattleBehavior& b = battle.Battle(unit);
    // A new unit starts with command 3, so the first change to 10 leaves no ability behind and
    // interrupts nothing.
    EXPECT_EQ(b.GetCommand(), 3);
    b.SetCommand(10);
    EXPECT_EQ(interrupted.count, 0);
    // Giving 10 again counts as leaving it: the event depends on the old command alone, not on
    // whether the new one differs.
    b.SetCommand(10);
    EXPECT_EQ(interrupted.count, 1);
    b.SetCommand(2);
    EXPECT_EQ(interrupted.count, 2);
    // The old command is 2 by now, so the count stays.
    b.SetCommand(7);
    EXPECT_EQ(interrupted.count, 2);
}

TEST_F(BattleBehavior, AnswersItsQueries) {
    const uint32_t unit = battle.Create("PU_Sword", {2000.0f, 2000.0f});
    EGL::CGLEEntity& e = *battle.Entity(unit);
    // A query is an event that the behaviour fills in, so the value is read from the same object
    // after the dispatch.
    const auto askInt = [&](uint32_t id) {
        EGL::CEventGetValueInt query(id);
        e.DispatchEvent(query);
        return query.GetValue();
    };
    const auto askBool = [&](uint32_t id) {
        EGL::CEventGetValueBool query(id);
        e.DispatchEvent(query);
        return query.GetValue();
    };
    EXPECT_EQ(askInt(GGL::BattleEvents::DamageClass), 1);
    EXPECT_EQ(askInt(GGL::BattleEvents::GetBattleStatus), 6);
    EGL::CEventValueInt status(GGL::BattleEvents::SetBattleStatus, 7);
    e.DispatchEvent(status);
    EXPECT_EQ(askInt(GGL::BattleEvents::GetBattleStatus), 7);
    EXPECT_EQ(askInt(GGL::BattleEvents::Damage), 12);
    EXPECT_TRUE(askBool(GGL::KindQueries::HasBattleBehavior));
    EXPECT_FALSE(askBool(GGL::BattleEvents::InBattleList));
    // The answer follows the unit's current task list: no before this line, yes right after it.
    e.SetTaskListByID(battle.ListId("TL_BATTLE"), true);
    EXPECT_TRUE(askBool(GGL::BattleEvents::InBattleList));
    GGL::CEventGetValueBattle self(GGL::BattleEvents::GetBattleBehavior);
    e.DispatchEvent(self);
    // The event hands out the behaviour itself, not a copy.
    EXPECT_EQ(self.GetValue(), &battle.Battle(unit));
}

// Whether a unit is in its type's battle list and whether it is melee are
// answered from what stands outside the behaviour's saved fields: a reloaded
// unit answers as before.
TEST_F(BattleBehavior, ListAndMeleeAnswersOutlastAReload) {
    const uint32_t sword = battle.Create("PU_Sword", {2000.0f, 2000.0f});
    const uint32_t bow = battle.Create("PU_Bow", {2400.0f, 2000.0f});
    // Looks the unit up by id on every call, so no pointer from before the reload is used.
    const auto inBattleList = [&](uint32_t id) {
        EGL::CEventGetValueBool query(GGL::BattleEvents::InBattleList);
        battle.Entity(id)->DispatchEvent(query);
        return query.GetValue();
    };
    // The sword's battle list is not the bow's.
    battle.Entity(sword)->SetTaskListByID(battle.ListId("TL_BATTLE"), true);
    battle.Entity(bow)->SetTaskListByID(battle.ListId("TL_BATTLE"), true);
    // The first pass checks the units as they were made, the second after saving and loading; the
    // ids stay valid across both.
    for (const bool reloaded : {false, true}) {
        if (reloaded)
            ASSERT_TRUE(battle.SaveAndReload());
        EXPECT_TRUE(inBattleList(sword)) << reloaded;
        EXPECT_FALSE(inBattleList(bow)) << reloaded;
        EXPECT_TRUE(battle.Battle(sword).IsOwnerMelee()) << reloaded;
        EXPECT_FALSE(battle.Battle(bow).IsOwnerMelee()) << reloaded;
    }
    // With the lists swapped the answers swap as well: each type knows only its own battle list.
    battle.Entity(bow)->SetTaskListByID(battle.ListId("TL_BATTLE_BOW"), true);
    EXPECT_TRUE(inBattleList(bow));
    battle.Entity(sword)->SetTaskListByID(battle.ListId("TL_BATTLE_BOW"), true);
    EXPECT_FALSE(inBattleList(sword));
}


// A unit is melee when its type has any of the categories Melee, Sword and
// Spear, wherever they stand in the list.
TEST_F(BattleBehavior, MeleeIsAnyOfThreeCategories) {
    struct Row {
        std::vector<const char*> categories;
        bool melee;
    };
    const Row rows[] = {
        {{}, false},
        {{"Military"}, false},
        {{"Melee"}, true},
        {{"Sword"}, true},
        {{"Spear"}, true},
        {{"Military", "LongRange", "Spear"}, true},
        {{"Sword", "Melee"}, true},
        {{"LongRange", "Military"}, false},
    };
    const uint32_t unit = battle.Create("PU_Dummy", {2000.0f, 2000.0f});
    // A reference into the type's own props: each row rewrites the list in place, and the unit
    // made before the loop is judged by it, so IsMelee has to read the type at every call.
    std::vector<uint32_t>& categories = battle.TypeProps("PU_Dummy").categories;
    for (const Row& row : rows) {
        categories.clear();
        for (const char* name : row.categories)
            categories.push_back(battle.CategoryId(name));
        EXPECT_EQ(CBattleBehavior::IsMelee(battle.Entity(unit)), row.melee) << testing::PrintToString(row.categories);
    }
    // A null entity is allowed and is not melee.
    EXPECT_FALSE(CBattleBehavior::IsMelee(nullptr));
}
}  // namespace
}  // namespace BattleTest
