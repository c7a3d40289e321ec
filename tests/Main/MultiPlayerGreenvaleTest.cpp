// The multiplayer mode on the real network manager as host, alone and with
// two clients over the in-memory network, against the single-player mode,
// all running the game logic on the sample map Greenvale. The clients run a
// recording game each (one game logic per process).
#include "GameModeFakes.h"
#include "MemoryPeer.h"

#include "Main/GameModes/GameEnvironment.h"
#include "Main/GameModes/GameScriptHost.h"
#include "Main/GameModes/MultiPlayerMode.h"
#include "Main/GameModes/SinglePlayerMode.h"
#include "Main/Services/ENetworkXService.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "net/StartUpData.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace GameModeTest;
using NetTest::CMemoryPeer;
using NetTest::ExecutedCommand;

// PlayHost and PlaySingle both use this id, once to register the CReseed handler and again in each
// posted value event. The two uses must match, or the handler is not called.
constexpr uint32_t ReseedCommand = 0x70100;
// Each pass moves the clock on by 0.037 seconds, so 300 passes make 11.1 seconds of play, which
// has to give more than the 60 turns the checks ask for.
constexpr int Passes = 300;

// The one clock of the test: the game modes read it through FakeSeconds and the network context
// through CHostEnvironment. Both play methods set it to 100.0 and advance it by equal steps, so
// the multiplayer and the single-player run see the same times.
double g_now = 0.0;
double FakeSeconds() {
    return g_now;
}

// A command as the host's world ran it: the world's turn, the value, and
// the record that the clients' games log as well.
struct HostCommand {
    int32_t turn;
    int32_t value;
    ExecutedCommand record;
};

// A command the world acts on: it mixes its value and the current turn into
// the random seed, so the checksum tells in which turn it arrived.
class CReseed : public EGL::IEventHandler {
public:
    // The list is borrowed and has to live as long as commands can arrive. With null the handler
    // still changes the seed but records nothing.
    explicit CReseed(std::vector<HostCommand>* ran) : m_ran(ran) {}

    void Handle(QN::CEvent* event) override {
        EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
        const auto* value = dynamic_cast<const EGL::CEventValueInt*>(event);
        if (!world || !value)
            return;
        // The multiplication makes the order of commands count as well as their turn. From seed 1
        // in turn 10, the values 3 and then 10 give 44 and then 1384; the other way round they
        // give 51 and then 1594.
        world->SetRandomSeed(world->GetRandomSeed() * 31u + static_cast<uint32_t>(value->GetValue()) +
                             world->GetCurrentTurn());
        if (!m_ran)
            return;
        // Without a network manager the net tick is recorded as -1. PlaySingle compares only the
        // turns of its records, so that value does no harm there.
        const ENetworkX::CNetworkManager* manager = ENetworkX::GetNetworkManager();
        QN::CMemoryStream stream;
        // The event is kept in its written form, so that a test can compare the host's record with
        // a client's log entry.
        ENetworkX::CEventWriter().Append(stream, *event);
        m_ran->push_back({static_cast<int32_t>(world->GetCurrentTurn()), value->GetValue(),
                          {manager ? manager->GetNetTick() : -1, event->GetSender(),
                           std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize())}});
    }

private:
    std::vector<HostCommand>* m_ran;
};

// The game's session environment on the test's clock.
class CHostEnvironment : public Framework::CGameSessionEnvironment {
public:
    double GetClock() override { return g_now; }
};

