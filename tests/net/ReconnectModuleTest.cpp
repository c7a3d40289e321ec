// The network library's reconnect module: its list message, its election, and
// a host lost on loopback with every survivor coming to the same verdict.
#include "platform/devices/pellix/PellixAPI.h"
#include "platform/devices/pellix/ReconnectElection.h"
#include "platform/devices/pellix/ReconnectWire.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using ReconnectElection::EVerdict;
using ReconnectWire::Peer;

// Only the first and last IPv4 parts are set here; the two in between keep whatever Peer gives
// them by default.
Peer MakePeer(uint32_t address, uint8_t last) {
    Peer peer;
    peer.address = address;
    peer.ip[0] = 127;
    peer.ip[3] = last;
    return peer;
}

TEST(ReconnectWireTest, AListWritesAndReadsBack) {
    const std::vector<Peer> peers{MakePeer(1, 2), MakePeer(2, 3), MakePeer(7, 9)};
    const std::vector<uint8_t> bytes = ReconnectWire::Write(peers);
    // Two header bytes (version and count) and eight bytes for each peer, four of address and four
    // of IPv4, so three peers take 26 bytes.
    EXPECT_EQ(bytes.size(), 2u + 3 * 8);
    std::vector<Peer> read;
    ASSERT_TRUE(ReconnectWire::Parse(bytes.data(), uint32_t(bytes.size()), read));
    EXPECT_EQ(read, peers);
    // An empty list is valid and consists of the two header bytes alone. Parse must replace the
    // three peers still in read from the call above, not add to them. The temporary vector lives
    // until the call is over, so its data pointer holds.
    ASSERT_TRUE(ReconnectWire::Parse(ReconnectWire::Write({}).data(), 2, read));
    EXPECT_TRUE(read.empty());
}

// The name becomes part of the test's name, so it has to be unique within the suite and hold
// letters, digits or underscores only.
struct MalformedList {
    const char* name;
    std::vector<uint8_t> bytes;
};

class ReconnectWireMalformedTest : public testing::TestWithParam<MalformedList> {};

TEST_P(ReconnectWireMalformedTest, IsRefusedAndLeavesNoPeers) {
    // The peer put in beforehand makes the last check mean something: read is empty afterwards
    // only if a refused parse clears it.
    std::vector<Peer> read{MakePeer(5, 5)};
    const std::vector<uint8_t>& bytes = GetParam().bytes;
    EXPECT_FALSE(ReconnectWire::Parse(bytes.data(), uint32_t(bytes.size()), read));
    EXPECT_TRUE(read.empty());
}

std::vector<uint8_t> Entry(uint32_t address) {
    return {uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16), uint8_t(address >> 24), 127, 0, 0, 2};
}

// The count is taken as given and not derived from the entries, which lets a case claim two
// entries and carry one.
std::vector<uint8_t> List(uint8_t version, uint8_t count, std::vector<std::vector<uint8_t>> entries) {
    std::vector<uint8_t> out{version, count};
    for (const auto& e : entries)
        out.insert(out.end(), e.begin(), e.end());
    return out;
}

// CutEntry announces one entry but has three of its eight bytes. The address cases are well formed
// in length and count, so only the address value or its repetition can get them refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReconnectWireMalformedTest,
    testing::Values(MalformedList{"Empty", {}}, MalformedList{"HeaderOnly", {1}},
                    MalformedList{"OtherVersion", List(2, 1, {Entry(1)})},
                    MalformedList{"CountOverEntries", List(1, 2, {Entry(1)})},
                    MalformedList{"BytesAfterEntries", List(1, 0, {Entry(1)})},
                    MalformedList{"CutEntry", {1, 1, 1, 0, 0}},
                    MalformedList{"CountOverMaximum", List(1, 33, std::vector<std::vector<uint8_t>>(33, Entry(1)))},
                    MalformedList{"HostAddress", List(1, 1, {Entry(PellixHostAddress)})},
                    MalformedList{"NoAddress", List(1, 1, {Entry(PellixNoAddress)})},
                    MalformedList{"AllAddress", List(1, 1, {Entry(PellixAllAddress)})},
                    MalformedList{"AddressZero", List(1, 1, {Entry(0)})},
                    MalformedList{"AddressTwice", List(1, 2, {Entry(4), Entry(4)})}),
    [](const auto& info) { return std::string(info.param.name); });

// The verdict expected from one machine's view: the peers it was told of and its own address among
// them.
struct ElectionCase {
    const char* name;
    std::vector<Peer> peers;
    uint32_t local;
    EVerdict verdict;
    uint8_t last;  // the new host's last IPv4 part with ConnectToHost
};

class ReconnectElectionTest : public testing::TestWithParam<ElectionCase> {};

