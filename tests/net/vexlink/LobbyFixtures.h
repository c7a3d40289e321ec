/*
 * Sets up the client under test in two ways that share MakeTestClient and the CLobbyTestClient it
 * returns. LobbyListTest creates the manager in SetUp, and its tests then call the client's notice
 * methods directly. LobbyServiceTest leaves the manager out of SetUp: a test calls StartService,
 * then StartLobby, then EnterLobby if it needs a lobby, and each step relies on the one before. In
 * the second way nothing moves unless Frames pumps the servers and updates the manager.
 */
#pragma once

// The online lobby's test fixtures: a service client with its lobby state in
// the test's hands, made through the manager's factory, either with no
// service behind it (the notices come from the test) or against onlinesim.
#include "VexlinkMenu.h"
#include "online/NetTestSupport.h"

#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/ErrorTexts.h"
#include "net/vexlink/GameServiceClient.h"
#include "net/vexlink/Lobby.h"
#include "net/vexlink/LobbyData.h"
#include "net/vexlink/Manager.h"
#include "online/ClientCore.h"
#include "online/DataList.h"
#include "support/TempDir.h"
#include "tools/onlinesim/OnlineSim.h"
#include "tools/onlinesim/SimWire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VexlinkTest {

using namespace ENetworkVexlink;

// MakeTestClient takes no arguments, so the clock reaches it through this pointer.
// LobbyServiceTest sets it before the manager is created and clears it after the manager is gone;
// while it is null the client keeps the clock it has.
inline OnlineTest::FakeClock* g_clock = nullptr;

// The service client with the lobby state in the test's hands.
class CLobbyTestClient : public CGameServiceClientClass {
public:
    // Writes the three fields directly: no request is sent and no notice runs, so a test can start
    // from any combination of state, group and server.
    void SetLobby(int32_t state, int32_t group, int32_t server) {
        m_lobbyState = state;
        m_currentGroupId = group;
        m_currentLobbyServerId = server;
    }
    void SetMatch(int32_t state) { m_matchState = state; }
    // A slot of 0 counts as answered, so this tells something only once the requests are out;
    // EnterLobby asks it after the lobby has been entered.
    bool LadderAnswered() const { return m_pendingLadderRequests[0] == 0 && m_pendingLadderRequests[1] == 0; }
};

// Returns the base type for the factory; the fixtures' Client() casts it back to CLobbyTestClient.
inline CGameServiceClientClass* MakeTestClient() {
    auto* client = new CLobbyTestClient;
    if (client->Core() && g_clock)
        client->Core()->SetClock(g_clock);
    return client;
}

// Keeps the order of the client's list, so a test can check the sorting with one comparison.
inline std::vector<std::string> Names(const CGameServiceClientClass& client) {
    std::vector<std::string> names;
    for (const CGroupRecord& group : client.GetGroups())
        names.emplace_back(group.name.c_str());
    return names;
}

// Copies into a std::vector with the standard allocator, so that EXPECT_EQ can compare it with a
// plain list.
inline std::vector<int32_t> Indices(const ExtAlloc::vector<int32_t>& indices) {
    return {indices.begin(), indices.end()};
}

// Rooms in these tests have the top bit set, lobbies are small positive numbers. The cast keeps
// the bits, so as an int32_t Room5 is -2147483643; a check such as id > 0 would miss it.
constexpr int32_t Room5 = static_cast<int32_t>(0x80000005u);
constexpr int32_t Room9 = static_cast<int32_t>(0x80000009u);

