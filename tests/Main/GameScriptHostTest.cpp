/*
 * Tests the script host on real Lua states: callbacks called by name, user scripts and their saved
 * globals, the script tables, the folder variables and the listing of globals. Each test has the
 * host create a state, runs small Lua chunks in it and closes it through the host again. Results
 * mostly come back as the integer of a Lua function that the test itself defined, because Lua
 * globals cannot be looked at from C++ directly.
 */
#include "Main/GameModes/GameScriptHost.h"
#include "Main/Services/FrameworkScriptTables.h"

#include "core/Log.h"
#include "support/TempDir.h"

#include "script/LuaCompat.h"
#include "script/LuaGlobalsWriter.h"
#include "script/LuaState.h"
#include "script/ScriptCallbacks.h"
#include "script/ScriptRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

TEST(GameScriptHost, CallsTheGameStatesCallbacks) {
    Framework::CGameScriptHost host;
    EScr::CLuaState* state = host.CreateState();
    ASSERT_TRUE(state);
    // The speed starts at 99, which no call below passes, so a callback that did not run shows.
    // Get(1) answers the call count, any other argument the speed times 10, which carries one
    // decimal through the integer result: 0.5 comes back as 5.
    ASSERT_TRUE(EScr::DoString(state,
                               "calls = 0 speed = 99 "
                               "function GameCallback_Escape() calls = calls + 1 end "
                               "function GameCallback_GameSpeedChanged(v) speed = v end "
                               "function Get(a) if a == 1 then return calls end return speed * 10 end"));
    host.Call(state, "GameCallback_Escape");
    host.Call(state, "GameCallback_Escape");
    host.Call(state, "Missing");  // nothing runs
    EXPECT_EQ(EScr::CallFunctionNumberReturningInt(state, "Get", 1), 2);
    for (double speed : {2.0, 0.5, -2.0}) {
        host.CallNumber(state, "GameCallback_GameSpeedChanged", speed);
        EXPECT_EQ(EScr::CallFunctionNumberReturningInt(state, "Get", 0), static_cast<int>(speed * 10)) << speed;
    }
    // Both start at -1, a value the checks below refuse, so they also show that the host filled
    // them in.
    int32_t count = -1, threshold = -1;
    host.GetGCCounts(state, count, threshold);
    EXPECT_GT(count, 0);
    EXPECT_GE(threshold, 0);
    EXPECT_TRUE(host.RunFile(state, "Data\\Script\\NoSuchScript.lua"));  // a missing file runs nothing
    host.CloseState(state);
}

