/*
 * Runs a proxy connection against a simulated proxy on the loopback address, with both ends pumped
 * in turn by the test. A successful log-in passes three stages: the 102 is answered, a 93 asks for
 * the wait module, and a 77 presents the ticket there. Only then do queued requests leave as 204s.
 * The receiver turns its callbacks into text lines, so tests check their order and arguments by
 * comparing strings, while the simulator's message counts show what was really sent.
 */
#include "online/ProxyConnection.h"
#include "online/DataList.h"
#include "online/ProxyHandler.h"
#include "tools/onlinesim/SimWire.h"

#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using OnlineTest::Eventually;

// Records the receiver's calls as "Name value kind" lines.
class RecordingReceiver : public clProxyHandler {
public:
    // In these tests value is the 7 given to the connection's constructor, and kind is 38 for
    // success or 39 for failure. The list is not recorded.
    void LoginResult(uint16_t value, uint8_t kind, clDataList*) override { Add("Login", value, kind); }
    void JoinWaitModuleResult(uint16_t value, uint8_t kind, clDataList*) override { Add("Join", value, kind); }
    void LoginWaitModuleResult(uint16_t value, uint8_t kind, clDataList*) override { Add("Wait", value, kind); }
    void ServiceMessage(uint16_t requestKind, uint32_t requestId, const clDataList*) override {
        Add("Service", requestKind, requestId);
    }
    std::vector<std::string> calls;

private:
    void Add(const char* name, uint32_t a, uint32_t b) {
        calls.push_back(std::string(name) + " " + std::to_string(a) + " " + std::to_string(b));
    }
};

OnlineSim::Behaviour ProxyBehaviour() {
    OnlineSim::Behaviour behaviour;
    behaviour.router.enabled = true;
    behaviour.router.ticket = "ticket-1";
    behaviour.echo = true;  // a 204 comes back as the service's reply
    return behaviour;
}

class ProxyConnectionTest : public ::testing::Test {
protected:
    // The server starts first because the connection needs its port. Calling this again replaces
    // both ends but keeps the same receiver, so earlier recorded calls remain until a test clears
    // them.
    void Start(const OnlineSim::Behaviour& behaviour = ProxyBehaviour()) {
        m_proxy = std::make_unique<OnlineSim::Server>(behaviour);
        ASSERT_TRUE(m_proxy->Start());
        m_connection = std::make_unique<clProxyConnection>("127.0.0.1", m_proxy->TcpPort(), &m_receiver, nullptr, 7);
        m_connection->SetClock(&m_clock);
    }

    bool PumpUntil(const std::function<bool()>& done) {
        // One step serves the proxy and then the connection, so neither side waits for a thread of
        // its own.
        return Eventually([&] { m_proxy->Pump(); m_connection->Pump(100); }, done);
    }

    bool Saw(const std::string& line) const {
        return std::find(m_receiver.calls.begin(), m_receiver.calls.end(), line) != m_receiver.calls.end();
    }

    // The request ids of the 204s the wait module received, in order.
    std::vector<int32_t> ServiceIds() const {
        std::vector<int32_t> ids;
        for (const OnlineSim::Received& received : m_proxy->WaitModule()->Messages(0)) {
            clDataList list;
            int32_t id = 0;
            // Item 1 of a 204 body, counting from 0, is the request id. Messages with another id,
            // an unreadable body or no number there are skipped.
            if (received.id == 204 && OnlineSim::ListFromBytes(received.body, list) && list.GetLong(1, id))
                ids.push_back(id);
        }
        return ids;
    }

    // The connection holds pointers to the clock and the receiver. Members die in reverse order,
    // so declaring it last makes it go first.
    OnlineTest::FakeClock m_clock;
    RecordingReceiver m_receiver;
    std::unique_ptr<OnlineSim::Server> m_proxy;
    std::unique_ptr<clProxyConnection> m_connection;
};

