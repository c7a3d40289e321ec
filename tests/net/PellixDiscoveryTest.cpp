// Discovery of sessions on loopback, the handler's server list, pings and its
// statistics text. Hosts bind 127.0.0.2, searchers 127.0.0.3 and up; the
// ports are this process's own.
#include "net/NetworkConfigurationData.h"
#include "net/PellixHandler.h"
#include "platform/devices/pellix/PellixBroadcast.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using ENetworkX::CNetworkConfigurationData;
using ENetworkX::Pellix::CPellixHandler;

// The ports follow from the process id, so handlers in one run agree on them while parallel runs
// usually differ. Process 12345 gets 32345 for the game and 62345 for the broadcast; the ranges
// end at 39999 and 64999, below the limit of 65535.
CNetworkConfigurationData TestConfiguration() {
    CNetworkConfigurationData configuration;
    configuration.pellixGamePort = 20000 + getpid() % 20000;
    configuration.pellixBroadcastPort = 60000 + getpid() % 5000;
    configuration.pellixBroadcastTimeOutMS = 600;
    return configuration;
}

bool Start(CPellixHandler& handler, bool host, const char* bind) {
    // The variable belongs to the whole process, so it is set just for this Init and removed
    // again. That way each handler gets its own loopback address.
    setenv("QN_NET_BIND", bind, 1);
    const bool started = handler.Init(host);
    unsetenv("QN_NET_BIND");
    return started;
}

// Polls both handlers until `done` holds or `ms` pass; the time it took in ms, or -1.
template <typename Done>
int64_t PollUntil(CPellixHandler& one, CPellixHandler& other, int64_t ms, Done done) {
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    // Both handlers are polled on this thread, as neither side advances here without its Update.
    // The condition is tested after the updates, and success within the first millisecond returns
    // 0, so callers must compare with >= 0.
    while (elapsed() < ms) {
        one.Update();
        other.Update();
        if (done())
            return elapsed();
        usleep(2000);
    }
    return -1;
}

// A server record as the library hands it over.
struct Record {
    uint8_t bytes[PellixServerRecordSize] = {};
    // The text takes at most 35 bytes. strncpy adds no terminator to a text of that length or
    // longer, but byte 35 stays zero from the initializer. The four address parts follow from byte
    // 36, each as a 32-bit number in the machine's own byte order.
    Record(const char* text, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        std::strncpy(reinterpret_cast<char*>(bytes), text, 35);
        const uint32_t parts[4] = {a, b, c, d};
        std::memcpy(bytes + 36, parts, sizeof(parts));
    }
};

TEST(PellixDiscoveryTest, ASearcherFindsTheHostWithinTheTimeOutAndLosesItAfterTheHostStops) {
    const CNetworkConfigurationData configuration = TestConfiguration();
    CPellixHandler host(configuration), client(configuration);
    ASSERT_TRUE(Start(host, true, "127.0.0.2"));
    ASSERT_TRUE(Start(client, false, "127.0.0.3"));
    ASSERT_TRUE(host.StartAnnouncing("Greenvale - 2 of 4"));
    EXPECT_EQ(host.GetBroadcastMode(), 1);
    EXPECT_FALSE(host.RefreshServerList()) << "a host does not search";
    ASSERT_TRUE(client.StartSearching());
    EXPECT_EQ(client.GetBroadcastMode(), 2);

    // The limit is the configured time-out of 600 ms, so the host must turn up within the first
    // period.
    const int64_t found = PollUntil(host, client, configuration.pellixBroadcastTimeOutMS,
                                    [&] { return client.GetNumberOfServers() == 1; });
    ASSERT_GE(found, 0) << "not found within the time-out";
    uint32_t a, b, c, d;
    std::string description;
    ASSERT_TRUE(client.GetServerInformation(0, a, b, c, d, description));
    EXPECT_EQ(description, "Greenvale - 2 of 4");
    EXPECT_EQ((std::vector<uint32_t>{a, b, c, d}), (std::vector<uint32_t>{127, 0, 0, 2}));
    EXPECT_EQ(client.GetServerIndex(127, 0, 0, 2), 0);
    EXPECT_FALSE(client.GetServerInformation(1, a, b, c, d, description));

    // A longer description reaches the searcher cut to 35 bytes.
    ASSERT_TRUE(host.UpdateAnnouncement(std::string(50, 'x')));
    // Each poll fetches the record again. The old description begins with G, so a leading x shows
    // that the update has arrived.
    ASSERT_GE(PollUntil(host, client, 2000, [&] {
                  return client.GetServerInformation(0, a, b, c, d, description) && description[0] == 'x';
              }),
              0);
    EXPECT_EQ(description, std::string(35, 'x'));

    host.Shutdown();
    // The searcher gets three time-outs, 1800 ms, to notice the silence. The stopped host is still
    // polled, which must not bring it back.
    EXPECT_GE(PollUntil(host, client, 3 * configuration.pellixBroadcastTimeOutMS,
                        [&] { return client.GetNumberOfServers() == 0; }),
              0);
    EXPECT_TRUE(client.StopBroadcasting());
    EXPECT_EQ(client.GetBroadcastMode(), 0);
}

