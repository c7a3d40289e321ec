// One player of the online service in a process of its own, for the loopback
// tests of rooms and matches against onlinesim: logs in with the account of
// the command line, enters the service's lobby and then, as the host, creates
// a room and starts its game once the other player is in it, or, as the
// guest, joins the first room listed. Both play a match whose results they
// report, and write each step to the record file:
//   lobby <group>            in the lobby
//   room <name>              in the room
//   started <lobby state>    the game started
//   host-address a.b.c.d     the room's address 1
//   match <match state>      the match runs
//   finished <lobby state>   the score answer arrived
//   final <text>             the final results as the menu shows them
// Exits 0 when all is done, 1 on a lobby error or at the deadline.
//   vexlinkpeer --role host|guest --account NAME --other NAME --router-port P
//               --folder DIR --out FILE [--deadline SECONDS]
#include "core/StringTable.h"
#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/GameServiceClient.h"
#include "net/vexlink/LuaCallbackSink.h"
#include "net/vexlink/Manager.h"
#include "net/vexlink/Match.h"
#include "platform/os/win32/SystemInfo.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace {

using namespace ENetworkVexlink;

struct Options {
    std::string role;
    std::string account;
    std::string other;
    std::string routerPort;
    std::string folder;
    std::string out;
    uint32_t deadlineMs = 60000;
};

bool ReadOptions(int argc, char** argv, Options& options) {
    std::map<std::string, std::string> values;
    for (int i = 1; i + 1 < argc; i += 2)
        values[argv[i]] = argv[i + 1];
    options.role = values["--role"];
    options.account = values["--account"];
    options.other = values["--other"];
    options.routerPort = values["--router-port"];
    options.folder = values["--folder"];
    options.out = values["--out"];
    if (values.contains("--deadline"))
        options.deadlineMs = static_cast<uint32_t>(std::strtoul(values["--deadline"].c_str(), nullptr, 10)) * 1000u;
    return (options.role == "host" || options.role == "guest") && !options.account.empty() &&
           !options.routerPort.empty() && !options.folder.empty() && !options.out.empty();
}

// The texts the final results are shown with.
class CPeerTexts final : public EGUIX::IStringTableAccess {
public:
    CPeerTexts() { EGUIX::SetStringTableAccess(this); }
    ~CPeerTexts() { EGUIX::SetStringTableAccess(nullptr); }
    CPeerTexts(const CPeerTexts&) = delete;
    CPeerTexts& operator=(const CPeerTexts&) = delete;

    const char* GetText(const char* key) override {
        const auto it = m_texts.find(key);
        return it == m_texts.end() ? nullptr : it->second.c_str();
    }

private:
    std::map<std::string, std::string> m_texts = {
        {"networkvexlink/lobbyplayerroomname", "%s's room"},
        {"NetworkVexlink/ErrorMatch_Success", "The match result was recorded."},
        {"NetworkVexlink/ErrorMatch_Won", "%s won (%d points)."},
        {"NetworkVexlink/ErrorMatch_Lost", "%s lost (%d points)."},
        {"NetworkVexlink/ErrorMatch_Neutral", "%s: no result."},
    };
};

// The menu's script state: the account option and the callbacks the session calls.
class CPeerMenu {
public:
    explicit CPeerMenu(const std::string& account) : m_state(EScr::CreateLuaState(nullptr, false)) {
        const std::string script = "account = '" + account + "'\n" + R"lua(
            final = ""
            lobbyError = ""
            function MPMenu_ApplicationAccess_GetGlobalString(key)
                if key == "Config\\Vexlink\\Account" then return account end
                return ""
            end
            function MPGame_ApplicationCallback_PGChatMessage(text) final = final .. text end
            function MPMenu_ApplicationCallback_VexlinkCriticalErrorOccured(text, detail)
                lobbyError = text .. " " .. detail
            end
        )lua";
        EScr::DoString(m_state, script.c_str());
        GetLuaCallbackSink()->SetLuaState(CLuaCallbackSink::MenuState, m_state);
    }
    ~CPeerMenu() {
        GetLuaCallbackSink()->SetLuaState(CLuaCallbackSink::MenuState, nullptr);
        EScr::CloseLuaState(m_state);
    }
    CPeerMenu(const CPeerMenu&) = delete;
    CPeerMenu& operator=(const CPeerMenu&) = delete;

    std::string Text(const char* name) const {
        lua_getglobal(m_state, name);
        const std::string value = lua_isstring(m_state, -1) ? lua_tostring(m_state, -1) : "";
        lua_pop(m_state, 1);
        return value;
    }

private:
    EScr::CLuaState* m_state;
};

class CPeer {
public:
    explicit CPeer(const Options& options) : m_options(options), m_record(options.out) {}

