/*
 * Tests the loading progress, which counts steps and calls the Lua global
 * GameCallback_UpdateProgressBar on each step if it is a function. The first test uses objects of
 * its own; the second goes through the shared instance and the free functions, up to a step after
 * its destruction.
 */
#include "Main/Framework/LoadingProgress.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"

#include <gtest/gtest.h>

namespace {

// Reads a number and leaves the Lua stack as it was; a missing global gives 0.
double Global(EScr::CLuaState* L, const char* name) {
    lua_getglobal(L, name);
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

TEST(LoadingProgress, StepWithoutTheCallbackOnlyCounts) {
    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, false);
    ASSERT_NE(L, nullptr);
    Framework::CLoadingProgress progress([L] { return L; });
    progress.Reset();
    progress.Step();
    EXPECT_EQ(progress.GetStepCount(), 1);
    // A global that is no function is not called either.
    ASSERT_EQ(luaL_dostring(L, "GameCallback_UpdateProgressBar = 5"), 0);
    progress.Step();
    EXPECT_EQ(progress.GetStepCount(), 2);
    EXPECT_GT(progress.GetLastStepTime(), 0.0);

    // A getter that returns no Lua state must not stop the counting.
    Framework::CLoadingProgress withoutState([] { return static_cast<EScr::CLuaState*>(nullptr); });
    withoutState.Step();
    EXPECT_EQ(withoutState.GetStepCount(), 1);
    EScr::CloseLuaState(L);
}

TEST(LoadingProgress, StepCallsTheProgressBarCallback) {
    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, false);
    ASSERT_NE(L, nullptr);
    // Each call adds 1 plus its number of arguments. Two steps giving 2 therefore prove two calls
    // without arguments; one argument each would give 4.
    ASSERT_EQ(luaL_dostring(L, "calls = 0 function GameCallback_UpdateProgressBar(...) calls = calls + 1 + "
                               "select('#', ...) end"),
              0);
    Framework::CreateLoadingProgress([L] { return L; });
    Framework::CLoadingProgress* progress = Framework::CLoadingProgress::GetInstance();
    ASSERT_NE(progress, nullptr);
    Framework::StepLoadingProgress();
    Framework::StepLoadingProgress();
    EXPECT_EQ(progress->GetStepCount(), 2);
    EXPECT_EQ(Global(L, "calls"), 2.0);
    progress->Reset();
    EXPECT_EQ(progress->GetStepCount(), 0);
    Framework::DestroyLoadingProgress();
    EXPECT_EQ(Framework::CLoadingProgress::GetInstance(), nullptr);
    Framework::StepLoadingProgress();
    EXPECT_EQ(Global(L, "calls"), 2.0);
    EScr::CloseLuaState(L);
}

}  // namespace
