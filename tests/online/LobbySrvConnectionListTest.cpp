/*
 * Drives a lobby server connection list against two simulated servers on the loopback address. One
 * plays the router, over whose connection the list asks to join a lobby server; the other plays
 * that lobby server. A test registers groups and sends requests, opens or loses the server by
 * hand, and then reads both directions as text: Bodies gives what a server received, Drain gives
 * the local messages the list hands to its caller. Timeouts run on a fake clock that the tests
 * advance.
 */
#include "online/Connection.h"
#include "online/CurMessage.h"
#include "online/DataList.h"
#include "online/LobbySrvConnectionList.h"
#include "tools/onlinesim/SimWire.h"

#include "LobbyTestSupport.h"
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using OnlineTest::Eventually;
using OnlineTest::Render;

// This id comes back in the expected texts as the origin in "209 7 ..." and as the server number
// inside bodies such as [55,[5,7]].
constexpr int32_t kServer = 7;

OnlineSim::Behaviour Quiet() {
    OnlineSim::Behaviour behaviour;
    behaviour.echo = false;
    return behaviour;
}

class LobbySrvConnectionListTest : public ::testing::Test {
protected:
    // A fatal assertion here makes the framework skip the test body, so the tests can rely on a
    // connected router.
    void SetUp() override {
        ASSERT_TRUE(m_router.Start());
        ASSERT_TRUE(m_lobby.Start());
        m_routerConnection.SetClock(&m_clock);
        ASSERT_TRUE(m_routerConnection.Connect("127.0.0.1", m_router.TcpPort(), 1, 30, 0, 0));
        m_list.SetClock(&m_clock);
        m_list.SetIdentity("alice", "10.0.0.2", "255.0.0.0");
    }

    // Bodies of the messages `id` the server got on its first connection.
    std::vector<std::string> Bodies(OnlineSim::Server& server, uint8_t id, size_t count) {
        // The result of the wait is dropped on purpose of the callers' comparison: after a timeout
        // the bodies that did arrive are returned and the mismatch shows them. ConnectionCount is
        // tested first because there is no connection 0 to count messages on before the server has
        // accepted one.
        Eventually(
            [&] {
                server.Pump();
                m_routerConnection.Pump();
                m_list.FirstFailedId();
            },
            [&] { return server.ConnectionCount() > 0 && server.CountMessages(0, id) >= count; });
        std::vector<std::string> bodies;
        if (server.ConnectionCount() == 0)
            return bodies;
        for (const OnlineSim::Received& received : server.Messages(0)) {
            clDataList list;
            if (received.id == id && OnlineSim::ListFromBytes(received.body, list))
                bodies.push_back(Render(list));
        }
        return bodies;
    }

    // The local messages the list hands out, as "id origin body".
    std::vector<std::string> Drain() {
        std::vector<std::string> lines;
        // NextMessage returns null once nothing is left and passes ownership with each message,
        // hence the delete after rendering. "209 7 [18,[7]]" reads as id 209, origin 7 and the
        // body.
        while (CCurMessage* message = m_list.NextMessage()) {
            lines.push_back(std::to_string(message->GetId()) + " " + std::to_string(message->GetOrigin()) + " " +
                            Render(*message->GetList()));
            delete message;
        }
        return lines;
    }

    static clDataList Request(int32_t group) {
        clDataList list;
        list.AddLong(group);
        return list;
    }

    // The order matters: OpenServer refuses a server that was not asked for, so a request has to
    // be waiting before it is called. The assertions leave only this helper when they fail, not
    // the calling test.
    void LogIn() {
        m_list.RegisterGroup(5, kServer);
        ASSERT_TRUE(m_list.SendToServer(5, kServer, 8, 2, Request(5)));
        ASSERT_TRUE(m_list.OpenServer(kServer, "127.0.0.1", m_lobby.TcpPort(), 1, 0));
        ASSERT_TRUE(m_list.OnServerLoggedIn(kServer));
    }

    // Declared first and so destroyed last, because the connection and the list hold its address.
    // For the same reason m_list comes after the router connection it points to.
    OnlineTest::FakeClock m_clock;
    OnlineSim::Server m_router{Quiet()};
    OnlineSim::Server m_lobby{Quiet()};
    CConnection m_routerConnection;
    CLobbySrvConnectionList m_list{&m_routerConnection};
};

