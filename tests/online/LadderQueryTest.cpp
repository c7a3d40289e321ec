/*
 * Follows ladder queries from request to result at two levels. The first fixture drives the
 * persistent module with hand-made service messages and a proxy whose log-in is only pretended,
 * which lets it check waiting requests, odd answers and the loss of the service. The second runs
 * the client core against a simulated router and proxy, from the question for the service to the
 * log-in, the answer and the closing when idle. A request waits under its id until the service is
 * open, and its outcome arrives through one callback.
 */
#include "online/ClientCore.h"
#include "online/Connection.h"
#include "online/CurMessage.h"
#include "online/DataList.h"
#include "online/LadderQuery.h"
#include "online/LobbyCallbacks.h"
#include "online/MsgQueue.h"
#include "online/PersistentModule.h"
#include "online/ProxyManager.h"
#include "online/TraceLog.h"
#include "tools/onlinesim/SimWire.h"

#include "NetTestSupport.h"
#include "OnlineBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using OnlineTest::CompactText;

// Turns a callback into "Ladder result error request". 38 reports success and 39 failure, so
// "Ladder 39 12 5" is request 5 failed with error 12.
class RecordingLadder : public clLadderQueryCallbacks {
public:
    void OnLadderQueryResult(int32_t result, int32_t error, int32_t request) override {
        calls.push_back("Ladder " + std::to_string(result) + " " + std::to_string(error) + " " +
                        std::to_string(request));
    }
    std::vector<std::string> calls;
};

clDataList Numbers(const std::vector<int32_t>& numbers) {
    clDataList list;
    for (int32_t number : numbers)
        list.AddLong(number);
    return list;
}

clDataList Pair(int32_t first, const clDataList& second) {
    clDataList list;
    list.AddLong(first);
    list.AddList(second);
    return list;
}

// [kind, [1281, data, number]]
clDataList LadderReply(int32_t kind, const clDataList& data, int32_t number) {
    clDataList inner;
    inner.AddLong(CLadderQuery::kRequestKind);
    inner.AddList(data);
    inner.AddLong(number);
    return Pair(kind, inner);
}

// A notice about a service, [kind, [name, 0, 0]]; the tests use kinds 200 and 201 for a service
// refused or closed.
clDataList Named(int32_t kind, const char* name) {
    clDataList inner;
    inner.AddString(name);
    inner.AddLong(0);
    inner.AddLong(0);
    return Pair(kind, inner);
}

// Format 1 is the simulator's answer as it stands. Another number keeps the same body and changes
// just the leading format, so a refusal can come from nothing else.
clDataList Table(int32_t format) {
    clDataList answer;
    OnlineSim::LadderAnswer(OnlineSim::RouterScenario::LadderTable(), answer);
    if (format == 1)
        return answer;
    clDataList body;
    answer.GetList(1, body);
    return Pair(format, body);
}

