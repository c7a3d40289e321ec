/*
 * Checks address parsing and matching against tables of cases, a stopwatch against a counter the
 * test moves, and the UDP client and socket layer against real loopback sockets. The socket tests
 * bind to port 0, let the system choose, and read the choice back with LocalPort, so they need no
 * fixed port. The counter and the grow functions are free functions that keep their state in
 * globals, which a test must set before it uses them.
 */
#include "online/NetUtils.h"
#include "online/Stopwatch.h"
#include "online/UDPClient.h"
#include "online/hooks/SdkAlloc.h"
#include "platform/os/winsock/Socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct NetworkCase {
    const char* address;
    const char* network;
    uint32_t prefix;
    bool inside;
};

TEST(NetUtils, InNetworkComparesTheTopBits) {
    const NetworkCase cases[] = {
        {"192.168.1.7", "192.168.0.0", 16, true},  {"172.32.0.1", "172.16.0.0", 12, false},
        {"172.31.255.255", "172.16.0.0", 12, true}, {"8.8.8.8", "0.0.0.0", 0, true},
        {"10.0.0.1", "10.0.0.1", 32, true},         {"10.0.0.1", "10.0.0.2", 32, false},
    };
    for (const NetworkCase& c : cases)
        EXPECT_EQ(InNetwork(ParseAddress(c.address), ParseAddress(c.network), c.prefix), c.inside)
            << c.address << " in " << c.network << "/" << c.prefix;
}

TEST(NetUtils, ReservedNetworksInTheirOrder) {
    const clReservedNetwork* table = ReservedNetworks();
    EXPECT_EQ(table[0].network, ParseAddress("0.0.0.0"));
    EXPECT_EQ(table[0].prefixLength, 7u);
    EXPECT_EQ(table[11].network, ParseAddress("84.0.0.0"));
    EXPECT_EQ(table[11].prefixLength, 6u);
    EXPECT_EQ(table[27].network, ParseAddress("204.152.64.0"));
    EXPECT_EQ(table[27].prefixLength, 23u);
    EXPECT_EQ(table[kReservedNetworkCount - 1].network, ParseAddress("224.0.0.0"));
    EXPECT_TRUE(InReservedNetwork(ParseAddress("87.1.2.3")));
    EXPECT_FALSE(InReservedNetwork(ParseAddress("130.1.2.3")));
}

std::vector<Winsock::NetInterface> Interfaces(std::initializer_list<const char*> addresses) {
    std::vector<Winsock::NetInterface> list;
    for (const char* text : addresses)
        list.push_back({ParseAddress(text), ParseAddress("255.255.0.0")});
    return list;
}

struct LocalCase {
    int mode;
    int skip;
    const char* expected;  // null: none qualifies
};

TEST(NetUtils, FindLocalAddressByModeAndSkipCount) {
    const auto list = Interfaces({"127.0.0.1", "0.0.0.0", "84.10.0.3", "130.5.6.7", "192.168.1.20"});
    const LocalCase cases[] = {
        {0, 0, "84.10.0.3"}, {0, 1, "192.168.1.20"}, {0, 2, nullptr},         {1, 0, "130.5.6.7"},
        {1, 1, nullptr},     {2, 0, "84.10.0.3"},    {2, 2, "192.168.1.20"},
    };
    for (const LocalCase& c : cases) {
        // Sixteen characters hold the longest dotted address, 15 characters and the terminator.
        char address[16] = "x";
        char netmask[16] = "x";
        const bool found = FindLocalAddress(address, netmask, c.mode, c.skip, list);
        EXPECT_EQ(found, c.expected != nullptr) << c.mode << "/" << c.skip;
        if (found && c.expected) {
            EXPECT_STREQ(address, c.expected);
            EXPECT_STREQ(netmask, "255.255.0.0");
        }
    }
    char address[16];
    char netmask[16];
    EXPECT_FALSE(FindLocalAddress(address, netmask, 2, 0, Interfaces({"127.0.0.1"})));
}

