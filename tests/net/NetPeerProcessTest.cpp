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

// Spreads test processes that run at once over the ports by their process id: id 12345 gives 2345
// * 4 + 40000 = 49380. The highest base is 59996, and the largest offset added in this file is 16,
// so the sum still fits in 16 bits.
uint16_t SessionPort() {
    return uint16_t(40000 + (getpid() % 5000) * 4);
}

// The search with rfind from position 0 can only match at the start of the line, so a line that
// merely contains `start` further on is not counted. A last line without a line break counts too,
// and an empty text gives 0.
int32_t CountLines(const std::string& text, const std::string& start) {
    int32_t count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        count += line.rfind(start, 0) == 0;
    return count;
}

// The parameter is the number of peers, host included.
class NetPeerSessionTest : public testing::TestWithParam<int32_t> {};

TEST_P(NetPeerSessionTest, ThreeHundredTurnsLeaveTheSameCommandsAndChecksumsOnEveryPeer) {
    QNTest::TempDir dir;
    SessionOptions options;
    options.peers = GetParam();
    options.turnMs = 10;
    options.commandsPerSecond = 5;
    // The seed follows from the peer count, so each row uses the same seed on every run.
    options.seed = uint32_t(GetParam());
    options.gamePort = SessionPort();
    options.deadline = 90;
    // Two peers let the pings change the turns per net tick; more keep four, which is quicker.
    options.pingSeconds = GetParam() == 2 ? 3.0 : 100000.0;
    CSession session(QN_NETPEER, dir.Path(), options);
    ASSERT_TRUE(session.Start());
    // The codes are indexed by peer, with the host as peer 0.
    const std::vector<int> codes = session.Wait(100);
    for (int32_t peer = 0; peer < options.peers; ++peer)
        EXPECT_EQ(codes[size_t(peer)], 0) << "peer " << peer << ": " << QNTest::ReadFile(session.Folder(peer) / "stderr.txt");
    const std::string host = QNTest::ReadFile(session.Record(0));
    // At four turns per net tick, 300 turns make 75 net ticks, the fewest checksum lines accepted.
    // The bound on commands grows with the peers: 200 for two, 800 for eight.
    EXPECT_GE(CountLines(host, "checksum "), 300 / 4);
    EXPECT_GE(CountLines(host, "command "), options.peers * 100);
    EXPECT_NE(host.find(" dropped\n"), std::string::npos) << "commands on another player's entity are dropped";
    EXPECT_NE(host.find(" run\n"), std::string::npos);
    // The host's record is the reference for all others. Comparing inside EXPECT_TRUE keeps a
    // failure to one short line, where EXPECT_EQ would print both whole records.
    for (int32_t peer = 1; peer < options.peers; ++peer)
        EXPECT_TRUE(QNTest::ReadFile(session.Record(peer)) == host) << "peer " << peer << " differs from the host";
}

// The generator makes readable test names such as "4Peers"; gtest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Peers, NetPeerSessionTest, testing::Values(2, 4, 8),
                         [](const auto& info) { return std::to_string(info.param) + "Peers"; });

TEST(NetPeerSessionTest, AClientKilledMidGameIsRemovedFromTheHostsUsers) {
    QNTest::TempDir dir;
    SessionOptions options;
    options.peers = 3;
    // At 10 ms a turn this is about 1000 seconds, far more than the 40 seconds of polling below,
    // so the game does not reach its end while the test waits for the departure.
    options.turns = 100000;
    options.turnMs = 10;
    options.gamePort = uint16_t(SessionPort() + 2);
    options.clientExitAtTurn = 60;
    CSession session(QN_NETPEER, dir.Path(), options);
    ASSERT_TRUE(session.Start());
    // The layer notices a silent peer within its time-out of a few seconds.
    std::string stats;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    // Polls the host's statistics file while the host still writes it, and stops at the first
    // departure or after 40 seconds. On a time-out the loop just ends, and the count below reports
    // the failure.
    while (std::chrono::steady_clock::now() < end && stats.find("left ") == std::string::npos) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stats = QNTest::ReadFile(session.Stats(0));
    }
    EXPECT_EQ(CountLines(stats, "left "), 1) << QNTest::ReadFile(session.Folder(0) / "stderr.txt");
    // The exit codes are ignored, since the session is stopped far short of its 100000 turns and
    // only the departure matters here.
    session.Wait(0);
}

}  // namespace

namespace {

// The lines of a text that start with `start`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& start) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // getline splits at '\n' only, so the '\r' of a CRLF file would stay on the line and make
        // equal lines of two files compare as different.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(start, 0) == 0)
            found.push_back(line);
    }
    return found;
}

