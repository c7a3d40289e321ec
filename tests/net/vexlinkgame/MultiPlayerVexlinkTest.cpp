// Game executables play multiplayer Greenvale through the online service on
// loopback: the test serves onlinesim (router, lobby server and chat server)
// and the remote configuration over HTTPS under a test authority; each
// process has its own 127.x.y.N, user, registry and runtime folders, a
// "config.ini" naming onlinesim, an account with its password, and the script
// tests/data/net/MultiPlayerVexlinkMenu.lua as its main menu's user script
// and (every machine being a development machine) as its game's user script.
// The players log in, meet in the lobby, the host's room fills and its game
// starts; the multiplayer session starts at the room's host address, and the
// match results go to the service once the game runs.
#include "Main/GameProcess.h"
#include "Main/WindowGame.h"
#include "core/Log.h"
#include "online/DataList.h"
#include "platform/os/win32/SystemInfo.h"
#include "support/Paths.h"
#include "support/TempDir.h"
#include "tools/onlinesim/OnlineSim.h"
#include "tools/onlinesim/SimHttps.h"
#include "tools/onlinesim/SimHttpsConfig.h"
#include "tools/onlinesim/SimWire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;

constexpr const char* UserFolderName = "docs/THE DORVAINS - Ashgrove";
constexpr const char* GameName = "DORVAINSASHGROVE";
const char* const Accounts[] = {"alpha", "beta", "gamma", "delta"};

// The loopback addresses of one run: 127.a.b.(machine + 1), a and b taken
// from the process id, so that runs side by side keep apart.
std::string AddressPrefix() {
    const int pid = static_cast<int>(::getpid());
    return "127." + std::to_string(1 + (pid + 101) % 250) + "." + std::to_string(1 + (pid / 250) % 250) + ".";
}

// A Lua list of texts.
std::string LuaList(const std::vector<std::string>& names) {
    std::string list = "{";
    for (const std::string& name : names)
        list += "\"" + name + "\", ";
    return list + "}";
}

std::string RegistryText(const std::string& value) {
    std::string escaped;
    for (const char c : value) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        escaped += c;
    }
    return "\"" + escaped + "\"";
}

struct VexlinkOptions {
    int players = 2;        // machines with a slot; the first hosts
    int watchers = 0;       // machines that join the room but get no slot
    uint16_t port = 7401;   // the multiplayer session's game port
    // -AUTOSHUTDOWN: caps only: each machine is closed once its log shows what
    // the test looks at (CVexlinkGame::Serve), the host after the others.
    int hostSeconds = 90;
    int clientSeconds = 80;
    int reportSeconds = 2;  // game seconds before the match results; 0 none
    int waitSeconds = 25;   // the menu script's longest wait for one step
};

// The service of one run: onlinesim and the web server of its configuration.
class COnlineService {
public:
    // `chat`: the router knows the players' chat identities, so that they chat in the lobby.
    COnlineService(const std::string& hostAddress, int players, int watchers, bool chat = false) {
        OnlineSim::Behaviour behaviour;
        behaviour.echo = false;
        behaviour.router.enabled = true;
        // The router is its own wait module, so that the lobby log-in reaches it.
        behaviour.router.waitModule = false;
        behaviour.lobby.enabled = true;
        behaviour.lobby.game = GameName;
        behaviour.lobby.hostAddresses = {{Accounts[0], hostAddress}};
        // The service's word on the match: the host won, the other players
        // lost, a watcher has no result.
        for (int i = 0; i < players + watchers; ++i) {
            std::vector<int32_t>& score = behaviour.lobby.scores[Accounts[i]];
            score = i == 0 ? std::vector<int32_t>{25, 1, 0, 0} : std::vector<int32_t>{-25, 0, 1, 0};
            if (i >= players)
                score = {0, 0, 0, 0};
        }
        behaviour.chat = true;
        for (int i = 0; chat && i < players + watchers; ++i)
            behaviour.router.players[Accounts[i]] = {std::string(Accounts[i]) + "c", Accounts[i], "", "", "", "", ""};
        m_server = std::make_unique<OnlineSim::Server>(behaviour);
    }

