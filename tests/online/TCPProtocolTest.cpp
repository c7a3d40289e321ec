/*
 * Runs the TCP client against a real peer socket on the loopback address and checks how bytes and
 * errors pass through its receive and send FIFOs. The fixture connects the two ends; a test then
 * sends from one side and calls Receive or Flush on the client, which does its socket work only
 * inside such calls. Time-outs follow a fake clock that the test moves by hand, while delivery
 * between the sockets takes real time, hence the short sleeps and polling loops. An error stays
 * set on the client and makes later calls fail.
 */
#include "online/NetUtils.h"
#include "online/TCPProtocol.h"
#include "platform/os/winsock/Socket.h"

#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using OnlineTest::Eventually;
using OnlineTest::FakeClock;

// A client whose socket the test can size.
class CSizedClient : public clTCPClient {
public:
    using clTCPClient::clTCPClient;
    Winsock::Socket& Raw() { return Socket(); }
};

// A client connected to a raw peer socket on 127.0.0.1.
class TcpPair : public ::testing::Test {
protected:
    // Port 0 lets the system choose a free port, which LocalPort then reports. The listener does
    // not block, so Accept can be polled until the connection shows up. A failed assertion here
    // keeps the test body from running.
    void SetUp() override {
        const uint32_t loopback = ParseAddress("127.0.0.1");
        ASSERT_TRUE(m_listener.CreateTcp() && m_listener.Bind(loopback, 0) && m_listener.Listen(4) &&
                    m_listener.SetNonBlocking(1));
        ASSERT_TRUE(m_client.Connect(loopback, m_listener.LocalPort()));
        uint32_t address = 0;
        uint16_t port = 0;
        ASSERT_TRUE(Eventually([] {}, [&] { return m_listener.Accept(m_peer, address, port); }));
        m_peer.SetNonBlocking(1);
    }

    // Reads what the peer got until `count` bytes came.
    Bytes PeerReads(size_t count) {
        // The client is flushed on each turn because its waiting bytes can move on only as the
        // peer empties the socket buffers. If the bytes do not come in time the result is shorter
        // than count, so the caller checks the size.
        Bytes got;
        uint8_t piece[65536];
        Eventually(
            [&] {
                m_client.Flush();
                const int32_t n = m_peer.Recv(piece, sizeof(piece));
                if (n > 0)
                    got.insert(got.end(), piece, piece + n);
            },
            [&] { return got.size() >= count; });
        return got;
    }

    // The client works with the address of this clock, so the clock is declared first and
    // destroyed after it.
    FakeClock m_clock;
    Winsock::Socket m_listener;
    Winsock::Socket m_peer;
    CSizedClient m_client{&m_clock};
};

TEST_F(TcpPair, ReceiveCollectsEverythingWaiting) {
    EXPECT_TRUE(m_client.IsConnected());
    Bytes bytes(2500);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(m_peer.Send(bytes.data(), 2500), 2500);
    // Receive is called only once below, so the bytes need time to cross the loopback connection
    // first.
    Win32::Sleep(20);
    EXPECT_TRUE(m_client.Receive());
    EXPECT_EQ(m_client.ReceiveFifo().m_byteCount, 2500) << "one call takes every piece that is there";
    Bytes got(2500);
    ASSERT_TRUE(m_client.ReceiveFifo().Pop(2500, got.data()));
    EXPECT_EQ(got, bytes);
}

TEST_F(TcpPair, ReceiveTimeOutOnTheFakeClock) {
    m_client.SetTimeout(105);
    m_clock.Advance(105);
    EXPECT_TRUE(m_client.Receive()) << "105 seconds are not more than the time-out";
    m_clock.Advance(1);
    EXPECT_FALSE(m_client.Receive());
    EXPECT_EQ(m_client.GetError(), clTCPProtocol::kErrorTimeout);
    EXPECT_FALSE(m_client.Flush()) << "the error stays until the next connect";
}

TEST_F(TcpPair, BytesArrivingResetTheTimeOut) {
    m_client.SetTimeout(105);
    m_clock.Advance(106);
    const uint8_t byte = 7;
    ASSERT_EQ(m_peer.Send(&byte, 1), 1);
    Win32::Sleep(20);
    EXPECT_TRUE(m_client.Receive()) << "a read of bytes sets the last receive to now";
    EXPECT_EQ(m_client.LastReceive(), m_clock.Now());
}

