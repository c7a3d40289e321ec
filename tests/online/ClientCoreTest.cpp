/*
 * Exercises the client core against a simulated router that runs in the same thread. Tests using
 * the fixture start the router, connect the core to it, let both sides take turns until a reply
 * arrives, and then compare the lines a recording callback object collected. Messages take two
 * steps: they wait unread at the connection, are filed by inner id into the queue of a module, and
 * are dispatched from there as callbacks. The later tests need no server and hand messages
 * straight to the routing or to the proxy handler.
 */
#include "online/ClientCore.h"
#include "online/ConnectElem.h"
#include "online/Connection.h"
#include "online/DataList.h"
#include "online/LoginModule.h"
#include "online/ProxyHandler.h"
#include "tools/onlinesim/SimWire.h"

#include "NetTestSupport.h"
#include "ReplyItems.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using OnlineTest::Eventually;
using OnlineTest::Message;
using OnlineTest::RecordingLogin;

// A counter that moves 5 ms on every reading, so that every message
// overruns a budget of 0.
int64_t g_fakeNanoseconds = 0;
// The count is global and is not reset between tests, so a test can rely on the difference between
// two readings but not on their absolute values.
bool SlowCounter(int64_t& nanoseconds) {
    g_fakeNanoseconds += 5'000'000;
    nanoseconds = g_fakeNanoseconds;
    return true;
}

// Echo is off so that what the client receives comes from the router itself, not from its own
// messages sent back. Tests that count queued messages exactly depend on this.
OnlineSim::Behaviour RouterBehaviour() {
    OnlineSim::Behaviour behaviour;
    behaviour.router.enabled = true;
    behaviour.echo = false;
    return behaviour;
}

class ClientCoreTest : public ::testing::Test {
protected:
    // The server has to be started before Connect() asks it for its port. The clock gets the
    // server as well, so that it is pumped while the core blocks in a wait; client and server
    // share one thread, and nobody else would answer.
    void StartRouter(const OnlineSim::Behaviour& behaviour = RouterBehaviour()) {
        m_router = std::make_unique<OnlineSim::Server>(behaviour);
        ASSERT_TRUE(m_router->Start());
        m_clock.PumpServer(m_router.get());
        m_core.SetClock(&m_clock);
        m_core.SetLoginCallbacks(&m_calls);
    }

    // Checks both ends, because a connected socket alone does not show that the server agreed to a
    // session key. A failed ASSERT leaves only this helper, and the test body carries on after it.
    void Connect() {
        ASSERT_TRUE(m_core.ConnectToRouter("127.0.0.1", m_router->TcpPort()));
        ASSERT_TRUE(m_core.RouterConnected());
        ASSERT_TRUE(m_router->SessionAgreed(0));
    }

    // Runs the log-in pump until the callback line is seen.
    bool PumpUntil(const std::string& line) {
        // The server goes first in each round, so that a reply it writes can be read by the client
        // in the same round. The two budgets are large enough not to matter here; the tests of
        // budgets pass 0 instead.
        return Eventually([&] { m_router->Pump(); m_core.LoginEngine(500, 800); },
                          [&] { return m_calls.Saw(line); });
    }

    // The value list the server received as message `id` on connection 0.
    static clDataList Body(const OnlineSim::Server& server, uint8_t id) {
        // When no message has this id the list stays as constructed, and it is the caller's check
        // of an item that fails.
        clDataList list;
        for (const OnlineSim::Received& received : server.Messages(0))
            if (received.id == id)
                OnlineSim::ListFromBytes(received.body, list);
        return list;
    }

    // Waits until the router connection holds `count` unread messages.
    bool Arrived(size_t count) {
        // Polls the connection directly instead of calling LoginEngine, which would also route and
        // dispatch. The messages therefore stay in the receive queue, where a test can count them.
        return Eventually([&] { m_router->Pump(); m_core.RouterConnection()->Element()->Poll(); }, [&] {
            return m_core.RouterConnection()->Element()->ReceiveQueue().size() >= count;
        });
    }

