// chatpeer: one player of the online session in a process of its own, for
// the chat's loopback test against onlinesim. It logs in with the real
// manager and service client, starts the lobby, enters the first group and
// waits until the chat's channel is joined; then it writes "ready" to its
// status file and waits for the file "go" in its folder. It then offers each
// --say line to the chat as the menu's chat line does (a "/send" line is a
// private message, any other goes to the channel), and waits until --expect
// lines reached the scripts from others. Every line the scripts got is
// written to "lines.txt", one a line.
//
//   chatpeer --folder F --account NAME --script XMainMenu.lua [--say TEXT]... [--expect N] [--deadline S]
//
// The folder holds "config.ini". Exits 0 when the expected lines came, else 1.
#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/Chat.h"
#include "net/vexlink/GameServiceClient.h"
#include "net/vexlink/Lobby.h"
#include "net/vexlink/LuaCallbackSink.h"
#include "net/vexlink/Manager.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ENetworkVexlink;

struct Options {
    std::string folder, account, script;
    std::vector<std::string> say;
    int expect = 0;
    double deadline = 30.0;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--folder")
            o.folder = value;
        else if (key == "--account")
            o.account = value;
        else if (key == "--script")
            o.script = value;
        else if (key == "--say")
            o.say.emplace_back(value);
        else if (key == "--expect")
            o.expect = std::atoi(value);
        else if (key == "--deadline")
            o.deadline = std::atof(value);
        else
            return false;
    }
    return !o.folder.empty() && !o.account.empty() && !o.script.empty();
}

double Clock() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int Count(EScr::CLuaState* L) {
    lua_getglobal(L, "count");
    const int count = lua_isnumber(L, -1) ? static_cast<int>(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    return count;
}

std::string Lines(EScr::CLuaState* L) {
    lua_getglobal(L, "lines");
    const std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return text;
}

class CPeer {
public:
    explicit CPeer(const Options& options) : m_options(options), m_end(Clock() + options.deadline) {}

    bool Run(EScr::CLuaState* L) {
        CreateManager();
        CManager* manager = GetManager();
        if (!manager || !manager->LogInConnect() || !manager->LogInStart())
            return Fail("log-in could not start");
        if (!Until([&] { return manager->GetState() != CManager::StateLoggingIn; }) ||
            manager->GetState() != CManager::StateLoggedIn)
            return Fail("not logged in");
        CGameServiceClientClass& client = *manager->GetClient();
        if (!manager->LobbyStart() || !Until([&] { return client.GetLobbyState() == LobbyStateInLobby; }))
            return Fail("no lobby");
        if (!Until([&] { return client.GetGroupCount() > 0; }) || !client.EnterGroup(0))
            return Fail("no group to enter");
        if (!Until([&] { return client.GetLobbyState() == LobbyStateInLobby && client.CanSend(); }))
            return Fail("the chat's channel was not joined");
        std::ofstream(Path("status.txt")) << "ready\n";
        if (!Until([&] { return std::filesystem::exists(Path("go")); }))
            return Fail("no go");
        for (const std::string& text : m_options.say)
            if (!ParseSendCommand(text))
                client.SendToChannel(text.c_str());
        const int own = static_cast<int>(m_options.say.size());
        const bool got = Until([&] { return Count(L) >= own + m_options.expect; });
        // A little longer, so that a line that should not come would be seen.
        const double settle = Clock() + 0.5;
        Until([&] { return Clock() > settle; });
        std::ofstream(Path("lines.txt")) << Lines(L);
        return got || Fail("the expected lines did not come");
    }

private:
    std::string Path(const char* name) const { return (std::filesystem::path(m_options.folder) / name).string(); }

    bool Until(const std::function<bool()>& done) {
        while (Clock() < m_end) {
            if (CManager* manager = GetManager())
                manager->Update();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    bool Fail(const char* why) {
        std::fprintf(stderr, "chatpeer %s: %s\n", m_options.account.c_str(), why);
        return false;
    }

    Options m_options;
    double m_end;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: chatpeer --folder F --account NAME --script XMainMenu.lua [--say TEXT]... "
                             "[--expect N] [--deadline S]\n");
        return 2;
    }
    CreateApplicationInfo("en", "1.0", "Ashgrove");
    GetApplicationInfo()->SetConfigFolder(options.folder.c_str());
    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, true);
    EScr::DoString(L, R"lua(
        options = {}
        GDB = {}
        function GDB.GetString(key) return type(options[key]) == "string" and options[key] or "" end
        function GDB.SetString(key, text) options[key] = text end
        function GDB.GetValue(key) return type(options[key]) == "number" and options[key] or 0 end
        function GDB.SetValue(key, value) options[key] = value end
        function GDB.IsKeyValid(key) return options[key] ~= nil end
    )lua");
    EScr::LoadScriptFile(L, options.script.c_str());
    lua_pushstring(L, options.account.c_str());
    lua_setglobal(L, "account");
    EScr::DoString(L, R"lua(
        options["Config\\Vexlink\\Account"] = account
        count = 0
        lines = ""
        function MPGame_ApplicationCallback_ReceivedVexlinkChatMessage(line, n)
            count = count + 1
            lines = lines .. line .. "\n"
        end
    )lua");
    GetLuaCallbackSink()->SetLuaState(CLuaCallbackSink::MenuState, L);
    const bool done = CPeer(options).Run(L);
    DestroyManager();
    GetLuaCallbackSink()->SetLuaState(CLuaCallbackSink::MenuState, nullptr);
    EScr::CloseLuaState(L);
    DestroyApplicationInfo();
    return done ? 0 : 1;
}
