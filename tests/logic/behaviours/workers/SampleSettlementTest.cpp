// Greenvale's settlement on the sample data: the workers that the village
// centre draws mine, carry raw stone to the stonemason and refine it. Two
// runs record the same checksums and stocks, and a game saved halfway and
// loaded into a fresh game logic goes on alike.
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "logic/glue/GluePropsMgr.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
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

class SampleSettlement : public testing::Test {
protected:
    void SetUp() override {
        QN::InitLog((m_dir.Path() / "test.log").c_str(), 0);
        QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
        files->EnableDataPrefixStripping();
        files->AddArchive((std::string(QN_TEST_GAME_DIR) + "/base/data.qna").c_str(), false);
        m_props = std::make_unique<GGlue::CGluePropsMgr>();
        m_props->CreateManagers();
    }
    void TearDown() override {
        End();
        m_props.reset();
        QN::CFileSystemMgr::DestroyInstance();
        QN::CloseLogFile();
    }
    GGL::CGLGameLogic* Start() {
        m_script = EScr::CreateLuaState(nullptr, false);
        GGL::SGameLogicInitData init;
        m_props->FillGameLogicInitData(init);
        init.callbackScriptState = m_script;
        init.secondScriptState = m_script;
        m_logic = GGL::CGLGameLogic::Create(init);
        return m_logic;
    }
    void End() {
        if (m_logic)
            m_logic->Release();
        m_logic = nullptr;
        if (m_script)
            EScr::CloseLuaState(m_script);
        m_script = nullptr;
    }
    // The checksum and player 1's stone every 50th turn.
    std::vector<std::string> RunTo(int32_t last) {
        std::vector<std::string> records;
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
        QN::CloseLogFile();
        std::ifstream file(m_dir.Path() / "test.log");
        std::ostringstream text;
        text << file.rdbuf();
        QN::InitLog((m_dir.Path() / "test2.log").c_str(), 0);
        return text.str();
    }

    QNTest::TempDir m_dir;
    std::unique_ptr<GGlue::CGluePropsMgr> m_props;
    EScr::CLuaState* m_script = nullptr;
    GGL::CGLGameLogic* m_logic = nullptr;
};

TEST_F(SampleSettlement, WorkersMineAndRefineAlikeTwiceAndAcrossASave) {
    constexpr int32_t Half = 900;
    constexpr int32_t Last = 1800;
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    const std::vector<std::string> first = RunTo(Half);
    const std::filesystem::path save = m_dir.Path() / "Save";
    std::filesystem::create_directories(save);
    ASSERT_TRUE(m_logic->Save(save.string().c_str()));
    const std::vector<std::string> straight = RunTo(Last);
    const std::string log = Log();
    EXPECT_NE(log.find(" mined at PB_StoneMine1"), std::string::npos) << log;
    EXPECT_NE(log.find(" carried stock for work at PB_StoneMason1"), std::string::npos) << log;
    EXPECT_NE(log.find(" refined at PB_StoneMason1"), std::string::npos) << log;
    EXPECT_NE(log.find("player 1's PU_Sage studied at PB_University1"), std::string::npos) << log;
    EXPECT_GT(m_logic->GetPlayerManager().GetPlayer(1)->resources.Get(Stone), 0.0f) << straight.back();
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    EXPECT_EQ(RunTo(Half), first);
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->Load(save.string().c_str()));
    EXPECT_EQ(RunTo(Last), straight);
}

}  // namespace

}  // namespace WorkersTest