// PlayHost has to run before PlaySingle: it fills m_ran with the commands the host's world
// executed, and PlaySingle feeds those to a fresh single-player game. Each returns checksums by
// turn, which ExpectSameChecksums compares.
class MultiPlayerGreenvale : public ::testing::Test {
protected:
    void SetUp() override {
        QN::InitLog((m_dir.Path() / "test.log").c_str(), 0);
        QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
        files->EnableDataPrefixStripping();
        files->AddArchive((std::string(QN_TEST_GAME_DIR) + "/base/data.qna").c_str(), false);
        m_services.scripts = &m_scripts;
        m_services.network = &m_service;
        m_service.CreateStartUpData();
        // The filter is part of the start-up data, so it is filled after CreateStartUpData and
        // before any session starts.
        ENetworkX::GetStartUpData()->GetEventClassFilter().Add(EGL::CEventValueInt::ClassId);
        ENetworkX::CNetworkContext& context = ENetworkX::GetNetworkContext();
        context.SetEnvironment(&m_environment);
        context.SetConfiguration(&m_configuration);
        // The factory captures the fixture, which is why TearDown takes it out of the global
        // context again.
        context.SetHandlerFactory([this] { return m_network.MakeHandler("Aldric"); });
    }

    void TearDown() override {
        // The clients go first, while the start-up data, the network and the configuration they
        // were made with still exist.
        m_clients.clear();
        m_service.DestroyStartUpData();
        ENetworkX::CNetworkContext& context = ENetworkX::GetNetworkContext();
        context.SetConfiguration(nullptr);
        context.SetHandlerFactory(nullptr);
        if (HasFailure()) {
            // The log is closed before it is read back, so that its last lines are in the file
            // too.
            QN::CloseLogFile();
            std::ifstream log(m_dir.Path() / "test.log");
            std::cout << log.rdbuf();
        }
        QN::CFileSystemMgr::DestroyInstance();
        QN::CloseLogFile();
    }

    // A googletest ASSERT needs a void function, so a failed start is reported with ADD_FAILURE
    // and returned as false; the callers then give back an empty map. The record points to
    // m_options, a member, which outlives it.
    bool Start(Framework::AGameModeBase& mode) {
        Framework::CGameStartRecord record;
        record.options = &m_options;
        m_options.startMap.mapName = "Greenvale";
        record.mapFolder = "Maps\\SinglePlayer";
        if (!mode.Start(record)) {
            ADD_FAILURE() << "Greenvale did not start";
            return false;
        }
        return true;
    }

    // The host's session with `clients` clients, started up to the game's start.
    void StartSession(int clients) {
        ENetworkX::CreateNetworkManager();
        m_host = ENetworkX::GetNetworkManager();
        ASSERT_NE(m_host, nullptr);
        for (int i = 0; i < clients; ++i)
            m_clients.push_back(std::make_unique<CMemoryPeer>(m_network, i ? "Corvin" : "Brenna", false,
                                                              m_configuration));
        std::vector<CMemoryPeer*> peers;
        for (auto& client : m_clients)
            peers.push_back(client.get());
        // The host opens its session before any client starts its own, so that there is one to
        // join.
        ASSERT_TRUE(m_host->StartNetwork() && m_host->StartSession());
        for (CMemoryPeer* peer : peers)
            ASSERT_TRUE(peer->Manager().StartNetwork() && peer->Manager().StartSession());
        ENetworkX::CEventGameInformation& info = m_host->GetGameInformation();
        info.SetMapName("Greenvale");
        info.SetMaximumNumberOfHumanPlayers(4);
        info.SetMachinesInGame(clients + 1);
        // Slot 1 is the host and slot n is client n - 2: with two clients, slot 3 takes its
        // address and GUID from peers[1].
        for (int slot = 1; slot <= clients + 1; ++slot) {
            ENetworkX::CNetworkManager& manager = slot == 1 ? *m_host : peers[slot - 2]->Manager();
            info.GetPlayerEntry(slot)->networkAddress = manager.GetLocalNetworkAddress();
            info.GetPlayerEntry(slot)->userGuid = manager.GetLocalUserGUID();
        }
        // The start event carries the game information, so the map and every slot must be filled
        // in by now. Each client takes the event in during its next Update.
        ASSERT_TRUE(m_host->SendEventToAll(NetTest::MakeStartEvent(info)));
        for (CMemoryPeer* peer : peers) {
            peer->Manager().Update();
            ASSERT_EQ(peer->Manager().GetState(), ENetworkX::StateGameStarting);
            ASSERT_TRUE(peer->Manager().SetGameStarted());
        }
    }

