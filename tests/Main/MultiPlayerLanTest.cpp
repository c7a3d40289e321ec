// Game executables play multiplayer Greenvale over the network on loopback:
// each process has its own 127.x.y.N, user, registry and runtime folders, the
// menu script tests/data/net/MultiPlayerMenu.lua as its main menu's user
// script and a "NetConfig.xml" of its own. The host waits for its clients,
// starts the map, and every machine runs the turns in lock step until its
// -AUTOSHUTDOWN:; the clients end before the host.
#include "Main/GameProcess.h"
#include "Main/Replay/ReplayEvents.h"
#include "Main/ReplayFileReader.h"
#include "core/Log.h"
#include "net/EventGameInformation.h"
#include "platform/os/win32/SystemInfo.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;

constexpr const char* UserFolderName = "docs/THE DORVAINS - Ashgrove";
constexpr const char* DesyncLine = "WARNING: Game desync in Turn";
// The menu script's line once a client is in the host's session.
constexpr const char* JoinedLine = "MPTest: joined the host";

struct LanOptions {
    int players = 2;
    uint16_t port = 7273;
    int clientSeconds = 16;  // -AUTOSHUTDOWN: of the clients; the host ends later
    int hostSeconds = 19;
    bool joinInOrder = false;  // each client starts once the one before it joined
    int developmentMachine = -1;
    std::string developmentScript;
    // A silent connection counts as lost after this. A machine loading the map
    // answers nothing meanwhile, for many seconds on a loaded machine, so a
    // game that loses no machine leaves a long silence to it.
    int timeoutMs = 30000;
    // When set, the game turn at which the clients and the host end; the seconds are caps then.
    int clientTurns = 0;
    int hostTurns = 0;
    int clientTurnsStep = 0;  // each later client ends this many turns earlier
};

// The loopback addresses of one run: 127.a.b.(machine + 1), a and b taken
// from the process id, so that runs side by side keep apart.
std::string AddressPrefix() {
    const int pid = static_cast<int>(::getpid());
    return "127." + std::to_string(1 + pid % 250) + "." + std::to_string(1 + (pid / 250) % 250) + ".";
}

// The registry value that makes this computer a development machine.
std::string DevelopmentRegistry() {
    char key[16];
    std::snprintf(key, sizeof key, "%08x", QN::DevelopmentMachineKey(Win32::GetComputerName().c_str()));
    return std::string("[Software\\Quarnel\\The Dorvains - Ashgrove\\Development]\n\"DevelopmentMachine\"=dword:") +
           key + "\n";
}

// The whole state's digest by turn, as a game wrote it every tenth turn (QN_STATE_DIGESTS).
std::map<int32_t, std::string> StatesOf(const fs::path& file) {
    std::map<int32_t, std::string> states;
    std::istringstream lines(QNTest::ReadFile(file));
    int32_t turn = 0;
    for (std::string digest; lines >> turn && std::getline(lines, digest);)
        states[turn] = digest;
    return states;
}

