/*
 * Runs a list of client connections against two local servers inside the test process, covering id
 * order, refused duplicates, sending to one or all, receiving, and finding a broken link. The
 * fixture starts both servers and hands the list a fake clock before each test body. Tests that
 * depend on traffic repeat a pump step until a condition holds, because the servers only make
 * progress when pumped. The last test uses a bare connection outside any list.
 */
#include "online/ConnectElem.h"
#include "online/Connection.h"
#include "online/CurMessage.h"
#include "online/DataList.h"

#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using OnlineTest::Eventually;

constexpr uint8_t kEcho = 120;

std::vector<int32_t> Ids(const CConnectionList& list) {
    std::vector<int32_t> ids;
    for (const CConnection* connection : list)
        ids.push_back(connection->Id());
    return ids;
}

class ConnectionListTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto& server : m_servers) {
            server = std::make_unique<OnlineSim::Server>();
            ASSERT_TRUE(server->Start());
        }
        m_list.SetClock(&m_clock);
    }

    bool Add(int32_t id, size_t server = 0) {
        // The last argument is 100 plus the id, so the record for id 9 must later report the value
        // 109.
        return m_list.AddConnection("127.0.0.1", m_servers[server]->TcpPort(), 2, 30, id, 100u + id);
    }

    // Serves both servers first and then asks the list for a failed id. An answer of 0 means none
    // has failed, so a link that breaks during a wait fails the test.
    void PumpAll() {
        for (auto& server : m_servers)
            server->Pump();
        EXPECT_EQ(m_list.FirstFailedId(), 0);
    }

    // Members are destroyed in reverse order: the list goes first, while the servers and the clock
    // whose address it holds still exist.
    OnlineTest::FakeClock m_clock;
    std::unique_ptr<OnlineSim::Server> m_servers[2];
    CConnectionList m_list;
};

TEST_F(ConnectionListTest, KeepsIdOrderOneRecordPerId) {
    ASSERT_TRUE(Add(5));
    ASSERT_TRUE(Add(2));
    ASSERT_TRUE(Add(9));
    EXPECT_EQ(Ids(m_list), (std::vector<int32_t>{2, 5, 9}));
    EXPECT_EQ(m_list.Find(6), nullptr);
    ASSERT_NE(m_list.Find(9), nullptr);
    EXPECT_EQ(m_list.Find(9)->Value(), 109u);
    EXPECT_STREQ(m_list.Find(9)->Host(), "127.0.0.1");

    // The refused add names the other server, so an unchanged element and port prove that the
    // existing record was neither replaced nor redirected.
    clConnectElem* first = m_list.Find(5)->Element();
    EXPECT_FALSE(Add(5, 1)) << "a second record for an id is refused";
    EXPECT_EQ(m_list.Find(5)->Element(), first);
    EXPECT_EQ(m_list.Find(5)->Port(), m_servers[0]->TcpPort());
    EXPECT_TRUE(m_list.Find(5)->Pump());

    EXPECT_TRUE(m_list.RemoveConnection(5));
    EXPECT_FALSE(m_list.RemoveConnection(5));
    EXPECT_EQ(Ids(m_list), (std::vector<int32_t>{2, 9}));
}

TEST_F(ConnectionListTest, EmptyListSendsToAllAndFindsNothing) {
    clDataList list;
    EXPECT_TRUE(m_list.SendToAll(kEcho, 2, &list));
    EXPECT_FALSE(m_list.SendTo(1, kEcho, 2, &list));
    EXPECT_EQ(m_list.FirstFailedId(), 0);
    EXPECT_EQ(m_list.Receive(), nullptr);
}

TEST_F(ConnectionListTest, FailedConnectNeverEntersTheList) {
    // The port must be read before the server is destroyed; afterwards the connect attempt goes to
    // a port that this server no longer holds.
    const uint16_t port = m_servers[1]->TcpPort();
    m_servers[1].reset();
    EXPECT_FALSE(m_list.AddConnection("127.0.0.1", port, 2, 30, 4, 0));
    EXPECT_TRUE(m_list.empty());
}

TEST_F(ConnectionListTest, LowerIdComesOutFirst) {
    // Id 9 is added and sent to first, so id 2 coming out first cannot be explained by insertion
    // or sending order. Both receive queues must hold a message before the first Receive,
    // otherwise arrival time would decide the result.
    ASSERT_TRUE(Add(9, 0));
    ASSERT_TRUE(Add(2, 1));
    clDataList nine;
    nine.AddString("nine");
    clDataList two;
    two.AddString("two");
    ASSERT_TRUE(m_list.SendTo(9, kEcho, 2, &nine));
    ASSERT_TRUE(m_list.SendTo(2, kEcho, 2, &two));
    ASSERT_TRUE(Eventually([&] { PumpAll(); }, [&] {
        return !m_list.Find(2)->Element()->ReceiveQueue().empty() &&
               !m_list.Find(9)->Element()->ReceiveQueue().empty();
    }));
    std::unique_ptr<CCurMessage> first(m_list.Receive());
    std::unique_ptr<CCurMessage> second(m_list.Receive());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetOrigin(), 2u);
    EXPECT_EQ(first->GetId(), kEcho);
    EXPECT_EQ(second->GetOrigin(), 9u);
    const char* text = nullptr;
    ASSERT_TRUE(second->GetList()->GetStringPtr(0, text));
    EXPECT_STREQ(text, "nine");
    EXPECT_EQ(m_list.Receive(), nullptr);
}

TEST_F(ConnectionListTest, SendToAllReachesEveryServerAndBrokenOnesAreFound) {
    ASSERT_TRUE(Add(3, 0));
    ASSERT_TRUE(Add(7, 1));
    clDataList list;
    EXPECT_FALSE(m_list.Find(3)->SendEncrypted(kEcho, 2, &list)) << "no key exchange yet";
    ASSERT_TRUE(m_list.SendToAll(kEcho, 2, &list));
    ASSERT_TRUE(Eventually([&] { PumpAll(); }, [&] {
        return m_servers[0]->CountMessages(0, kEcho) == 1 && m_servers[1]->CountMessages(0, kEcho) == 1;
    }));
    m_servers[1]->Drop(0);
    // PumpAll cannot be used here, since it expects no failed id while this wait ends only when id
    // 7 is reported.
    EXPECT_TRUE(Eventually([&] { m_servers[0]->Pump(); }, [&] { return m_list.FirstFailedId() == 7; }));
}

TEST(Connection, WithoutElementEverythingFails) {
    CConnection connection;
    clDataList list;
    EXPECT_FALSE(connection.Pump());
    EXPECT_FALSE(connection.Send(1, 1, &list));
    EXPECT_FALSE(connection.SendEncrypted(1, 1, &list));
    EXPECT_EQ(connection.Receive(), nullptr);
    EXPECT_FALSE(connection.Connect(nullptr, 1, 1, 30, 3, 0));
    EXPECT_FALSE(connection.Pump()) << "no element is left behind";
    EXPECT_STREQ(connection.Host(), "");
    EXPECT_EQ(connection.Port(), 0);
}

}  // namespace
