// The network library and its handler over loopback: a host on 127.0.0.2
// and clients on 127.0.0.3 and up, in one process (the library is polled);
// one test speaks to the host through ENet itself, as a hostile client would.
#include "net/PellixHandler.h"
#include "platform/devices/pellix/PellixAPI.h"
#include "platform/devices/pellix/PellixWire.h"

#include <enet/enet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <atomic>
#include <unistd.h>
#include <vector>

namespace {

using ENetworkX::Pellix::CPellixHandler;

// The port comes from the process id, so test processes running side by side normally get
// different ones. It lies between 20000 and 39999: process 45123 gets 20000 + 5123 = 25123. Within
// one process every machine shares the port and differs only by its loopback address.
uint16_t TestPort() {
    return uint16_t(20000 + getpid() % 20000);
}

// One delivered message with its own copy of the payload, so a test can still compare the bytes
// after the callback has returned.
struct Received {
    uint32_t receiver, sender;
    uint16_t applicationId, messageId;
    std::vector<uint8_t> bytes;
};

// Keeps what the library reports, in order of arrival. The lists have no lock: during
// ConnectWhilePolling the host's callbacks run on the polling thread, so a test reads them only
// after that thread is joined.
class RecordingCallback : public IPellixCallback {
public:
    void OnConnectionAdded(uint32_t address) override { added.push_back(address); }
    // Lost, closed and dropped connections share one list: the tests check that a connection went
    // and whose it was, not which of the three ways it ended.
    void OnConnectionLost(uint32_t address) override { removed.push_back(address); }
    void OnConnectionClosed(uint32_t address) override { removed.push_back(address); }
    void OnConnectionDropped(uint32_t address) override { removed.push_back(address); }
    void OnDataReceived(uint32_t receiver, uint32_t sender, uint16_t app, uint16_t message, const uint8_t* data,
                        int32_t size) override {
        received.push_back({receiver, sender, app, message, std::vector<uint8_t>(data, data + size)});
    }
    void OnServerFound(const uint8_t*) override {}
    void OnServerLost(const uint8_t*) override {}
    void OnPingResult(uint32_t address, int32_t ms) override { pings.push_back({address, ms}); }

    std::vector<uint32_t> added, removed;
    std::vector<Received> received;
    std::vector<std::pair<uint32_t, int32_t>> pings;
};

// The library object is given back through Release, so resetting an Api is how a test makes a
// machine leave.
struct ApiDeleter {
    void operator()(IPellixAPI* api) const { api->Release(); }
};
using Api = std::unique_ptr<IPellixAPI, ApiDeleter>;

// Role 1 is the host and 2 a client. The callback is handed over as a plain pointer, so it has to
// outlive the returned Api; the tests declare their callbacks first, and locals are destroyed in
// reverse order.
Api Start(int role, const char* bind, RecordingCallback& callback) {
    // The bind address travels through the process environment, which all machines here share. It
    // is set for this start alone and removed afterwards, so the next machine does not inherit it.
    setenv("QN_NET_BIND", bind, 1);
    Api api(Pellix_CreateAPI());
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function with
    // a result cannot do.
    EXPECT_TRUE(api->Initialize(role, 10100, TestPort()));
    EXPECT_TRUE(api->RegisterCallback(&callback));
    EXPECT_TRUE(api->Start(0));
    unsetenv("QN_NET_BIND");
    return api;
}

// Polls every API until `done` holds or `seconds` pass.
template <typename Done>
bool PollUntil(const std::vector<IPellixAPI*>& apis, Done done, double seconds = 2.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        for (IPellixAPI* api : apis)
            api->Update();
        // The condition is looked at after a full round of updates, so at least one round runs
        // even if it already held.
        if (done())
            return true;
        usleep(1000);
    }
    // False means the whole time went by. Tests that expect nothing to arrive rely on this and
    // pass a short time, such as 0.3 seconds, because they always wait it out.
    return false;
}

// Connect blocks until the host answers: the host is polled on a thread meanwhile
// (only that thread touches it until the connect returns).
template <typename Connect, typename PollHost>
auto ConnectWhilePolling(Connect connect, PollHost pollHost) {
    // Atomic because this thread writes it while the polling thread reads it.
    std::atomic<bool> done{false};
    std::thread host([&] {
        while (!done) {
            pollHost();
            usleep(1000);
        }
    });
    auto result = connect();
    done = true;
    // The join comes before the return, so the caller may poll the host itself again without two
    // threads being in it.
    host.join();
    return result;
}