    // Members are destroyed in reverse order, so the core goes first, while the clock and the
    // callbacks it was given pointers to still exist. Keep m_core last.
    OnlineTest::IsolatedRegistry m_registry;
    OnlineTest::FakeClock m_clock;
    std::unique_ptr<OnlineSim::Server> m_router;
    RecordingLogin m_calls;
    CClientCore m_core;
};

// Walks the whole log-in: router log-in, request for a wait module, reconnect to the address
// received, log-in there, message of the day. Each step waits for its callback line, because the
// next one needs the state or the address that the reply brings.
TEST_F(ClientCoreTest, LogsInThroughRouterAndWaitModule) {
    StartRouter();
    Connect();
    // Kept to compare later: moving to the wait module must reuse this object, since callers may
    // hold the pointer.
    CConnection* router = m_core.RouterConnection();
    ASSERT_TRUE(m_core.LoginRouter("player", "secret", "1.0.7", 1));
    ASSERT_TRUE(PumpUntil("Login 38 0"));
    const clDataList login = Body(*m_router, CLoginModule::kLogin);
    // LOGIN is the newest message the server has at this point, so back() is the right one. This
    // check has to stay ahead of JoinWaitModule, which sends another.
    EXPECT_EQ(m_router->Messages(0).back().messageClass, 2) << "LOGIN travels enciphered";
    const char* text = nullptr;
    ASSERT_TRUE(login.GetStringPtr(1, text));
    EXPECT_STREQ(text, "secret");
    uint8_t flag = 0;
    EXPECT_TRUE(login.GetBinary(3, &flag, 1));
    EXPECT_EQ(flag, 1);
    EXPECT_STREQ(m_core.UserName(), "player");
    EXPECT_STREQ(m_core.Version(), "1.0.7");

    // The reply names the host and port of the wait module. The recording callbacks keep both in
    // lastAddress and lastPort, which the reconnect below uses.
    ASSERT_TRUE(m_core.JoinWaitModule());
    OnlineSim::Server* wait = m_router->WaitModule();
    ASSERT_NE(wait, nullptr);
    ASSERT_TRUE(PumpUntil("JoinWaitModule 38 127.0.0.1 " + std::to_string(wait->TcpPort()) + " 0"));

    ASSERT_TRUE(m_core.ConnectToRouter(m_calls.lastAddress.c_str(), static_cast<uint16_t>(m_calls.lastPort)));
    EXPECT_EQ(m_core.RouterConnection(), router) << "the same connection moves to the wait module";
    EXPECT_EQ(router->Port(), wait->TcpPort());
    ASSERT_EQ(wait->ConnectionCount(), 1u);
    EXPECT_TRUE(wait->SessionAgreed(0)) << "the key exchange runs again";

    ASSERT_TRUE(m_core.LoginWaitModule("player"));
    // Still pumps m_router although the client now talks to the wait module, so serving the router
    // has to serve its wait module too.
    ASSERT_TRUE(PumpUntil("LoginWaitModule 38 0"));
    const clDataList waitLogin = Body(*wait, CLoginModule::kLoginWaitModule);
    ASSERT_TRUE(waitLogin.GetStringPtr(0, text));
    EXPECT_STREQ(text, "player");

    ASSERT_TRUE(m_core.RequestMOTD("en"));
    ASSERT_TRUE(PumpUntil("MessageOfTheDay 38 7:8 0"));
    EXPECT_EQ(m_calls.lastMotd, "Have fun");
}

TEST_F(ClientCoreTest, UnreachableRouterLeavesNoConnection) {
    StartRouter();
    // Read while the server still exists; afterwards the number belongs to a port where this
    // server no longer listens.
    const uint16_t port = m_router->TcpPort();
    // The clock holds a plain pointer to the server, so it has to let go before the server is
    // destroyed. Otherwise the wait inside ConnectToRouter would pump a dead object.
    m_clock.PumpServer(nullptr);
    m_router.reset();
    EXPECT_FALSE(m_core.ConnectToRouter("127.0.0.1", port));
    EXPECT_FALSE(m_core.RouterConnected());
    EXPECT_EQ(m_core.RouterConnection(), nullptr);
    // Without a connection the pump and the module requests must answer false instead of reaching
    // for the missing connection.
    EXPECT_FALSE(m_core.LoginEngine(0, 0));
    EXPECT_FALSE(m_core.LobbyConnect("game", 0, 0));
    EXPECT_FALSE(m_core.LadderRequestCreate("game", 0, 0));
}

