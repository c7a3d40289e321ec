// A raid on the sample map Greenvale: player 2's swordsmen and bowmen fall
// on player 1's farmers beside a watch tower, once with the workers' alarm
// sounded and once without. With the alarm the farmers run into the tower
// and shoot from it. Each way, two runs give the same checksums, healths
// and seed every tenth turn, and a game saved mid-raid and loaded into a
// fresh game logic goes on alike.
#include "SampleGameTest.h"

#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/glue/GluePropsMgr.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/NetEvents.h"
#include "script/LuaState.h"
#include "support/TempDir.h"

#include "logic/SampleBattleOrders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace WorkersTest {
namespace {

constexpr uint32_t WorkerAlarmOn = 0x11030;
constexpr int32_t AlarmTurn = 5;

class GreenvaleRaid : public SampleGameTest<testing::TestWithParam<bool>> {
protected:
    uint32_t Create(const char* type, EGL::C2DVector at, int player) {
        return LogicTest::CreateSampleUnit(*m_logic, type, at, player);
    }
    void Attack(uint32_t attacker, uint32_t target) { LogicTest::OrderAttack(attacker, target); }
    void StartRaid() {
        ASSERT_NE(Start(), nullptr);
        ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
        for (auto [a, b] : {std::pair{1, 2}, std::pair{2, 1}})
            m_logic->GetPlayerManager().GetPlayer(a)->GetDiplomacy().SetState(b, GGL::DiplomacyHostile);
        m_tower = Create("PB_Tower1", {3200.0f, 6600.0f}, 1);
        ASSERT_NE(m_tower, 0u);
        m_units = {Create("PU_Farmer", {2600.0f, 6000.0f}, 1), Create("PU_Farmer", {2600.0f, 6300.0f}, 1),
                   Create("PU_Farmer", {2900.0f, 6000.0f}, 1), Create("PU_Swordsman1", {2600.0f, 5500.0f}, 2),
                   Create("PU_Swordsman1", {2900.0f, 5500.0f}, 2), Create("PU_Bowman1", {3400.0f, 5200.0f}, 2)};
        for (uint32_t id : m_units)
            ASSERT_NE(id, 0u);
        Attack(m_units[3], m_units[0]);
        Attack(m_units[4], m_units[2]);
        Attack(m_units[5], m_units[1]);
    }
    // The checksum, the seed, the tower's task state and every unit's health every tenth turn.
    std::vector<std::string> RunTo(int32_t last) {
        std::vector<std::string> records;
        while (m_logic->GetTurn() < last) {
            if (GetParam() && m_logic->GetTurn() == AlarmTurn) {
                EGL::CNetEventPlayerID alarm(WorkerAlarmOn);
                alarm.playerId = 1;
                m_logic->PostTrustedCommand(alarm);
            }
            if (m_logic->GetTurn() % 10 == 0) {
                uint32_t checksum = 0;
                m_logic->GetSyncChecksum(&checksum);
                const EGL::CGLEEntity* tower = EGL::GetEntityByID(m_tower);
                std::string record = std::to_string(m_logic->GetTurn()) + ": " + std::to_string(checksum) + " seed " +
                                     std::to_string(m_logic->GetEngine().GetRandomSeed()) + " tower " +
                                     std::to_string(tower ? tower->GetTaskState() : -1);
                for (uint32_t id : m_units) {
                    const EGL::CGLEEntity* unit = EGL::GetEntityByID(id);
                    record += " " + std::to_string(unit ? unit->GetHealth() : -1);
                }
                records.push_back(record);
            }
            m_logic->Tick();
            CountDefenders();
        }
        return records;
    }
    void CountDefenders() {
        if (EGL::CGLEEntity* tower = EGL::GetEntityByID(m_tower)) {
            const auto inside = static_cast<int32_t>(
                EGL::Count(tower->GetAttachable().LinksFromEntities(), GGL::ATTACHMENT_DEFENDER_BUILDING.GetID()));
            m_mostDefenders = std::max(m_mostDefenders, inside);
        }
    }

    uint32_t m_tower = 0;
    std::vector<uint32_t> m_units;
    int32_t m_mostDefenders = 0;
};

TEST_P(GreenvaleRaid, EndsAlikeTwiceAndAcrossASaveMidRaid) {
    StartRaid();
    const std::vector<std::string> first = RunTo(150);
    const std::filesystem::path save = m_dir.Path() / "Save";
    std::filesystem::create_directories(save);
    ASSERT_TRUE(m_logic->Save(save.string().c_str()));
    const std::vector<std::string> straight = RunTo(400);
    // With the alarm the farmers went into the tower, which defended; without it nobody did.
    if (GetParam()) {
        EXPECT_GT(m_mostDefenders, 0) << straight.back();
        EXPECT_NE(first.back().find(" tower 19 "), std::string::npos) << first.back();
    } else {
        EXPECT_EQ(m_mostDefenders, 0);
    }
    End();

    StartRaid();
    EXPECT_EQ(RunTo(150), first);
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->Load(save.string().c_str()));
    EXPECT_EQ(m_logic->GetTurn(), 150);
    EXPECT_EQ(RunTo(400), straight);
}

INSTANTIATE_TEST_SUITE_P(Alarm, GreenvaleRaid, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
}  // namespace WorkersTest
