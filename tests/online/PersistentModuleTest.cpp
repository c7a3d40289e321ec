/*
 * Feeds hand-built service messages to the persistent module and the client core, then checks the
 * callbacks, the proxy states and the requests that reach the router. The fixture joins a real
 * connection to a simulated router in the same process; a test queues a message, dispatches it
 * under the id the queue reports, and compares the recorded lines. The last two tests run the
 * whole client core, first with messages put in by hand and then against a simulated router and
 * proxy. Clocks are fake, and the test code itself has to pump the servers for anything to be
 * answered.
 */
#include "online/PersistentModule.h"
#include "online/ClientCore.h"
#include "online/Connection.h"
#include "online/CurMessage.h"
#include "online/DataList.h"
#include "online/LobbyCallbacks.h"
#include "online/MsgQueue.h"
#include "online/ProxyManager.h"
#include "online/RemoteAlgorithm.h"
#include "tools/onlinesim/SimWire.h"

#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lists are compared through their text form, which also makes a failed check readable.
std::string Text(const clDataList& list) {
    ExtAlloc::string text;
    list.AppendText(text);
    return std::string(text.begin(), text.end());
}

// [kind, [subId, data, number]]
clDataList Reply(int32_t kind, int32_t subId, const clDataList& data, int32_t number) {
    // Kind 38 is a success and 39 a failure. The sub-id selects the handler: 1025 and 1026 for
    // persistent data, 1537 for the remote algorithm.
    clDataList inner;
    inner.AddLong(subId);
    inner.AddList(data);
    inner.AddLong(number);
    clDataList list;
    list.AddLong(kind);
    list.AddList(inner);
    return list;
}

// [kind, [name, a, b]]
clDataList Named(int32_t kind, const char* name) {
    // Kind 200 says that a service was refused and 201 that it was closed. Both numbers after the
    // name are 0, matching the services the tests open.
    clDataList inner;
    inner.AddString(name);
    inner.AddLong(0);
    inner.AddLong(0);
    clDataList list;
    list.AddLong(kind);
    list.AddList(inner);
    return list;
}

clDataList Numbers(const std::vector<int32_t>& numbers) {
    clDataList list;
    for (int32_t number : numbers)
        list.AddLong(number);
    return list;
}

// Both callback interfaces write into one vector, so the order of calls across them can be checked
// too.
class RecordingPersistent : public clPersistentCallbacks, public clLadderQueryCallbacks {
public:
    void OnPersistentConnect(int32_t result, int32_t error) override {
        Add("Connect " + std::to_string(result) + " " + std::to_string(error));
    }
    void OnPersistentDisconnect() override { Add("Disconnect"); }
    void OnPersistentDataReply(int32_t result, int32_t error, int32_t request, const uint8_t* data,
                               uint32_t length) override {
        // Reads one byte more than the length, because the module must put a zero byte after the
        // data. That byte and any other zero are shown as '0', so "abcd" with length 4 is recorded
        // as "abcd0".
        std::string bytes = data ? std::string(reinterpret_cast<const char*>(data), length + 1) : "null";
        for (char& c : bytes)
            if (c == '\0')
                c = '0';
        Add("Data " + std::to_string(result) + " " + std::to_string(error) + " " + std::to_string(request) + " " +
            bytes + " " + std::to_string(length));
    }
    void OnPersistentReply(int32_t result, int32_t error, int32_t request) override {
        Add("Reply " + std::to_string(result) + " " + std::to_string(error) + " " + std::to_string(request));
    }
    void OnLadderQueryResult(int32_t result, int32_t error, int32_t request) override {
        Add("Ladder " + std::to_string(result) + " " + std::to_string(error) + " " + std::to_string(request));
    }
    std::vector<std::string> calls;

private:
    void Add(const std::string& line) { calls.push_back(line); }
};