// A budget of 0 still lets one message through per step, so a pump with no time left makes
// progress instead of starving.
TEST_F(ClientCoreTest, ZeroBudgetsRouteOneAndDispatchOne) {
    StartRouter();
    Connect();
    m_core.SetCounter(SlowCounter);
    const clDataList motd = OnlineTest::Items({"b:222", "L", "t:a", "t:b"});
    for (int i = 0; i < 3; ++i)
        m_router->SendService(0, 38, motd);
    // All three must have arrived before the first pump, or the count of two left over would
    // depend on timing.
    ASSERT_TRUE(Arrived(3));
    ASSERT_TRUE(m_core.LoginEngine(0, 0));
    EXPECT_EQ(m_calls.calls.size(), 1u);
    EXPECT_EQ(m_core.LoginQueue()->Count(), 0u);
    EXPECT_EQ(m_core.RouterConnection()->Element()->ReceiveQueue().size(), 2u);

    // Replies already queued: still one per call.
    m_core.LoginQueue()->Push(Message(38, {"b:102", "L"}));
    m_core.LoginQueue()->Push(Message(38, {"b:102", "L"}));
    // This call routes one of the two messages left at the connection and dispatches one from the
    // queue: 2 pushed + 1 routed - 1 dispatched = 2.
    ASSERT_TRUE(m_core.LoginEngine(0, 0));
    EXPECT_EQ(m_calls.calls.size(), 2u);
    EXPECT_EQ(m_core.LoginQueue()->Count(), 2u);
}

// Alternates and repeats reply kinds to show that dispatching neither skips ahead nor merges
// neighbours: the two messages of the day in a row still take two calls.
TEST_F(ClientCoreTest, OneReplyPerDispatchWhateverFollows) {
    StartRouter();
    Connect();
    m_core.SetCounter(SlowCounter);
    CMsgQueue& queue = *m_core.LoginQueue();
    queue.Push(Message(38, {"b:98", "L"}));
    queue.Push(Message(38, {"b:222", "L", "t:a", "t:b"}));
    queue.Push(Message(38, {"b:98", "L"}));
    queue.Push(Message(38, {"b:222", "L", "t:c", "t:d"}));
    queue.Push(Message(38, {"b:222", "L", "t:e", "t:f"}));
    queue.Push(Message(38, {"b:50", "L"}));
    // Six calls for six replies, but five callbacks: the last reply, with inner id 50, uses up a
    // call without producing a line, and the pump still returns true.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(m_core.LoginEngine(0, 0));
    EXPECT_EQ(m_calls.calls, (std::vector<std::string>{"ModifyUser 38 0", "MessageOfTheDay 38 1:1 0",
                                                       "ModifyUser 38 0", "MessageOfTheDay 38 1:1 0",
                                                       "MessageOfTheDay 38 1:1 0"}));
    EXPECT_EQ(queue.Count(), 0u) << "a reply no handler serves is destroyed";
}

// The pumps are tried before LobbyConnect and LadderRequestCreate, because those calls bring the
// modules into play. Until then a pump must return false and leave the waiting message for someone
// else to read.
TEST_F(ClientCoreTest, LobbyAndServicePumpsWaitForTheirModules) {
    StartRouter();
    Connect();
    m_router->SendService(0, 38, OnlineTest::Items({"b:102", "L"}));
    ASSERT_TRUE(Arrived(1));
    EXPECT_FALSE(m_core.LobbyEngine(500, 800));
    EXPECT_FALSE(m_core.PersistentEngine(500, 800));
    EXPECT_EQ(m_core.RouterConnection()->Element()->ReceiveQueue().size(), 1u) << "nothing was polled";
    EXPECT_TRUE(m_calls.calls.empty());
    EXPECT_TRUE(m_core.LobbyConnect("game", 0, 0)) << "the lobby log-in goes to the router";
    EXPECT_TRUE(m_core.LadderRequestCreate("game", 0, 0)) << "the module attaches to the router";
}

