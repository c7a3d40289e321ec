// The battle map Battlefield on a small scale: 30 units a side in groups of
// a leader and its soldiers fight until one army is gone. Two runs give the
// same checksums every tenth turn, and a game saved mid-fight and loaded into
// a fresh game logic goes on alike. The full thousand-a-side battle runs in
// the Release benchmark (bench/Main/BattlefieldBench.cpp).
#include "GreenvaleGame.h"
#include "logic/engine/EngineIDManagers.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EventValue.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/game/GLGameLogic.h"
#include "script/LuaCompat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int UnitsPerSide = 30;
constexpr int32_t SaveTurn = 150;
constexpr int32_t LastTurn = 3000;

class Battlefield : public QNTest::GreenvaleGame {
protected:
    void StartBattle() {
        ASSERT_NE(Start(), nullptr);
        lua_pushnumber(m_script, UnitsPerSide);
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

}  // namespace