// A game state has the game logic's functions of the display and GUI tables;
// the framework's table has its own, which sets the floating-point mode too.
// Sets an environment variable while it lives.
class CScopedEnv {
public:
    // The old value is copied before setenv, which may invalidate the pointer getenv gave. Only
    // the pointer to the name is kept, so the name must outlive the object; a literal does.
    CScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    // An unset variable and an empty one differ: the first is removed again, the second is set
    // back to empty.
    ~CScopedEnv() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The user's script runs under its name below the documents folder, so that
// the saved globals keep its functions without the user's home folder; a
// save that names the whole path (as saves did) loads as well.
TEST(GameScriptHost, SavedUserFunctionsNameTheirScriptBelowTheDocumentsFolder) {
    QNTest::TempDir home;
    const std::string documents = (home.Path() / "docs").string();
    home.WriteFile("docs/My Game/Script/UserScript.lua", "function UserAnswer() return 42 end\n");
    // Declared after the temporary folder, so the variable is restored before the folder it names
    // is deleted.
    const CScopedEnv documentsFolder("XDG_DOCUMENTS_DIR", documents);
    // Forward slashes of the documents folder and backslashes of the game's paths are mixed here,
    // while the file was written with forward slashes; the host has to find it all the same.
    const std::string path = documents + "\\My Game\\Script\\UserScript.lua";
    // The first case runs the file through the host, which shortens the name. The second runs the
    // same text under its whole path, which gives the saved globals the form of the older saves.
    const struct {
        const char* name;
        bool throughHost;
        std::string stored;
    } cases[] = {
        {"relative", true, "My Game\\Script\\UserScript.lua"},
        {"whole path", false, path},
    };
    Framework::CGameScriptHost host;
    for (const auto& c : cases) {
        EScr::CLuaState* state = host.CreateState();
        ASSERT_TRUE(state);
        if (c.throughHost) {
            EXPECT_TRUE(host.RunFile(state, path.c_str()));
        } else {
            const std::string text = "function UserAnswer() return 42 end\n";
            EScr::RunBuffer(state, text.data(), text.size(), path.c_str());
        }
        EScr::CLuaGlobalsWriter saved;
        saved.WriteGlobals(state);
        host.CloseState(state);
        // The saved data is binary and may hold zero bytes, so the string is built with its size.
        const std::string bytes(reinterpret_cast<const char*>(saved.GetBuffer()), saved.GetSize());
        EXPECT_NE(bytes.find(c.stored), std::string::npos) << c.name;
        // The short name is also the tail of the whole path, so finding it proves little by
        // itself; only the absence of the documents folder shows that the name was cut.
        if (c.throughHost)
            EXPECT_EQ(bytes.find(documents), std::string::npos) << c.name;

        // A new state has no UserAnswer of its own, so the 42 below can only come from the saved
        // globals.
        EScr::CLuaState* loaded = host.CreateState();
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(saved.ReadGlobals(loaded)) << c.name;
        EXPECT_EQ(EScr::CallFunctionNumberReturningInt(loaded, "UserAnswer", 0), 42) << c.name;
        host.CloseState(loaded);
    }
}

TEST(GameScriptHost, GameStatesHaveTheGameLogicsFunctionsOfOtherTables) {
    Framework::CGameScriptHost host;
    EScr::CLuaState* state = host.CreateState();
    ASSERT_TRUE(state);
    Framework::RegisterFrameworkScriptTables(state, true);
    // Joins the type names of three functions with the number of results that LockVillageCenters
    // returns. Three functions and no result make "functionfunctionfunction0"; a missing function
    // would put "nil" in its place or fail the call.
    ASSERT_TRUE(EScr::DoString(state,
                               "function Kinds() return type(Display.SetSnowStatusVelocity) .. type(GUI.LockVillageCenters) "
                               ".. type(Framework.OpenDemoPostScreenUrl) .. select('#', GUI.LockVillageCenters()) end"));
    lua_getglobal(state, "Kinds");
    ASSERT_EQ(lua_pcall(state, 0, 1, 0), 0);
    // The text belongs to the Lua state and is only sure to live while it is on the stack, so it
    // is compared before the pop.
    EXPECT_STREQ(lua_tostring(state, -1), "functionfunctionfunction0");
    lua_pop(state, 1);
    host.CloseState(state);
}

TEST(GameScriptHost, SetsTheFolderVariablesAndListsGlobals) {
    Framework::CGameScriptHost host;
    EScr::CLuaState* state = host.CreateState();
    ASSERT_TRUE(state);
    host.RegisterFolderVariables(state);
    host.RegisterMapFolder(state, "TestMap", "Maps\\Test");
    // Check answers the number of the first wrong variable, or 0, so a failure names its cause.
    // Four backslashes here are two in the Lua source and one in the value: folder "Maps\Test" and
    // map "TestMap" have to give "Maps\Test\TestMap\".
    ASSERT_TRUE(EScr::DoString(state,
                               "function Check() "
                               "if Folders.Map ~= 'Maps\\\\Test\\\\TestMap\\\\' then return 1 end "
                               "if Folders.Music ~= 'music\\\\' then return 2 end "
                               "if Folders.MapTools ~= 'Data\\\\Script\\\\MapTools\\\\' then return 3 end "
                               "return 0 end"));
    EXPECT_EQ(EScr::CallFunctionNumberReturningInt(state, "Check", 0), 0);

    QNTest::TempDir dir;
    const auto logPath = dir.Path() / "globals.log";
    QN::InitLog(logPath.string().c_str(), 0);
    host.ListGlobals(state);
    // Closed before the file is read, so that the whole listing is in it, and before the temporary
    // folder goes away.
    QN::CloseLogFile();
    EXPECT_NE(QNTest::ReadFile(logPath).find("Check"), std::string::npos);
    host.CloseState(state);
}

}  // namespace