    bool Start(const fs::path& authorityFile) {
        if (!m_server->Start() || !m_web.Start(authorityFile.string()))
            return false;
        m_server->GetBehaviour().router.waitPort = m_server->TcpPort();
        m_web.SetAnswer(200, ConfigText());
        return true;
    }
    // "config.ini" naming onlinesim's router and chat server.
    std::string ConfigText() const {
        return OnlineSim::ConfigText({{"127.0.0.1", m_server->TcpPort()}},
                                     {{"127.0.0.1", m_server->Chat() ? m_server->Chat()->Port() : uint16_t(0)}});
    }
    std::string ConnectUrl() const { return m_web.Url("/config/%s/%s.ini"); }
    void Pump() {
        if (m_server)
            m_server->Pump();
    }
    // Ends onlinesim: its connections close.
    void Stop() { m_server.reset(); }
    bool Running() const { return m_server != nullptr; }

    // The accounts of every LB_PLAYERKICK the lobby server received.
    std::vector<std::string> Kicked() const {
        std::vector<std::string> names;
        const OnlineSim::Server* lobby = m_server ? m_server->LobbyServer() : nullptr;
        for (size_t c = 0; lobby && c < lobby->ConnectionCount(); ++c)
            for (const OnlineSim::Received& received : lobby->Messages(c)) {
                clDataList list;
                clDataList request;
                int32_t kind = 0;
                char name[64] = {};
                if (received.id == 209 && OnlineSim::ListFromBytes(received.body, list) && list.GetLong(0, kind) &&
                    kind == 10 && list.GetList(1, request) && request.GetString(1, name, sizeof name))
                    names.emplace_back(name);
            }
        return names;
    }
    std::vector<OnlineSim::HttpsRequest> ConfigRequests() const { return m_web.Requests(); }

private:
    std::unique_ptr<OnlineSim::Server> m_server;
    OnlineSim::HttpsServer m_web;
};

// The registry value that makes this computer a development machine, so that
// a multiplayer game runs the user script.
std::string DevelopmentRegistry() {
    char key[16];
    std::snprintf(key, sizeof key, "%08x", QN::DevelopmentMachineKey(Win32::GetComputerName().c_str()));
    return std::string("[Software\\Quarnel\\The Dorvains - Ashgrove\\Development]\n\"DevelopmentMachine\"=dword:") +
           key + "\n";
}

class CVexlinkMachine {
public:
    // `prefix`: Lua run before the menu script (and not in the game).
    CVexlinkMachine(int machine, const VexlinkOptions& options, const COnlineService& service,
                    const fs::path& authorityFile, const std::string& prefix = std::string()) {
        const bool host = machine == 0;
        const std::vector<std::string> players(Accounts, Accounts + options.players);
        const std::vector<std::string> members(Accounts, Accounts + options.players + options.watchers);
        m_account = Accounts[machine];
        const std::string script = "MPVexlink_Account = \"" + m_account + "\"\nMPVexlink_Password = \"pass-" +
                                   m_account + "\"\nMPVexlink_Host = " + (host ? "1" : "0") +
                                   "\nMPVexlink_Players = " + LuaList(players) + "\nMPVexlink_Members = " +
                                   LuaList(members) + "\nMPVexlink_WaitSeconds = " +
                                   std::to_string(options.waitSeconds) + "\nMPVexlink_ReportSeconds = " +
                                   std::to_string(options.reportSeconds) + "\n" +
                                   QNTest::ReadFile(QNTest::TestDataDir() / "net" / "MultiPlayerVexlinkMenu.lua");
        const std::string user = UserFolderName;
        m_home.WriteFile(user + "/Script/MainMenuUserScript.lua", prefix + script);
        m_home.WriteFile(user + "/Script/UserScript.lua", script);
        m_home.WriteFile(user + "/Temp/Vexlink/config.ini", service.ConfigText());
        m_home.WriteFile(user + "/Data/NetConfig.xml",
                         "<root><PellixGamePort>" + std::to_string(options.port) +
                             "</PellixGamePort><PellixBroadcastPort>" + std::to_string(options.port + 1) +
                             "</PellixBroadcastPort></root>");
        m_home.WriteFile("reg/LocalMachine.reg",
                         DevelopmentRegistry() + "[SOFTWARE\\Z7Izavur\\Game Service]\n\"ConnectURL\"=" +
                             RegistryText(service.ConnectUrl()) +
                             "\n\"ConfigAuthorityFile\"=" + RegistryText(authorityFile.string()) + "\n");
        m_process.SetEnv("QN_NET_BIND", AddressPrefix() + std::to_string(machine + 1));
        // A loaded machine may stall a process for seconds; no peer counts as lost for that.
        m_process.SetEnv("QN_NET_TIMEOUT_MS", "15000");
        const int seconds = host ? options.hostSeconds : options.clientSeconds;
        m_process.SetArgs({"-AUTOSHUTDOWN:" + std::to_string(seconds)});
    }

