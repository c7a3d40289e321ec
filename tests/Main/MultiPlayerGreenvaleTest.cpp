// The multiplayer mode over the loopback network against the single-player
// mode, both running the game logic on the sample map Greenvale.
#include "GameModeFakes.h"
#include "LoopbackNetwork.h"

#include "Main/GameModes/GameEnvironment.h"
#include "Main/GameModes/GameScriptHost.h"
#include "Main/GameModes/MultiPlayerMode.h"
#include "Main/GameModes/SinglePlayerMode.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/EngineIDManagers.h"
#include "logic/engine/EventValue.h"
#include "logic/engine/Handlers.h"
#include "logic/game/GameLogicAccessors.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace GameModeTest;

constexpr uint32_t ReseedCommand = 0x70100;

double g_now = 0.0;
double FakeSeconds() {
    return g_now;
}

// A command the world acts on: it mixes its value and the current turn into
// the random seed, so the checksum tells in which turn it arrived.
class CReseed : public EGL::IEventHandler {
public:
    void Handle(QN::CEvent* event) override {
        EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
        const auto* value = dynamic_cast<const EGL::CEventValueInt*>(event);
        if (world && value)
            world->SetRandomSeed(world->GetRandomSeed() * 31u + static_cast<uint32_t>(value->GetValue()) +
                                 world->GetCurrentTurn());
    }
};

class MultiPlayerGreenvale : public ::testing::Test {
protected:
    void SetUp() override {
        QN::InitLog((m_dir.Path() / "test.log").c_str(), 0);
        QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
        files->EnableDataPrefixStripping();
        files->AddArchive((std::string(QN_TEST_GAME_DIR) + "/base/data.qna").c_str(), false);
        m_network.m_manager = &m_loopback;
        m_services.scripts = &m_scripts;
        m_services.network = &m_network;
    }

    void TearDown() override {
        if (HasFailure()) {
            QN::CloseLogFile();
            std::ifstream log(m_dir.Path() / "test.log");
            std::cout << log.rdbuf();
        }
        QN::CFileSystemMgr::DestroyInstance();
        QN::CloseLogFile();
    }

    // The checksum after every pass of a fixed run with commands between passes.
    std::vector<uint32_t> Play(Framework::AGameModeBase& mode, bool withCommands = true) {
        g_now = 100.0;
        Framework::CStartOptions options;
        options.startMap.mapName = "Greenvale";
        Framework::CGameStartRecord record;
        record.options = &options;
        record.mapFolder = "Maps\\SinglePlayer";
        if (!mode.Start(record)) {
            ADD_FAILURE() << "Greenvale did not start";
            return {};
        }
        mode.GetGameLogic()->AddEventHandler(ReseedCommand, new CReseed);
        std::vector<uint32_t> checksums;
        for (int pass = 0; pass < 120; ++pass) {
            if (withCommands && pass % 7 == 3)
                mode.GetCommandSink().PostEvent(EGL::CEventValueInt(ReseedCommand, pass));
            g_now += 0.037;
            mode.Update();
            uint32_t checksum = 0;
            mode.GetGameLogic()->GetSyncChecksum(&checksum);
            checksums.push_back(checksum);
        }
        EXPECT_GT(mode.GetCurrentTurn(), 40);
        return checksums;
    }

    QNTest::TempDir m_dir;
    Framework::CGameScriptHost m_scripts;
    CFakeNetwork m_network;
    CLoopbackNetworkManager m_loopback;
    Framework::CGameModeServices m_services;
};

TEST_F(MultiPlayerGreenvale, EveryTickAllowedGivesTheSinglePlayerChecksums) {
    std::vector<uint32_t> single;
    {
        Framework::CSinglePlayerMode mode(nullptr, m_services, Framework::GameLogicFactory(), &FakeSeconds);
        single = Play(mode);
    }
    std::vector<uint32_t> multi;
    {
        Framework::CMultiPlayerMode mode(nullptr, m_services, Framework::GameLogicFactory(), &FakeSeconds);
        multi = Play(mode);
    }
    EXPECT_EQ(multi, single);
    EXPECT_EQ(m_loopback.m_queued.size(), 17u);
    // The commands change the world.
    std::vector<uint32_t> none;
    {
        Framework::CSinglePlayerMode quiet(nullptr, m_services, Framework::GameLogicFactory(), &FakeSeconds);
        none = Play(quiet, false);
    }
    EXPECT_NE(none, single);
    // Leaving a game ends its game logic and its type databases.
    EXPECT_EQ(GGL::GetGameLogic(), nullptr);
    EXPECT_EQ(EGL::GetIDTable(EGL::EIDTable::EntityTypes), nullptr);
    EXPECT_EQ(EGL::GetIDTable(EGL::EIDTable::AmbientSounds), nullptr);
}

}  // namespace