class CLanMachine {
public:
    CLanMachine(int machine, const LanOptions& options) {
        const bool host = machine == 0;
        const std::string script = "MPTest_Host = " + std::string(host ? "1" : "0") + "\nMPTest_Address = \"" +
                                   AddressPrefix() + "1\"\nMPTest_Players = " + std::to_string(options.players) +
                                   "\nMPTest_WaitSeconds = 120\n" +
                                   QNTest::ReadFile(QNTest::TestDataDir() / "net" / "MultiPlayerMenu.lua");
        m_home.WriteFile(std::string(UserFolderName) + "/Script/MainMenuUserScript.lua", script);
        // The survivors of a lost host may see it gone half a minute apart on a
        // loaded machine (the library's retries back off, each process checks
        // once a frame): the new host waits long enough for the last (its wait
        // ends as soon as every slot is back), a client tries as long.
        m_home.WriteFile(std::string(UserFolderName) + "/Data/NetConfig.xml",
                         "<root><PellixGamePort>" + std::to_string(options.port) +
                             "</PellixGamePort><PellixBroadcastPort>" + std::to_string(options.port + 1) +
                             "</PellixBroadcastPort><ReconnectorTimeHostWaitsForClients>60"
                             "</ReconnectorTimeHostWaitsForClients><ReconnectorTimeClientWaitsDefault>1"
                             "</ReconnectorTimeClientWaitsDefault><ReconnectorTimesClientTriesToReconnect>10"
                             "</ReconnectorTimesClientTriesToReconnect><ReconnectorTimeClientWaitsReconnectFailed>1"
                             "</ReconnectorTimeClientWaitsReconnectFailed></root>");
        if (machine == options.developmentMachine) {
            m_home.WriteFile("reg/LocalMachine.reg", DevelopmentRegistry());
            m_home.WriteFile(std::string(UserFolderName) + "/Script/UserScript.lua", options.developmentScript);
        }
        m_process.SetEnv("QN_NET_BIND", AddressPrefix() + std::to_string(machine + 1));
        m_process.SetEnv("QN_STATE_DIGESTS", (m_home.Path() / "states.txt").string());
        m_process.SetEnv("QN_NET_TIMEOUT_MS", std::to_string(options.timeoutMs));
        const int seconds = host ? options.hostSeconds : options.clientSeconds;
        m_process.SetArgs({"-AUTOSHUTDOWN:" + std::to_string(seconds)});
        const int turns = host ? options.hostTurns : options.clientTurns - (machine - 1) * options.clientTurnsStep;
        if (turns > 0)
            m_process.SetEnv("QN_QUIT_AFTER_TURNS", std::to_string(turns));
    }

    bool Start() {
        return m_process.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path());
    }
    int Wait(double seconds) { return m_process.Wait(seconds); }
    std::string Log() const { return m_process.Log(); }
    std::string Stderr() const { return m_process.Stderr(); }
    std::map<int32_t, std::string> States() const { return StatesOf(m_home.Path() / "states.txt"); }
    // The one game replay the machine recorded, or an empty path.
    fs::path Replay() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(m_home.Path() / UserFolderName / "Temp" / "Replays", error))
            if (entry.path().extension() == ".rpl")
                return entry.path();
        return fs::path();
    }
    bool WaitForLog(const std::string& text, double seconds) const { return m_process.WaitForLog(text, seconds); }
    void Kill() { m_process.Signal(SIGKILL); }

private:
    QNTest::TempDir m_home;
    CGameProcess m_process{m_home.Path()};
};

// The machines of one game: started together, the clients waited for first.
class CLanGame {
public:
    explicit CLanGame(const LanOptions& options) : m_joinInOrder(options.joinInOrder) {
        for (int machine = 0; machine < options.players; ++machine)
            m_machines.push_back(std::make_unique<CLanMachine>(machine, options));
    }
    bool Start() {
        for (size_t machine = 0; machine < m_machines.size(); ++machine) {
            if (machine > 1 && m_joinInOrder && !m_machines[machine - 1]->WaitForLog(JoinedLine, 90.0))
                return false;
            if (!m_machines[machine]->Start())
                return false;
        }
        return true;
    }
    // Each process's exit code, clients first; -1 for one still running after `seconds`.
    std::vector<int> Wait(double seconds) {
        std::vector<int> codes(m_machines.size(), -1);
        for (size_t machine = m_machines.size(); machine-- > 0;)
            codes[machine] = m_machines[machine]->Wait(seconds);
        return codes;
    }
    int Players() const { return static_cast<int>(m_machines.size()); }
    CLanMachine& Machine(int machine) { return *m_machines[size_t(machine)]; }

private:
    bool m_joinInOrder;
    std::vector<std::unique_ptr<CLanMachine>> m_machines;
};

std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(part) != std::string::npos)
            found.push_back(line);
    return found;
}

// The net tick a log line names after "net tick ".
int NetTickOf(const std::string& line) {
    const size_t at = line.find("net tick ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 9);
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& start) {
    std::vector<std::string> lines;
    for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1))
        lines.push_back(text.substr(at, text.find('\n', at) - at));
    return lines;
}

// A whole line of the log (its lines end in "\r\n") after `from`.
bool HasLine(const std::string& log, const std::string& line, size_t from) {
    for (size_t at = log.find(line, from); at != std::string::npos; at = log.find(line, at + 1)) {
        const size_t end = at + line.size();
        if ((at == 0 || log[at - 1] == '\n' || log[at - 1] == ' ') && (end == log.size() || log[end] == '\r' || log[end] == '\n'))
            return true;
    }
    return false;
}