    bool Start() {
        return m_process.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path());
    }
    int Wait(double seconds) { return m_process.Wait(seconds); }
    // Closes the game like its window's button: the game ends and logs as at -AUTOSHUTDOWN:.
    void Close() {
        if (!m_closed)
            m_process.Signal(SIGTERM);
        m_closed = true;
    }
    const std::string& Account() const { return m_account; }
    std::string Log() const { return m_process.Log(); }
    std::string Stderr() const { return m_process.Stderr(); }

private:
    std::string m_account;
    bool m_closed = false;
    QNTest::TempDir m_home;
    CGameProcess m_process{m_home.Path()};
};

// One run: the service and every machine, served until all processes ended.
class CVexlinkGame {
public:
    explicit CVexlinkGame(const VexlinkOptions& options)
        : m_service(AddressPrefix() + "1", options.players, options.watchers) {
        m_started = m_service.Start(m_folder.Path() / "authority.pem");
        for (int machine = 0; m_started && machine < options.players + options.watchers; ++machine)
            m_machines.push_back(
                std::make_unique<CVexlinkMachine>(machine, options, m_service, m_folder.Path() / "authority.pem"));
    }

    bool Start() {
        for (auto& machine : m_machines)
            if (!machine->Start())
                return false;
        return m_started;
    }
    // Whether a machine, given its log, has shown everything the test looks at.
    using Done = std::function<bool(int machine, const std::string& log)>;

    // Serves until every process ended or `seconds` passed; `step` runs each
    // pass. Every machine but the host is closed once `done` holds for it, the
    // host once it holds and the others ended (a game running on would only
    // wait for its -AUTOSHUTDOWN:). Each process's exit code, -1 for one still
    // running.
    std::vector<int> Serve(double seconds, const Done& done, const std::function<void()>& step = {}) {
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::duration<double>(seconds);
        auto check = start;
        std::vector<int> codes(m_machines.size(), -1);
        std::vector<bool> ended(m_machines.size(), false);
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= check) {
                check = now + std::chrono::milliseconds(250);
                bool running = false;
                for (size_t m = 0; m < m_machines.size(); ++m) {
                    if (!ended[m]) {
                        codes[m] = m_machines[m]->Wait(0.011);
                        ended[m] = codes[m] >= 0;  // a crash shows at the deadline
                    }
                    running = running || !ended[m];
                }
                if (!running || now > end)
                    return codes;
                CloseTheDone(ended, done);
            }
            m_service.Pump();
            if (step)
                step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    int Machines() const { return static_cast<int>(m_machines.size()); }
    CVexlinkMachine& Machine(int machine) { return *m_machines[size_t(machine)]; }
    COnlineService& Service() { return m_service; }

private:
    void CloseTheDone(const std::vector<bool>& ended, const Done& done) {
        bool othersEnded = true;
        for (size_t m = 1; m < m_machines.size(); ++m) {
            if (!ended[m] && done(int(m), m_machines[m]->Log()))
                m_machines[m]->Close();
            othersEnded = othersEnded && ended[m];
        }
        if (othersEnded && !ended[0] && done(0, m_machines[0]->Log()))
            m_machines[0]->Close();
    }

