// The skirmish on the sample map Greenvale: after 35 seconds Eastfold's sword
// leader attacks Westmoor's spear leader until one of them falls. Two runs
// give the same checksums and health every tenth turn, and a game saved at
// turn 400 and loaded into a fresh game logic goes on alike.
#include "GreenvaleGame.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/EngineIDManagers.h"

#include "core/IDManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

uint32_t LeaderOf(int player, const char* type) {
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    EGL::CPlayerEntityIterator it(player, types ? types->GetIDByName(type) : 0);
    return it.Next() ? it.Current()->GetID() : 0;
}

int32_t HealthOf(uint32_t id) {
    const EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
    return entity ? entity->GetHealth() : -1;
}

class GreenvaleLeaders : public QNTest::GreenvaleGame {
protected:
    void StartSkirmish() {
        ASSERT_NE(Start(), nullptr);
        ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
        while (m_logic->GetTurn() < 360)
            m_logic->Tick();
        m_sword = LeaderOf(1, "PU_LeaderSword1");
        m_spear = LeaderOf(2, "PU_LeaderSpear1");
        ASSERT_NE(m_sword, 0u);
        ASSERT_NE(m_spear, 0u);
    }
    // The checksum and both leaders' health every tenth turn.
    std::vector<std::string> RunTo(int32_t last) {
        return GreenvaleGame::RunTo(
            last, [this] { return " " + std::to_string(HealthOf(m_sword)) + " " + std::to_string(HealthOf(m_spear)); });
    }

    uint32_t m_sword = 0;
    uint32_t m_spear = 0;
};

TEST_F(GreenvaleLeaders, LeadersFightUntilOneFallsAlikeTwiceAndAcrossASave) {
    StartSkirmish();
    const std::vector<std::string> first = RunTo(400);
    const std::filesystem::path save = m_dir.Path() / "Save";
    std::filesystem::create_directories(save);
    ASSERT_TRUE(SaveGame(save.string().c_str()));
    const std::vector<std::string> straight = RunTo(1300);
    EXPECT_TRUE(HealthOf(m_sword) <= 0 || HealthOf(m_spear) <= 0) << straight.back();
    EXPECT_TRUE(HealthOf(m_sword) < 300 || HealthOf(m_spear) < 280) << "they fought: " << straight.back();
    End();

    StartSkirmish();
    EXPECT_EQ(RunTo(400), first);
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(LoadGame(save.string().c_str()));
    EXPECT_EQ(RunTo(1300), straight);
}

}  // namespace
