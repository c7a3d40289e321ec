// A skirmish on the sample map Greenvale: player 2's swordsman and bowman
// attack two of player 1's farmers, who defend themselves. Two runs give
// the same checksums, healths and seed every tenth turn, and a game saved
// mid-fight and loaded into a fresh game logic goes on alike.
#include "GreenvaleGame.h"
#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineIDManagers.h"

#include "core/IDManager.h"

#include "logic/SampleBattleOrders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class GreenvaleSkirmish : public QNTest::GreenvaleGame {
protected:
    uint32_t Create(const char* type, EGL::C2DVector at, int player) {
        return LogicTest::CreateSampleUnit(*m_logic, type, at, player);
    }
    void Attack(uint32_t attacker, uint32_t target) { LogicTest::OrderAttack(attacker, target); }
    void StartSkirmish() {
        ASSERT_NE(Start(), nullptr);
        ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
        for (auto [a, b] : {std::pair{1, 2}, std::pair{2, 1}})
            m_logic->GetPlayerManager().GetPlayer(a)->GetDiplomacy().SetState(b, GGL::DiplomacyHostile);
        // Within reach: the swordsman just north of the first farmer, the bowman 800 from the second.
        m_units = {Create("PU_Farmer", {2600.0f, 6000.0f}, 1), Create("PU_Farmer", {2600.0f, 6300.0f}, 1),
                   Create("PU_Swordsman1", {2600.0f, 5850.0f}, 2), Create("PU_Bowman1", {3400.0f, 6400.0f}, 2)};
        for (uint32_t id : m_units)
            ASSERT_NE(id, 0u);
        Attack(m_units[2], m_units[0]);
        Attack(m_units[3], m_units[1]);
    }
    // The checksum, the seed and every fighter's health every tenth turn.
    std::vector<std::string> RunTo(int32_t last) {
        return GreenvaleGame::RunTo(last, [this] {
            std::string record = " seed " + std::to_string(m_logic->GetEngine().GetRandomSeed());
            for (uint32_t id : m_units) {
                const EGL::CGLEEntity* unit = EGL::GetEntityByID(id);
                record += " " + std::to_string(unit ? unit->GetHealth() : -1);
            }
            return record;
        });
    }
    int32_t Health(uint32_t id) {
        const EGL::CGLEEntity* unit = EGL::GetEntityByID(id);
        return unit ? unit->GetHealth() : 0;
    }

    std::vector<uint32_t> m_units;
};

TEST_F(GreenvaleSkirmish, FightsEndAlikeTwiceAndAcrossASaveMidFight) {
    StartSkirmish();
    const int32_t farmerHealth = Health(m_units[0]);
    const std::vector<std::string> first = RunTo(150);
    const std::filesystem::path save = m_dir.Path() / "Save";
    std::filesystem::create_directories(save);
    ASSERT_TRUE(SaveGame(save.string().c_str()));
    const std::vector<std::string> straight = RunTo(400);
    // Both farmers were hurt, by the sword and by arrows.
    EXPECT_LT(Health(m_units[0]), farmerHealth) << straight.back();
    EXPECT_LT(Health(m_units[1]), farmerHealth) << straight.back();
    End();

    StartSkirmish();
    EXPECT_EQ(RunTo(150), first);
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(LoadGame(save.string().c_str()));
    EXPECT_EQ(m_logic->GetTurn(), 150);
    EXPECT_EQ(RunTo(400), straight);
}

}  // namespace