    QNTest::TempDir m_folder;
    COnlineService m_service;
    bool m_started = false;
    std::vector<std::unique_ptr<CVexlinkMachine>> m_machines;
};

std::string SortedAccounts(int count) {
    std::vector<std::string> names(Accounts, Accounts + count);
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

// What every machine with a slot shows of the online part and the lock-step game.
void ExpectOnlineAndLockStep(const std::string& log, const std::string& account, int players, int members) {
    EXPECT_NE(log.find("MPVexlink: logged in as " + account), std::string::npos) << log;
    EXPECT_NE(log.find("MPVexlink: in the lobby Lobby"), std::string::npos);
    EXPECT_NE(log.find("MPVexlink: the room's game started at " + AddressPrefix() + "1"), std::string::npos);
    EXPECT_NE(log.find("MPVexlink: session accounts " + SortedAccounts(members)), std::string::npos);
    const size_t dump = log.find("Network game information:");
    ASSERT_NE(dump, std::string::npos);
    EXPECT_NE(log.find("Map name: Greenvale", dump), std::string::npos);
    EXPECT_NE(log.find("Machines in game: " + std::to_string(players), dump), std::string::npos);
    EXPECT_EQ(log.find("Game desync"), std::string::npos);
    EXPECT_NE(log.find("Network traffic of the game:"), std::string::npos) << log.substr(log.size() - std::min<size_t>(log.size(), 3000));
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos);
}

// The final results as every player's menu shows them: the texts of the
// game's text tables, or, where the menu has none loaded, their keys with
// the values.
bool HasFinalResults(const std::string& log, int players, int watchers) {
    // One line per player, in the order of the names.
    std::vector<std::pair<std::string, std::string>> lines;  // the text's, the key's
    for (int i = 0; i < players + watchers; ++i) {
        const std::string name = Accounts[i];
        if (i == 0)
            lines.emplace_back(name + " won (25 points).", "NetworkVexlink/ErrorMatch_Won " + name + " 25");
        else if (i < players)
            lines.emplace_back(name + " lost (25 points).", "NetworkVexlink/ErrorMatch_Lost " + name + " 25");
        else
            lines.emplace_back(name + ": no result.", "NetworkVexlink/ErrorMatch_Neutral " + name);
    }
    std::sort(lines.begin(), lines.end());
    std::string text = "MPVexlink: final results: The match result was recorded. | ";
    std::string keys = "MPVexlink: final results: NetworkVexlink/ErrorMatch_Success | ";
    for (const auto& [textLine, keyLine] : lines) {
        text += textLine + " | ";
        keys += keyLine + " | ";
    }
    return log.find(text) != std::string::npos || log.find(keys) != std::string::npos;
}

class MultiPlayerVexlink : public testing::TestWithParam<int> {};

TEST_P(MultiPlayerVexlink, PlayersMeetOnlineAndPlayGreenvaleInLockStep) {
    VexlinkOptions options;
    options.players = GetParam() == 4 ? 3 : 2;
    options.watchers = GetParam() == 4 ? 1 : 0;
    options.port = static_cast<uint16_t>(7401 + 10 * GetParam());
    CVexlinkGame game(options);
    ASSERT_TRUE(game.Start());
    // A player is done once its menu shows the final results, a watcher once the host's does.
    const std::vector<int> codes = game.Serve(100.0, [&](int machine, const std::string& log) {
        if (machine >= options.players)
            return HasFinalResults(game.Machine(0).Log(), options.players, options.watchers);
        return HasFinalResults(log, options.players, options.watchers);
    });
    const int members = options.players + options.watchers;
    for (int machine = 0; machine < game.Machines(); ++machine) {
        SCOPED_TRACE("machine " + std::to_string(machine));
        const std::string log = game.Machine(machine).Log();
        EXPECT_EQ(codes[size_t(machine)], 0) << game.Machine(machine).Stderr();
        if (machine >= options.players) {
            // Joined the room and the session, then let go by the host.
            EXPECT_NE(log.find("MPVexlink: session accounts " + SortedAccounts(members)), std::string::npos) << log;
            EXPECT_EQ(log.find("Network game information:"), std::string::npos);
            EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos);
            continue;
        }
        ExpectOnlineAndLockStep(log, game.Machine(machine).Account(), options.players, members);
        // The host's session has only the players once the game runs.
        if (machine == 0)
            EXPECT_NE(log.find("MPVexlink: game session accounts " + SortedAccounts(options.players)), std::string::npos);
        EXPECT_TRUE(HasFinalResults(log, options.players, options.watchers)) << log;
    }
    // Every process fetched its configuration with its account in the address.
    const std::vector<OnlineSim::HttpsRequest> requests = game.Service().ConfigRequests();
    ASSERT_EQ(requests.size(), size_t(members));
    for (int machine = 0; machine < members; ++machine) {
        const std::string target = "/config/" + game.Machine(machine).Account() + "/" + GameName + ".ini";
        EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                                [&](const OnlineSim::HttpsRequest& request) { return request.target == target; }))
            << target;
    }
    std::vector<std::string> kicked;
    for (int machine = options.players; machine < members; ++machine)
        kicked.push_back(Accounts[machine]);
    EXPECT_EQ(game.Service().Kicked(), kicked);
}