// The verdict's ip is compared only for ConnectToHost; the other verdicts leave it out of the
// check, which is why their cases give 0 as last.
TEST_P(ReconnectElectionTest, TheLowestListedClientTakesOver) {
    const ElectionCase& c = GetParam();
    const ReconnectElection::SVerdict verdict = ReconnectElection::Elect(c.peers, c.local);
    EXPECT_EQ(verdict.verdict, c.verdict);
    if (c.verdict == EVerdict::ConnectToHost) {
        EXPECT_EQ(verdict.ip[0], 127);
        EXPECT_EQ(verdict.ip[3], c.last);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReconnectElectionTest,
    testing::Values(ElectionCase{"LowestBecomesHost", {MakePeer(3, 4), MakePeer(2, 3), MakePeer(5, 6)}, 2,
                                 EVerdict::BecomeHost, 0},
                    ElectionCase{"OthersConnectToTheLowest", {MakePeer(3, 4), MakePeer(2, 3), MakePeer(5, 6)}, 5,
                                 EVerdict::ConnectToHost, 3},
                    ElectionCase{"AloneBecomesHost", {MakePeer(9, 4)}, 9, EVerdict::BecomeHost, 0},
                    ElectionCase{"NotListedTakesNoPart", {MakePeer(3, 4)}, 4, EVerdict::None, 0},
                    ElectionCase{"NoListTakesNoPart", {}, 4, EVerdict::None, 0},
                    ElectionCase{"ReservedLocalTakesNoPart", {MakePeer(3, 4)}, PellixNoAddress, EVerdict::None, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A machine of the library with its reconnect module, fed as the session's handler feeds it.
class Machine : public IPellixCallback, public PellixModules::IReconnectorCallbacks {
public:
    // The bind address is passed through the process environment, so it is set just for the
    // creation and start of this one library instance and removed again. Machines must therefore
    // be constructed one after another, never on parallel threads. The tests use role 1 for the
    // host and role 2 for clients.
    Machine(int role, const char* bind, uint16_t port) {
        setenv("QN_NET_BIND", bind, 1);
        api = Pellix_CreateAPI();
        EXPECT_TRUE(api->Initialize(role, 10100, port));
        EXPECT_TRUE(api->RegisterCallback(this));
        EXPECT_TRUE(api->Start(0));
        unsetenv("QN_NET_BIND");
        // The connection and data callbacks use module without testing it, so no such callback may
        // run before this line.
        module = PellixModules::CreateReconnector();
        EXPECT_TRUE(module->Init(api, this));
    }
    ~Machine() override { Stop(); }
    // The module goes first because it was initialised with the api. Both pointers become null,
    // which lets a test stop a machine early, lets the destructor call this again, and makes
    // PollUntil skip the machine.
    void Stop() {
        if (module)
            PellixModules::DestroyReconnector(module);
        module = nullptr;
        if (api)
            api->Release();
        api = nullptr;
    }

    void OnConnectionAdded(uint32_t address) override { module->HandleAddedConnection(address); }
    // Lost, closed and dropped connections take the same path; whether the removal means a
    // reconnect is left to the module.
    void OnConnectionLost(uint32_t address) override { Removed(address); }
    void OnConnectionClosed(uint32_t address) override { Removed(address); }
    void OnConnectionDropped(uint32_t address) override { Removed(address); }
    // The module sees each message first. A result of 0 means it is not the module's, and
    // dispatched counts what a session would then have to handle itself.
    void OnDataReceived(uint32_t receiver, uint32_t sender, uint16_t app, uint16_t message, const uint8_t* data,
                        int32_t size) override {
        if (!module->HandleReceivedData(receiver, sender, app, message, data, size))
            ++dispatched;
    }
    void OnServerFound(const uint8_t*) override {}
    void OnServerLost(const uint8_t*) override {}
    void OnPingResult(uint32_t, int32_t) override {}
    void OnBecomeHost() override { verdicts.push_back("host"); }
    void OnConnectToHost(uint8_t a, uint8_t b, uint8_t c, uint8_t d) override {
        verdicts.push_back(std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." +
                           std::to_string(d));
    }

    IPellixAPI* api = nullptr;
    PellixModules::Reconnector* module = nullptr;
    std::vector<std::string> verdicts;
    // The module's answers in order of removal: 1 when the lost connection starts a reconnect, 0
    // when it is an ordinary departure.
    std::vector<int> reconnectRemovals;
    int dispatched = 0;

private:
    void Removed(uint32_t address) { reconnectRemovals.push_back(module->HandleRemovedConnection(address)); }
};

// Stays the same throughout a process, so host and clients agree on it, and differs between most
// processes running side by side. The range is 25000 to 44999; process 12345 gets 37345.
uint16_t TestPort() {
    return uint16_t(25000 + getpid() % 20000);
}

// All machines share this thread, so each round updates every running one before done is asked.
// False means the time ran out.
bool PollUntil(const std::vector<Machine*>& machines, const std::function<bool()>& done, int seconds = 3) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        for (Machine* m : machines)
            if (m->api)
                m->api->Update();
        if (done())
            return true;
        usleep(1000);
    }
    return false;
}

// Connect returns the address the client was given, so the host has to answer while the call is
// still running; a second thread updates it meanwhile. That thread is joined before returning, so
// afterwards the host is used by the caller's thread alone.
uint32_t ConnectWhilePolling(Machine& client, Machine& host) {
    std::atomic<bool> done{false};
    std::thread poll([&] {
        while (!done) {
            host.api->Update();
            usleep(1000);
        }
    });
    const uint32_t address = client.api->Connect(127, 0, 0, 2, TestPort());
    done = true;
    poll.join();
    return address;
}

TEST(ReconnectModuleTest, EverySurvivorOfALostHostComesToTheSameNewHost) {
    Machine host(1, "127.0.0.2", TestPort());
    Machine first(2, "127.0.0.3", TestPort()), second(2, "127.0.0.4", TestPort()), third(2, "127.0.0.5", TestPort());
    // Connecting in sequence matters: the verdicts below rely on second having a lower address
    // than third.
    for (Machine* client : {&first, &second, &third})
        ASSERT_NE(ConnectWhilePolling(*client, host), PellixConnectFailed);
    const std::vector<Machine*> all{&host, &first, &second, &third};
    ASSERT_TRUE(PollUntil(all, [&] { return third.api->GetNumberOfConnections() == 1; }));
    // The first client leaves: its removal is no reconnect anywhere, and the list follows.
    first.Stop();
    ASSERT_TRUE(PollUntil(all, [&] { return host.reconnectRemovals.size() == 1 && third.reconnectRemovals.size() == 1; }));
    EXPECT_EQ(host.reconnectRemovals, std::vector<int>{0});
    EXPECT_EQ(third.reconnectRemovals, std::vector<int>{0});
    PollUntil(all, [] { return false; }, 0);
    usleep(200000);
    PollUntil(all, [] { return false; }, 0);
    EXPECT_EQ(host.dispatched + second.dispatched + third.dispatched, 0) << "the lists are the module's own";

    host.Stop();
    ASSERT_TRUE(PollUntil(all, [&] { return !second.verdicts.empty() && !third.verdicts.empty(); }));
    // With first gone, second has the lowest address left and takes over, and third is sent to
    // second's ip. An election still counting first would have named 127.0.0.3.
    EXPECT_EQ(second.verdicts, std::vector<std::string>{"host"});
    EXPECT_EQ(third.verdicts, std::vector<std::string>{"127.0.0.4"});
    // The last removal is the host's; the earlier one, of the first client, was answered with 0.
    EXPECT_EQ(second.reconnectRemovals.back(), 1);
    EXPECT_EQ(third.reconnectRemovals.back(), 1);
}

TEST(ReconnectModuleTest, AClientWithoutTheHostsListTakesNoPartAndAHostIgnoresLists) {
    Machine host(1, "127.0.0.2", uint16_t(TestPort() + 1));
    const std::vector<Peer> forged{MakePeer(1, 9)};
    const std::vector<uint8_t> bytes = ReconnectWire::Write(forged);
    // The host's module claims the list message, hence 1, but does not use its content: the
    // removal of peer 1 that follows is no reconnect and brings no verdict.
    EXPECT_EQ(host.module->HandleReceivedData(PellixHostAddress, 1, 10100, ReconnectWire::PeerListMessage, bytes.data(),
                                              int32_t(bytes.size())),
              1);
    EXPECT_EQ(host.module->HandleRemovedConnection(1), 0);
    EXPECT_TRUE(host.verdicts.empty());

    Machine client(2, "127.0.0.3", uint16_t(TestPort() + 1));
    // A list relayed from another client is not the host's.
    EXPECT_EQ(client.module->HandleReceivedData(PellixNoAddress, 1, 10100, ReconnectWire::PeerListMessage,
                                                bytes.data(), int32_t(bytes.size())),
              1);
    EXPECT_EQ(client.module->HandleReceivedData(PellixNoAddress, PellixHostAddress, 10100, 100, bytes.data(),
                                                int32_t(bytes.size())),
              0) << "the session's messages are not the module's";
    // Even losing the host starts nothing here, since no list from the host was ever accepted.
    EXPECT_EQ(client.module->HandleRemovedConnection(PellixHostAddress), 0);
    EXPECT_TRUE(client.verdicts.empty());
}

}  // namespace