TEST_F(TcpPair, ClosedPeerAndCloseKeepingReceivedBytes) {
    const uint8_t bytes[3] = {1, 2, 3};
    ASSERT_EQ(m_peer.Send(bytes, 3), 3);
    m_peer.Close();
    // The first Receive may find only the three bytes and not yet the close, so it is repeated
    // until an error is set.
    ASSERT_TRUE(Eventually([&] { m_client.Receive(); }, [&] { return m_client.GetError() != 0; }));
    EXPECT_EQ(m_client.GetError(), Winsock::kErrorClosedByPeer);
    EXPECT_TRUE(m_client.IsConnected()) << "the connection does not close itself";
    EXPECT_TRUE(m_client.Close());
    EXPECT_FALSE(m_client.IsConnected());
    EXPECT_EQ(m_client.ReceiveFifo().m_byteCount, 3) << "received bytes stay";
}

TEST_F(TcpPair, SendBytesKeepsOrderBehindWaitingBytes) {
    // Far more than the socket buffers take at once: a rest waits in the send FIFO.
    Bytes first(8 << 20);
    // The product alone repeats every 256 bytes. The shift adds 1 after each 2048 bytes, so byte 0
    // is 0 and byte 2048 is 1, and misplaced blocks show up.
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<uint8_t>(i * 31 + (i >> 11));
    ASSERT_TRUE(m_client.SendBytes(first.data(), static_cast<uint32_t>(first.size())));
    ASSERT_GT(m_client.SendFifo().m_byteCount, 0) << "the socket did not take everything";
    const Bytes second = {0xAB, 0xCD};
    const int32_t waiting = m_client.SendFifo().m_byteCount;
    ASSERT_TRUE(m_client.SendBytes(second.data(), 2));
    EXPECT_EQ(m_client.SendFifo().m_byteCount, waiting + 2) << "never sent directly";
    const Bytes got = PeerReads(first.size() + 2);
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(m_client.SendFifo().m_byteCount, 0);
    EXPECT_EQ(m_client.SendRaw(second.data(), 2), 2);
}

// A peer that never stops sending cannot hold the caller: one Receive reads
// at most 3000 pieces of 1000 bytes, the rest waits in the socket.
TEST_F(TcpPair, OneReceiveReadsAtMostThreeMillionBytes) {
    // Both buffers are enlarged so that all 3,200,000 bytes can be sent before the client reads
    // for the first time; otherwise the sending loop could stall.
    ASSERT_TRUE(m_client.Raw().SetReceiveBufferSize(4 << 20));
    ASSERT_TRUE(m_peer.SetSendBufferSize(4 << 20));
    const Bytes bytes(3200000, 0x5A);
    size_t sent = 0;
    ASSERT_TRUE(Eventually(
        [&] {
            const int32_t n = m_peer.Send(bytes.data() + sent, static_cast<uint32_t>(std::min<size_t>(65536, bytes.size() - sent)));
            if (n > 0)
                sent += static_cast<size_t>(n);
        },
        [&] { return sent == bytes.size(); }));
    Win32::Sleep(100);
    EXPECT_TRUE(m_client.Receive());
    // 3000 pieces of 1000 bytes make 3,000,000; the second call fetches the remaining 200,000.
    EXPECT_EQ(m_client.ReceiveFifo().m_byteCount, 3000000);
    EXPECT_TRUE(m_client.Receive());
    EXPECT_EQ(m_client.ReceiveFifo().m_byteCount, 3200000);
}

// A receive FIFO at its maximum drops the piece that does not fit and
// reports the connection as flooded.
TEST_F(TcpPair, AFullReceiveFifoIsAnError) {
    // The first piece of 1000 bytes fits. A second would make 2000, which is over 1500, so the
    // count stays at 1000.
    m_client.ReceiveFifo().m_maxSize = 1500;
    const Bytes bytes(2500, 0x11);
    ASSERT_EQ(m_peer.Send(bytes.data(), 2500), 2500);
    Win32::Sleep(20);
    EXPECT_FALSE(m_client.Receive());
    EXPECT_EQ(m_client.GetError(), Winsock::WSAENOBUFS);
    EXPECT_EQ(m_client.ReceiveFifo().m_byteCount, 1000) << "the piece that did not fit is dropped";
    EXPECT_FALSE(m_client.Flush()) << "the error stays";
}

TEST(TcpClient, RefusedConnectKeepsTheError) {
    FakeClock clock;
    const uint32_t loopback = ParseAddress("127.0.0.1");
    Winsock::Socket bound;
    // The socket is bound but never listens: the port stays reserved for this test, and connecting
    // to it is refused.
    ASSERT_TRUE(bound.CreateTcp() && bound.Bind(loopback, 0));
    clTCPClient client(&clock);
    EXPECT_FALSE(client.Connect(loopback, bound.LocalPort()));
    EXPECT_EQ(client.GetError(), Winsock::WSAECONNREFUSED);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.Connect("127.0.0.1", bound.LocalPort()));
    EXPECT_FALSE(client.Receive());
}

}  // namespace