    // The host's checksum after each turn, while the host and the clients give commands.
    std::map<int32_t, uint32_t> PlayHost(int clients) {
        g_now = 100.0;
        m_network.SetClock(g_now);
        StartSession(clients);
        Framework::CMultiPlayerMode mode(nullptr, m_services, Framework::GameLogicFactory(), &FakeSeconds);
        if (!Start(mode))
            return {};
        // StartSession marks only the clients as started; the host gets there through the start of
        // its mode.
        EXPECT_EQ(m_host->GetState(), ENetworkX::StateGameStarted);
        mode.GetGameLogic()->AddEventHandler(ReseedCommand, new CReseed(&m_ran));
        std::map<int32_t, uint32_t> checksums;
        for (int pass = 0; pass < Passes; ++pass) {
            // The host posts in passes 3, 10, 17 and so on up to 297, 43 commands in all.
            if (pass % 7 == 3)
                mode.GetCommandSink().PostEvent(EGL::CEventValueInt(ReseedCommand, pass));
            // Client 0 sends in passes 0, 5, 10 and client 1 in passes 1, 6, 11. The value tells
            // who sent it: in pass 5 client 0 queues 2005, in pass 6 client 1 queues 3006.
            for (size_t i = 0; i < m_clients.size(); ++i) {
                if (pass % 5 == static_cast<int>(i))
                    m_clients[i]->Manager().QueueCommandEvent(
                        EGL::CEventValueInt(ReseedCommand, 1000 * static_cast<int>(i + 2) + pass));
            }
            g_now += 0.037;
            m_network.SetClock(g_now);
            mode.Update();
            for (auto& client : m_clients)
                client->Frame();
            uint32_t checksum = 0;
            mode.GetGameLogic()->GetSyncChecksum(&checksum);
            // Several passes can end in the same turn; the last one's checksum stays.
            checksums[mode.GetCurrentTurn()] = checksum;
        }
        EXPECT_GT(mode.GetCurrentTurn(), 60);
        return checksums;
    }

    // The single-player mode given the commands the host ran, each just before the turn it ran in.
    std::map<int32_t, uint32_t> PlaySingle() {
        g_now = 100.0;
        Framework::CSinglePlayerMode mode(nullptr, m_services, Framework::GameLogicFactory(), &FakeSeconds);
        if (!Start(mode))
            return {};
        // A list of its own, because m_ran is being read while this game runs.
        std::vector<HostCommand> ran;
        mode.GetGameLogic()->AddEventHandler(ReseedCommand, new CReseed(&ran));
        std::map<int32_t, uint32_t> checksums;
        size_t next = 0;
        for (int pass = 0; pass < Passes; ++pass) {
            // All commands of the current turn go in before the update that follows. With recorded
            // turns 4, 4 and 6, the first two are posted at turn 4 and the third waits for turn 6.
            // As `next` only moves forward, a second pass in the same turn posts nothing twice; a
            // turn that is skipped leaves the rest ungiven, which the check after the loop
            // reports.
            while (next < m_ran.size() && m_ran[next].turn == mode.GetCurrentTurn())
                mode.GetCommandSink().PostEvent(EGL::CEventValueInt(ReseedCommand, m_ran[next++].value));
            g_now += 0.037;
            mode.Update();
            uint32_t checksum = 0;
            mode.GetGameLogic()->GetSyncChecksum(&checksum);
            checksums[mode.GetCurrentTurn()] = checksum;
        }
        EXPECT_EQ(next, m_ran.size()) << "every command of the host given";
        EXPECT_EQ(ran.size(), m_ran.size());
        // Stopping at the shorter list keeps a difference in size, already reported above, from
        // reading past the end.
        for (size_t i = 0; i < ran.size() && i < m_ran.size(); ++i)
            EXPECT_EQ(ran[i].turn, m_ran[i].turn) << "command " << i;
        return checksums;
    }