// One row of the routing table: id is the outer message id, while the inner id, where there is
// one, is the first entry of items.
struct RouteCase {
    const char* name;
    uint8_t id;
    std::vector<std::string> items;
    bool toLogin;
};

class RouteTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTest, FilesRouterMessagesByInnerId) {
    const RouteCase& row = GetParam();
    CClientCore core;
    // The core takes over the message whether it files or destroys it, so the test keeps nothing
    // to delete. This core was never connected, which is why messages for the service and the
    // lobby have nowhere to go.
    core.RouteRouterMessage(Message(row.id, row.items));
    EXPECT_EQ(core.LoginQueue()->Count(), row.toLogin ? 1u : 0u);
    EXPECT_EQ(core.FriendsQueue().Count(), 0u) << "friends messages are never read: destroyed";
    EXPECT_EQ(core.ServiceQueue().Count(), 0u);
    EXPECT_EQ(core.LobbyQueue().Count(), 0u);
}

// The inner id counts only as a binary item: b:102 reaches the log-in queue, t:102 does not.
// Failures (39) are routed like successes (38). The names become part of the test names, where
// googletest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, RouteTest,
                         ::testing::Values(RouteCase{"Login", 38, {"b:102", "L"}, true},
                                           RouteCase{"LoginFail", 39, {"b:102", "L", "d:1"}, true},
                                           RouteCase{"Friends", 38, {"b:75", "L"}, false},
                                           RouteCase{"FriendsOwnId", 90, {"t:x"}, false},
                                           RouteCase{"InnerIdAsText", 38, {"t:102", "L"}, false},
                                           RouteCase{"ServiceWhileDetached", 204, {"t:38", "L", "t:1"}, false},
                                           RouteCase{"LobbyWhileDisconnected", 209, {"t:21"}, false},
                                           RouteCase{"SystemPage", 181, {"d:1", "t:x"}, true},
                                           RouteCase{"Motd", 38, {"b:222", "L"}, true},
                                           RouteCase{"Unknown", 50, {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The results find their core through CClientCore::Current(), hence the check that constructing a
// core makes it the current one.
TEST(ProxyHandler, ResultsBecomeServiceMessagesOfTheCurrentCore) {
    CClientCore core;
    ASSERT_EQ(CClientCore::Current(), &core);
    clDataList list;
    core.ProxyHandler()->LoginResult(12, 38, &list);
    core.ProxyHandler()->JoinWaitModuleResult(12, 40, &list);  // neither 38 nor 39
    clDataList data = OnlineTest::Items({"t:39", "L", "d:55"});
    core.ProxyHandler()->ServiceMessage(1025, 3, &data);
    // The queue is searched by the service message id, 102 for a log-in result, while the message
    // itself carries the outer id 204. PeekId leaves the message in place; Take hands it over, and
    // the unique_ptr deletes it.
    EXPECT_EQ(core.ServiceQueue().PeekId(), 102);
    std::unique_ptr<CCurMessage> login(core.ServiceQueue().Take(102));
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->GetId(), 204);
    // Finding 1025 next proves that the join result of type 40 was dropped and left no entry
    // between the two.
    EXPECT_EQ(core.ServiceQueue().PeekId(), 1025);
    std::unique_ptr<CCurMessage> service(core.ServiceQueue().Take(1025));
    ASSERT_NE(service, nullptr);
    clDataList* inner = nullptr;
    ASSERT_TRUE(service->GetList()->GetListPtr(1, inner));
    EXPECT_EQ(inner->Count(), 3u);
    EXPECT_EQ(core.ServiceQueue().Count(), 0u);
}

}  // namespace
