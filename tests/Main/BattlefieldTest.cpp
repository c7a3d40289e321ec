// The battle map Battlefield on a small scale: 30 units a side in groups of
// a leader and its soldiers fight until one army is gone. Two runs give the
// same checksums every tenth turn, and a game saved mid-fight and loaded into
// a fresh game logic goes on alike; the fallen leave the world. The full
// thousand-a-side battle runs in the Release benchmark
// (bench/Main/BattlefieldBench.cpp).
#include "GreenvaleGame.h"
#include "logic/engine/Entity.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/entities/Dorvain.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "script/LuaCompat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int UnitsPerSide = 30;
constexpr int32_t SaveTurn = 150;
constexpr int32_t LastTurn = 3000;
// The armies of 2,000 a side are sent against each other at turn 10.
constexpr int32_t BigLastTurn = 140;

class Battlefield : public QNTest::GreenvaleGame {
protected:
    void StartBattle(int unitsPerSide = UnitsPerSide) {
        ASSERT_NE(Start(), nullptr);
        lua_pushnumber(m_script, unitsPerSide);
        lua_setglobal(m_script, "Battle_UnitsPerSide");
        ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Battlefield"));
    }
    int Global(const char* name) {
        lua_getglobal(m_script, name);
        const int value = static_cast<int>(lua_tonumber(m_script, -1));
        lua_pop(m_script, 1);
        return value;
    }
    // The checksum every tenth turn until `last` or the battle's end.
    std::vector<std::string> RunTo(int32_t last) {
        std::vector<std::string> records;
        while (m_logic->GetTurn() < last && Global("Battle_Winner") == 0) {
            if (m_logic->GetTurn() % 10 == 0) {
                uint32_t checksum = 0;
                m_logic->GetSyncChecksum(&checksum);
                records.push_back(std::to_string(m_logic->GetTurn()) + ": " + std::to_string(checksum));
            }
            m_logic->Tick();
        }
        return records;
    }
    // The players' units at health 0 still in the world, and all their entities.
    static std::pair<int, int> FallenAndAll() {
        int fallen = 0;
        int all = 0;
        for (int player = 1; player <= 2; ++player) {
            EGL::CPlayerEntityIterator it(player, 0);
            while (it.Next()) {
                ++all;
                if (GGL::CDorvain::FromEntity(it.Current()) && it.Current()->GetHealth() <= 0)
                    ++fallen;
            }
        }
        return {fallen, all};
    }
    // The player's units (leaders and soldiers).
    static int Units(int player) {
        int count = 0;
        EGL::CPlayerEntityIterator it(player, 0);
        while (it.Next())
            count += GGL::CDorvain::FromEntity(it.Current()) ? 1 : 0;
        return count;
    }
    // The player's soldiers that answer a leader.
    static int SoldiersInGroups(int player) {
        int count = 0;
        EGL::CPlayerEntityIterator it(player, 0);
        while (it.Next()) {
            EGL::CEventGetValueInt leader(0x15029);
            it.Current()->DispatchEvent(leader);
            count += leader.GetValue() != 0 ? 1 : 0;
        }
        return count;
    }
};

TEST_F(Battlefield, SmallArmiesFightToTheEndAlikeTwiceAndAcrossASave) {
    StartBattle();
    m_logic->Tick();
    m_logic->Tick();
    // 30 units: groups of 5, 5, 4, 4, 5, 5 and a bowman leader with one soldier.
    EXPECT_EQ(SoldiersInGroups(1), 23);
    EXPECT_EQ(SoldiersInGroups(2), 23);
    const std::vector<std::string> first = RunTo(SaveTurn);
    const std::filesystem::path save = m_dir.Path() / "Save";
    std::filesystem::create_directories(save);
    ASSERT_TRUE(SaveGame(save.string().c_str()));
    const std::vector<std::string> straight = RunTo(LastTurn);
    const int winner = Global("Battle_Winner");
    EXPECT_NE(winner, 0) << "no side was beaten by turn " << LastTurn;
    const int32_t endTurn = m_logic->GetTurn();
    // The fallen run their dying lists (a moment lying there) and are gone;
    // what is left of the winner stands.
    for (int turn = 0; turn < 30; ++turn)
        m_logic->Tick();
    const auto [fallen, all] = FallenAndAll();
    EXPECT_EQ(fallen, 0);
    EXPECT_GT(all, 0);
    EXPECT_LT(all, 2 * UnitsPerSide);
    End();

    StartBattle();
    m_logic->Tick();
    m_logic->Tick();
    EXPECT_EQ(RunTo(SaveTurn), first);
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(LoadGame(save.string().c_str()));
    EXPECT_EQ(RunTo(LastTurn), straight);
    EXPECT_EQ(Global("Battle_Winner"), winner);
    EXPECT_EQ(m_logic->GetTurn(), endTurn);
}