TEST(PellixLoopbackTest, ClientsGetTheirOwnAddressesAndMessagesCarryTheTrueSender) {
    RecordingCallback hostSeen, firstSeen, secondSeen;
    Api host = Start(1, "127.0.0.2", hostSeen);
    Api first = Start(2, "127.0.0.3", firstSeen);
    Api second = Start(2, "127.0.0.4", secondSeen);
    const std::vector<IPellixAPI*> all{host.get(), first.get(), second.get()};

    const auto pollHost = [&] { host->Update(); };
    const uint32_t firstAddress = ConnectWhilePolling([&] { return first->Connect(127, 0, 0, 2, TestPort()); }, pollHost);
    ASSERT_NE(firstAddress, PellixConnectFailed);
    EXPECT_NE(firstAddress, PellixHostAddress);
    const uint32_t secondAddress =
        ConnectWhilePolling([&] { return second->Connect(127, 0, 0, 2, TestPort()); }, pollHost);
    ASSERT_NE(secondAddress, PellixConnectFailed);
    EXPECT_NE(secondAddress, firstAddress);
    // Three machines exist, and each client waits for three additions, while the host below counts
    // only its two connections.
    ASSERT_TRUE(PollUntil(all, [&] { return firstSeen.added.size() == 3 && secondSeen.added.size() == 3; }));
    EXPECT_EQ(host->GetNumberOfConnections(), 2);

    // Until the game marks a client relayed, its frames reach the host alone.
    const uint8_t payload[] = {1, 2, 3};
    ASSERT_TRUE(first->SendTo(PellixAllAddress, payload, sizeof(payload), 100));
    ASSERT_TRUE(PollUntil(all, [&] { return !hostSeen.received.empty(); }));
    // Here success is the time running out: the second client is polled for 0.3 seconds and must
    // still have nothing.
    EXPECT_FALSE(PollUntil(all, [&] { return !secondSeen.received.empty(); }, 0.3)) << "relayed unmarked";
    // Emptied so that index 0 below is the message sent after both clients were marked.
    hostSeen.received.clear();
    host->SetRelayed(firstAddress, 1);
    host->SetRelayed(secondAddress, 1);

    // A client claims to be the host in the frame; the host stamps the connection's address.
    ASSERT_TRUE(first->SendTo(PellixAllAddress, payload, sizeof(payload), 100));
    // Waits for both receivers, since the checks below read the first entry of each list.
    ASSERT_TRUE(PollUntil(all, [&] { return !hostSeen.received.empty() && !secondSeen.received.empty(); }));
    EXPECT_EQ(hostSeen.received[0].sender, firstAddress);
    EXPECT_EQ(hostSeen.received[0].messageId, 100);
    EXPECT_EQ(hostSeen.received[0].applicationId, 10100);
    EXPECT_EQ(secondSeen.received[0].sender, firstAddress);
    EXPECT_EQ(secondSeen.received[0].receiver, secondAddress);
    EXPECT_EQ(secondSeen.received[0].bytes, std::vector<uint8_t>(payload, payload + 3));
    EXPECT_TRUE(firstSeen.received.empty()) << "nothing comes back to its sender";

    // Client to client through the host.
    ASSERT_TRUE(second->SendTo(firstAddress, payload, 1, 7));
    ASSERT_TRUE(PollUntil(all, [&] { return !firstSeen.received.empty(); }));
    EXPECT_EQ(firstSeen.received[0].sender, secondAddress);
    // The host's list was last emptied before the relayed message, so that one is all it may hold.
    EXPECT_EQ(hostSeen.received.size(), 1u) << "a message to a client does not reach the host";

    host->Ping(PellixAllAddress);
    // A ping to all gives one result for each of the two clients.
    ASSERT_TRUE(PollUntil(all, [&] { return hostSeen.pings.size() == 2; }));

    // A client that goes is reported by the host and by the other client.
    first.reset();
    // Only the two remaining machines are listed: `all` still holds the pointer of the client just
    // released and must not be polled again.
    ASSERT_TRUE(PollUntil({host.get(), second.get()}, [&] { return !hostSeen.removed.empty() && !secondSeen.removed.empty(); }));
    EXPECT_EQ(hostSeen.removed[0], firstAddress);
    EXPECT_EQ(secondSeen.removed[0], firstAddress);
}

