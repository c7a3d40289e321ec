// The handler hands its reconnector's verdict to the manager: over loopback,
// a client whose host goes in a game begins the reconnect as the new host,
// and does so again in a later session of the same manager.
#include "FakeSession.h"
#include "net/PellixHandler.h"
#include "net/TickPacket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

using namespace ENetworkX;
using ENetworkX::Pellix::CPellixHandler;

uint16_t TestPort() {
    return uint16_t(30000 + getpid() % 20000);
}

class ReconnectHandlerTest : public testing::Test {
protected:
    ReconnectHandlerTest() {
        config.pellixGamePort = TestPort();
        CNetworkStartUp startUp;
        startUp.serverFlag = false;
        startUp.serverIp[0] = 127;
        startUp.serverIp[3] = 2;
        auto handler = std::make_unique<CPellixHandler>(config);
        client = handler.get();
        manager = std::make_unique<CNetworkManager>(std::move(handler), env, config, startUp, CEventClassFilter());
    }

    // A host handler on 127.0.0.2 and this client's manager in its game.
    void StartGame(CPellixHandler& host) {
        setenv("QN_NET_BIND", "127.0.0.2", 1);
        ASSERT_TRUE(host.Init(true));
        setenv("QN_NET_BIND", "127.0.0.3", 1);
        ASSERT_TRUE(manager->StartNetwork());
        unsetenv("QN_NET_BIND");
        std::atomic<bool> done{false};
        std::thread poll([&] {
            while (!done) {
                host.Update();
                usleep(1000);
            }
        });
        const bool joined = manager->StartSession();
        done = true;
        poll.join();
        ASSERT_TRUE(joined);
        CEventGameInformation information;
        information.SetMaximumNumberOfHumanPlayers(2);
        information.GetPlayerEntry(1)->networkAddress = NetworkAddress::Host;
        information.GetPlayerEntry(2)->networkAddress = manager->GetLocalNetworkAddress();
        information.GetPlayerEntry(2)->userGuid = manager->GetLocalUserGUID();
        CEventWriter writer;
        CTickPacket packet;
        ASSERT_TRUE(packet.AddEvent(writer, NetTest::MakeStartEvent(information)));
        manager->ReceiveEventBatch(NetworkAddress::Host, packet.GetSize(), packet.GetData());
        ASSERT_TRUE(manager->SetGameStarted());
        // The host's list of clients reaches the client's reconnector.
        for (int i = 0; i < 200; ++i) {
            host.Update();
            manager->Update();
            usleep(1000);
        }
    }

    // The host goes: the client's reconnector makes it the new host.
    bool LoseHost(CPellixHandler& host) {
        host.Shutdown();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end && !manager->IsReconnecting()) {
            manager->Update();
            usleep(1000);
        }
        return manager->IsReconnecting();
    }

    NetTest::FakeEnvironment env;
    CNetworkConfigurationData config;
    CPellixHandler* client = nullptr;
    std::unique_ptr<CNetworkManager> manager;
};

TEST_F(ReconnectHandlerTest, AClientThatLosesItsHostBeginsTheReconnectInEverySession) {
    CPellixHandler first(TestPort());
    StartGame(first);
    ASSERT_TRUE(LoseHost(first)) << "the only client becomes the new host";
    EXPECT_EQ(manager->GetReconnectState(), ReconnectExecuteOldPackages);
    EXPECT_EQ(manager->GetNewHostPart(0), 0u);
    EXPECT_FALSE(client->HasLostHost());

    manager->Stop(false);
    CPellixHandler second(TestPort());
    StartGame(second);
    EXPECT_FALSE(manager->IsReconnecting());
    EXPECT_TRUE(LoseHost(second)) << "a later session's lost host is reported as well";
}

}  // namespace