// The module against the test router, the service's proxy made by hand (its
// connection never logs in: requests stay in its outbox).
class LadderQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        OnlineSim::Behaviour behaviour;
        behaviour.echo = false;
        m_server = std::make_unique<OnlineSim::Server>(behaviour);
        ASSERT_TRUE(m_server->Start());
        m_router.SetClock(&m_clock);
        ASSERT_TRUE(m_router.Connect("127.0.0.1", m_server->TcpPort(), 1, 30, 0, 0));
        m_module.SetClock(&m_clock);
        ASSERT_TRUE(m_module.Attach(&m_router, &m_queue, nullptr, "player", "1.0"));
        m_module.SetLadderQueryCallbacks(&m_calls);
        ASSERT_TRUE(m_module.LadderRequestCreate("game", 0, 1));
    }

    // Pushes one service message and dispatches it at once, while the caller's list is still
    // alive. An id of 0 from PeekId means there is nothing to dispatch.
    void Deliver(const clDataList& list) {
        m_queue.Push(new CCurMessage(CurMessageIds::kService, &list, 0));
        if (const uint16_t id = m_queue.PeekId())
            m_module.Dispatch(id);
    }

    // The ladder service open on proxy 6, its log-in answered with success.
    void Open() {
        // The proxy and the service must be known before OpenService. The delivered [38, [77,
        // [6]]] then reports the log-in of proxy 6 as successful, which moves the query to open.
        CProxyManager& proxies = *m_module.ProxyManager();
        ASSERT_TRUE(proxies.AddProxy(6, "127.0.0.1", 4000));
        ASSERT_TRUE(proxies.AddService(6, CLadderQuery::kService, 0, 0));
        ASSERT_TRUE(proxies.OpenService(CLadderQuery::kService, 0, 0));
        Deliver(Pair(38, Pair(77, Numbers({6}))));
        ASSERT_EQ(m_module.LadderState(), CLadderQuery::kOpen);
    }

    std::vector<std::string> RouterRequests() {
        // A fixed number of rounds rather than a wait for the first message, so that a second,
        // unwanted request would also have time to arrive.
        for (int i = 0; i < 30; ++i) {
            m_router.Pump();
            m_server->Pump();
            Win32::Sleep(1);
        }
        std::vector<std::string> bodies;
        for (const OnlineSim::Received& received : m_server->Messages(0)) {
            clDataList list;
            if (received.id == 204 && OnlineSim::ListFromBytes(received.body, list))
                bodies.push_back(CompactText(list));
        }
        return bodies;
    }

    OnlineTest::FakeClock m_clock;
    std::unique_ptr<OnlineSim::Server> m_server;
    CConnection m_router;
    CMsgQueue m_queue;
    CPersistentModule m_module;
    RecordingLadder m_calls;
};

TEST_F(LadderQueryTest, ARequestWaitsWhileTheServiceIsAskedFor) {
    EXPECT_EQ(m_module.LadderRequestSend(), 1u);
    EXPECT_EQ(m_module.LadderState(), CLadderQuery::kAsked);
    const char* names[] = {"someone"};
    // Send keeps the request's settings: the second one needs no new LadderRequestCreate and
    // differs by its player selection.
    ASSERT_TRUE(m_module.LadderRequestAddPlayers(names, 1, 1));
    EXPECT_EQ(m_module.LadderRequestSend(), 2u);

    auto& waiting = m_module.PendingLadderRequests();
    ASSERT_EQ(waiting.size(), 2u);
    // The whole expected request: "game", 0 and 1 come from LadderRequestCreate in SetUp, [3, [0,
    // 10]] is the selection when no players were added, and the three optional lists are empty but
    // still present.
    EXPECT_EQ(CompactText(*waiting[1]), CompactText(Pair(1, [] {
                  clDataList query;
                  query.AddLong(1);
                  query.AddString("game");
                  query.AddLong(0);
                  query.AddLong(1);
                  query.AddList(Pair(3, Numbers({0, 10})));
                  clDataList empty;
                  clDataList optional;
                  optional.AddList(empty);
                  optional.AddList(empty);
                  optional.AddList(empty);
                  query.AddList(optional);
                  return query;
              }())));
    // With players added, element 4 changes from [3, [0, 10]] to [4, [names]].
    clDataList name;
    name.AddString("someone");
    clDataList second;
    ASSERT_TRUE(waiting[2]->GetList(1, second));
    clDataList selection;
    ASSERT_TRUE(second.GetList(4, selection));
    EXPECT_EQ(CompactText(selection), CompactText(Pair(4, name)));

    // The router is asked once, while the service is not open.
    clDataList ask;
    ask.AddString("ladderquery");
    ask.AddLong(0);
    ask.AddLong(0);
    EXPECT_EQ(RouterRequests(), std::vector<std::string>{CompactText(Pair(1, ask))});
}