TEST(PellixLoopbackTest, AClientsFramesStopWhereTheHostDisconnectsIt) {
    RecordingCallback hostSeen, clientSeen;
    Api host = Start(1, "127.0.0.2", hostSeen);
    Api client = Start(2, "127.0.0.3", clientSeen);
    const uint32_t address =
        ConnectWhilePolling([&] { return client->Connect(127, 0, 0, 2, TestPort()); }, [&] { host->Update(); });
    ASSERT_NE(address, PellixConnectFailed);
    const uint8_t payload[] = {5};
    ASSERT_TRUE(client->SendToHost(payload, 1, 100));
    // The first frame has to arrive, which shows the path works; otherwise the missing second
    // frame would prove nothing.
    ASSERT_TRUE(PollUntil({host.get(), client.get()}, [&] { return hostSeen.received.size() == 1; }));
    // The host is not polled between this send and the disconnect, so it cannot have handed the
    // second frame to its callback beforehand.
    ASSERT_TRUE(client->SendToHost(payload, 1, 100));
    host->Disconnect(address);
    // Polling goes on until the removal is reported, which gives the second frame its chance to
    // turn up before the count is checked.
    ASSERT_TRUE(PollUntil({host.get(), client.get()}, [&] { return !hostSeen.removed.empty(); }));
    EXPECT_EQ(hostSeen.removed[0], address);
    EXPECT_EQ(hostSeen.received.size(), 1u) << "nothing of it after the disconnect";
}

// A client of its own making sends a Data frame of 2 MB: its packet's claimed
// size is refused before the host gathers its bytes.
TEST(PellixLoopbackTest, AFrameClaimingMoreThanTheLargestIsRefusedBeforeItsBytesAreGathered) {
    RecordingCallback hostSeen;
    Api host = Start(1, "127.0.0.2", hostSeen);
    ASSERT_EQ(enet_initialize(), 0);
    ENetAddress bind{};
    enet_address_set_host_ip(&bind, "127.0.0.3");
    // One peer and one channel are enough, and the two zeros leave the bandwidth unlimited.
    ENetHost* raw = enet_host_create(&bind, 1, 1, 0, 0);
    ASSERT_NE(raw, nullptr);
    ASSERT_EQ(enet_host_compress_with_range_coder(raw), 0);  // the host's datagrams come compressed
    ENetAddress target{};
    enet_address_set_host_ip(&target, "127.0.0.2");
    target.port = TestPort();
    ENetPeer* peer = enet_host_connect(raw, &target, 1, 0);
    // Two full payloads behind one header, well past the largest frame. The zero fill leaves the
    // fields not set below at 0.
    std::vector<uint8_t> frame(PellixWire::DataHeaderSize + 2 * PellixWire::MaxPayload, 0);
    frame[0] = uint8_t(PellixWire::Kind::Data);
    frame[5] = 0xCC, frame[6] = 0xFF, frame[7] = 0xFF, frame[8] = 0xEF;  // to the host
    // Both ids are written low byte first: 10100 is 39 * 256 + 116, so byte 9 is 116 and byte 10
    // is 39. Message 100 fits in byte 11, and byte 12 keeps its zero.
    frame[9] = 10100 & 0xFF, frame[10] = 10100 >> 8, frame[11] = 100;
    // Bytes the transport's range coder cannot shrink: the counters count the wire's bytes.
    uint32_t noise = 1;
    // Starts behind the header so that the fields just written stay as they are.
    for (size_t at = PellixWire::DataHeaderSize; at < frame.size(); ++at) {
        noise = noise * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods and would compress.
        frame[at] = uint8_t(noise >> 24);
    }
    bool sent = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    ENetEvent event;
    // Runs the full two seconds instead of stopping at the send, so the host has time to take in
    // the frame's bytes if it were going to.
    while (std::chrono::steady_clock::now() < end) {
        host->Update();
        // The wait of 1 ms also serves as the loop's pause. A received packet belongs to the
        // caller, which has to destroy it.
        while (enet_host_service(raw, &event, 1) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        // A frame can be sent only once the handshake is complete, and servicing the raw host is
        // what moves the peer to that state. The flag keeps it to one send.
        if (!sent && peer->state == ENET_PEER_STATE_CONNECTED) {
            // ENet copies the frame into the packet, and a successful send hands the packet over
            // to the peer.
            enet_peer_send(peer, 0, enet_packet_create(frame.data(), frame.size(), ENET_PACKET_FLAG_RELIABLE));
            sent = true;
        }
    }
    PellixStatistics counters;
    ASSERT_TRUE(host->GetConnectionStatistics(PellixHostAddress, counters));
    // Without this, a connection that never came about would also leave the counter low and the
    // list empty, and the test would pass for the wrong reason.
    EXPECT_TRUE(sent);
    EXPECT_LT(counters.bytesReceived, int32_t(PellixWire::MaxFrame)) << "the host gathered the frame's bytes";
    EXPECT_TRUE(hostSeen.received.empty());
    enet_host_destroy(raw);
    enet_deinitialize();
}

TEST(PellixLoopbackTest, ConnectToNoHostFailsWithinTheTimeOut) {
    RecordingCallback seen;
    Api client = Start(2, "127.0.0.3", seen);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client->Connect(127, 0, 0, 9, TestPort()), PellixConnectFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(7));
}