// The dump of the game information the host started with, with every machine's slot.
void ExpectGameInformationDump(const std::string& log, int players) {
    const size_t dump = log.find("Network game information:");
    ASSERT_NE(dump, std::string::npos) << log;
    EXPECT_NE(log.find("Map name: Greenvale", dump), std::string::npos);
    EXPECT_NE(log.find("Machines in game: " + std::to_string(players), dump), std::string::npos);
    for (int player = 1; player <= players; ++player)
        EXPECT_TRUE(HasLine(log, "Player: " + std::to_string(player), dump)) << player;
    EXPECT_FALSE(HasLine(log, "Player: " + std::to_string(players + 1), dump));
}

class MultiPlayerLan : public testing::TestWithParam<int> {};

TEST_P(MultiPlayerLan, GameProcessesPlayGreenvaleInLockStep) {
    LanOptions options;
    options.players = GetParam();
    options.port = static_cast<uint16_t>(7271 + 10 * GetParam());
    // Three seconds in lock step; the host plays on alone for two more.
    options.clientTurns = 30;
    options.hostTurns = 50;
    // Caps only: a loaded machine may take a minute and more to start four sanitized games.
    options.clientSeconds = 150;
    options.hostSeconds = 160;
    CLanGame game(options);
    ASSERT_TRUE(game.Start());
    const std::vector<int> codes = game.Wait(180.0);
    for (int machine = 0; machine < game.Players(); ++machine) {
        SCOPED_TRACE("machine " + std::to_string(machine));
        const std::string log = game.Machine(machine).Log();
        EXPECT_EQ(codes[size_t(machine)], 0) << game.Machine(machine).Stderr();
        ExpectGameInformationDump(log, options.players);
        EXPECT_EQ(log.find("Game desync"), std::string::npos) << log;
        EXPECT_NE(log.find("Network traffic of the game:"), std::string::npos) << log;
        EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Machines, MultiPlayerLan, testing::Values(2, 4),
                         [](const auto& info) { return std::to_string(info.param) + "Machines"; });

// A development machine's user script takes a serf's health on that machine
// only, once the game runs in step (a difference from the first turn is never
// "in step", so it would be no desync): both machines see the game differ at
// the same net tick and play on.
TEST(MultiPlayerLanDesync, EveryMachineReportsTheSameNetTickAndPlaysOn) {
    LanOptions options;
    options.port = 7301;
    options.developmentMachine = 1;
    options.developmentScript = R"(
        DevTest_Seconds = 0
        function DevTest_EverySecond()
            DevTest_Seconds = DevTest_Seconds + 1
            if DevTest_Seconds == 5 then
                local serf = Logic.GetEntityIDByName('Serf1_1')
                Logic.HurtEntity(serf, Logic.GetEntityHealth(serf))
            end
            return false
        end
        Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, "DevTest_EverySecond", 1)
    )";
    // The serf is hurt at turn 50; the machines play on to turn 90 and 110.
    options.clientTurns = 90;
    options.hostTurns = 110;
    // Caps only: a loaded machine may take a minute and more to start four sanitized games.
    options.clientSeconds = 150;
    options.hostSeconds = 160;
    CLanGame game(options);
    ASSERT_TRUE(game.Start());
    const std::vector<int> codes = game.Wait(180.0);
    std::vector<std::string> first;
    for (int machine = 0; machine < game.Players(); ++machine) {
        SCOPED_TRACE("machine " + std::to_string(machine));
        const std::string log = game.Machine(machine).Log();
        EXPECT_EQ(codes[size_t(machine)], 0) << game.Machine(machine).Stderr();
        ExpectGameInformationDump(log, options.players);
        const std::vector<std::string> desyncs = LinesStartingWith(log, DesyncLine);
        ASSERT_FALSE(desyncs.empty()) << log;
        if (machine == 0)
            first = desyncs;
        EXPECT_EQ(desyncs.front(), first.front());
        // The game went on: the machine played to its end after the report.
        EXPECT_LT(log.find(DesyncLine), log.find("Network traffic of the game:")) << log;
    }
}

