// Two game processes on loopback, each in a window on an X server of its own,
// driven only by clicks and typed keys: one types its player name, hosts
// Greenvale from the main menu's multiplayer page and picks another colour;
// the other types its name, searches the local network, finds the session
// and joins it; the host starts the game and both play it in lock step with
// the same state every tenth turn, each machine's screen controlling its own
// player. The menu's user script only reports what the page does.
#include "Main/WindowGame.h"
#include "platform/os/win32/SystemInfo.h"
#include "core/Log.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;

// Points of the 1024 x 768 window.
struct Point {
    int x, y;
};
constexpr Point MultiplayerButton{830, 320};
constexpr Point HostButton{210, 204};
constexpr Point SearchButton{210, 252};
constexpr Point FirstSession{210, 327};
constexpr Point FirstColour{815, 167};
constexpr Point StartButton{530, 500};

// Reports the page's mode and the sessions found whenever they change.
constexpr const char* MenuReport = R"lua(
Script.Debug_DumpVariables("NetPages: menu ready")
NetPages_Seen = ""
NetPages_Update = LuaNetworkMenu.Lan.Update
function LuaNetworkMenu.Lan.Update()
    NetPages_Update()
    local seen = tostring(LuaNetworkMenu.Lan.Mode) .. " " .. table.getn(LuaNetworkMenu.Lan.Servers)
    if seen ~= NetPages_Seen then
        NetPages_Seen = seen
        Script.Debug_DumpVariables("NetPages: lan " .. seen)
    end
end
)lua";

// The game's user script (a development machine runs it): the player the screen controls.
constexpr const char* GameReport = R"lua(
function NetPages_FirstSecond()
    Script.Debug_DumpVariables("NetPages: controlled player " .. GUI.GetPlayerID() .. " of slot " ..
        XNetwork.Manager_GetLocalMachineLogicPlayerID())
    return true
end
Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, "NetPages_FirstSecond", 1)
)lua";

std::string AddressPrefix() {
    const int pid = static_cast<int>(::getpid());
    return "127." + std::to_string(1 + (pid + 37) % 250) + "." + std::to_string(1 + (pid / 250) % 250) + ".";
}

std::map<int32_t, std::string> StatesOf(const fs::path& file) {
    std::map<int32_t, std::string> states;
    std::istringstream lines(QNTest::ReadFile(file));
    int32_t turn = 0;
    for (std::string digest; lines >> turn && std::getline(lines, digest);)
        states[turn] = digest;
    return states;
}

class CWindowMachine {
public:
    CWindowMachine(int machine, uint16_t port, int turns) {
        char key[16];
        std::snprintf(key, sizeof key, "%08x", QN::DevelopmentMachineKey(Win32::GetComputerName().c_str()));
        m_game.WriteFile("reg/LocalMachine.reg",
                         std::string("[Software\\Quarnel\\The Dorvains - Ashgrove\\Development]\n"
                                     "\"DefaultResolution\"=\"WINDOW\"\n\"DevelopmentMachine\"=dword:") +
                             key + "\n");
        const std::string user = QNTest::CWindowGame::UserFolder();
        m_game.WriteFile(user + "/Script/MainMenuUserScript.lua", MenuReport);
        m_game.WriteFile(user + "/Script/UserScript.lua", GameReport);
        m_game.WriteFile(user + "/Data/NetConfig.xml", "<root><PellixGamePort>" + std::to_string(port) +
                                                           "</PellixGamePort><PellixBroadcastPort>" +
                                                           std::to_string(port + 1) + "</PellixBroadcastPort></root>");
        CGameProcess& process = m_game.Process();
        process.SetEnv("QN_NET_BIND", AddressPrefix() + std::to_string(machine + 1));
        process.SetEnv("QN_NET_TIMEOUT_MS", "30000");
        process.SetEnv("QN_STATE_DIGESTS", (m_game.Home() / "states.txt").string());
        process.SetEnv("QN_QUIT_AFTER_TURNS", std::to_string(turns));
        process.SetArgs({"-AUTOSHUTDOWN:240"});
    }