TEST(PellixLoopbackTest, HandlersOfHostAndClientBothHoldTwoUsers) {
    CPellixHandler host(TestPort()), client(TestPort());
    // Each Init gets its own bind address, so the variable is changed between the two and removed
    // only after the second.
    setenv("QN_NET_BIND", "127.0.0.2", 1);
    ASSERT_TRUE(host.Init(true));
    setenv("QN_NET_BIND", "127.0.0.3", 1);
    ASSERT_TRUE(client.Init(false));
    unsetenv("QN_NET_BIND");
    ASSERT_TRUE(ConnectWhilePolling([&] { return client.Connect(127, 0, 0, 2); }, [&] { host.Update(); }));
    EXPECT_NE(client.GetLocalAddress(), PellixHostAddress);
    EXPECT_NE(client.GetLocalAddress(), PellixNoAddress);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Ends early once both sides hold two users. Running out of time is not reported here but by
    // the checks that follow.
    while (std::chrono::steady_clock::now() < end && (host.GetNumberOfUsers() < 2 || client.GetNumberOfUsers() < 2)) {
        host.Update();
        client.Update();
        usleep(1000);
    }
    // With a single client the count is already two: a handler's users include itself.
    EXPECT_EQ(host.GetNumberOfUsers(), 2);
    EXPECT_EQ(client.GetNumberOfUsers(), 2);
    EXPECT_TRUE(client.HasUser(PellixHostAddress));
    EXPECT_TRUE(host.HasUser(client.GetLocalAddress()));

    const uint8_t payload[] = {9};
    EXPECT_TRUE(client.SendToHost(100, payload, 1));
    // Only the payload is counted: one byte, although the frame on the wire also has a header.
    EXPECT_EQ(client.GetTrafficBytes(true), 1u);
    EXPECT_TRUE(client.SendToHost(100, payload, 0)) << "an empty payload sends nothing";
    EXPECT_EQ(client.GetTrafficBytes(true), 1u);

    // The client that loses the host keeps its users; its reconnector, not the
    // loss of the host, decides: the only client becomes the new host.
    host.Shutdown();
    ASSERT_NE(client.GetReconnector(), nullptr);
    const auto lost = std::chrono::steady_clock::now() + std::chrono::seconds(7);
    // State 0 is undecided. The loop leaves as soon as the reconnector has a verdict, so the seven
    // seconds are only an upper bound.
    while (std::chrono::steady_clock::now() < lost && client.GetReconnector()->GetState() == 0) {
        client.Update();
        usleep(1000);
    }
    EXPECT_EQ(client.GetReconnector()->GetState(), 1);
    EXPECT_FALSE(client.HasLostHost());
    EXPECT_EQ(client.GetNumberOfUsers(), 2);
}