TEST(NetUtils, ResolveHostAndParseAddress) {
    uint32_t address = 0;
    EXPECT_TRUE(ResolveHost("10.0.0.1", address));
    EXPECT_EQ(address, ParseAddress("10.0.0.1"));
    EXPECT_FALSE(ResolveHost("255.255.255.255", address));
    // Zero is the answer for text that cannot be parsed, so a caller cannot tell a failure from
    // 0.0.0.0.
    EXPECT_EQ(ParseAddress("255.255.255.255"), 0u);
    EXPECT_EQ(ParseAddress("1.2.x"), 0u);
    const uint8_t* bytes = nullptr;
    // The bytes are compared as they lie in memory, which gives the same result on hosts of either
    // byte order.
    uint32_t parsed = ParseAddress("1.2.3.4");
    bytes = reinterpret_cast<const uint8_t*>(&parsed);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{1, 2, 3, 4})) << "network order";
}

int64_t g_fakeNanoseconds = 0;

bool FakeCounter(int64_t& nanoseconds) {
    nanoseconds = g_fakeNanoseconds;
    return true;
}

TEST(NetUtils, EachStopwatchMeasuresItsOwnReadings) {
    g_fakeNanoseconds = 5000000000;
    clStopwatch outer(FakeCounter);
    clStopwatch inner(FakeCounter);
    EXPECT_EQ(outer.GetElapsedMilliseconds(), 0) << "the first reading starts the watch";
    EXPECT_EQ(inner.GetElapsedMilliseconds(), 0);
    // The inner watch is read at 100 ms and the outer one at 250 ms. The inner one then reports
    // 150, the time since its own last reading.
    g_fakeNanoseconds += 100000000;
    EXPECT_EQ(inner.GetElapsedMilliseconds(), 100);
    g_fakeNanoseconds += 150000000;
    EXPECT_EQ(outer.GetElapsedMilliseconds(), 250) << "the inner reading does not reset the outer budget";
    EXPECT_EQ(inner.GetElapsedMilliseconds(), 150);
    // Short steps add up: four readings of 0.4 ms each make 1 ms in all.
    int32_t total = 0;
    // The part below a millisecond must be carried over: the sums are 0.4, 0.8, 1.2 and 1.6 ms, so
    // one reading returns 1 and the others 0. Dropping the rest each time would give a total of 0.
    for (int i = 0; i < 4; ++i) {
        g_fakeNanoseconds += 400000;
        total += outer.GetElapsedMilliseconds();
    }
    EXPECT_EQ(total, 1);
    clStopwatch system;
    system.GetElapsedMilliseconds();
    EXPECT_GE(system.GetElapsedMilliseconds(), 0);
}

int g_grows = 0;

// The old bytes are not copied, so nothing read before a grow survives it.
uint8_t* CountingGrow(uint8_t* old, uint32_t size) {
    ++g_grows;
    delete[] old;
    return new uint8_t[size];
}

TEST(UdpClient, LargeDatagramReadAfterTwoDoublings) {
    const uint32_t loopback = ParseAddress("127.0.0.1");
    clUDPClient receiver(0, 0);
    ASSERT_TRUE(receiver.Open(loopback, 0, false, true));
    clUDPClient sender(0, 0);
    ASSERT_TRUE(sender.Open(loopback, 0, false, false));
    // 3000 bytes exceed 1024 and 2048 but fit in 4096, which makes two doublings necessary.
    std::vector<uint8_t> datagram(3000);
    for (size_t i = 0; i < datagram.size(); ++i)
        datagram[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(sender.SendTo(datagram.data(), 3000, loopback, receiver.LocalPort()));
    uint32_t address = 0;
    uint16_t port = 0;
    uint32_t length = 0;
    // The caller owns the returned block and must release it with SdkFree, not delete[].
    uint8_t* got = receiver.ReceiveFrom(address, port, length);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(got, got + length), datagram);
    EXPECT_EQ(address, loopback);
    EXPECT_EQ(port, sender.LocalPort());
    ENetworkVexlink::SdkFree(got);
    // An empty socket gives null with error 0, so null alone does not mean a failure.
    EXPECT_EQ(receiver.ReceiveFrom(address, port, length), nullptr) << "nothing more waits";
    EXPECT_EQ(receiver.LastError(), 0);

    // The layer itself: 1024 -> 2048 -> 4096.
    Winsock::Socket socket;
    ASSERT_TRUE(socket.CreateUdp() && socket.SetNonBlocking(1) && socket.Bind(loopback, 0));
    ASSERT_TRUE(sender.SendTo(datagram.data(), 3000, loopback, socket.LocalPort()));
    // Both the size and the buffer are updated by the call: the size becomes the capacity, 4096,
    // while the return value is the datagram's length, 3000.
    uint32_t size = 1024;
    uint8_t* buffer = new uint8_t[size];
    g_grows = 0;
    EXPECT_EQ(socket.RecvFromAddress(buffer, size, CountingGrow, address, port), 3000);
    EXPECT_EQ(g_grows, 2);
    EXPECT_EQ(size, 4096u);
    delete[] buffer;
}