TEST(PellixDiscoveryTest, AServerFoundTwiceLeavesOneRecordAtTheEnd) {
    CPellixHandler client(TestConfiguration());
    ASSERT_TRUE(Start(client, false, "127.0.0.3"));
    client.OnServerFound(Record("early", 10, 0, 0, 1).bytes);
    EXPECT_EQ(client.GetNumberOfServers(), 0) << "only while searching";
    ASSERT_TRUE(client.StartSearching());
    // The third record has the address of the first, so the old entry goes and the new one is
    // appended. The list is then the server ending in 2 followed by "first again", which ends in
    // 1.
    client.OnServerFound(Record("first", 10, 0, 0, 1).bytes);
    client.OnServerFound(Record("second", 10, 0, 0, 2).bytes);
    client.OnServerFound(Record("first again", 10, 0, 0, 1).bytes);
    ASSERT_EQ(client.GetNumberOfServers(), 2);
    uint32_t a, b, c, d;
    std::string description;
    ASSERT_TRUE(client.GetServerInformation(1, a, b, c, d, description));
    EXPECT_EQ(description, "first again");
    EXPECT_EQ(d, 1u);
    ASSERT_TRUE(client.GetFirstServer(a, b, c, d));
    EXPECT_EQ(d, 2u);
    // The lost record carries no text, so the address alone decides which entry goes. The
    // remaining server moves from index 1 to 0.
    client.OnServerLost(Record("", 10, 0, 0, 2).bytes);
    EXPECT_EQ(client.GetServerIndex(10, 0, 0, 2), -1);
    EXPECT_EQ(client.GetServerIndex(10, 0, 0, 1), 0);
    // The handler's shutdown keeps the list and the mode.
    client.Shutdown();
    EXPECT_EQ(client.GetNumberOfServers(), 1);
    EXPECT_FALSE(client.RefreshServerList()) << "no library";
}

TEST(PellixDiscoveryTest, WithoutALibraryNothingBroadcasts) {
    // Init is not called in this test, so each broadcasting call has to return false and the mode
    // stays 0.
    CPellixHandler handler(TestConfiguration());
    EXPECT_FALSE(handler.StartAnnouncing("x"));
    EXPECT_FALSE(handler.StartSearching());
    EXPECT_FALSE(handler.UpdateAnnouncement("x"));
    EXPECT_FALSE(handler.StopBroadcasting());
    EXPECT_EQ(handler.GetBroadcastMode(), 0);
    uint32_t a, b, c, d;
    EXPECT_FALSE(handler.GetFirstServer(a, b, c, d));
}