// No group is registered, so server 7 is unknown and both sends are refused. The one reply left
// concerns the later request: 39 for failure, message 8, code 19 and the 5 of the request.
TEST_F(LobbySrvConnectionListTest, UnknownServerIsAnsweredByAFailureOfItsOwn) {
    EXPECT_FALSE(m_list.SendToServer(4, kServer, 12, 2, Request(4)));
    EXPECT_FALSE(m_list.SendToServer(5, kServer, 8, 2, Request(5)));
    EXPECT_EQ(Drain(), (std::vector<std::string>{"209 7 [39,[8,[19,5]]]"}));
}

// The first request puts the server in state 1 and sends the join request [3,[7]] to the router.
// The second one is added to the waiting requests without another join.
TEST_F(LobbySrvConnectionListTest, OneJoinRequestWhileTheAnswerIsOutstanding) {
    m_list.RegisterGroup(5, kServer);
    EXPECT_TRUE(m_list.SendToServer(5, kServer, 8, 2, Request(5)));
    EXPECT_TRUE(m_list.SendToServer(5, kServer, 9, 2, Request(5)));
    EXPECT_EQ(m_list.ServerState(kServer), 1);
    EXPECT_EQ(m_list.PendingSends(), 2u);
    const auto joins = Bodies(m_router, CLobbySrvConnectionList::kLobbyMessage, 1);
    EXPECT_EQ(joins, (std::vector<std::string>{"[3,[7]]"}));
}

TEST_F(LobbySrvConnectionListTest, LogInSendsIdentityThenTheWaitingRequestsInOrder) {
    m_list.RegisterGroup(5, kServer);
    ASSERT_TRUE(m_list.SendToServer(5, kServer, 8, 2, Request(5)));
    ASSERT_TRUE(m_list.SendToServer(5, kServer, 9, 2, Request(6)));
    EXPECT_FALSE(m_list.OpenServer(9, "127.0.0.1", m_lobby.TcpPort(), 1, 0)) << "never asked for";
    // The last argument reaches the login body as its low 16 bits: 0x12345 becomes 0x2345, which
    // is 9029.
    ASSERT_TRUE(m_list.OpenServer(kServer, "127.0.0.1", m_lobby.TcpPort(), 7, 0x12345));
    EXPECT_FALSE(m_list.OpenServer(kServer, "127.0.0.1", m_lobby.TcpPort(), 1, 0)) << "already connected";
    EXPECT_EQ(Bodies(m_lobby, CLobbySrvConnectionList::kServerLogin, 1),
              (std::vector<std::string>{"[alice,1,10.0.0.2,255.0.0.0,9029]"}));
    // Opening sends the identity alone. The waiting requests go out when the login is confirmed
    // here, which empties the pending list.
    ASSERT_TRUE(m_list.OnServerLoggedIn(kServer));
    EXPECT_TRUE(m_list.IsServerLoggedIn(kServer));
    EXPECT_EQ(m_list.PendingSends(), 0u);
    EXPECT_EQ(Bodies(m_lobby, CLobbySrvConnectionList::kLobbyMessage, 2),
              (std::vector<std::string>{"[8,[5]]", "[9,[6]]"}));
}

TEST_F(LobbySrvConnectionListTest, FailingPendingRequestsLeavesOneReplyForTheLast) {
    m_list.RegisterGroup(5, kServer);
    m_list.SendToServer(5, kServer, 8, 2, Request(5));
    // Group 6 was not registered, yet its request waits like the other, since the server is
    // already known through group 5.
    m_list.SendToServer(6, kServer, 9, 2, Request(6));
    m_list.FailPending(kServer, CLobbySrvConnectionList::kErrorOpen);
    EXPECT_EQ(m_list.ServerState(kServer), 0);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"209 7 [39,[9,[16,6]]]"}));
}