// A connection the session has not admitted (a stranger, a late joiner)
// gets neither the host's messages to all nor the players' relayed frames.
TEST(PellixLoopbackTest, OnlyRelayedClientsGetTheHostsMessagesToAllAndRelayedFrames) {
    CPellixHandler host(TestPort());
    setenv("QN_NET_BIND", "127.0.0.2", 1);
    ASSERT_TRUE(host.Init(true));
    unsetenv("QN_NET_BIND");
    RecordingCallback playerSeen, strangerSeen;
    Api player = Start(2, "127.0.0.3", playerSeen);
    Api stranger = Start(2, "127.0.0.4", strangerSeen);
    const uint32_t playerAddress =
        ConnectWhilePolling([&] { return player->Connect(127, 0, 0, 2, TestPort()); }, [&] { host.Update(); });
    const uint32_t strangerAddress =
        ConnectWhilePolling([&] { return stranger->Connect(127, 0, 0, 2, TestPort()); }, [&] { host.Update(); });
    ASSERT_NE(playerAddress, PellixConnectFailed);
    ASSERT_NE(strangerAddress, PellixConnectFailed);
    // Counts only the game's message id, so a message with any other id is not taken for one of
    // the two sent below.
    const auto gameMessages = [](const RecordingCallback& seen) {
        return std::count_if(seen.received.begin(), seen.received.end(), [](const Received& r) { return r.messageId == 100; });
    };
    // The host is a handler, not a library object, so PollUntil cannot take it in its list. It is
    // updated inside the condition instead, once a round, after the two clients.
    const auto poll = [&](auto done, double seconds) {
        return PollUntil({player.get(), stranger.get()}, [&] {
            host.Update();
            return done();
        }, seconds);
    };
    // The host itself, the player and the stranger: being a user does not yet mean being relayed.
    ASSERT_TRUE(poll([&] { return host.GetNumberOfUsers() == 3; }, 2.0));
    host.SetRelayed(playerAddress, true);

    const uint8_t payload[] = {7};
    ASSERT_TRUE(host.SendToAll(100, payload, 1));
    ASSERT_TRUE(player->SendTo(PellixAllAddress, payload, 1, 100));
    // Exactly one: the host's message. The player's own message to all does not come back to it.
    EXPECT_TRUE(poll([&] { return gameMessages(playerSeen) == 1; }, 2.0));
    EXPECT_FALSE(poll([&] { return gameMessages(strangerSeen) > 0; }, 0.3)) << "the stranger got game messages";

    host.SetRelayed(strangerAddress, true);
    ASSERT_TRUE(host.SendToAll(100, payload, 1));
    ASSERT_TRUE(player->SendTo(PellixAllAddress, payload, 1, 100));
    // Two are the host's and the player's second messages. The first pair, sent before the
    // stranger was marked, is not delivered late; that would make the count four.
    EXPECT_TRUE(poll([&] { return gameMessages(strangerSeen) == 2; }, 2.0)) << "an admitted user gets both";
}

// The handler without a library, and its records, driven through its callbacks.
TEST(PellixHandlerTest, WithoutALibrarySendsFailAndTheStatisticsSaySo) {
    // Init is not called, so the handler has no library and each send has to fail instead of
    // reaching for one.
    CPellixHandler handler(7073);
    const uint8_t byte = 1;
    EXPECT_FALSE(handler.SendToAll(100, &byte, 1));
    EXPECT_FALSE(handler.SendToHost(200, &byte, 1));
    EXPECT_FALSE(handler.SendTo(100, &byte, 1, 5));
    EXPECT_EQ(handler.GetStatisticsText(), "Network base statistics: no Pellix!");
    EXPECT_EQ(handler.GetLocalAddress(), PellixNoAddress);
}

TEST(PellixHandlerTest, AConnectionAddedTwiceLeavesOneRecord) {
    CPellixHandler handler(7073);
    handler.OnConnectionAdded(5);
    handler.OnConnectionAdded(6);
    handler.SetUserInformation(5, "old", "", ENetworkX::CGUID(), 3);
    // The second report replaces the first: the records go from 5, 6 to 6, 5, and the user
    // information set in between is gone, so the kind is back at 0.
    handler.OnConnectionAdded(5);
    EXPECT_EQ(handler.GetNumberOfUsers(), 2);
    EXPECT_EQ(handler.GetUserAddressByIndex(1), 5u) << "the newer record, at the end";
    EXPECT_EQ(handler.GetUserConnectionKind(5), 0);
    // An index past the last record answers 0 instead of reading beyond the list.
    EXPECT_EQ(handler.GetUserAddressByIndex(2), 0u);
}

