/*
 * Drives the game-facing client against a test router and checks the callbacks, which TestClient
 * records as text lines. A test prepares a Behaviour, passes it to Start, makes requests, and
 * pumps until the expected line appears. Requests return at once with whether they were accepted;
 * the answers arrive later from inside the engine calls. The last test covers a client that has
 * not connected.
 */
#include "online/ClientCore.h"
#include "online/GLClient.h"
#include "online/LadderQuery.h"
#include "online/LadderRequest.h"
#include "online/LoginModule.h"
#include "online/PersistentModule.h"

#include "NetTestSupport.h"
#include "TestClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using OnlineTest::Eventually;

// The facade against the test router: every answer reaches the game's own
// object from inside the pumps.
class GLClientTest : public ::testing::Test {
protected:
    // The behaviour goes into the router's constructor, so failures must be set up before this
    // call. Both ends receive the fake clock before the client connects.
    void Start(const OnlineSim::Behaviour& behaviour) {
        m_router = std::make_unique<OnlineSim::Server>(behaviour);
        ASSERT_TRUE(m_router->Start());
        m_clock.PumpServer(m_router.get());
        ASSERT_NE(m_client.Core(), nullptr);
        m_client.Core()->SetClock(&m_clock);
        ASSERT_TRUE(m_client.ConnectToRouter("127.0.0.1", m_router->TcpPort()));
    }

    // Each round pumps the router and then all three client engines, so an answer is delivered
    // whichever module it belongs to. The result is false if the line has not been seen when
    // Eventually gives up.
    bool PumpUntil(const std::string& line) {
        return Eventually(
            [&] {
                m_router->Pump();
                m_client.LoginEngine(500, 800);
                m_client.LobbyEngine(500, 800);
                m_client.PersistentEngine(500, 800);
            },
            [&] { return m_client.calls.Saw(line); });
    }

    // Common starting point with routing on and echo off; tests add their failure codes to the
    // copy they get.
    static OnlineSim::Behaviour Router() {
        OnlineSim::Behaviour behaviour;
        behaviour.router.enabled = true;
        behaviour.echo = false;
        return behaviour;
    }

    // The order of these members matters because they are destroyed in reverse: the client goes
    // first, while the router and the clock it points to still exist, and the registry goes last.
    OnlineTest::IsolatedRegistry m_registry;
    OnlineTest::FakeClock m_clock;
    std::unique_ptr<OnlineSim::Server> m_router;
    OnlineTest::TestClient m_client;
};

TEST_F(GLClientTest, RequestsAndRepliesGoThroughTheCore) {
    OnlineSim::Behaviour behaviour = Router();
    // Makes just the modify request fail with code 12. Its callback then reports 39, the failure
    // id, and 12, while the other requests report 38, the success id, and 0.
    behaviour.router.failures[CLoginModule::kModifyUser] = 12;
    Start(behaviour);
    ASSERT_TRUE(m_client.RequestPlayerInfo("someone"));
    ASSERT_TRUE(PumpUntil("PlayerInfo 38 account t2 t3 t4 t5 t0 t6 0"));
    ASSERT_TRUE(m_client.CreateAccount("1.0", "new", "pw", "a", "b", "c", "d"));
    ASSERT_TRUE(PumpUntil("NewUserRequest 38 0"));
    ASSERT_TRUE(m_client.ModifyAccount("pw2", "a", "b", "c", "d"));
    ASSERT_TRUE(PumpUntil("ModifyUser 39 12"));
    ASSERT_TRUE(m_client.LoginRouter("player", "pw", "1.0", 0));
    ASSERT_TRUE(PumpUntil("Login 38 0"));
    EXPECT_TRUE(m_client.LobbyConnect("game", 0, 0));
    ASSERT_TRUE(m_client.LadderRequestCreate("game", 0, 1));
    const char* names[] = {"player"};
    ASSERT_TRUE(m_client.LadderRequestAddPlayers(names, 1));
    // Reaches past the facade into the core, since the pending request's kind has to be read
    // before it is sent.
    CLadderQuery& query = m_client.Core()->PersistentModule()->LadderQuery();
    EXPECT_EQ(query.Pending()->Kind(), CLadderRequest::kAccounts) << "the facade asks by account name";
    EXPECT_EQ(m_client.LadderRequestSend(), 1u);
    // No pumping happens after the send, so the query is still waiting for its answer.
    EXPECT_EQ(query.GetState(), CLadderQuery::kAsked);
}

TEST_F(GLClientTest, FailedLoginReachesOnLogin) {
    OnlineSim::Behaviour behaviour = Router();
    // The router's failure code has to arrive unchanged as the last number of the Login callback.
    behaviour.router.failures[CLoginModule::kLogin] = 501;
    Start(behaviour);
    ASSERT_TRUE(m_client.LoginRouter("player", "wrong", "1.0", 1));
    ASSERT_TRUE(PumpUntil("Login 39 501"));
}

TEST_F(GLClientTest, ClosedRouterReportsInTheNextLoginEngine) {
    Start(Router());
    m_router->Drop(0);
    // Pumps the login engine alone, so the disconnect must be reported from there. The loop stops
    // at the first callback of whatever kind, and the comparison below then requires it to be the
    // only one.
    ASSERT_TRUE(Eventually([&] { m_client.LoginEngine(500, 800); },
                           [&] { return !m_client.calls.calls.empty(); }));
    EXPECT_EQ(m_client.calls.calls, std::vector<std::string>{"RouterDisconnected"});
    // After the report the engine answers false and new requests are refused.
    EXPECT_FALSE(m_client.LoginEngine(500, 800));
    EXPECT_FALSE(m_client.RequestMOTD("en"));
}

TEST(GLClient, WithoutRouterEveryRequestAnswersFalse) {
    OnlineTest::TestClient client;
    EXPECT_FALSE(client.LoginEngine(500, 800));
    EXPECT_FALSE(client.LobbyEngine(500, 800));
    EXPECT_FALSE(client.PersistentEngine(500, 800));
    EXPECT_FALSE(client.LoginRouter("u", "p", "v", 1));
    EXPECT_FALSE(client.LoginWaitModule("u"));
    EXPECT_FALSE(client.JoinWaitModule());
    EXPECT_FALSE(client.RequestMOTD("en"));
    EXPECT_FALSE(client.LobbyConnect("g", 0, 0));
    EXPECT_FALSE(client.LadderRequestCreate("g", 0, 1));
    // This call returns a number and not a bool, so 0 is its refusal.
    EXPECT_EQ(client.LadderRequestSend(), 0u);
    EXPECT_FALSE(client.LadderResultSelectRow(1, 0));
    // The core exists without a connection; Start relies on this when it sets the clock before
    // connecting.
    EXPECT_EQ(CClientCore::Current(), client.Core());
}

}  // namespace