TEST_F(LadderQueryTest, AnswersAreReadIntoResultsByTheirProxyNumber) {
    Open();
    struct Row {
        const char* name;
        clDataList reply;
        std::string call;
    };
    clDataList uneven;
    clDataList body;
    Table(1).GetList(1, body);
    clDataList rows;
    rows.AddList(Numbers({1}));
    clDataList unevenBody;
    // Keeps the first three elements of a good table; one that is not a list is replaced by a
    // number. The rows added after the loop hold a single row with one value, which does not fit
    // the columns.
    for (uint32_t i = 0; i < 3; ++i) {
        clDataList element;
        if (body.GetList(i, element))
            unevenBody.AddList(element);
        else
            unevenBody.AddLong(i + 1);
    }
    unevenBody.AddList(rows);
    // Request ids and proxy numbers run alike here: request n goes out as number n.
    const Row cases[] = {
        {"table", LadderReply(38, Table(1), 1), "Ladder 38 0 1"},
        {"format 2", LadderReply(38, Table(2), 2), "Ladder 39 63 2"},
        {"missing body", LadderReply(38, Numbers({1}), 3), "Ladder 39 64 3"},
        {"uneven rows", LadderReply(38, Pair(1, unevenBody), 4), "Ladder 39 0 4"},
        {"failure", LadderReply(39, Numbers({12}), 5), "Ladder 39 12 5"},
        {"unknown number", LadderReply(38, Table(1), 99), ""},
    };
    // A request is sent before its answer is delivered, so that number n is outstanding. The row
    // without an expected call sends none: number 99 belongs to no request and must pass
    // unnoticed.
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.call.size()) {
            ASSERT_NE(m_module.LadderRequestSend(), 0u);
        }
        m_calls.calls.clear();
        Deliver(row.reply);
        EXPECT_EQ(m_calls.calls, row.call.empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{row.call});
    }
    // Results are kept under the request id, and a row must be selected before values are read.
    // The table has rows 0 and 1, so selecting row 2 fails.
    int32_t rank = 0;
    EXPECT_FALSE(m_module.LadderResultGetLong(1, "GLOBAL_RANK", rank)) << "no row selected";
    EXPECT_FALSE(m_module.LadderResultSelectRow(1, 2));
    ASSERT_TRUE(m_module.LadderResultSelectRow(1, 1));
    ASSERT_TRUE(m_module.LadderResultGetLong(1, "GLOBAL_RANK", rank));
    EXPECT_EQ(rank, 18);
    char alias[CLadderQuery::kStringSize];
    ASSERT_TRUE(m_module.LadderResultGetString(1, "ALIAS", alias));
    EXPECT_STREQ(alias, "rival");
    EXPECT_FALSE(m_module.LadderResultGetString(1, "NONE", alias));
    EXPECT_FALSE(m_module.LadderResultSelectRow(2, 0)) << "a failed answer stores nothing";
    // After the release the id no longer finds a result, not even for row 0.
    m_module.LadderResultRelease(1);
    EXPECT_FALSE(m_module.LadderResultSelectRow(1, 0));
}

