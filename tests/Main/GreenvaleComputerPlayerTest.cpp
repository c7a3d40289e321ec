// Greenvale's computer player as its map script sets it up through the
// table AI: player 2 buys serfs up to its limit, builds its residence and
// farm, anchors its army, whose callback sends it toward its first
// waypoint. A game saved at turn 1,500 ("ai.bin" with it) and loaded
// into a fresh game runs to turn 3,000 with the straight run's checksums.
#include "GreenvaleGame.h"
#include "ai/Army.h"
#include "ai/Formation.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "ai/Village.h"
#include "core/IDManager.h"
#include "logic/engine/EngineIDManagers.h"
#include "logic/engine/Entity.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/entities/Building.h"
#include "logic/game/GLGameLogic.h"
#include "script/LuaCompat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t SaveTurn = 1500;
constexpr int32_t LastTurn = 3000;

// Player 2's finished buildings of the type.
int Finished(const char* type) {
    int count = 0;
    EGL::CPlayerEntityIterator it(2, QNTest::EntityTypeId(type));
    while (it.Next()) {
        const auto* building = GGL::CBuilding::FromEntity(it.Current());
        count += building && building->GetConstructionProgress() >= 1.0f ? 1 : 0;
    }
    return count;
}

class GreenvaleComputerPlayer : public QNTest::GreenvaleGame {
protected:
    int Global(const char* name) {
        lua_getglobal(m_script, name);
        const int value = static_cast<int>(lua_tonumber(m_script, -1));
        lua_pop(m_script, 1);
        return value;
    }
    static GAI::CPlayer& Computer() {
        GAI::CPlayer* player = GAI::CManager::GetInstance().FindPlayer(2);
        if (!player) {
            ADD_FAILURE() << "player 2 has no computer player";
            std::abort();
        }
        return *player;
    }
    std::vector<std::string> RunTo(int32_t last) {
        std::vector<std::string> records;
        while (m_logic->GetTurn() < last) {
            if (m_logic->GetTurn() % 10 == 0) {
                uint32_t checksum = 0;
                m_logic->GetSyncChecksum(&checksum);
                records.push_back(std::to_string(m_logic->GetTurn()) + ": " + std::to_string(checksum));
            }
            m_logic->Tick();
        }
        return records;
    }
};

TEST_F(GreenvaleComputerPlayer, DoesWhatTheMapScriptAsksAndGoesOnAlikeAfterALoad) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    EXPECT_TRUE(Computer().IsAiEnabled());
    // Player 2 starts with one residence and one farm.
    const int residences = Finished("PB_Residence1");
    const int farms = Finished("PB_Farm1");
    const std::vector<std::string> first = RunTo(SaveTurn);
    const std::filesystem::path save = m_dir.Path() / "Save";
    std::filesystem::create_directories(save);
    ASSERT_TRUE(SaveGame(save.string().c_str()));
    EXPECT_TRUE(std::filesystem::exists(save / "ai.bin"));
    const std::vector<std::string> straight = RunTo(LastTurn);

    EXPECT_EQ(Computer().GetEntityLists().Get(GAI::CPlayerComponentEntityLists::Serfs).size(), 6u);
    EXPECT_EQ(Finished("PB_Residence1"), residences + 1);
    // One farm may have gone up to the next level by the time line's upgrade.
    EXPECT_EQ(Finished("PB_Farm1") + Finished("PB_Farm2"), farms + 1);
    EXPECT_FALSE(Computer().GetVillage().GetExpansion().HasConstructions());
    GAI::CArmyFighting& army = Computer().GetArmy(0);
    EXPECT_TRUE(army.GetAnchor().IsAnchored());
    // The callback has let the army set out for its first waypoint.
    EXPECT_EQ(army.GetFormation().GetWaypoints().GetIndex(), 0);
    EXPECT_GE(Global("Westmoor_WaypointsReached"), 1);
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    EXPECT_EQ(RunTo(SaveTurn), first);
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(LoadGame(save.string().c_str()));
    EXPECT_EQ(m_logic->GetTurn(), SaveTurn);
    EXPECT_EQ(RunTo(LastTurn), straight);
}

}  // namespace