INSTANTIATE_TEST_SUITE_P(Machines, MultiPlayerVexlink, testing::Values(2, 4),
                         [](const auto& info) { return std::to_string(info.param) + "Machines"; });

// onlinesim ends a few seconds into the game: every process tells its menu
// and its game, and the lock-step game goes on to the end.
TEST(MultiPlayerVexlinkLostService, EveryMachineReportsTheLostServiceAndPlaysOn) {
    VexlinkOptions options;
    options.port = 7461;
    options.reportSeconds = 0;
    CVexlinkGame game(options);
    ASSERT_TRUE(game.Start());
    const auto stopAt = std::make_shared<std::chrono::steady_clock::time_point>();
    const auto lookAt = std::make_shared<std::chrono::steady_clock::time_point>();
    // A machine is done once it has played on for two seconds after it told of the loss.
    std::vector<std::chrono::steady_clock::time_point> toldAt(size_t(game.Machines()));
    const auto done = [&](int machine, const std::string& log) {
        auto& told = toldAt[size_t(machine)];
        if (told == std::chrono::steady_clock::time_point() &&
            log.find("MPVexlink: the menu lost the online service: ") != std::string::npos &&
            log.find("MPVexlink: the game lost the online service: ") != std::string::npos)
            told = std::chrono::steady_clock::now();
        return told != std::chrono::steady_clock::time_point() &&
               std::chrono::steady_clock::now() > told + std::chrono::seconds(2);
    };
    const std::vector<int> codes = game.Serve(100.0, done, [&] {
        if (!game.Service().Running())
            return;
        const auto now = std::chrono::steady_clock::now();
        if (*stopAt == std::chrono::steady_clock::time_point()) {
            // The log is read ten times a second, not on every pass.
            if (now < *lookAt)
                return;
            *lookAt = now + std::chrono::milliseconds(100);
            if (game.Machine(0).Log().find("Network game information:") != std::string::npos)
                *stopAt = now + std::chrono::seconds(3);
        } else if (now > *stopAt) {
            game.Service().Stop();
        }
    });
    EXPECT_FALSE(game.Service().Running());
    for (int machine = 0; machine < game.Machines(); ++machine) {
        SCOPED_TRACE("machine " + std::to_string(machine));
        const std::string log = game.Machine(machine).Log();
        EXPECT_EQ(codes[size_t(machine)], 0) << game.Machine(machine).Stderr();
        ExpectOnlineAndLockStep(log, game.Machine(machine).Account(), options.players, options.players);
        const size_t lost = log.find("MPVexlink: the menu lost the online service: ");
        EXPECT_NE(lost, std::string::npos) << log;
        EXPECT_NE(log.find("MPVexlink: the game lost the online service: "), std::string::npos);
        // The game went on after the loss, to the end of the run.
        EXPECT_LT(lost, log.find("Network traffic of the game:"));
    }
}

