// Greenvale's settlement on the sample data: the workers that the village
// centre draws mine, carry raw stone to the stonemason and refine it. Two
// runs record the same checksums and stocks, and a game saved halfway and
// loaded into a fresh game logic goes on alike.
#include "SampleGameTest.h"

#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/MovementBehavior.h"
#include "logic/entities/EvadeExecutionBehavior.h"
#include "logic/entities/EvasionEvents.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/glue/GluePropsMgr.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/events/CommandIds.h"
#include "script/LuaState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace WorkersTest {

namespace {

constexpr int32_t Stone = 5;
constexpr int32_t StoneRaw = 6;

class SampleSettlement : public SampleGameTest<testing::Test> {
protected:
    // The checksum and player 1's stone every 50th turn.
    std::vector<std::string> RunTo(int32_t last) {
        std::vector<std::string> records;
        // The record is taken before the tick and the loop stops short of last, so RunTo(900) ends
        // with turn 850 and a following RunTo(1800) begins with turn 900. No turn falls into both
        // lists.
        while (m_logic->GetTurn() < last) {
            if (m_logic->GetTurn() % 50 == 0) {
                uint32_t checksum = 0;
                m_logic->GetSyncChecksum(&checksum);
                const GGL::CResourceRecord& goods = m_logic->GetPlayerManager().GetPlayer(1)->resources;
                records.push_back(std::to_string(m_logic->GetTurn()) + ": " + std::to_string(checksum) + " stone " +
                                  std::to_string(goods.Get(Stone)) + " raw " + std::to_string(goods.Get(StoneRaw)));
            }
            m_logic->Tick();
        }
        return records;
    }
    std::string Log() {
        // The log is closed so that the file is complete when it is read. Logging then goes on in
        // test2.log, so a second call would read test.log again and miss everything logged since
        // the first.
        QN::CloseLogFile();
        std::ifstream file(m_dir.Path() / "test.log");
        std::ostringstream text;
        text << file.rdbuf();
        QN::InitLog((m_dir.Path() / "test2.log").c_str(), 0);
        return text.str();
    }
};

TEST_F(SampleSettlement, WorkersMineAndRefineAlikeTwiceAndAcrossASave) {
    constexpr int32_t Half = 900;
    constexpr int32_t Last = 1800;
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    const std::vector<std::string> first = RunTo(Half);
    const std::filesystem::path save = m_dir.Path() / "Save";
    std::filesystem::create_directories(save);
    // The same game plays on after the save, so straight holds what a loaded game has to repeat,
    // from turn 900 to turn 1750.
    ASSERT_TRUE(m_logic->Save(save.string().c_str()));
    const std::vector<std::string> straight = RunTo(Last);
    // Read while only the first game has run, so the lines looked for below come from that game
    // alone.
    const std::string log = Log();
    EXPECT_NE(log.find(" mined at PB_StoneMine1"), std::string::npos) << log;
    EXPECT_NE(log.find(" carried stock for work at PB_StoneMason1"), std::string::npos) << log;
    EXPECT_NE(log.find(" refined at PB_StoneMason1"), std::string::npos) << log;
    EXPECT_NE(log.find("player 1's PU_Sage studied at PB_University1"), std::string::npos) << log;
    EXPECT_GT(m_logic->GetPlayerManager().GetPlayer(1)->resources.Get(Stone), 0.0f) << straight.back();
    End();

    // A fresh logic on the same map has to repeat the first half record for record: checksum,
    // stone and raw stone.
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    EXPECT_EQ(RunTo(Half), first);
    End();

    ASSERT_NE(Start(), nullptr);
    // Load() takes the place of LoadMap(). The records start with the turn number, so the lists
    // match only if the loaded game also resumes at turn 900.
    ASSERT_TRUE(m_logic->Load(save.string().c_str()));
    EXPECT_EQ(RunTo(Last), straight);
}

// Returns the first behaviour of the entity that is a T, found by dynamic_cast. A null entity or
// one without such a behaviour gives null, so the tests assert the result before they read its
// fields.
template <class T>
T* BehaviorOf(uint32_t id) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
    for (size_t i = 0; entity && i < entity->GetBehaviorCount(); ++i)
        if (auto* behavior = dynamic_cast<T*>(entity->GetBehavior(i)))
            return behavior;
    return nullptr;
}

// A farmer blocked by another asks it to step aside; the one stepping aside
// is paused and waits. Saved in the middle of that, the loaded game goes on
// with the same checksums as the game that was not saved.
TEST_F(SampleSettlement, AWorkerSteppingAsideGoesOnAlikeAcrossASave) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    EGL::CGLEEntityCreator creator;
    creator.type = EGL::GetIDTable(EGL::EIDTable::EntityTypes)->GetIDByName("PU_Farmer");
    creator.playerId = 1;
    creator.position = {5000.0f, 4000.0f};
    const uint32_t blocked = m_logic->GetEngine().CreateEntity(creator, true);
    // The second farmer stands 80 units along x from the first, close enough for the evade request
    // to pick it.
    creator.position = {5080.0f, 4000.0f};
    const uint32_t inTheWay = m_logic->GetEngine().CreateEntity(creator, true);
    ASSERT_NE(blocked, 0u);
    ASSERT_NE(inTheWay, 0u);
    m_logic->Tick();
    QN::CEvent request(GGL::MovementEvents::EvadeStartRequest);
    // The request goes to the blocked farmer, but the effect is checked on the other one. These
    // asserts make sure that the save below really falls into the middle of the evasion; without
    // them the test could pass on two idle farmers.
    EGL::GetEntityByID(blocked)->DispatchEvent(request);
    ASSERT_NE(BehaviorOf<GGL::CEvadeExecutionBehavior>(inTheWay), nullptr);
    ASSERT_EQ(BehaviorOf<GGL::CEvadeExecutionBehavior>(inTheWay)->state, 1) << "the farmer in the way steps aside";
    ASSERT_TRUE(BehaviorOf<EGL::CMovementBehavior>(inTheWay)->IsPauseRequested());
    const int32_t saved = m_logic->GetTurn();
    const std::filesystem::path save = m_dir.Path() / "Save";
    std::filesystem::create_directories(save);
    ASSERT_TRUE(m_logic->Save(save.string().c_str()));
    // Unlike RunTo(), this ticks first and records every turn, so the 40 checksums cover the turns
    // right after the save and a difference shows in the turn where it arises.
    auto run = [this](int32_t last) {
        std::vector<uint32_t> sums;
        while (m_logic->GetTurn() < last) {
            m_logic->Tick();
            uint32_t checksum = 0;
            m_logic->GetSyncChecksum(&checksum);
            sums.push_back(checksum);
        }
        return sums;
    };
    const std::vector<uint32_t> straight = run(saved + 40);
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->Load(save.string().c_str()));
    // The ids from before the save still name the same farmers after loading. The behaviours have
    // to be looked up again, since those of the ended game are gone.
    ASSERT_NE(BehaviorOf<GGL::CEvadeExecutionBehavior>(inTheWay), nullptr);
    EXPECT_EQ(BehaviorOf<GGL::CEvadeExecutionBehavior>(inTheWay)->state, 1);
    EXPECT_TRUE(BehaviorOf<EGL::CMovementBehavior>(inTheWay)->IsPauseRequested());
    EXPECT_EQ(run(saved + 40), straight);
}

}  // namespace

}  // namespace WorkersTest