// The host process is killed a few seconds into the game: the clients (the
// first to join has the lowest address) elect it the new host, restart at
// one net tick and play on in step; the new host ends last. The machines end
// at game turns, so that a loaded machine's slow start shortens no part of it.
TEST(MultiPlayerLanLostHost, TheClientsElectANewHostAndPlayOn) {
    LanOptions options;
    options.players = 3;
    options.port = 7311;
    // The host is lost some 40 turns in; the client ends at turn 120, the new host at 150.
    options.clientTurns = 150;
    options.clientTurnsStep = 30;
    options.clientSeconds = 300;
    options.joinInOrder = true;
    options.hostSeconds = 360;
    // Long enough that a client slowed by a loaded machine is not taken for lost
    // too; a longer one only parts the survivors further (the retries back off).
    options.timeoutMs = 6000;
    CLanGame game(options);
    ASSERT_TRUE(game.Start());
    // Every machine plays: a machine still loading the map would see the loss only afterwards.
    for (int machine = 0; machine < game.Players(); ++machine) {
        CLanMachine& lan = game.Machine(machine);
        ASSERT_TRUE(lan.WaitForLog("Finished loading map maps\\multiplayer", 150.0)) << lan.Log();
    }
    std::this_thread::sleep_for(std::chrono::seconds(4));
    game.Machine(0).Kill();
    const std::vector<int> codes = game.Wait(320.0);
    for (int machine = 1; machine < game.Players(); ++machine) {
        SCOPED_TRACE("machine " + std::to_string(machine));
        const std::string log = game.Machine(machine).Log();
        EXPECT_EQ(codes[size_t(machine)], 0) << game.Machine(machine).Stderr();
        EXPECT_EQ(LinesWith(log, "Reconnect: the host is lost").size(), 1u) << log;
        EXPECT_EQ(log.find("Game desync"), std::string::npos) << log;
        // The game went on after the restart, to the end of the run.
        EXPECT_LT(log.find("Reconnect: "), log.find("Game logic profile:")) << log;
    }
    const std::string newHost = game.Machine(1).Log(), client = game.Machine(2).Log();
    const std::vector<std::string> restarts = LinesWith(newHost, "Reconnect: the game restarts at net tick");
    const std::vector<std::string> rejoins = LinesWith(client, "Reconnect: rejoined the new host " + AddressPrefix() + "2 ");
    ASSERT_EQ(restarts.size(), 1u) << newHost;
    ASSERT_EQ(rejoins.size(), 1u) << client;
    EXPECT_NE(restarts[0].find("with 2 machines"), std::string::npos) << restarts[0];
    EXPECT_EQ(NetTickOf(restarts[0]), NetTickOf(rejoins[0]));
    EXPECT_EQ(LinesWith(newHost, "Rejoin of").size(), 1u) << newHost;
}

// A replay played back headless in a game of its own, on another "machine"
// (its own user folder), up to a turn.
class CReplayPlayback {
public:
    CReplayPlayback(const fs::path& replay, int turns) {
        m_process.SetEnv("QN_QUIT_AFTER_TURNS", std::to_string(turns));
        m_process.SetArgs({"-REPLAY:" + replay.string(), "-TICKRATE:50", "-AUTOSHUTDOWN:150"});
        m_process.SetEnv("QN_STATE_DIGESTS", (m_home.Path() / "states.txt").string());
    }
    std::map<int32_t, std::string> States() const { return StatesOf(m_home.Path() / "states.txt"); }
    bool Start() {
        return m_process.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path());
    }
    int Wait(double seconds) { return m_process.Wait(seconds); }
    std::string Stderr() const { return m_process.Stderr(); }
    std::string Log() const { return m_process.Log(); }
    // The checksums the playback recorded: the played ones, each passed the comparison.
    std::map<int32_t, int32_t> RecordedChecksums() const {
        std::error_code error;
        QNTest::CReplayContents contents;
        for (const auto& entry : fs::directory_iterator(m_home.Path() / UserFolderName / "Temp" / "Replays", error))
            if (entry.path().extension() == ".rpl" && QNTest::ReadReplayFile(entry.path(), contents))
                return QNTest::ReplayChecksums(contents);
        return {};
    }