// The main menu's online page, driven only by clicks and typed keys in a
// window on an X server of its own: the player types the account and the
// (masked) password, logs in against onlinesim, chats in the lobby with
// another game process (a line each way), sees the room that process then
// makes, joins it, and the room's game starts: both meet in the multiplayer session and load
// Greenvale. The password reaches neither the log nor any file. The menu's
// user script only reports what the page does.
constexpr const char* OnlinePageReport = R"lua(
Script.Debug_DumpVariables("NetPages: menu ready")
NetPages_Seen = ""
NetPages_Update = LuaNetworkMenu.Online.Update
function LuaNetworkMenu.Online.Update()
    NetPages_Update()
    local online = LuaNetworkMenu.Online
    local users, chat = 0, 0
    if XNetworkVexlink.Manager_DoesExist() == 1 then
        users = table.getn({XNetworkVexlink.Lobby_Group_GetCurrentUsers()})
        chat = XNetworkVexlink.Chat_CanSend()
    end
    local seen = tostring(online.Phase) .. " groups " .. table.getn(online.Groups) .. " room " ..
        tostring(online.InRoom()) .. " users " .. users .. " chat " .. chat .. " session " .. tostring(online.Session) ..
        " (" .. online.Status .. ")"
    if seen ~= NetPages_Seen then
        NetPages_Seen = seen
        Script.Debug_DumpVariables("NetPages: online " .. seen)
    end
end
NetPages_AddChatLine = LuaNetworkMenu.Online.AddChatLine
function LuaNetworkMenu.Online.AddChatLine(line)
    NetPages_AddChatLine(line)
    Script.Debug_DumpVariables("NetPages: chat " .. line)
end
)lua";

// The room's host waits in the lobby for the page's line and answers before it
// creates its room (a room has no chat channel).
constexpr const char* RoomHostChat = R"lua(
MPVexlink_Heard = false
function MPGame_ApplicationCallback_ReceivedVexlinkChatMessage(line)
    Script.Debug_DumpVariables("MPVexlink: chat " .. line)
    if string.find(line, "hello from beta", 1, true) and not MPVexlink_Heard then
        MPVexlink_Heard = true
        XNetworkVexlink.Chat_Send("hello from alpha")
    end
end
function MPVexlink_BeforeRoom()
    return MPVexlink_Heard
end
)lua";

class COnlinePageMachine {
public:
    // `machine`: the machine's place in the addresses of the run (0 for the room's host).
    COnlinePageMachine(const VexlinkOptions& options, const COnlineService& service, const fs::path& authorityFile,
                       int machine) {
        const std::string user = QNTest::CWindowGame::UserFolder();
        m_game.WriteFile(user + "/Script/MainMenuUserScript.lua", OnlinePageReport);
        m_game.WriteFile(user + "/Temp/Vexlink/config.ini", service.ConfigText());
        m_game.WriteFile(user + "/Data/NetConfig.xml",
                         "<root><PellixGamePort>" + std::to_string(options.port) +
                             "</PellixGamePort><PellixBroadcastPort>" + std::to_string(options.port + 1) +
                             "</PellixBroadcastPort></root>");
        m_game.WriteFile("reg/LocalMachine.reg",
                         "[Software\\Quarnel\\The Dorvains - Ashgrove\\Development]\n\"DefaultResolution\"=\"WINDOW\"\n"
                         "[SOFTWARE\\Z7Izavur\\Game Service]\n\"ConnectURL\"=" +
                             RegistryText(service.ConnectUrl()) +
                             "\n\"ConfigAuthorityFile\"=" + RegistryText(authorityFile.string()) + "\n");
        CGameProcess& process = m_game.Process();
        process.SetEnv("QN_NET_BIND", AddressPrefix() + std::to_string(machine + 1));
        process.SetEnv("QN_NET_TIMEOUT_MS", "15000");
        process.SetArgs({"-AUTOSHUTDOWN:" + std::to_string(options.clientSeconds)});
    }