TEST_F(LadderQueryTest, EveryRequestEndsWhenTheServiceGoes) {
    struct Row {
        const char* name;
        clDataList notice;
        std::vector<std::string> calls;
    };
    // Waiting requests end first, in the order of their ids, and then the one already sent. The
    // last text of a row is a placeholder for the real id. "ladderquery2" shows that the service
    // name is compared whole.
    const Row rows[] = {
        {"closed", Named(201, "ladderquery"), {"Ladder 39 55 11", "Ladder 39 55 12", "Ladder 39 55 1"}},
        {"refused", Named(200, "ladderquery"), {"Ladder 39 55 11", "Ladder 39 55 12", "Ladder 39 55 1"}},
        {"log-in failed", Pair(39, Pair(77, Numbers({12, 6}))),
         {"Ladder 39 55 11", "Ladder 39 55 12", "Ladder 39 55 1"}},
        {"another service", Named(201, "ladderquery2"), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Attaching again gives the row a new start. The callbacks and the request made in SetUp
        // are not set again, so they have to survive Detach.
        m_module.Detach();
        ASSERT_TRUE(m_module.Attach(&m_router, &m_queue, nullptr, "player", "1.0"));
        m_module.LadderQuery().Fail();
        Open();
        // Ids restart per row: the counter does not, so map them by hand.
        const uint32_t sent = m_module.LadderRequestSend();
        ASSERT_NE(sent, 0u);
        // Placed in the waiting list by hand, because with the service open a real request goes
        // straight out. This way the notice meets both waiting and sent requests.
        m_module.PendingLadderRequests()[11] = new clDataList();
        m_module.PendingLadderRequests()[12] = new clDataList();
        // Anything reported while the row was being prepared must not count.
        m_calls.calls.clear();
        Deliver(row.notice);
        std::vector<std::string> expected = row.calls;
        if (!expected.empty())
            expected.back() = "Ladder 39 55 " + std::to_string(sent);
        EXPECT_EQ(m_calls.calls, expected);
        if (!expected.empty()) {
            EXPECT_EQ(m_module.LadderState(), CLadderQuery::kNotAsked);
            EXPECT_TRUE(m_module.PendingLadderRequests().empty());
            EXPECT_TRUE(m_module.LadderQuery().Sent().empty());
        }
    }
}

// The whole way against onlinesim: the router names the ladder service's
// proxy, the proxy connection logs in through its wait module, and the
// requests are answered from the service's table.
class LadderServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The proxy starts first because its port has to be entered in the router's service list,
        // where the ladder service is offered on proxy 5.
        OnlineSim::Behaviour proxyBehaviour;
        proxyBehaviour.router.enabled = true;
        proxyBehaviour.router.ticket = "ticket-5";
        proxyBehaviour.echo = false;
        m_proxy = std::make_unique<OnlineSim::Server>(proxyBehaviour);
        ASSERT_TRUE(m_proxy->Start());
        OnlineSim::Behaviour behaviour;
        behaviour.router.enabled = true;
        behaviour.echo = false;
        behaviour.router.services.push_back({"ladderquery", 5, m_proxy->TcpPort()});
        m_router = std::make_unique<OnlineSim::Server>(behaviour);
        ASSERT_TRUE(m_router->Start());
        // Step does not run yet while ConnectToRouter is at work, so the clock is given the router
        // to pump in the meantime.
        m_clock.PumpServer(m_router.get());
        m_core.SetClock(&m_clock);
        m_core.SetLadderQueryCallbacks(&m_calls);
        ASSERT_TRUE(m_core.ConnectToRouter("127.0.0.1", m_router->TcpPort()));
        ASSERT_TRUE(m_core.LadderRequestCreate("game", 0, 1));
    }

    // One round: both servers handle what has arrived, then the client runs its log-in and
    // persistent engines. Nothing moves between the two sides without such rounds.
    void Step() {
        m_router->Pump();
        m_proxy->Pump();
        m_core.LoginEngine(50, 50);
        m_core.PersistentEngine(50, 50);
    }

    bool StepUntil(const std::function<bool()>& done) {
        return OnlineTest::Eventually([&] { Step(); }, done);
    }

    // The ladder requests the service received, as compact texts.
    std::vector<std::string> Received() const {
        std::vector<std::string> bodies;
        // There may be no wait module yet, which gives an empty list. Log-in and other messages
        // are filtered out by the kind in the first element.
        const OnlineSim::Server* wait = m_proxy->WaitModule();
        for (size_t i = 0; wait && i < wait->ConnectionCount(); ++i)
            for (const OnlineSim::Received& received : wait->Messages(i)) {
                clDataList list;
                int32_t kind = 0;
                if (received.id == 204 && OnlineSim::ListFromBytes(received.body, list) && list.GetLong(0, kind) &&
                    kind == CLadderQuery::kRequestKind)
                    bodies.push_back(CompactText(list));
            }
        return bodies;
    }

    CLadderQuery& Query() { return m_core.PersistentModule()->LadderQuery(); }

    // Time passes in steps of 30 s; the router and the service send a
    // message after each, so that no connection times out meanwhile.
    void Idle(uint32_t seconds) {
        for (uint32_t passed = 0; passed < seconds; passed += 30) {
            // The last step is shortened, so the clock moves by exactly the seconds asked for: 100
            // would pass as 30, 30, 30 and 10.
            m_clock.Advance(std::min(30u, seconds - passed));
            m_proxy->WaitModule()->SendService(0, 58, clDataList());
            m_router->SendService(0, 58, clDataList());
            for (int i = 0; i < 20; ++i) {
                Step();
                Win32::Sleep(1);
            }
        }
    }

    OnlineTest::IsolatedRegistry m_registry;
    OnlineTest::FakeClock m_clock;
    std::unique_ptr<OnlineSim::Server> m_proxy;
    std::unique_ptr<OnlineSim::Server> m_router;
    CClientCore m_core;
    RecordingLadder m_calls;
};