// Common settings of the sessions below; a caller changes what it needs afterwards. Each caller
// passes its own port offset, so that the tests of one process do not share a game port. The long
// ping interval keeps four turns per net tick, so 200 turns make about 50 net ticks.
SessionOptions ShortSession(int32_t peers, uint16_t portOffset) {
    SessionOptions options;
    options.peers = peers;
    options.turns = 200;
    options.turnMs = 10;
    options.commandsPerSecond = 5;
    options.gamePort = uint16_t(SessionPort() + portOffset);
    options.pingSeconds = 100000.0;
    // Stays below the 45 that the callers pass to Wait, just as the 90 of the long session stays
    // below its 100.
    options.deadline = 40;
    return options;
}

// Uses EXPECT, so that one failing peer does not hide the others, and prints that peer's error
// output. The default `skip` of -1 matches no index, so every peer is checked.
void ExpectAllRan(const CSession& session, const std::vector<int>& codes, int32_t skip = -1) {
    for (size_t peer = 0; peer < codes.size(); ++peer)
        if (int32_t(peer) != skip)
            EXPECT_EQ(codes[peer], 0) << "peer " << peer << ": "
                                      << QNTest::ReadFile(session.Folder(int32_t(peer)) / "stderr.txt");
}

TEST(NetPeerSessionTest, AMachineThatDiffersIsFoundAtTheSameNetTickEverywhereAndTheGameGoesOn) {
    QNTest::TempDir dir;
    SessionOptions options = ShortSession(4, 10);
    options.differingPeer = 2;
    options.differFrom = 30;
    // The difference has to end before the game does: the checks below want a resync after the
    // desync on every machine.
    options.differTicks = 5;
    CSession session(QN_NETPEER, dir.Path(), options);
    ASSERT_TRUE(session.Start());
    const std::vector<int> codes = session.Wait(45);
    ExpectAllRan(session, codes);
    const std::vector<std::string> first = LinesStartingWith(QNTest::ReadFile(session.Log(0)), "WARNING: Game desync in Turn");
    // Exactly one desync line is wanted, and the host's becomes the reference. Comparing the whole
    // lists below therefore demands the same text, turn included, and no second desync on any
    // peer.
    ASSERT_EQ(first.size(), 1u) << QNTest::ReadFile(session.Log(0));
    for (int32_t peer = 0; peer < options.peers; ++peer) {
        const std::string log = QNTest::ReadFile(session.Log(peer));
        EXPECT_EQ(LinesStartingWith(log, "WARNING: Game desync in Turn"), first) << "peer " << peer;
        const size_t desync = log.find("WARNING: Game desync in Turn");
        // The search starts at the desync line, so a resync logged earlier does not count. Without
        // a desync the start is npos, nothing is found and the check fails as well.
        EXPECT_NE(log.find("WARNING: Game Resync in Turn", desync), std::string::npos) << "peer " << peer;
        const std::string stats = QNTest::ReadFile(session.Stats(peer));
        EXPECT_EQ(CountLines(stats, "syncchanged 0 "), 1) << "peer " << peer << ": " << stats;
        EXPECT_GE(CountLines(stats, "syncchanged 1 "), 1) << "peer " << peer << ": " << stats;
    }
}

TEST(NetPeerSessionTest, AClientKilledMidGameLeavesOnEveryMachineAndTheOthersGoOn) {
    QNTest::TempDir dir;
    SessionOptions options = ShortSession(3, 12);
    options.turns = 150;
    options.clientExitAtTurn = 60;
    CSession session(QN_NETPEER, dir.Path(), options);
    ASSERT_TRUE(session.Start());
    const std::vector<int> codes = session.Wait(45);
    ExpectAllRan(session, codes);
    // The host's first departure is the killed client's; the client that stayed saw only that one.
    const std::vector<std::string> atHost = LinesStartingWith(QNTest::ReadFile(session.Stats(0)), "departed ");
    // Must stop the test when it fails, because atHost[0] is read next.
    ASSERT_FALSE(atHost.empty()) << QNTest::ReadFile(session.Log(0));
    // The host may list later departures, such as clients leaving at the end, but the killed
    // client's line must not come twice.
    EXPECT_EQ(std::count(atHost.begin(), atHost.end(), atHost[0]), 1);
    EXPECT_EQ(LinesStartingWith(QNTest::ReadFile(session.Stats(1)), "departed "), std::vector<std::string>{atHost[0]})
        << QNTest::ReadFile(session.Log(1));
    const std::string host = QNTest::ReadFile(session.Record(0));
    // Integer division makes 150 / 4 = 37, and three net ticks of slack leave 34 checksum lines as
    // the minimum.
    EXPECT_GE(CountLines(host, "checksum "), 150 / 4 - 3);
    EXPECT_TRUE(QNTest::ReadFile(session.Record(1)) == host) << "the client that stayed differs from the host";
}