    bool Run() {
        CreateManager();
        if (!GetManager() || !GetManager()->LogInConnect() || !GetManager()->LogInStart())
            return Fail("log-in not sent");
        if (!Until([] { return GetManager()->GetState() != CManager::StateLoggingIn; }) ||
            GetManager()->GetState() != CManager::StateLoggedIn || !GetManager()->LobbyStart())
            return Fail("no log-in");
        if (!Until([&] { return Client().GetLobbyState() == LobbyStateInLobby && Find("Lobby") >= 0; }))
            return Fail("no lobby");
        if (!Client().EnterGroup(Find("Lobby")) ||
            !Until([&] { return Client().GetLobbyState() == LobbyStateInLobby && Client().GetCurrentGroupId() != 0; }))
            return Fail("lobby not entered");
        Write("lobby " + std::to_string(Client().GetCurrentGroupId()));
        if (!(m_options.role == "host" ? Host() : Guest()))
            return false;
        if (!Until([&] { return Client().IsGameStarted(); }))
            return Fail("game not started");
        Write("started " + std::to_string(Client().GetLobbyState()));
        int32_t address[4] = {};
        if (!Client().GetRoomHostAddress(Client().GetIndexOfCurrentGroup(), 1, address))
            return Fail("no room address");
        Write("host-address " + std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
              std::to_string(address[2]) + "." + std::to_string(address[3]));
        return Match();
    }

private:
    CGameServiceClientClass& Client() { return *GetManager()->GetClient(); }

    bool Host() {
        if (!Client().CreateRoom(false) || !Until([&] { return Client().IsInRoom(); }))
            return Fail("room not created");
        Write(std::string("room ") + Client().GetGroupName(Client().GetIndexOfCurrentGroup()));
        if (!Client().SetInitialMatchInfo(MatchStateWillStart, 0))
            return Fail("no match info");
        // The game starts once the guest is in the room.
        if (!Until([&] { return RoomUsers() == 2; }))
            return Fail("the guest did not come");
        return Client().StartGame() || Fail("game start not sent");
    }

    bool Guest() {
        int32_t room = -1;
        if (!Until([&] {
                for (int32_t i = 0; i < Client().GetGroupCount() && room < 0; ++i)
                    if (Client().IsRoom(i))
                        room = i;
                return room >= 0;
            }))
            return Fail("no room listed");
        if (!Client().EnterGroup(room) || !Until([&] { return Client().IsInRoom(); }))
            return Fail("room not joined");
        Write(std::string("room ") + Client().GetGroupName(Client().GetIndexOfCurrentGroup()));
        return Client().SetInitialMatchInfo(MatchStateWillTakePart, 0) || Fail("no match info");
    }

    bool Match() {
        if (!Until([&] {
                const int32_t state = Client().GetMatchState();
                return (state == MatchStateRunningStarter || state == MatchStateRunningParticipant) &&
                       Client().GetMatchPlayerCount() == 2;
            }))
            return Fail("match not running");
        Write("match " + std::to_string(Client().GetMatchState()));
        // The host won; each reports both players.
        const bool hostWon = m_options.role == "host";
        const std::string& host = hostWon ? m_options.account : m_options.other;
        const std::string& guest = hostWon ? m_options.other : m_options.account;
        if (!Client().SetSingleResult(host.c_str(), 25, 1) || !Client().SetSingleResult(guest.c_str(), -25, 0))
            return Fail("results not set");
        if (!Until([&] { return Client().GetLobbyState() == LobbyStateGameFinished; }))
            return Fail("no score answer");
        Write("finished " + std::to_string(Client().GetLobbyState()));
        Client().OutputFinalResult();
        std::string text = m_menu.Text("final");
        for (char& c : text)
            if (c == '\n')
                c = '|';
        Write("final " + text);
        return true;
    }

    int32_t Find(const char* name) {
        for (int32_t i = 0; i < Client().GetGroupCount(); ++i)
            if (std::strcmp(Client().GetGroupName(i), name) == 0)
                return i;
        return -1;
    }

    int32_t RoomUsers() {
        ExtAlloc::vector<int32_t> users;
        return Client().GetCurrentUsers(users) ? static_cast<int32_t>(users.size()) : 0;
    }

    // Updates the manager until `done`, a lobby error or the deadline.
    bool Until(const std::function<bool()>& done) {
        for (;;) {
            if (!GetManager() || GetManager()->GetState() == CManager::StateError)
                return false;
            if (done())
                return true;
            if (GetManager()->GetClient() && Client().GetLobbyState() == LobbyStateError)
                return false;
            if (Win32::GetTickCount() - m_start > m_options.deadlineMs)
                return false;
            GetManager()->Update();
            Win32::Sleep(2);
        }
    }

    bool Fail(const char* what) {
        Write(std::string("failed ") + what + " " + m_menu.Text("lobbyError"));
        return false;
    }

    void Write(const std::string& line) {
        m_record << line << '\n';
        m_record.flush();
    }

    Options m_options;
    std::ofstream m_record;
    CPeerMenu m_menu{m_options.account};
    CPeerTexts m_texts;
    uint32_t m_start = Win32::GetTickCount();
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ReadOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: vexlinkpeer --role host|guest --account NAME --other NAME --router-port P "
                             "--folder DIR --out FILE [--deadline SECONDS]\n");
        return 2;
    }
    setenv("QN_REGISTRY_DIR", options.folder.c_str(), 1);
    std::ofstream(options.folder + "/config.ini") << "[Servers]\nRouterIP0=127.0.0.1\nRouterPort0="
                                                  << options.routerPort << "\n";
    CreateApplicationInfo("en", "1.0", "Ashgrove");
    GetApplicationInfo()->SetConfigFolder(options.folder.c_str());
    bool done = false;
    {
        CPeer peer(options);
        done = peer.Run();
        DestroyManager();
    }
    DestroyApplicationInfo();
    return done ? 0 : 1;
}