TEST(PellixDiscoveryTest, PingsKeepTheLastAndTheHighestOfTenSamples) {
    CPellixHandler handler(TestConfiguration());
    // The ten places fill up with 40, 3000 and eight times 20. The 3001 takes no place, or the
    // 3000 would be overwritten one sample later than expected below.
    handler.OnPingResult(1, 40);
    handler.OnPingResult(1, 3001);
    EXPECT_EQ(handler.GetPing(1), 40) << "above 3000 is ignored";
    handler.OnPingResult(1, 3000);
    EXPECT_EQ(handler.GetPing(1), 3000);
    for (int i = 0; i < 8; ++i)
        handler.OnPingResult(1, 20);
    EXPECT_EQ(handler.GetPing(1, true), 3000);
    handler.OnPingResult(1, 20);  // the eleventh sample overwrites the first (40)
    EXPECT_EQ(handler.GetPing(1, true), 3000);
    handler.OnPingResult(1, 20);  // the twelfth overwrites the 3000
    EXPECT_EQ(handler.GetPing(1, true), 20);
    // The highest ping is taken over all connections: 20 for the first and 70 for the second give
    // 70.
    handler.OnPingResult(2, 70);
    EXPECT_EQ(handler.GetHighestPing(), 70);
    EXPECT_EQ(handler.GetPing(3), 0) << "no record";
    handler.ResetPings();
    EXPECT_EQ(handler.GetHighestPing(), 0);
    EXPECT_EQ(handler.GetPing(2), 0);
    // Were the old samples kept, the highest would still be 70.
    handler.OnPingResult(2, 5);
    EXPECT_EQ(handler.GetPing(2, true), 5) << "the samples start over";
}

// The clock is handed over as a plain function, which cannot capture anything, so its value lives
// in a global that the test sets.
double g_clock = 1000.0;
double TestClock() {
    return g_clock;
}

TEST(PellixDiscoveryTest, TheStatisticsCountTheLastSecondAndMinute) {
    const uint8_t bytes[40] = {};
    CPellixHandler client(TestConfiguration());
    client.SetClock(TestClock);
    ASSERT_TRUE(Start(client, false, "127.0.0.3"));
    g_clock = 1000.0;
    // Two packets of 40 and 20 bytes give 60 bytes and 30 per packet. Over the last second that is
    // 60 bytes per second, over the minute 60 / 60 = 1.
    client.OnDataReceived(PellixNoAddress, PellixHostAddress, 10100, 7, bytes, 40);
    client.OnDataReceived(PellixNoAddress, PellixHostAddress, 10100, 7, bytes, 20);
    g_clock = 1000.5;
    std::string text;
    ASSERT_TRUE(client.GetStatisticsText(text));
    EXPECT_EQ(text, "Traffic - last second: packets: 2, bytes: 60, bps: 60, bpp: 30 - last minute: packets: 2, "
                    "bytes: 60, bps: 1, bpp: 30");
    g_clock = 1001.0;  // the window is strict: a record exactly one second old is out
    ASSERT_TRUE(client.GetStatisticsText(text));
    EXPECT_EQ(text.find("Client"), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this tests how the text
    // begins.
    EXPECT_EQ(text.rfind("Traffic - last second: packets: 0, bytes: 0, bps: 0, bpp: 0 - last minute: packets: 2,", 0),
              0u)
        << text;
    // The packets are now 121 s old, and the Update drops them from the record.
    g_clock = 1121.0;
    client.Update();
    EXPECT_EQ(client.GetTrafficBytes(false), 0u) << "older than 120 s";

    CPellixHandler host(TestConfiguration());
    host.SetClock(TestClock);
    ASSERT_TRUE(Start(host, true, "127.0.0.2"));
    // Reports a connection the library does not know, so its line has to say that there are no
    // statistics. The id is printed in hexadecimal, hence 55.
    host.OnConnectionAdded(0x55);
    ASSERT_TRUE(host.GetStatisticsText(text));
    EXPECT_EQ(text.rfind("Client efffffcc: bytes r: ", 0), 0u) << text;
    EXPECT_NE(text.find("\nClient 55: no statistics!\nTraffic - last second: packets: 0,"), std::string::npos) << text;
}

}  // namespace