    bool Start() { return m_game.Start(); }
    std::string Log() const { return m_game.Log(); }
    bool WaitForLog(const std::string& text, double seconds) const { return m_game.WaitForLog(text, seconds); }
    bool ClickUntil(int x, int y, const std::string& text, int tries, double seconds) {
        return m_game.ClickUntil(x, y, text, tries, seconds);
    }
    bool Type(const std::string& text) { return m_game.Type(text); }
    void Close() { m_game.Close(); }
    int Wait(double seconds) { return m_game.Wait(seconds); }
    std::string Stderr() const { return m_game.Stderr(); }
    // Whether any file of the machine's home holds the text.
    bool AnyFileHolds(const std::string& text) const {
        for (const auto& entry : fs::recursive_directory_iterator(m_game.Home()))
            if (entry.is_regular_file() && QNTest::ReadFile(entry.path()).find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    QNTest::CWindowGame m_game;
};

// The service answers on a thread of its own while a test clicks.
class CServicePump {
public:
    explicit CServicePump(COnlineService& service)
        : m_thread([this, &service] {
              while (m_serving) {
                  service.Pump();
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    ~CServicePump() { Stop(); }
    CServicePump(const CServicePump&) = delete;
    CServicePump& operator=(const CServicePump&) = delete;

    void Stop() {
        m_serving = false;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_serving{true};
    std::thread m_thread;
};

// Closes the page's game, then the other machine's, with the service still
// answering; both end well.
void CloseBoth(COnlinePageMachine& page, CVexlinkMachine& other, CServicePump& pump) {
    page.Close();
    const int pageCode = page.Wait(60.0);
    other.Close();
    const int otherCode = other.Wait(60.0);
    pump.Stop();
    EXPECT_EQ(pageCode, 0) << page.Stderr();
    EXPECT_EQ(otherCode, 0) << other.Stderr();
}

// Waits up to a minute for the machine to have loaded the room's map.
void WaitForLoadedMap(const CVexlinkMachine& machine) {
    for (int wait = 0; wait < 600 && machine.Log().find("Finished loading map") == std::string::npos; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The session dump of a log: two machines, each account in its place.
void ExpectSessionOfTwo(const std::string& log, const std::vector<std::string>& accounts) {
    const size_t dump = log.find("Network game information:");
    ASSERT_NE(dump, std::string::npos) << log;
    EXPECT_NE(log.find("Machines in game: 2", dump), std::string::npos);
    for (const std::string& account : accounts)
        EXPECT_NE(log.find("VexlinkAccount: " + account, dump), std::string::npos) << log;
}

TEST(OnlinePageRun, ThePlayerLogsInChatsJoinsAnotherMachinesRoomAndTheRoomsGameStarts) {
    if (!QNTest::CXDisplay::Available())
        GTEST_SKIP() << "Xvfb or xdotool is missing";
    VexlinkOptions options;
    options.port = 7481;
    options.reportSeconds = 0;
    options.hostSeconds = 150;
    options.clientSeconds = 150;
    QNTest::TempDir folder;
    COnlineService service(AddressPrefix() + "1", 2, 0, true);
    ASSERT_TRUE(service.Start(folder.Path() / "authority.pem"));
    CVexlinkMachine host(0, options, service, folder.Path() / "authority.pem", RoomHostChat);
    COnlinePageMachine page(options, service, folder.Path() / "authority.pem", 1);
    CServicePump pump(service);
    ASSERT_TRUE(host.Start());
    ASSERT_TRUE(page.Start());
    const auto play = [&] {
        ASSERT_TRUE(page.WaitForLog("NetPages: menu ready", 120.0)) << page.Log();
        ASSERT_TRUE(page.ClickUntil(830, 380, "NetPages: online nil", 5, 3.0)) << page.Log();
        ASSERT_TRUE(page.Type("beta"));
        ASSERT_TRUE(page.Type("pass-beta"));
        // Both in the lobby, the chat open: a line each way.
        ASSERT_TRUE(page.WaitForLog("NetPages: online lobby groups 0 room false users 2 chat 1", 60.0)) << page.Log();
        ASSERT_TRUE(page.Type("hello from beta"));
        ASSERT_TRUE(page.WaitForLog("NetPages: chat beta > hello from beta", 30.0)) << page.Log();
        ASSERT_TRUE(page.WaitForLog("hello from alpha", 30.0)) << page.Log();
        // The host's room, the first group of the lobby.
        ASSERT_TRUE(page.WaitForLog("NetPages: online lobby groups 1 room false", 60.0)) << page.Log();
        ASSERT_TRUE(page.ClickUntil(180, 112, "NetPages: online lobby groups 0 room true", 3, 5.0)) << page.Log();
        ASSERT_TRUE(page.WaitForLog("Finished loading map", 120.0)) << page.Log();
        WaitForLoadedMap(host);
    };
    play();
    CloseBoth(page, host, pump);
    const std::string hostLog = host.Log(), pageLog = page.Log();
    EXPECT_NE(hostLog.find("MPVexlink: chat "), std::string::npos) << hostLog;
    EXPECT_NE(hostLog.find("hello from beta"), std::string::npos) << hostLog;
    for (const std::string* log : {&hostLog, &pageLog}) {
        ExpectSessionOfTwo(*log, {"beta"});
        EXPECT_NE(log->find("Map name: Greenvale", log->find("Network game information:")), std::string::npos);
    }
    EXPECT_FALSE(page.AnyFileHolds("pass-beta")) << "the password was written down";
}

// The other way round: the page's player makes the room, a second game
// process (its menu script) joins it, and the page's Start starts the room's
// game: the page hosts the multiplayer session, gives both players their
// places by account, and both load Greenvale.
TEST(OnlinePageRun, AnotherMachineJoinsThePlayersRoomAndThePlayerStartsItsGame) {
    if (!QNTest::CXDisplay::Available())
        GTEST_SKIP() << "Xvfb or xdotool is missing";
    VexlinkOptions options;
    options.port = 7491;
    options.reportSeconds = 0;
    options.waitSeconds = 90;
    options.hostSeconds = 150;
    options.clientSeconds = 150;
    QNTest::TempDir folder;
    COnlineService service(AddressPrefix() + "1", 2, 0, true);
    ASSERT_TRUE(service.Start(folder.Path() / "authority.pem"));
    COnlinePageMachine page(options, service, folder.Path() / "authority.pem", 0);
    CVexlinkMachine guest(1, options, service, folder.Path() / "authority.pem");
    CServicePump pump(service);
    ASSERT_TRUE(page.Start());
    ASSERT_TRUE(guest.Start());
    const auto play = [&] {
        ASSERT_TRUE(page.WaitForLog("NetPages: menu ready", 120.0)) << page.Log();
        ASSERT_TRUE(page.ClickUntil(830, 380, "NetPages: online nil", 5, 3.0)) << page.Log();
        ASSERT_TRUE(page.Type("alpha"));
        ASSERT_TRUE(page.Type("pass-alpha"));
        ASSERT_TRUE(page.WaitForLog("NetPages: online lobby groups 0 room false", 60.0)) << page.Log();
        // Create a room; the guest joins it; Start the game.
        ASSERT_TRUE(page.ClickUntil(180, 414, "NetPages: online lobby groups 0 room true", 3, 5.0)) << page.Log();
        ASSERT_TRUE(page.WaitForLog("room true users 2", 60.0)) << page.Log();
        ASSERT_TRUE(page.ClickUntil(180, 498, "session host", 3, 5.0)) << page.Log();
        ASSERT_TRUE(page.WaitForLog("Finished loading map", 120.0)) << page.Log();
        WaitForLoadedMap(guest);
    };
    play();
    CloseBoth(page, guest, pump);
    const std::string guestLog = guest.Log(), pageLog = page.Log();
    EXPECT_NE(guestLog.find("MPVexlink: joined the room alpha's room"), std::string::npos) << guestLog;
    for (const std::string* log : {&pageLog, &guestLog}) {
        ExpectSessionOfTwo(*log, {"alpha", "beta"});
        EXPECT_NE(log->find("Finished loading map maps\\multiplayer\\"), std::string::npos) << *log;
    }
    EXPECT_FALSE(page.AnyFileHolds("pass-alpha")) << "the password was written down";
}

}  // namespace