TEST(PellixHandlerTest, TheMinimumConnectionKindSkipsUnreportedUsers) {
    CPellixHandler handler(7073);
    // With no users the answer is 0, the same value an unreported user has.
    EXPECT_EQ(handler.GetMinimumConnectionKind(), 0);
    for (uint32_t a : {1u, 2u, 3u})
        handler.OnConnectionAdded(a);
    handler.SetUserInformation(1, "a", "", ENetworkX::CGUID(), 3);
    handler.SetUserInformation(3, "c", "", ENetworkX::CGUID(), 4);
    // The kinds are 3, 0 and 4. A plain minimum would be 0, so the 0 has to be left out for the
    // answer to be 3.
    EXPECT_EQ(handler.GetMinimumConnectionKind(), 3) << "user 2 has not reported yet";
}

TEST(PellixHandlerTest, PingsKeepTenSamplesUpTo3000Ms) {
    CPellixHandler handler(7073);
    // A result above 3000 is dropped rather than cut down to 3000: the ping stays 0. The next call
    // shows that 3000 itself still counts.
    handler.OnPingResult(1, 3001);
    EXPECT_EQ(handler.GetPing(1), 0);
    handler.OnPingResult(1, 3000);
    EXPECT_EQ(handler.GetPing(1), 3000);
    // The 3000 and these nine fill the ten places. One more sample pushes out the oldest, leaving
    // ten samples of 10.
    for (int i = 0; i < 9; ++i)
        handler.OnPingResult(1, 10);
    handler.OnPingResult(1, 10);  // the eleventh overwrites the 3000
    EXPECT_EQ(handler.GetPing(1), 10);
    EXPECT_EQ(handler.GetHighestPing(), 10);
    handler.ResetPings();
    EXPECT_EQ(handler.GetHighestPing(), 0);
}

// A connection the session has not admitted (not relayed) answers pings late
// and claims the slowest connection kind: the host's pace ignores it.
TEST(PellixHandlerTest, OnTheHostOnlyRelayedUsersPaceTheGame) {
    CPellixHandler host(TestPort());
    setenv("QN_NET_BIND", "127.0.0.2", 1);
    ASSERT_TRUE(host.Init(true));
    unsetenv("QN_NET_BIND");
    constexpr uint32_t Player = 5, Stranger = 6;
    for (uint32_t address : {Player, Stranger}) {
        host.OnConnectionAdded(address);
        // The player reports kind 3 and the stranger 1, the lower and so the one that would decide
        // the minimum.
        host.SetUserInformation(address, "user", "", ENetworkX::CGUID(), address == Player ? 3 : 1);
    }
    host.SetRelayed(Player, true);
    host.OnPingResult(Player, 20);
    host.OnPingResult(Stranger, 2900);
    EXPECT_EQ(host.GetHighestPing(), 20);
    // The player alone would give 3, so the 2 comes from the host's own record, which counts
    // without being marked relayed.
    EXPECT_EQ(host.GetMinimumConnectionKind(), 2) << "the host's own kind and the player's";
    host.SetRelayed(Stranger, true);
    // The sample was taken before the stranger was marked and is not sent again: samples are kept
    // for everyone, and the mark decides only whether they count.
    EXPECT_EQ(host.GetHighestPing(), 2900);
    EXPECT_EQ(host.GetMinimumConnectionKind(), 1);
}

TEST(PellixHandlerTest, AHostWithoutClientsSendsToAllAtOnceAndRecordsNothing) {
    CPellixHandler host(TestPort());
    setenv("QN_NET_BIND", "127.0.0.2", 1);
    ASSERT_TRUE(host.Init(true));
    unsetenv("QN_NET_BIND");
    const uint8_t byte = 1;
    // Nobody to send to is a success for a message to all, whereas a message to one missing
    // address fails below. Neither adds to the sent bytes.
    EXPECT_TRUE(host.SendToAll(100, &byte, 1));
    EXPECT_TRUE(host.SendTo(100, &byte, 0, 5)) << "an empty payload needs no connection";
    EXPECT_FALSE(host.SendTo(100, &byte, 1, 5)) << "no such connection";
    EXPECT_EQ(host.GetTrafficBytes(true), 0u);
}

TEST(PellixHandlerTest, AnotherApplicationIdIsCountedNotDispatched) {
    CPellixHandler handler(7073);
    const uint8_t bytes[] = {1, 2};
    handler.OnDataReceived(PellixHostAddress, 4, 999, 100, bytes, 2);
    // The traffic counter covers every received payload byte, even of a message whose application
    // id is not the handler's own.
    EXPECT_EQ(handler.GetTrafficBytes(false), 2u);
}

}  // namespace