struct Completions {
    std::vector<std::string> calls;
    // The function is static, so the object comes in through the context pointer and must live
    // until the request has been completed.
    static void Record(void* context, uint32_t value, uint32_t status, const CRemoteAlgorithm::Pair* pairs,
                       uint32_t count) {
        char head[64];
        // The status is printed as eight hex digits, so a line reads "77 02230000 3" followed by
        // the pairs.
        std::snprintf(head, sizeof head, "%u %08X %u", value, status, count);
        std::string line = head;
        for (uint32_t i = 0; i < count; ++i)
            line += " (" + std::to_string(pairs[i].first) + "," + std::to_string(pairs[i].second) + ")";
        static_cast<Completions*>(context)->calls.push_back(line);
    }
};

class PersistentModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        OnlineSim::Behaviour behaviour;
        behaviour.echo = false;
        // The server has to be started before the router connects, since its port is asked for in
        // the Connect call.
        m_server = std::make_unique<OnlineSim::Server>(behaviour);
        ASSERT_TRUE(m_server->Start());
        m_router.SetClock(&m_clock);
        ASSERT_TRUE(m_router.Connect("127.0.0.1", m_server->TcpPort(), 1, 30, 0, 0));
        ASSERT_TRUE(m_module.Attach(&m_router, &m_queue, nullptr, "player", "1.0"));
        m_module.ProxyManager()->SetClock(&m_clock);
        m_module.SetPersistentCallbacks(&m_calls);
        m_module.SetLadderQueryCallbacks(&m_calls);
    }

    // Queues the reply and dispatches it by its id, as the service pump does.
    bool Deliver(const clDataList& list) {
        m_queue.Push(new CCurMessage(CurMessageIds::kService, &list, 0));
        // The queue works out the id from the message's content, so the tests also cover how a
        // message is filed.
        const uint16_t id = m_queue.PeekId();
        // An id of 0 means there is nothing to dispatch and counts as success. False therefore
        // comes from Dispatch alone and tells the pump to end.
        return id == 0 || m_module.Dispatch(id);
    }

    // The proxy must be known before a service can be listed under it, and the service listed
    // before it can be opened. A failed ASSERT leaves only this helper, and the calling test goes
    // on.
    void OpenOn(uint16_t proxyId, const char* name) {
        CProxyManager& proxies = *m_module.ProxyManager();
        ASSERT_TRUE(proxies.AddProxy(proxyId, "127.0.0.1", 4000));
        ASSERT_TRUE(proxies.AddService(proxyId, name, 0, 0));
        ASSERT_TRUE(proxies.OpenService(name, 0, 0));
    }

    std::vector<std::string> RouterRequests() {
        // Both ends are pumped in turn for about 30 ms, because a request needs the client to send
        // and the server to read, and both run on this thread.
        for (int i = 0; i < 30; ++i) {
            m_router.Pump();
            m_server->Pump();
            Win32::Sleep(1);
        }
        std::vector<std::string> bodies;
        for (const OnlineSim::Received& received : m_server->Messages(0)) {
            clDataList list;
            // Only messages with id 204 that parse as a list are kept, so other traffic does not
            // disturb the comparison.
            if (received.id == 204 && OnlineSim::ListFromBytes(received.body, list))
                bodies.push_back(Text(list));
        }
        return bodies;
    }

    // Members are destroyed in reverse order, so the module goes before the queue and the router
    // whose addresses Attach was given.
    OnlineTest::FakeClock m_clock;
    std::unique_ptr<OnlineSim::Server> m_server;
    CConnection m_router;
    CMsgQueue m_queue;
    CPersistentModule m_module;
    RecordingPersistent m_calls;
};