// The biggest armies stand on open grass: no unit is lost to the woods in
// the north and south or the map's edges before the armies meet.
TEST_F(Battlefield, TwoThousandASideAllStandInTheOpen) {
    StartBattle(2000);
    EXPECT_EQ(Units(1), 2000);
    EXPECT_EQ(Units(2), 2000);
    while (m_logic->GetTurn() < 30)
        m_logic->Tick();
    EXPECT_EQ(Units(1), 2000);
    EXPECT_EQ(Units(2), 2000);
}

// The biggest armies, whose path searches meet the most units on their way,
// march, close in and fight alike in a game loaded from a save: the whole
// state's digest (every entity's position, health and task) every tenth
// turn. (Two fresh games are compared to the end in BattlefieldToTheEnd.)
TEST_F(Battlefield, TwoThousandASideGoOnAlikeAcrossASave) {
    constexpr int32_t BigSaveTurn = BigLastTurn / 2;
    StartBattle(2000);
    GreenvaleGame::RunTo(BigSaveTurn);
    const std::filesystem::path save = m_dir.Path() / "BigSave";
    std::filesystem::create_directories(save);
    ASSERT_TRUE(SaveGame(save.string().c_str()));
    const std::vector<std::string> straight = GreenvaleGame::RunTo(BigLastTurn);
    EXPECT_LT(Units(1) + Units(2), 4000) << "no unit fell by turn " << BigLastTurn;
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(LoadGame(save.string().c_str()));
    EXPECT_EQ(GreenvaleGame::RunTo(BigLastTurn), straight);
}

// The reorder's search of the nearest enemy leader through cells answers as
// a look at every enemy would: the nearest, and of equally near ones the one
// first in the list. Layouts with clusters, cell borders, repeated positions,
// one enemy and none, on positions given to the script instead of the world's.
TEST_F(Battlefield, TheNearestEnemyLeaderIsTheFirstOfTheNearest) {
    StartBattle();
    const char* check = R"(
        local real = Logic.GetEntityPosition
        local at = {}
        Logic.GetEntityPosition = function(id) return at[id][1], at[id][2] end
        local seed = 7
        local function Random(n)
            seed = seed * 16807
            seed = seed - math.floor(seed / 2147483647) * 2147483647
            return seed - math.floor(seed / n) * n
        end
        local function Coordinate()
            local kind = Random(4)
            if kind == 0 then return Random(12) * Battle_CellSize end
            if kind == 1 then return 7000 + Random(200) end
            return Random(16000) + Random(4) * 0.25
        end
        local wrong = 0
        local asked = 0
        for round = 1, 300 do
            at = {}
            local enemies = {}
            for i = 1, 1 + Random(50) do
                local id = 100 + i
                if i > 1 and Random(4) == 0 then
                    local other = at[100 + 1 + Random(i - 1)]
                    at[id] = {other[1], other[2]}
                else
                    at[id] = {Coordinate(), Coordinate()}
                end
                enemies[i] = id
            end
            local grid = Battle_Grid(enemies)
            for k = 1, 10 do
                at[1] = {Coordinate(), Coordinate()}
                local best = 0
                local bestDistance = 0
                for i = 1, table.getn(enemies) do
                    local dx = at[enemies[i]][1] - at[1][1]
                    local dy = at[enemies[i]][2] - at[1][2]
                    local d = dx * dx + dy * dy
                    if best == 0 or d < bestDistance then
                        best = enemies[i]
                        bestDistance = d
                    end
                end
                asked = asked + 1
                if Battle_Nearest(1, enemies, grid) ~= best then
                    wrong = wrong + 1
                end
            end
        end
        -- Two enemies as near, one in the leader's cell and one in the next:
        -- the first in the list wins either way.
        at = {[1] = {3000, 5000}, [101] = {2500, 5000}, [102] = {3500, 5000}}
        for _, enemies in ipairs({{101, 102}, {102, 101}}) do
            asked = asked + 1
            if Battle_Nearest(1, enemies, Battle_Grid(enemies)) ~= enemies[1] then
                wrong = wrong + 1
            end
        end
        -- No enemy left: no target.
        asked = asked + 1
        if Battle_Nearest(1, {}, Battle_Grid({})) ~= 0 then
            wrong = wrong + 1
        end
        Logic.GetEntityPosition = real
        Battle_CheckWrong = wrong
        Battle_CheckAsked = asked
    )";
    ASSERT_EQ(luaL_loadbuffer(m_script, check, std::strlen(check), "check"), 0);
    ASSERT_EQ(lua_pcall(m_script, 0, 0, 0), 0) << lua_tostring(m_script, -1);
    EXPECT_EQ(Global("Battle_CheckAsked"), 3003);
    EXPECT_EQ(Global("Battle_CheckWrong"), 0);
}

}  // namespace
