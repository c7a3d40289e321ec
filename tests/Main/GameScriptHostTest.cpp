#include "Main/GameModes/GameScriptHost.h"
#include "Main/Services/FrameworkScriptTables.h"

#include "core/Log.h"
#include "support/TempDir.h"

#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/ScriptCallbacks.h"
#include "script/ScriptRun.h"

#include <gtest/gtest.h>

namespace {

TEST(GameScriptHost, CallsTheGameStatesCallbacks) {
    Framework::CGameScriptHost host;
    EScr::CLuaState* state = host.CreateState();
    ASSERT_TRUE(state);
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
    int32_t count = -1, threshold = -1;
    host.GetGCCounts(state, count, threshold);
    EXPECT_GT(count, 0);
    EXPECT_GE(threshold, 0);
    EXPECT_TRUE(host.RunFile(state, "Data\\Script\\NoSuchScript.lua"));  // a missing file runs nothing
    host.CloseState(state);
}

// A game state has the game logic's functions of the display and GUI tables;
// the framework's table has its own, which sets the floating-point mode too.
TEST(GameScriptHost, GameStatesHaveTheGameLogicsFunctionsOfOtherTables) {
    Framework::CGameScriptHost host;
    EScr::CLuaState* state = host.CreateState();
    ASSERT_TRUE(state);
    Framework::RegisterFrameworkScriptTables(state, true);
    ASSERT_TRUE(EScr::DoString(state,
                               "function Kinds() return type(Display.SetSnowStatusVelocity) .. type(GUI.LockVillageCenters) "
                               ".. type(Framework.OpenDemoPostScreenUrl) .. select('#', GUI.LockVillageCenters()) end"));
    lua_getglobal(state, "Kinds");
    ASSERT_EQ(lua_pcall(state, 0, 1, 0), 0);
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
    QN::CloseLogFile();
    EXPECT_NE(QNTest::ReadFile(logPath).find("Check"), std::string::npos);
    host.CloseState(state);
}

}  // namespace