// The session with the menu (account "player") and a client made through the
// manager's factory, with no service behind it: the notices come from the test.
class LobbyListTest : public testing::Test {
protected:
    // The factory is set before the manager is created, as Client() relies on the manager holding
    // a CLobbyTestClient.
    void SetUp() override {
        CreateApplicationInfo("en", "1.0", "Ashgrove");
        GetApplicationInfo()->SetConfigFolder(m_folder.Path().string().c_str());
        m_menu = std::make_unique<CVexlinkMenu>();
        // Replaces the menu's callback for a lost connection with one that appends "lost" to
        // calls, which the tests read through m_menu->Calls().
        m_menu->Run("function MPMenu_ApplicationCallback_LostVexlinkConnection(text) calls = calls .. 'lost' end");
        SetClientFactory(&MakeTestClient);
        CreateManager();
    }
    // Takes things down in the reverse order, so the menu and the application info still stand
    // while the manager goes. Resetting the factory keeps the test client out of later tests.
    void TearDown() override {
        DestroyManager();
        SetClientFactory(nullptr);
        m_menu.reset();
        DestroyApplicationInfo();
    }

    // The cast is unchecked and the manager is not tested for null, so call this only between
    // CreateManager and DestroyManager.
    CLobbyTestClient& Client() { return static_cast<CLobbyTestClient&>(*GetManager()->GetClient()); }

    // Parent 0 puts the group at the top. The defaults match the server 3 that the tests pass to
    // SetLobby; note that AddOrUpdateGroup takes the server before the parent.
    void Group(int32_t id, const char* name, int32_t parent = 0, bool closed = false, int32_t server = 3) {
        Client().AddOrUpdateGroup(id, server, parent, name, nullptr, nullptr, "", closed, false, 0, true, 0);
    }
    // Goes through the group join notice, so user records are built by the client's own handling.
    // The length is passed on as given, even if it differs from the size of the buffer.
    void Member(const char* name, std::vector<int32_t> groups, int32_t server = 3, const uint8_t* data = nullptr,
                uint32_t length = 0) {
        Client().OnMemberGroupJoin(name, true, groups.data(), static_cast<int32_t>(groups.size()), server, "", "",
                                   65535, data, length, 1, 0);
    }

    QNTest::TempDir m_folder;
    std::unique_ptr<CVexlinkMenu> m_menu;
};

// The lobby against onlinesim: the router, one lobby server (lobby 5 on
// server 7) and the ladder service behind a proxy of its own.
class LobbyServiceTest : public testing::Test {
protected:
    // Creates no manager, because the router's port is known only after StartService has started
    // the server.
    void SetUp() override {
        CreateApplicationInfo("en", "1.0", "Ashgrove");
        GetApplicationInfo()->SetConfigFolder(m_folder.Path().string().c_str());
        m_menu = std::make_unique<CVexlinkMenu>();
        g_clock = &m_clock;
        SetClientFactory(&MakeTestClient);
    }
    void TearDown() override {
        DestroyManager();
        SetClientFactory(nullptr);
        m_menu.reset();
        DestroyApplicationInfo();
        g_clock = nullptr;
    }

    // Returns void because the ASSERT macros need it. Such a failure leaves only this helper, not
    // the calling test.
    void StartService(std::vector<std::vector<std::string>> ladderRows) {
        OnlineSim::Behaviour proxyBehaviour;
        proxyBehaviour.router.enabled = true;
        proxyBehaviour.router.ticket = "ticket-5";
        proxyBehaviour.router.ladder.rows = std::move(ladderRows);
        proxyBehaviour.echo = false;
        // The proxy starts first, since its port goes into the router's "ladderquery" entry below.
        m_proxy = std::make_unique<OnlineSim::Server>(proxyBehaviour);
        ASSERT_TRUE(m_proxy->Start());
        OnlineSim::Behaviour behaviour;
        behaviour.router.enabled = true;
        behaviour.router.services.push_back({"ladderquery", 5, m_proxy->TcpPort()});
        // Copies the scenario, so later changes to m_lobbyScenario do not reach the server;
        // enabled and game are set afterwards and override it.
        behaviour.lobby = m_lobbyScenario;
        behaviour.lobby.enabled = true;
        behaviour.lobby.game = "Ashgrove";
        behaviour.echo = false;
        // The router is its own wait module, so that the lobby log-in reaches it.
        behaviour.router.waitModule = false;
        m_server = std::make_unique<OnlineSim::Server>(behaviour);
        ASSERT_TRUE(m_server->Start());
        // The port exists only once the server has started, so the router's wait port is filled in
        // afterwards.
        m_server->GetBehaviour().router.waitPort = m_server->TcpPort();
        m_clock.PumpServer(m_server.get());
        m_folder.WriteFile("config.ini", "[Servers]\nRouterIP0=127.0.0.1\nRouterPort0=" +
                                             std::to_string(m_server->TcpPort()) + "\n");
    }