TEST(NetPeerSessionTest, ForgedSessionEventsOfAClientChangeNothingAndAreLogged) {
    QNTest::TempDir dir;
    SessionOptions options = ShortSession(3, 14);
    options.turns = 120;
    options.forgingPeer = 2;
    options.forgeAtTurn = 40;
    CSession session(QN_NETPEER, dir.Path(), options);
    ASSERT_TRUE(session.Start());
    const std::vector<int> codes = session.Wait(45);
    ExpectAllRan(session, codes);
    const std::string host = QNTest::ReadFile(session.Record(0));
    // The forging peer is compared too, so its own game must not follow the forged events either.
    for (int32_t peer = 1; peer < options.peers; ++peer)
        EXPECT_TRUE(QNTest::ReadFile(session.Record(peer)) == host) << "peer " << peer << " differs from the host";
    // These two refusals must be in the log of every machine, the forger's included, while the
    // three after the loop are looked for only at the host.
    for (int32_t peer = 0; peer < options.peers; ++peer) {
        const std::string log = QNTest::ReadFile(session.Log(peer));
        EXPECT_NE(log.find("Session event 0x40011 from"), std::string::npos) << "peer " << peer << ": " << log;
        EXPECT_NE(log.find("Start of the game from"), std::string::npos) << "peer " << peer << ": " << log;
        EXPECT_EQ(CountLines(QNTest::ReadFile(session.Stats(peer)), "syncchanged 0 "), 0) << "peer " << peer;
    }
    const std::string hostLog = QNTest::ReadFile(session.Log(0));
    EXPECT_NE(hostLog.find("Session event 0x40005 from"), std::string::npos) << hostLog;
    EXPECT_NE(hostLog.find("an account link for another address"), std::string::npos) << hostLog;
    EXPECT_NE(hostLog.find("Session event 0x40004 from"), std::string::npos) << hostLog;
}

}  // namespace

namespace {

// Runs netpeer in `folder` with `args`; its exit code, -1 when it did not end within 60 s.
int RunNetPeerIn(const std::filesystem::path& folder, std::vector<std::string> args) {
    // The program path has to go in before the pointers are taken: inserting later could move the
    // strings and leave argv dangling. `args` is a copy, so the caller's list stays as it was.
    args.insert(args.begin(), QN_NETPEER);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order they were added, so the test's own current folder
    // never changes. As the error file is opened after the change of folder, `folder` must be an
    // absolute path.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const std::string errors = (folder / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, with 0 for success.
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            // Collects the killed child, which would otherwise remain as a zombie until the test
            // process ends.
            waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal has no exit code and also gives -1, so a crash cannot pass for one
    // of the expected codes 0 and 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct ConfigPathRow {
    const char* name;
    const char* file;  // "NetConfig.xml" in the current folder; null: none
    int exitCode;
};

class NetPeerConfigPath : public testing::TestWithParam<ConfigPathRow> {};

// "--config NetConfig.xml" names the file of the current folder; one that cannot be read stops netpeer.
TEST_P(NetPeerConfigPath, ARelativePathIsReadFromTheCurrentFolderAndAnUnreadableFileIsAnError) {
    const ConfigPathRow& row = GetParam();
    QNTest::TempDir dir;
    const uint16_t port = uint16_t(SessionPort() + 16);
    // Null writes no file, a text with characters is written as it stands, and a text without any
    // is replaced by a valid configuration naming this process's port.
    if (row.file)
        dir.WriteFile("NetConfig.xml", row.file[0] ? row.file
                                                   : "<root><PellixGamePort>" + std::to_string(port) +
                                                         "</PellixGamePort></root>");
    const int code = RunNetPeerIn(dir.Path(), {"--role", "host", "--bind", "127.0.0.1", "--config", "NetConfig.xml",
                                               "--out", "record.txt", "--log", "log.txt", "--peers", "1", "--turns",
                                               "4", "--turn-ms", "10", "--deadline", "30"});
    EXPECT_EQ(code, row.exitCode) << QNTest::ReadFile(dir.Path() / "stderr.txt");
    const std::string log = QNTest::ReadFile(dir.Path() / "log.txt");
    // The log line must hold the full path and the generated port, which shows that the relative
    // name was resolved in the child's folder and that the file's content was used.
    const std::string read = "netpeer: configuration \"" + (dir.Path() / "NetConfig.xml").string() +
                             "\": game port " + std::to_string(port) + ".";
    // Compares two truths: the line must be there when the row expects success and must be absent
    // when it expects an error.
    EXPECT_EQ(log.find(read) != std::string::npos, row.exitCode == 0) << log;
    if (row.exitCode != 0)
        EXPECT_NE(QNTest::ReadFile(dir.Path() / "stderr.txt").find("cannot read the configuration"),
                  std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, NetPeerConfigPath,
                         testing::Values(ConfigPathRow{"Read", "", 0}, ConfigPathRow{"Missing", nullptr, 2},
                                         ConfigPathRow{"Malformed", "<root><PellixGamePort>", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