private:
    QNTest::TempDir m_home;
    CGameProcess m_process{m_home.Path()};
};

size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The session a replay's start record holds, or null.
const ENetworkX::CEventGameInformation* StartSession(const QNTest::CReplayContents& contents) {
    for (const auto& object : contents.objects) {
        if (ECore::IsStartRecord(*object))
            return QN::CastByClassId<ENetworkX::CEventGameInformation>(object.get());
    }
    return nullptr;
}

// Every machine of a three-machine game records a replay that holds the
// session it was played in; each plays back in a game of one machine, with
// the checksums the live game recorded every ten turns and the whole state
// the live game had then, and the machines' replays agree on every turn they
// share.
TEST(MultiPlayerLanReplay, EveryMachinesReplayPlaysBackWithoutDesync) {
    LanOptions options;
    options.players = 3;
    options.port = 7331;
    // The clients end at turn 40; the host plays on alone to turn 60.
    options.clientTurns = 40;
    options.hostTurns = 60;
    options.clientSeconds = 150;
    options.hostSeconds = 160;
    CLanGame game(options);
    ASSERT_TRUE(game.Start());
    const std::vector<int> codes = game.Wait(180.0);
    std::vector<fs::path> replays;
    std::vector<std::map<int32_t, int32_t>> checksums;
    for (int machine = 0; machine < game.Players(); ++machine) {
        SCOPED_TRACE("machine " + std::to_string(machine));
        ASSERT_EQ(codes[size_t(machine)], 0) << game.Machine(machine).Stderr();
        replays.push_back(game.Machine(machine).Replay());
        QNTest::CReplayContents contents;
        ASSERT_TRUE(QNTest::ReadReplayFile(replays.back(), contents)) << replays.back();
        EXPECT_EQ(contents.map.mapName, "Greenvale");
        const ENetworkX::CEventGameInformation* session = StartSession(contents);
        ASSERT_NE(session, nullptr) << "the replay holds the session";
        EXPECT_EQ(session->GetMachinesInGame(), options.players);
        for (int player = 1; player <= 4; ++player)
            EXPECT_EQ(session->IsHumanAttachedByGUID(player), player <= options.players) << player;
        checksums.push_back(QNTest::ReplayChecksums(contents));
        EXPECT_GE(checksums.back().size(), machine == 0 ? 6u : 4u);
        for (const auto& [turn, checksum] : checksums.back()) {
            if (checksums.front().count(turn))
                EXPECT_EQ(checksum, checksums.front().at(turn)) << "turn " << turn;
        }
    }
    std::vector<std::unique_ptr<CReplayPlayback>> playbacks;
    for (int machine = 0; machine < game.Players(); ++machine) {
        playbacks.push_back(std::make_unique<CReplayPlayback>(replays[size_t(machine)],
                                                              machine == 0 ? options.hostTurns : options.clientTurns));
        ASSERT_TRUE(playbacks.back()->Start());
    }
    for (int machine = 0; machine < game.Players(); ++machine) {
        SCOPED_TRACE("playback of machine " + std::to_string(machine));
        CReplayPlayback& playback = *playbacks[size_t(machine)];
        EXPECT_EQ(playback.Wait(180.0), 0) << playback.Stderr();
        const std::string log = playback.Log();
        EXPECT_EQ(CountOf(log, "The replay plays back."), 1u) << log;
        EXPECT_EQ(log.find("REPLAY DESYNC"), std::string::npos) << log;
        // Played to the end: every checksum of the replay went through the comparison.
        const std::map<int32_t, int32_t> played = playback.RecordedChecksums();
        EXPECT_GE(played.size() + 1, checksums[size_t(machine)].size());
        for (const auto& [turn, checksum] : played)
            EXPECT_EQ(checksum, checksums[size_t(machine)][turn]) << "turn " << turn;
        // The playback had the live game's whole state every tenth turn.
        const std::map<int32_t, std::string> live = game.Machine(machine).States(), back = playback.States();
        size_t compared = 0;
        for (const auto& [turn, digest] : back) {
            if (const auto found = live.find(turn); found != live.end()) {
                EXPECT_EQ(digest, found->second) << "turn " << turn;
                ++compared;
            }
        }
        EXPECT_GE(compared, 4u);
    }
}

}  // namespace