TEST_F(PersistentModuleTest, RefusedAndClosedServicesReachTheirCallbacks) {
    struct Row {
        const char* name;
        clDataList reply;
        std::vector<std::string> calls;
    };
    // The name has to match in full: "ladderquery2" begins with a known name and still calls
    // nothing. A refusal reaches the callback as result 39 with error 55.
    const Row rows[] = {
        {"refused persistent data", Named(200, "persistantdata"), {"Connect 39 55"}},
        {"longer name", Named(200, "ladderquery2"), {}},
        {"closed persistent data", Named(201, "persistantdata"), {"Disconnect"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture, so the lines of the row before must go first.
        m_calls.calls.clear();
        Deliver(row.reply);
        EXPECT_EQ(m_calls.calls, row.calls);
    }
}

TEST_F(PersistentModuleTest, AClosedNoticeWhoseFirstItemIsNot201CallsNothing) {
    // Filed under 201 by its sub-id, but with 38 in front.
    clDataList inner;
    inner.AddLong(201);
    inner.AddString("persistantdata");
    inner.AddLong(0);
    inner.AddLong(0);
    clDataList list;
    list.AddLong(38);
    list.AddList(inner);
    m_queue.Push(new CCurMessage(CurMessageIds::kService, &list, 0));
    ASSERT_EQ(m_queue.PeekId(), 201);
    m_module.Dispatch(201);
    EXPECT_TRUE(m_calls.calls.empty());
    // The message is taken off the queue although it was ignored; left there, it would be met
    // again by the next pump.
    EXPECT_EQ(m_queue.Count(), 0u);
}

TEST_F(PersistentModuleTest, AClosedServiceWithNoProxyLoggedInEndsThePump) {
    // The result depends on whether any proxy is logged in, not on which service closed: the same
    // notice returns true once proxy 5 is logged in for another service.
    EXPECT_FALSE(Deliver(Named(201, "remotealgorithm")));
    OpenOn(5, "persistantdata");
    m_module.ProxyManager()->LoggedIn(5);
    EXPECT_TRUE(Deliver(Named(201, "remotealgorithm")));
}

TEST_F(PersistentModuleTest, TheWaitModuleLoginIsReportedToTheRouterAndTheService) {
    OpenOn(5, "persistantdata");
    OpenOn(6, "ladderquery");
    m_module.PendingLadderRequests()[11] = new clDataList();
    // A failed login carries an error number and then the proxy id, while a successful one carries
    // the id alone.
    clDataList failed = Numbers({12, 6});
    clDataList failure;
    failure.AddLong(39);
    clDataList inner;
    inner.AddLong(77);
    inner.AddList(failed);
    failure.AddList(inner);
    Deliver(failure);
    // The callback gets the fixed error 55, not the 12 from the message, and then 11, the key of
    // the pending request. The request is removed as well, so it cannot be reported twice.
    EXPECT_EQ(m_calls.calls, std::vector<std::string>{"Ladder 39 55 11"});
    EXPECT_TRUE(m_module.PendingLadderRequests().empty());
    // The failed proxy ends up as asked, not logged in.
    EXPECT_EQ(m_module.ProxyManager()->StateOf(6), CProxyManager::kAsked);

    m_calls.calls.clear();
    clDataList success;
    success.AddLong(38);
    clDataList successInner;
    successInner.AddLong(77);
    successInner.AddList(Numbers({5}));
    success.AddList(successInner);
    Deliver(success);
    EXPECT_EQ(m_calls.calls, std::vector<std::string>{"Connect 38 0"});
    EXPECT_EQ(m_module.ProxyManager()->StateOf(5), CProxyManager::kLoggedIn);

    // The router is told of the failed login as [[4, 6]] and of the successful one as [[3, 5]], in
    // the order they happened.
    clDataList four;
    four.AddList(Numbers({4, 6}));
    clDataList three;
    three.AddList(Numbers({3, 5}));
    const std::vector<std::string> requests = RouterRequests();
    ASSERT_GE(requests.size(), 2u);
    // Only the last two requests are compared, because opening the services may have sent others
    // before them.
    EXPECT_EQ(requests[requests.size() - 2], Text(four));
    EXPECT_EQ(requests.back(), Text(three));
}

TEST_F(PersistentModuleTest, PersistentDataRepliesCheckTheirLength) {
    struct Row {
        const char* name;
        int32_t kind;
        std::string bytes;
        int32_t length;
        std::vector<std::string> calls;
    };
    // The stated length must equal the size of the binary, or the reply is dropped without a
    // callback. INT_MAX is there because adding one for the closing zero byte would overflow an
    // int32_t. An empty binary gives a null pointer. The failure row has no bytes to deliver, so
    // its 3 zero bytes and the closing one show as "0000".
    const Row rows[] = {
        {"four bytes", 38, "abcd", 4, {"Data 38 0 9 abcd0 4"}},
        {"length says 4, binary has 3", 38, "abc", 4, {}},
        {"empty", 38, "", 0, {"Data 38 0 9 null 0"}},
        {"length 2^31 - 1", 38, "abc", INT_MAX, {}},
        {"negative length", 38, "abc", -1, {}},
        {"failure keeps a zeroed buffer", 39, "", 3, {"Data 39 7 9 0000 3"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_calls.calls.clear();
        clDataList data;
        // A failure has its error number in the place where a success has the binary; the length
        // follows in both.
        if (row.kind == 39)
            data.AddLong(7);
        else
            data.AddBinary(row.bytes.data(), static_cast<uint32_t>(row.bytes.size()));
        data.AddLong(row.length);
        Deliver(Reply(row.kind, 1025, data, 9));
        EXPECT_EQ(m_calls.calls, row.calls);
    }
    m_calls.calls.clear();
    // Replies with sub-id 1026 carry no bytes: a failure brings its error number, and a success
    // with an empty list is reported as error 0.
    Deliver(Reply(39, 1026, Numbers({8}), 4));
    Deliver(Reply(38, 1026, clDataList(), 5));
    EXPECT_EQ(m_calls.calls, (std::vector<std::string>{"Reply 39 8 4", "Reply 38 0 5"}));
}

TEST_F(PersistentModuleTest, RemoteAlgorithmRepliesCompleteTheirRequests) {
    struct Row {
        const char* name;
        clDataList reply;
        std::vector<std::string> calls;
    };
    // A good answer is [1, [[5, 6, 7]]]. The leading 1 names the form, and a 2 there makes the
    // request fail even though the values are the same.
    clDataList values;
    values.AddList(Numbers({5, 6, 7}));
    clDataList success;
    success.AddLong(1);
    success.AddList(values);
    clDataList wrongVersion;
    wrongVersion.AddLong(2);
    wrongVersion.AddList(values);
    // Request 3 was registered with the value 77, which comes back first in each line. Error 12
    // appears as 0C at the end of the status, and an unknown form as FFFF. The number 4 matches no
    // request, so nothing is completed.
    const Row rows[] = {
        {"three values", Reply(38, 1537, success, 3), {"77 02230000 3 (0,5) (0,6) (0,7)"}},
        {"failure 12", Reply(39, 1537, Numbers({12}), 3), {"77 8223000C 0"}},
        {"another form", Reply(38, 1537, wrongVersion, 3), {"77 8223FFFF 0"}},
        {"unknown number", Reply(38, 1537, success, 4), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Completions completions;
        ASSERT_TRUE(m_module.RemoteAlgorithm().AddSent(3, &Completions::Record, &completions, 77));
        Deliver(row.reply);
        EXPECT_EQ(completions.calls, row.calls);
        // The row with the unknown number leaves its request open, and that request points to this
        // row's Completions. It must be ended before the object goes out of scope, but after the
        // check, since ending it may add a line.
        m_module.RemoteAlgorithm().Fail();
    }
}

TEST_F(PersistentModuleTest, ARemoteAlgorithmServiceThatFailsEndsEveryRequest) {
    Completions completions;
    ASSERT_TRUE(m_module.RemoteAlgorithm().AddSent(3, &Completions::Record, &completions, 1));
    // A request without a callback must be ended as well; it adds no line but still counts in
    // SentCount.
    ASSERT_TRUE(m_module.RemoteAlgorithm().AddSent(4, nullptr, nullptr, 2));
    Deliver(Reply(38, 77, clDataList(), 0));  // no proxy id: ignored
    OpenOn(5, "remotealgorithm");
    clDataList success;
    success.AddLong(38);
    clDataList inner;
    inner.AddLong(77);
    inner.AddList(Numbers({5}));
    success.AddList(inner);
    Deliver(success);
    // Readiness follows the login of the proxy that carries the service, and the refusal below
    // takes it away again.
    EXPECT_EQ(m_module.RemoteAlgorithm().GetState(), CRemoteAlgorithm::kReady);
    Deliver(Named(200, "remotealgorithm"));
    EXPECT_EQ(m_module.RemoteAlgorithm().GetState(), CRemoteAlgorithm::kNotReady);
    EXPECT_EQ(completions.calls, std::vector<std::string>{"1 82236214 0"});
    EXPECT_EQ(m_module.RemoteAlgorithm().SentCount(), 0u);
}

TEST_F(PersistentModuleTest, TheRoutersServiceAnswersAddProxiesAndOpenTheService) {
    // A proxy entry is [id, address, port], and the answer's data is [name, 0, 0, [entries]].
    clDataList entry;
    entry.AddLong(5);
    entry.AddString("127.0.0.1");
    entry.AddLong(4000);
    clDataList proxies;
    proxies.AddList(entry);
    clDataList data;
    data.AddString("persistantdata");
    data.AddLong(0);
    data.AddLong(0);
    data.AddList(proxies);
    const clDataList answer = Reply(38, 1, data, 0);
    m_queue.Push(new CCurMessage(CurMessageIds::kService, &answer, 0));
    m_module.HandleServiceAnswer();
    CProxyManager& manager = *m_module.ProxyManager();
    // One answer does it all: proxy 5 is added, the service is opened on it, and admission is
    // requested from the router, hence the state kAsked.
    EXPECT_EQ(manager.StateOf(5), CProxyManager::kAsked);
    EXPECT_TRUE(manager.IsServiceOpen("persistantdata", 0, 0));
    clDataList admission;
    admission.AddLong(2);
    admission.AddList(Numbers({5}));
    EXPECT_EQ(RouterRequests(), std::vector<std::string>{Text(admission)});

    // The refusal names proxy 5 after the error number. The proxy falls back to known instead of
    // being removed.
    const clDataList refused = Reply(39, 2, Numbers({12, 5}), 0);
    m_queue.Push(new CCurMessage(CurMessageIds::kService, &refused, 0));
    m_module.HandleAdmissionAnswer();
    EXPECT_EQ(manager.StateOf(5), CProxyManager::kKnown);

    clDataList failedData;
    failedData.AddLong(3);
    failedData.AddString("ladderquery");
    failedData.AddLong(0);
    failedData.AddLong(0);
    const clDataList failed = Reply(39, 1, failedData, 0);
    m_queue.Push(new CCurMessage(CurMessageIds::kService, &failed, 0));
    m_module.HandleServiceAnswer();
    // A failed service answer is turned into a notice of kind 200 in the module's own queue, the
    // same message that the refusal test above delivers by hand. The caller owns what Receive
    // returns.
    CCurMessage* notice = m_module.Receive();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(Text(*notice->GetList()), Text(Named(200, "ladderquery")));
    delete notice;
}

TEST(PersistentEngine, RunsFromTheLadderRequestUntilAClosedServiceLeavesNoProxy) {
    // The registry must be replaced before the core is made and connects, so that the machine's
    // own settings play no part.
    OnlineTest::IsolatedRegistry registry;
    OnlineSim::Behaviour behaviour;
    behaviour.router.enabled = true;
    behaviour.echo = false;
    OnlineSim::Server router(behaviour);
    ASSERT_TRUE(router.Start());
    OnlineTest::FakeClock clock;
    // ConnectToRouter waits inside the call, so the router can answer only because reading the
    // clock pumps it.
    clock.PumpServer(&router);
    CClientCore core;
    core.SetClock(&clock);
    RecordingPersistent calls;
    core.SetPersistentCallbacks(&calls);
    ASSERT_TRUE(core.ConnectToRouter("127.0.0.1", router.TcpPort()));
    // The engine has nothing to run until a ladder request has set up the service connection.
    EXPECT_FALSE(core.PersistentEngine(10, 10));
    EXPECT_TRUE(core.LadderRequestCreate("game", 0, 0));
    ASSERT_TRUE(core.ServiceConnected());

    clDataList entry;
    entry.AddLong(5);
    entry.AddString("127.0.0.1");
    entry.AddLong(4000);
    clDataList proxies;
    proxies.AddList(entry);
    clDataList data;
    data.AddString("persistantdata");
    data.AddLong(0);
    data.AddLong(0);
    data.AddList(proxies);
    const clDataList answer = Reply(38, 1, data, 0);
    core.RouteRouterMessage(new CCurMessage(CurMessageIds::kService, &answer, 0));
    EXPECT_EQ(core.PersistentModule()->ProxyManager()->StateOf(5), CProxyManager::kAsked);
    EXPECT_TRUE(core.PersistentEngine(10, 10));

    // Proxy 5 has only been asked, not logged in, so this closing leaves no usable proxy. The
    // engine reports the disconnect, returns false and takes the proxy manager down.
    const clDataList closed = Named(201, "persistantdata");
    core.ServiceQueue().Push(new CCurMessage(CurMessageIds::kService, &closed, 0));
    EXPECT_FALSE(core.PersistentEngine(10, 10));
    EXPECT_FALSE(core.ServiceConnected());
    EXPECT_EQ(core.PersistentModule()->ProxyManager(), nullptr);
    EXPECT_EQ(calls.calls, std::vector<std::string>{"Disconnect"});
}

}  // namespace

namespace {

// The whole way against onlinesim: the router names the proxy, admits the
// client, the proxy connection logs in through its wait module, and a
// persistent-data request is answered.
TEST(PersistentEngine, APersistentDataRequestTravelsThroughTheProxy) {
    OnlineTest::IsolatedRegistry registry;
    OnlineSim::Behaviour proxyBehaviour;
    proxyBehaviour.router.enabled = true;
    proxyBehaviour.router.ticket = "ticket-5";
    proxyBehaviour.echo = false;
    // The proxy's stored answer has the form the length check accepts: four bytes and the number
    // 4.
    clDataList stored;
    stored.AddBinary("abcd", 4);
    stored.AddLong(4);
    proxyBehaviour.router.serviceAnswers[1025] = {false, OnlineSim::ListBytes(stored)};
    OnlineSim::Server proxy(proxyBehaviour);
    ASSERT_TRUE(proxy.Start());

    OnlineSim::Behaviour behaviour;
    behaviour.router.enabled = true;
    behaviour.echo = false;
    // The proxy must already be running here, because the router hands out its actual port.
    behaviour.router.services.push_back({"persistantdata", 5, proxy.TcpPort()});
    OnlineSim::Server router(behaviour);
    ASSERT_TRUE(router.Start());
    OnlineTest::FakeClock clock;
    clock.PumpServer(&router);
    CClientCore core;
    core.SetClock(&clock);
    RecordingPersistent calls;
    core.SetPersistentCallbacks(&calls);
    ASSERT_TRUE(core.ConnectToRouter("127.0.0.1", router.TcpPort()));
    core.LadderRequestCreate("game", 0, 0);
    CProxyManager& manager = *core.PersistentModule()->ProxyManager();
    // The manager is reached through the module and is gone once the services close, so this
    // reference holds only while they stay open.
    manager.SetClock(&clock);
    ASSERT_TRUE(manager.RequestService("persistantdata", 0, 0));

    // Everything runs on one thread, so each round must pump both servers and every client stage.
    // The clock pumps only the router; without the call here the proxy would not answer.
    const auto step = [&] {
        router.Pump();
        proxy.Pump();
        core.LoginEngine(50, 50);
        manager.Poll("persistantdata", 0, 0, 50);
        core.PersistentEngine(50, 50);
    };
    ASSERT_TRUE(OnlineTest::Eventually(step, [&] { return !calls.calls.empty(); }));
    EXPECT_EQ(calls.calls, std::vector<std::string>{"Connect 38 0"});
    EXPECT_EQ(manager.StateOf(5), CProxyManager::kLoggedIn);
    // The returned number 1 identifies the request and comes back as the third value of the "Data
    // 38 0 1" line.
    EXPECT_EQ(manager.SendServiceRequest("persistantdata", 0, 0, 1025, nullptr), 1u);
    ASSERT_TRUE(OnlineTest::Eventually(step, [&] { return calls.calls.size() == 2; }));
    EXPECT_EQ(calls.calls[1], "Data 38 0 1 abcd0 4");
}

}  // namespace