    // Equal on every turn both runs reached.
    static void ExpectSameChecksums(const std::map<int32_t, uint32_t>& multi,
                                    const std::map<int32_t, uint32_t>& single) {
        int compared = 0;
        for (const auto& [turn, checksum] : multi) {
            const auto it = single.find(turn);
            if (it == single.end())
                continue;
            EXPECT_EQ(checksum, it->second) << "turn " << turn;
            ++compared;
        }
        // Without this count, two runs with no turn in common would pass.
        EXPECT_GT(compared, 60);
    }

    QNTest::TempDir m_dir;
    Framework::CGameScriptHost m_scripts;
    CFakeNetwork m_online;
    // Built on m_online, which therefore has to be declared before it.
    Framework::CENetworkXService m_service{m_online};
    Framework::CGameModeServices m_services;
    Framework::CStartOptions m_options;
    CHostEnvironment m_environment;
    ENetworkX::CNetworkConfigurationData m_configuration;
    NetTest::CMemoryNetwork m_network;
    // Not owned; the tests still read it after PlayHost has returned.
    ENetworkX::CNetworkManager* m_host = nullptr;
    std::vector<std::unique_ptr<CMemoryPeer>> m_clients;
    std::vector<HostCommand> m_ran;
};

TEST_F(MultiPlayerGreenvale, HostAloneGivesTheSinglePlayerChecksums) {
    const std::map<int32_t, uint32_t> multi = PlayHost(0);
    EXPECT_GT(m_ran.size(), 30u);
    EXPECT_EQ(m_host->GetGameTicksPerNetTick(), 1) << "alone, each net tick is one turn";
    const std::map<int32_t, uint32_t> single = PlaySingle();
    ExpectSameChecksums(multi, single);
    // The commands change the world.
    m_ran.clear();
    // With no commands to give, the same run must end in other checksums; otherwise the equality
    // above would prove nothing about the commands.
    EXPECT_NE(PlaySingle(), single);
    // Leaving a game ends its game logic and its type databases.
    EXPECT_EQ(GGL::GetGameLogic(), nullptr);
    EXPECT_EQ(EGL::GetIDTable(EGL::EIDTable::EntityTypes), nullptr);
    EXPECT_EQ(EGL::GetIDTable(EGL::EIDTable::AmbientSounds), nullptr);
}

TEST_F(MultiPlayerGreenvale, TwoClientsRunTheHostsCommandsInTheSameNetTicks) {
    const std::map<int32_t, uint32_t> multi = PlayHost(2);
    std::vector<ExecutedCommand> host;
    std::map<int32_t, int> bySender;
    // The handler sits in the host's world, so m_ran holds the commands of all three machines:
    // sender 1 is the host, 2 and 3 are the clients.
    for (const HostCommand& command : m_ran) {
        host.push_back(command.record);
        ++bySender[command.record.sender];
    }
    EXPECT_GT(bySender[1], 10);
    EXPECT_GT(bySender[2], 5);
    EXPECT_GT(bySender[3], 5);
    // The run stops the machines where they are: one may have run a net tick more than another.
    const int32_t lastTick = host.back().netTick;
    for (auto& client : m_clients) {
        std::vector<ExecutedCommand> common = client->game.log;
        // Drops the client's last net ticks, where the machines may differ. With a last host tick
        // of 50, records up to tick 48 stay, and they must be the beginning of the host's list.
        while (!common.empty() && common.back().netTick >= lastTick - 1)
            common.pop_back();
        ASSERT_GT(common.size(), 20u);
        EXPECT_TRUE(std::equal(common.begin(), common.end(), host.begin())) << "the same commands in the same net ticks";
        // The subtraction is unsigned, so a client list longer than the host's would wrap to a
        // huge number and fail here as well.
        EXPECT_LE(host.size() - common.size(), static_cast<size_t>(3 * 2 * 4)) << "at most two net ticks apart";
    }
    const std::map<int32_t, uint32_t> single = PlaySingle();
    ExpectSameChecksums(multi, single);
}

}  // namespace