    bool Start() { return m_game.Start(); }
    std::string Log() const { return m_game.Log(); }
    bool WaitForLog(const std::string& text, double seconds) const { return m_game.WaitForLog(text, seconds); }
    bool ClickUntil(Point point, const std::string& text, int tries, double seconds) {
        return m_game.ClickUntil(point.x, point.y, text, tries, seconds);
    }
    bool Click(Point point) { return m_game.Click(point.x, point.y); }
    bool Type(const std::string& text) { return m_game.Type(text); }
    int Wait(double seconds) { return m_game.Wait(seconds); }
    std::string Stderr() const { return m_game.Stderr(); }
    std::map<int32_t, std::string> States() const { return StatesOf(m_game.Home() / "states.txt"); }

private:
    QNTest::CWindowGame m_game;
};

TEST(LanPagesRun, OneHostsGreenvaleTheOtherFindsAndJoinsItAndBothPlayInLockStep) {
    if (!QNTest::CXDisplay::Available())
        GTEST_SKIP() << "Xvfb or xdotool is missing";
    // The client ends at turn 30, the host plays on alone to turn 50.
    CWindowMachine host(0, 7521, 50), client(1, 7521, 30);
    ASSERT_TRUE(host.Start());
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(host.WaitForLog("NetPages: menu ready", 120.0)) << host.Log();
    ASSERT_TRUE(client.WaitForLog("NetPages: menu ready", 120.0)) << client.Log();

    ASSERT_TRUE(host.ClickUntil(MultiplayerButton, "NetPages: lan nil", 5, 3.0)) << host.Log();
    ASSERT_TRUE(host.Type("Hosta"));
    ASSERT_TRUE(host.ClickUntil(HostButton, "NetPages: lan host", 3, 5.0)) << host.Log();
    ASSERT_TRUE(host.Click(FirstColour));

    ASSERT_TRUE(client.ClickUntil(MultiplayerButton, "NetPages: lan nil", 5, 3.0)) << client.Log();
    ASSERT_TRUE(client.Type("Guestb"));
    ASSERT_TRUE(client.ClickUntil(SearchButton, "NetPages: lan search", 3, 5.0)) << client.Log();
    ASSERT_TRUE(client.WaitForLog("NetPages: lan search 1", 30.0)) << client.Log();
    ASSERT_TRUE(client.ClickUntil(FirstSession, "NetPages: lan client", 3, 5.0)) << client.Log();

    // The host's Start does nothing until the client's machine is complete in its slot.
    ASSERT_TRUE(host.ClickUntil(StartButton, "Network game information:", 20, 3.0)) << host.Log();

    const int clientCode = client.Wait(240.0), hostCode = host.Wait(120.0);
    EXPECT_EQ(clientCode, 0) << client.Stderr();
    EXPECT_EQ(hostCode, 0) << host.Stderr();
    for (const CWindowMachine* machine : {&host, &client}) {
        const std::string log = machine->Log();
        const size_t dump = log.find("Network game information:");
        ASSERT_NE(dump, std::string::npos) << log;
        // The map list names the map as the data folder does.
        EXPECT_NE(log.find("Map name: greenvale", dump), std::string::npos) << log;
        EXPECT_NE(log.find("Machines in game: 2", dump), std::string::npos);
        EXPECT_NE(log.find("Username: Hosta", dump), std::string::npos);
        EXPECT_NE(log.find("Username: Guestb", dump), std::string::npos);
        EXPECT_EQ(log.find("Game desync"), std::string::npos) << log;
        EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos);
    }
    // The host's colour button gave it the next free colour: 5, after the colours 1 to 4 of the four places.
    const std::string hostLog = host.Log();
    const size_t first = hostLog.find("Player: 1", hostLog.find("Network game information:"));
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(hostLog.substr(hostLog.find("PlayerColor: ", first), 14), "PlayerColor: 5");
    EXPECT_NE(hostLog.find("NetPages: controlled player 1 of slot 1"), std::string::npos) << hostLog;
    EXPECT_NE(client.Log().find("NetPages: controlled player 2 of slot 2"), std::string::npos) << client.Log();
    // The same game on both machines while both played.
    const std::map<int32_t, std::string> hostStates = host.States(), clientStates = client.States();
    size_t compared = 0;
    for (const auto& [turn, digest] : clientStates) {
        if (const auto found = hostStates.find(turn); found != hostStates.end()) {
            EXPECT_EQ(digest, found->second) << "turn " << turn;
            ++compared;
        }
    }
    EXPECT_GE(compared, 3u);
}

}  // namespace