TEST_F(LadderServiceTest, ARequestForAnAccountIsAnsweredWithItsRank) {
    QNTest::TempDir folder;
    clTraceLog trace(&m_clock);
    trace.SetFileName((folder.Path() / "proxy.log").c_str());
    ASSERT_TRUE(trace.Open(clTraceLog::kCreate));
    m_proxy->SetTrace(&trace);
    const char* names[] = {"player"};
    ASSERT_TRUE(m_core.LadderRequestAddPlayers(names, 1, 1));
    const uint32_t request = m_core.LadderRequestSend();
    ASSERT_EQ(request, 1u);
    ASSERT_TRUE(StepUntil([&] { return !m_calls.calls.empty(); }));
    EXPECT_EQ(m_calls.calls, std::vector<std::string>{"Ladder 38 0 1"});
    ASSERT_TRUE(m_core.LadderResultSelectRow(request, 0));
    int32_t rank = 0;
    ASSERT_TRUE(m_core.LadderResultGetLong(request, "GLOBAL_RANK", rank));
    EXPECT_EQ(rank, 17);
    const std::vector<std::string> received = Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_NE(received[0].find("player"), std::string::npos) << received[0];
    const std::string log = QNTest::ReadFile(folder.Path() / "proxy.log");
    // The log-in is traced without its content, while the ladder request is logged under its
    // message id.
    EXPECT_NE(log.find("[RCV] [ONLINESIM] [LOGIN] <redacted>\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[RCV] [ONLINESIM] [" + std::to_string(204)), std::string::npos) << log;

    // Idle for 120 s the service stays; past that it is closed.
    Idle(120);
    EXPECT_EQ(Query().GetState(), CLadderQuery::kOpen);
    // The messages sent by Idle keep the connections up but do not count as use of the service.
    // Exactly 120 seconds are still allowed, and one more closes it.
    m_clock.Advance(1);
    Step();
    EXPECT_EQ(Query().GetState(), CLadderQuery::kNotAsked);
    ASSERT_NE(m_core.PersistentModule()->ProxyManager(), nullptr);
    // Just the proxy is dropped; its manager stays. With no request outstanding, the closing
    // reports no failure either, so there is still one call.
    EXPECT_FALSE(m_core.PersistentModule()->ProxyManager()->HasProxy(5));
    EXPECT_EQ(m_calls.calls.size(), 1u);
}

// One pass of the persistent engine sends at most 24 waiting requests, lowest ids first. After the
// first pass 25 to 30 remain, and the second sends those six.
TEST_F(LadderServiceTest, ThirtyWaitingRequestsGoOutAs24Then6) {
    for (uint32_t i = 1; i <= 30; ++i)
        ASSERT_EQ(m_core.LadderRequestSend(), i);
    ASSERT_TRUE(StepUntil([&] { return Query().GetState() == CLadderQuery::kOpen; }));
    // The round that opens the service sends nothing yet, so the full 30 are still waiting here.
    ASSERT_EQ(Query().Waiting().size(), 30u);
    m_core.PersistentEngine(50, 50);
    EXPECT_EQ(Query().Waiting().size(), 6u);
    EXPECT_EQ(Query().Waiting().begin()->first, 25u);
    m_core.PersistentEngine(50, 50);
    EXPECT_TRUE(Query().Waiting().empty());
    ASSERT_TRUE(StepUntil([&] { return m_calls.calls.size() == 30; }));
    // The answers come back in the order of the requests, although these went out in two batches.
    for (uint32_t i = 0; i < 30; ++i)
        EXPECT_EQ(m_calls.calls[i], "Ladder 38 0 " + std::to_string(i + 1));
    EXPECT_EQ(Received().size(), 30u);
}

}  // namespace
