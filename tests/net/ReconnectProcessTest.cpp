// A lost host replaced in sessions of netpeer processes on loopback: the
// host is killed at net tick 20 (turn 80 of four-turn net ticks); the
// survivors elect the first client, run the net ticks they hold, restart at
// one net tick and play on in lock step. Clients join one after another, so
// the first client has the lowest address and player 2.
#include "netpeer/NetPeerSession.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using NetPeer::CSession;
using NetPeer::SessionOptions;

uint16_t SessionPort(uint16_t offset) {
    return uint16_t(46000 + (getpid() % 4000) * 4 + offset);
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(part) != std::string::npos)
            found.push_back(line);
    return found;
}

// The net tick a log line names after "net tick ".
int32_t NetTickOf(const std::string& line) {
    const size_t at = line.find("net tick ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 9);
}

std::string Tail(const CSession& session, int32_t peer) {
    return "peer " + std::to_string(peer) + " log:\n" + QNTest::ReadFile(session.Log(peer)) +
           "\nstderr: " + QNTest::ReadFile(session.Folder(peer) / "stderr.txt");
}

SessionOptions LostHostSession(int32_t peers, uint16_t portOffset) {
    SessionOptions options;
    options.peers = peers;
    options.turns = 200;
    options.turnMs = 10;
    options.commandsPerSecond = 5;
    options.gamePort = SessionPort(portOffset);
    options.pingSeconds = 100000.0;
    options.deadline = 40;
    options.timeoutMs = 2000;
    options.joinInOrder = true;
    options.exitAtTurn[0] = 80;
    for (int32_t peer = 1; peer < peers; ++peer)
        options.config[peer] = "<ReconnectorTimeClientWaitsDefault>0.2</ReconnectorTimeClientWaitsDefault>"
                               "<ReconnectorTimeClientWaitsReconnectFailed>0.5</ReconnectorTimeClientWaitsReconnectFailed>";
    return options;
}

TEST(ReconnectProcessTest, SurvivorsOfAKilledHostRestartAtOneNetTickAndStayEqual) {
    QNTest::TempDir dir;
    SessionOptions options = LostHostSession(3, 0);
    // Were the lost host's slot waited for, the new host would miss its deadline.
    options.config[1] += "<ReconnectorTimeHostWaitsForClients>60</ReconnectorTimeHostWaitsForClients>";
    CSession session(QN_NETPEER, dir.Path(), options);
    ASSERT_TRUE(session.Start());
    const std::vector<int> codes = session.Wait(50);
    EXPECT_EQ(codes[1], 0) << Tail(session, 1);
    EXPECT_EQ(codes[2], 0) << Tail(session, 2);

    const std::string newHost = QNTest::ReadFile(session.Log(1)), client = QNTest::ReadFile(session.Log(2));
    const std::vector<std::string> restarts = LinesWith(newHost, "Reconnect: the game restarts at net tick");
    const std::vector<std::string> rejoins = LinesWith(client, "Reconnect: rejoined the new host 127.0.0.2");
    ASSERT_EQ(restarts.size(), 1u) << newHost;
    ASSERT_EQ(rejoins.size(), 1u) << client;
    EXPECT_NE(restarts[0].find("with 2 machines"), std::string::npos) << restarts[0];
    EXPECT_GE(NetTickOf(restarts[0]), 20);
    EXPECT_EQ(NetTickOf(restarts[0]), NetTickOf(rejoins[0]));
    EXPECT_EQ(LinesWith(newHost, "Rejoin of").size(), 1u) << newHost;

    const std::string record = QNTest::ReadFile(session.Record(1));
    EXPECT_TRUE(QNTest::ReadFile(session.Record(2)) == record) << "the survivors' games differ";
    EXPECT_NE(record.find("\nchecksum 40 "), std::string::npos) << "the game went on after the restart";
    EXPECT_TRUE(LinesWith(QNTest::ReadFile(session.Stats(1)), "syncchanged 0").empty());
    EXPECT_TRUE(LinesWith(QNTest::ReadFile(session.Stats(2)), "syncchanged 0").empty());
}

TEST(ReconnectProcessTest, ASurvivorThatCannotReachTheNewHostGoesOnAloneAndReportsTheOthersLeft) {
    QNTest::TempDir dir;
    SessionOptions options = LostHostSession(3, 1);
    // The new host dies with the old one.
    options.exitAtTurn[1] = 80;
    options.config[2] += "<ReconnectorTimesClientTriesToReconnect>1</ReconnectorTimesClientTriesToReconnect>";
    CSession session(QN_NETPEER, dir.Path(), options);
    ASSERT_TRUE(session.Start());
    const std::vector<int> codes = session.Wait(50);
    EXPECT_EQ(codes[2], 0) << Tail(session, 2);
    const std::string log = QNTest::ReadFile(session.Log(2));
    EXPECT_EQ(LinesWith(log, "could not be reached; going on alone").size(), 1u) << log;
    EXPECT_EQ(LinesWith(log, "Reconnect: the game restarts at net tick").size(), 1u) << log;
    const std::string stats = QNTest::ReadFile(session.Stats(2));
    EXPECT_EQ(LinesWith(stats, "playerleft 1").size(), 1u) << stats;
    EXPECT_EQ(LinesWith(stats, "playerleft 2").size(), 1u) << stats;
    EXPECT_NE(QNTest::ReadFile(session.Record(2)).find("\nchecksum 40 "), std::string::npos);
}

TEST(ReconnectProcessTest, ARejoinNamingAConnectedPlayerOrComingAfterTheWaitIsRefused) {
    QNTest::TempDir dir;
    SessionOptions options = LostHostSession(4, 2);
    // The new host plays long enough for the late client to come after its
    // wait: about 19 s after the restart against the client's 11 s, so that a
    // loaded machine's slow client still finds it (the waits are wall-clock).
    // The host's wait of 5 s lets the forger in on a loaded machine too.
    options.turns = 2000;
    options.deadline = 60;
    options.config[1] += "<ReconnectorTimeHostWaitsForClients>5</ReconnectorTimeHostWaitsForClients>";
    options.forgingRejoinPeer = 2;
    options.config[3] = "<ReconnectorTimeClientWaitsDefault>11</ReconnectorTimeClientWaitsDefault>";
    CSession session(QN_NETPEER, dir.Path(), options);
    ASSERT_TRUE(session.Start());
    const std::vector<int> codes = session.Wait(70);
    EXPECT_EQ(codes[1], 0) << Tail(session, 1);
    const std::string newHost = QNTest::ReadFile(session.Log(1));
    EXPECT_EQ(LinesWith(newHost, "refused: its slot is connected").size(), 1u) << newHost;
    EXPECT_EQ(LinesWith(newHost, "refused: this machine does not wait for clients").size(), 1u) << newHost;
    EXPECT_EQ(LinesWith(newHost, "takes player").size(), 1u) << "only the forger's own rejoin\n" << newHost;
    for (int32_t peer : {2, 3}) {
        EXPECT_NE(codes[size_t(peer)], 0) << Tail(session, peer);
        EXPECT_EQ(LinesWith(QNTest::ReadFile(session.Stats(peer)),
                            "kicked NetworkBasics/MessageKickPlayerCouldNotReconnect").size(),
                  1u)
            << Tail(session, peer);
    }
}

}  // namespace