// A failed open answers the waiting request itself, with the same code 16 that FailPending gives
// for kErrorOpen, so the caller has no second step to take.
TEST_F(LobbySrvConnectionListTest, OpenThatCannotConnectFailsThePendingRequests) {
    m_list.RegisterGroup(5, kServer);
    m_list.SendToServer(5, kServer, 8, 2, Request(5));
    EXPECT_FALSE(m_list.OpenServer(kServer, "", 1, 1, 0));
    EXPECT_EQ(Drain(), (std::vector<std::string>{"209 7 [39,[8,[16,5]]]"}));
}

// In clock time: the last group leaves at 0, a request at 20 restarts the count, the server is
// still there at 50 and is dropped at 51. The limit is therefore passed only after more than 30
// seconds, and the Check that drops the server still returns true.
TEST_F(LobbySrvConnectionListTest, LoggedInServerWithoutGroupsClosesAfterThirtySeconds) {
    LogIn();
    ASSERT_TRUE(m_list.UnregisterGroup(5, kServer));
    EXPECT_FALSE(m_list.UnregisterGroup(5, kServer));
    EXPECT_TRUE(m_list.Check());
    m_clock.Advance(20);
    EXPECT_TRUE(m_list.SendToServer(5, kServer, 8, 2, Request(5))) << "restarts the count";
    EXPECT_TRUE(m_list.Check());
    m_clock.Advance(30);
    EXPECT_TRUE(m_list.Check());
    EXPECT_NE(m_list.Find(kServer), nullptr);
    m_clock.Advance(1);
    EXPECT_TRUE(m_list.Check());
    EXPECT_EQ(m_list.Find(kServer), nullptr);
    EXPECT_EQ(m_list.ServerState(kServer), 0);
}

// Expected order: one 55 per group with group and server, one 18 for the server, and then 43 with
// origin 0 because no server is left. The second OnServerLost is refused as the server is already
// forgotten.
TEST_F(LobbySrvConnectionListTest, LosingTheLastServerReportsGroupsLossAndEnd) {
    LogIn();
    m_list.RegisterGroup(6, kServer);
    ASSERT_TRUE(m_list.OnServerLost(kServer));
    EXPECT_FALSE(m_list.OnServerLost(kServer));
    EXPECT_EQ(m_list.Find(kServer), nullptr);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"209 7 [55,[5,7]]", "209 7 [55,[6,7]]", "209 7 [18,[7]]",
                                                 "209 0 [43,[7]]"}));
}

TEST_F(LobbySrvConnectionListTest, LosingAServerNotLoggedInClosesItsConnectionToo) {
    m_list.RegisterGroup(5, kServer);
    // Keeps a second server known, so losing server 7 does not produce the closing 43. The 18 is
    // missing as well because server 7 had not logged in.
    m_list.RegisterGroup(1, 9);
    m_list.SendToServer(5, kServer, 8, 2, Request(5));
    ASSERT_TRUE(m_list.OpenServer(kServer, "127.0.0.1", m_lobby.TcpPort(), 1, 0));
    ASSERT_TRUE(m_list.OnServerLost(kServer));
    EXPECT_EQ(m_list.Find(kServer), nullptr);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"209 7 [55,[5,7]]"}));
}

// Exactly 5 seconds still count as holding; at 6 Check returns false. Registering a group is
// enough to make it true again, without a connection.
TEST_F(LobbySrvConnectionListTest, WithoutServersCheckHoldsForFiveSeconds) {
    EXPECT_TRUE(m_list.Check());
    m_clock.Advance(5);
    EXPECT_TRUE(m_list.Check());
    m_clock.Advance(1);
    EXPECT_FALSE(m_list.Check());
    m_list.RegisterGroup(1, 2);
    EXPECT_TRUE(m_list.Check()) << "a server known again";
}

TEST_F(LobbySrvConnectionListTest, BrokenConnectionIsLostByCheck) {
    LogIn();
    // The server must have accepted the connection before Drop(0), which addresses it by index.
    ASSERT_TRUE(Eventually([&] { m_lobby.Pump(); }, [&] { return m_lobby.ConnectionCount() > 0; }));
    m_lobby.Drop(0);
    ASSERT_TRUE(Eventually([&] { m_list.Check(); }, [&] { return !m_list.HasServer(kServer); }));
    EXPECT_EQ(Drain(), (std::vector<std::string>{"209 7 [55,[5,7]]", "209 7 [18,[7]]", "209 0 [43,[7]]"}));
}

}  // namespace