// The old block is freed even though no new one is returned, so the reader must clear the caller's
// pointer or it would dangle.
uint8_t* NoGrow(uint8_t* old, uint32_t) {
    delete[] old;
    return nullptr;
}

TEST(UdpClient, DatagramThatCannotBeReadIsDropped) {
    const uint32_t loopback = ParseAddress("127.0.0.1");
    Winsock::Socket socket;
    ASSERT_TRUE(socket.CreateUdp() && socket.SetNonBlocking(1) && socket.Bind(loopback, 0));
    clUDPClient sender(0, 0);
    ASSERT_TRUE(sender.Open(loopback, 0, false, false));
    const std::vector<uint8_t> large(3000, 1);
    const std::vector<uint8_t> small = {2, 3};
    // The large datagram goes first so that the small one waits behind it. If the unreadable one
    // stayed in the socket, the second read would fail as well.
    ASSERT_TRUE(sender.SendTo(large.data(), 3000, loopback, socket.LocalPort()));
    ASSERT_TRUE(sender.SendTo(small.data(), 2, loopback, socket.LocalPort()));
    uint32_t size = 1024;
    uint8_t* buffer = new uint8_t[size];
    uint32_t address = 0;
    uint16_t port = 0;
    EXPECT_EQ(socket.RecvFromAddress(buffer, size, NoGrow, address, port), -1);
    EXPECT_EQ(socket.LastError(), Winsock::WSAENOBUFS);
    ASSERT_EQ(buffer, nullptr);
    // The failed read left no buffer, so a new one is needed. Two bytes fit in it without a call
    // to NoGrow.
    size = 1024;
    buffer = new uint8_t[size];
    EXPECT_EQ(socket.RecvFromAddress(buffer, size, NoGrow, address, port), 2) << "the next one is not blocked";
    EXPECT_EQ(buffer[0], 2);
    delete[] buffer;
}

TEST(UdpClient, BindErrorIsKept) {
    const uint32_t loopback = ParseAddress("127.0.0.1");
    clUDPClient first(0, 0);
    ASSERT_TRUE(first.Open(loopback, 0, false, false));
    clUDPClient second(0, 0);
    // The first client still holds the port here. The error has to outlast the failed Open, since
    // it is read only afterwards.
    EXPECT_FALSE(second.Open(loopback, first.LocalPort(), true, false));
    EXPECT_EQ(second.LastError(), Winsock::WSAEADDRINUSE);
}

TEST(WinsockLayer, ErrorsAreWindowsSocketsCodes) {
    EXPECT_EQ(Winsock::ErrorFromErrno(0), 0);
    EXPECT_EQ(Winsock::ErrorFromErrno(ECONNREFUSED), Winsock::WSAECONNREFUSED);
    EXPECT_EQ(Winsock::ErrorFromErrno(EAGAIN), Winsock::WSAEWOULDBLOCK);
    EXPECT_EQ(Winsock::ErrorFromErrno(EMSGSIZE), Winsock::WSAEMSGSIZE);
    Winsock::Socket listener;
    ASSERT_TRUE(listener.CreateTcp() && listener.Bind(ParseAddress("127.0.0.1"), 0));
    // The listener must stay alive until the connect below, or the system could give its port to
    // another socket.
    const uint16_t unusedPort = listener.LocalPort();  // bound, not listening: connects are refused
    Winsock::Socket socket;
    ASSERT_TRUE(socket.CreateTcp() && socket.SetNonBlocking(1));
    EXPECT_FALSE(socket.ConnectByAddress(ParseAddress("127.0.0.1"), unusedPort));
    EXPECT_EQ(socket.LastError(), Winsock::WSAECONNREFUSED);
}

}  // namespace