TEST_F(ProxyConnectionTest, LogsInThroughTheWaitModuleAndSendsQueuedRequestsInOrder) {
    Start();
    clDataList request;
    request.AddLong(38);
    request.AddList(clDataList());
    // Requests may be queued before the log-in. They get ids 1 and 2 at once and stay in the
    // outbox until the wait module has accepted the connection.
    EXPECT_EQ(m_connection->QueueRequest(1281, &request), 1u);
    EXPECT_EQ(m_connection->QueueRequest(1025, &request), 2u);
    ASSERT_TRUE(m_connection->Login("player", "1.0"));
    EXPECT_EQ(m_connection->State(), clProxyConnection::kLoggingIn);
    ASSERT_TRUE(PumpUntil([&] { return m_connection->State() == clProxyConnection::kLoggedIn; }));
    EXPECT_EQ(m_receiver.calls[0], "Login 7 38");
    EXPECT_EQ(m_receiver.calls[1], "Join 7 38");
    EXPECT_EQ(m_receiver.calls[2], "Wait 7 38");
    // Waiting for the echo of the second request means the first should already have been
    // answered.
    ASSERT_TRUE(PumpUntil([&] { return Saw("Service 1025 2"); }));
    EXPECT_TRUE(Saw("Service 1281 1"));
    EXPECT_EQ(ServiceIds(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(m_connection->OutboxCount(), 0u);
    clDataList ticket;
    for (const OnlineSim::Received& received : m_proxy->WaitModule()->Messages(0))
        if (received.id == 77)
            OnlineSim::ListFromBytes(received.body, ticket);
    // Room for 15 characters and the terminator, the longest ticket the connection accepts.
    char text[16] = {};
    EXPECT_TRUE(ticket.GetString(0, text, sizeof text));
    EXPECT_STREQ(text, "ticket-1");
}

TEST_F(ProxyConnectionTest, AFailedLoginDisconnectsAndSendsNothingElse) {
    OnlineSim::Behaviour behaviour = ProxyBehaviour();
    // Makes the simulated proxy refuse the 102, which reaches the receiver as a 39.
    behaviour.router.failures[102] = 9;
    Start(behaviour);
    m_connection->QueueRequest(1281, nullptr);
    ASSERT_TRUE(m_connection->Login("player", "1.0"));
    ASSERT_TRUE(PumpUntil([&] { return Saw("Login 7 39"); }));
    EXPECT_EQ(m_connection->State(), clProxyConnection::kNotLoggedIn);
    EXPECT_EQ(m_receiver.calls.size(), 1u);
    // One more pump lets the proxy take in anything still on its way before the zero counts are
    // checked.
    m_proxy->Pump();
    EXPECT_EQ(m_proxy->CountMessages(0, 93), 0u);
    EXPECT_EQ(m_proxy->CountMessages(0, 204), 0u);
    EXPECT_EQ(m_proxy->WaitModule()->ConnectionCount(), 0u);
}

TEST_F(ProxyConnectionTest, AResultWhoseRequestIdIsTwoBytesIsIgnored) {
    OnlineSim::Behaviour silent;
    silent.echo = false;  // the test writes the proxy's answers itself
    Start(silent);
    ASSERT_TRUE(m_connection->Login("player", "1.0"));
    ASSERT_TRUE(PumpUntil([&] { return m_proxy->CountMessages(0, 102) == 1; }));
    // Both answers use this array. The first sends two bytes and the second one, so they agree in
    // the low byte and differ only in length.
    const uint8_t id[2] = {102, 0};
    clDataList forged;
    forged.AddBinary(id, 2);
    forged.AddList(clDataList());
    m_proxy->SendService(0, 38, forged);
    clDataList real;
    real.AddBinary(id, 1);
    real.AddList(clDataList());
    m_proxy->SendService(0, 38, real);
    ASSERT_TRUE(PumpUntil([&] { return !m_receiver.calls.empty(); }));
    EXPECT_EQ(m_receiver.calls, std::vector<std::string>{"Login 7 38"});
    // The accepted answer moves the log-in on to a single 93.
    EXPECT_TRUE(PumpUntil([&] { return m_proxy->CountMessages(0, 93) == 1; }));
}

TEST_F(ProxyConnectionTest, JoinAnswersThatCannotBeFollowedEndInStateZero) {
    struct Row {
        const char* name;
        std::string ticket;
        std::string host;
        uint16_t port;  // 0: the wait module's
        const char* joinCall;
    };
    // In the first row the join itself succeeds and the connect to port 1 fails afterwards, so the
    // call carries 38. The other two rows are one character over their limits, 16 against 15 and
    // 132 against 131, and the join is reported as 39.
    const Row rows[] = {
        {"unreachable wait module", "t", "127.0.0.1", 1, "Join 7 38"},
        {"ticket over 15 characters", std::string(16, 'k'), "127.0.0.1", 0, "Join 7 39"},
        {"host over 131 characters", "t", std::string(132, 'h'), 0, "Join 7 39"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OnlineSim::Behaviour behaviour = ProxyBehaviour();
        behaviour.router.ticket = row.ticket;
        behaviour.router.waitHost = row.host;
        behaviour.router.waitPort = row.port;
        // The last two rows wait for the same line, so a leftover call would satisfy the wait too
        // early.
        m_receiver.calls.clear();
        Start(behaviour);
        ASSERT_TRUE(m_connection->Login("player", "1.0"));
        ASSERT_TRUE(PumpUntil([&] { return Saw(row.joinCall); }));
        EXPECT_EQ(m_connection->State(), clProxyConnection::kNotLoggedIn);
        // Once back in state zero, Pump answers false.
        EXPECT_FALSE(m_connection->Pump(100));
        m_proxy->Pump();
        EXPECT_EQ(m_proxy->WaitModule()->ConnectionCount(), 0u);
    }
}

}  // namespace
