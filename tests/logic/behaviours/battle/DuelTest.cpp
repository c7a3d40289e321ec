/*
 * Runs the same duel several times and demands identical outcomes, so that a fight depends on
 * nothing but its starting state. Fight builds a fresh world per call, orders one unit onto the
 * other and records a checksum after each turn. The parameterized test compares a first run with a
 * plain repeat and with a run that is saved and reloaded partway. Comparing every turn's checksum
 * shows the first turn at which two runs part, where the final healths would show only that they
 * did.
 */
#include "BattleWorld.h"

#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/engine/Entity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace BattleTest {
namespace {

constexpr int Turns = 300;
constexpr int SaveTurn = 45;

struct DuelCase {
    const char* name;
    const char* attacker;
    EGL::C2DVector attackerAt;
    const char* defender;
    EGL::C2DVector defenderAt;
};

// What a duel leaves: the checksum of every turn, both healths and the seed.
struct DuelResult {
    std::vector<uint32_t> checksums;
    int32_t attackerHealth = 0;
    int32_t defenderHealth = 0;
    int32_t defenderStart = 0;
    uint32_t seed = 0;
};

// Sets command, target and task list directly on the attacker's battle behaviour instead of
// sending an attack event. The ids stay in use after a reload, while behaviours are looked up
// again through the world.
DuelResult Fight(const DuelCase& c, bool saveMidway) {
    CBattleWorld battle;
    const uint32_t attacker = battle.Create(c.attacker, c.attackerAt, 1);
    const uint32_t defender = battle.Create(c.defender, c.defenderAt, 2);
    battle.Battle(attacker).SetCommand(GGL::CBattleBehavior::CommandAggressive);
    battle.Battle(attacker).SetAttackTarget(defender);
    battle.Battle(attacker).EnterBattleTaskList();
    DuelResult result;
    result.defenderStart = battle.Health(defender);
    for (int turn = 0; turn < Turns; ++turn) {
        // The reload comes before turn 45 is ticked, so checksums 0 to 44 come from the first
        // world and 45 to 299 from the loaded one. A failed reload leaves the list short, and the
        // comparison fails as well.
        if (saveMidway && turn == SaveTurn && !battle.SaveAndReload()) {
            ADD_FAILURE() << "save or load failed";
            break;
        }
        battle.Ticks(1);
        result.checksums.push_back(battle.Checksum());
    }
    result.attackerHealth = battle.Health(attacker);
    result.defenderHealth = battle.Health(defender);
    result.seed = battle.Seed();
    return result;
}

class Duel : public testing::TestWithParam<DuelCase> {};

TEST_P(Duel, EndsAlikeOnTwoRunsAndAcrossASaveMidFight) {
    const DuelCase& c = GetParam();
    const DuelResult first = Fight(c, false);
    // The defender was hurt: the fight ran.
    EXPECT_LT(first.defenderHealth, first.defenderStart);
    EXPECT_GE(first.defenderHealth, 0);
    const DuelResult second = Fight(c, false);
    EXPECT_EQ(first.checksums, second.checksums);
    EXPECT_EQ(first.seed, second.seed);
    const DuelResult loaded = Fight(c, true);
    EXPECT_EQ(first.checksums, loaded.checksums);
    EXPECT_EQ(first.attackerHealth, loaded.attackerHealth);
    EXPECT_EQ(first.defenderHealth, loaded.defenderHealth);
    EXPECT_EQ(first.seed, loaded.seed);
}

INSTANTIATE_TEST_SUITE_P(Cases, Duel,
                         testing::Values(DuelCase{"MeleeAgainstMelee", "PU_Sword", {2000.0f, 2000.0f}, "PU_Sword",
                                                  {2600.0f, 2000.0f}},
                                         DuelCase{"ArcherAgainstMelee", "PU_Bow", {2000.0f, 2000.0f}, "PU_Sword",
                                                  {3000.0f, 2200.0f}},
                                         DuelCase{"SoldierAgainstWorker", "PU_Sword", {2000.0f, 2000.0f},
                                                  "PU_Worker", {2400.0f, 2000.0f}}),
                         [](const testing::TestParamInfo<DuelCase>& info) { return info.param.name; });

}  // namespace
}  // namespace BattleTest
