// Sessions of netpeer processes over the real network library on loopback:
// every machine runs the same commands and reaches the same checksums, and a
// client that dies is removed from the host's users.
#include "netpeer/NetPeerSession.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using NetPeer::CSession;
using NetPeer::SessionOptions;

uint16_t SessionPort() {
    return uint16_t(40000 + (getpid() % 5000) * 4);
}

int32_t CountLines(const std::string& text, const std::string& start) {
    int32_t count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        count += line.rfind(start, 0) == 0;
    return count;
}

class NetPeerSessionTest : public testing::TestWithParam<int32_t> {};

TEST_P(NetPeerSessionTest, ThreeHundredTurnsLeaveTheSameCommandsAndChecksumsOnEveryPeer) {
    QNTest::TempDir dir;
    SessionOptions options;
    options.peers = GetParam();
    options.turnMs = 10;
    options.commandsPerSecond = 5;
    options.seed = uint32_t(GetParam());
    options.gamePort = SessionPort();
    options.deadline = 90;
    // Two peers let the pings change the turns per net tick; more keep four, which is quicker.
    options.pingSeconds = GetParam() == 2 ? 3.0 : 100000.0;
    CSession session(QN_NETPEER, dir.Path(), options);
    ASSERT_TRUE(session.Start());
    const std::vector<int> codes = session.Wait(100);
    for (int32_t peer = 0; peer < options.peers; ++peer)
        EXPECT_EQ(codes[size_t(peer)], 0) << "peer " << peer << ": " << QNTest::ReadFile(session.Folder(peer) / "stderr.txt");
    const std::string host = QNTest::ReadFile(session.Record(0));
    EXPECT_GE(CountLines(host, "checksum "), 300 / 4);
    EXPECT_GE(CountLines(host, "command "), options.peers * 100);
    EXPECT_NE(host.find(" dropped\n"), std::string::npos) << "commands on another player's entity are dropped";
    EXPECT_NE(host.find(" run\n"), std::string::npos);
    for (int32_t peer = 1; peer < options.peers; ++peer)
        EXPECT_TRUE(QNTest::ReadFile(session.Record(peer)) == host) << "peer " << peer << " differs from the host";
}

INSTANTIATE_TEST_SUITE_P(Peers, NetPeerSessionTest, testing::Values(2, 4, 8),
                         [](const auto& info) { return std::to_string(info.param) + "Peers"; });

TEST(NetPeerSessionTest, AClientKilledMidGameIsRemovedFromTheHostsUsers) {
    QNTest::TempDir dir;
    SessionOptions options;
    options.peers = 3;
    options.turns = 100000;
    options.turnMs = 10;
    options.gamePort = uint16_t(SessionPort() + 2);
    options.clientExitAtTurn = 60;
    CSession session(QN_NETPEER, dir.Path(), options);
    ASSERT_TRUE(session.Start());
    // The layer notices a silent peer within its time-out of a few seconds.
    std::string stats;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (std::chrono::steady_clock::now() < end && stats.find("left ") == std::string::npos) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stats = QNTest::ReadFile(session.Stats(0));
    }
    EXPECT_EQ(CountLines(stats, "left "), 1) << QNTest::ReadFile(session.Folder(0) / "stderr.txt");
    session.Wait(0);
}

}  // namespace