    CLobbyTestClient& Client() { return static_cast<CLobbyTestClient&>(*GetManager()->GetClient()); }

    // Runs turns until done holds, and returns whether it did. Both servers are used without a
    // null check, so StartService must have run.
    bool Frames(const std::function<bool()>& done) {
        return OnlineTest::Eventually(
            [&] {
                m_server->Pump();
                m_proxy->Pump();
                if (GetManager())
                    GetManager()->Update();
            },
            done);
    }

    // Logged in and in the lobby's top (lobby state 2).
    void StartLobby() {
        CreateManager();
        ASSERT_TRUE(GetManager()->LogInConnect());
        ASSERT_TRUE(GetManager()->LogInStart());
        // Waits for the end of the log-in, not for its success, so that the next line reports the
        // state actually reached.
        ASSERT_TRUE(Frames([&] { return GetManager()->GetState() != CManager::StateLoggingIn; }));
        ASSERT_EQ(GetManager()->GetState(), CManager::StateLoggedIn);
        ASSERT_TRUE(GetManager()->LobbyStart());
        EXPECT_EQ(Client().GetLobbyState(), LobbyStateStarting);
        ASSERT_TRUE(Frames([&] { return Client().GetLobbyState() != LobbyStateStarting; }));
        ASSERT_EQ(Client().GetLobbyState(), LobbyStateInLobby);
    }

    // Enters the service's lobby "Lobby" and waits for both ladder answers.
    void EnterLobby() {
        ASSERT_TRUE(Frames([&] { return Client().GetGroupCount() > 0; }));
        ASSERT_STREQ(Client().GetGroupName(0), "Lobby");
        ASSERT_TRUE(Client().EnterGroup(0));
        // Also guards the wait below: the state was already LobbyStateInLobby before EnterGroup,
        // and without this change the wait could end at once.
        EXPECT_EQ(Client().GetLobbyState(), LobbyStateEntering);
        ASSERT_TRUE(Frames([&] { return Client().GetLobbyState() == LobbyStateInLobby; }));
        EXPECT_EQ(Client().GetCurrentGroupId(), 5);
        EXPECT_EQ(Client().GetCurrentLobbyServerId(), 7);
        ASSERT_TRUE(Frames([&] { return Client().LadderAnswered(); }));
    }

    // The lobby requests of id `id` the lobby server received.
    size_t LobbyRequests(int32_t id) const {
        size_t count = 0;
        const OnlineSim::Server* lobby = m_server->LobbyServer();
        // Without a lobby server the condition fails at once and the count is 0.
        for (size_t c = 0; lobby && c < lobby->ConnectionCount(); ++c)
            for (const OnlineSim::Received& received : lobby->Messages(c)) {
                clDataList list;
                int32_t kind = 0;
                // Only messages with id 209 are parsed, and the first entry of their list is the
                // request's id. A body that cannot be read as a list is not counted.
                if (received.id == 209 && OnlineSim::ListFromBytes(received.body, list) && list.GetLong(0, kind) &&
                    kind == id)
                    ++count;
            }
        return count;
    }

    OnlineSim::LobbyScenario m_lobbyScenario;  // set before StartService
    OnlineTest::IsolatedRegistry m_registry;
    QNTest::TempDir m_folder;
    OnlineTest::FakeClock m_clock;
    std::unique_ptr<OnlineSim::Server> m_proxy;
    std::unique_ptr<OnlineSim::Server> m_server;
    std::unique_ptr<CVexlinkMenu> m_menu;
};

}  // namespace VexlinkTest
