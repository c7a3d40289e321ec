/*
 * Calls two registered script functions under an altered SSE mode and checks the mode and Lua
 * stack afterwards.
 */
#include "logic/game/FloatingPointScriptRecords.h"
#include "script/LuaCompat.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaState.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

namespace {

// The functions exist in their tables, answer nothing and leave the
// game's floating-point mode whatever the caller left.
TEST(FloatingPointScriptRecords, SetTheModeAndAnswerNothing) {
    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, false);
    EScr::RegisterLuaFunctionList(GGL::FloatingPointScriptRecords(), L, nullptr);
    const unsigned int saved = _mm_getcsr();
    for (const char* call : {"return Display.SetSnowStatusVelocity(2.5)", "return GUI.LockVillageCenters(true)"}) {
        // Rounding and flush-to-zero differ from the expected mode, so a function that leaves the
        // mode alone fails the test.
        _mm_setcsr(_MM_MASK_MASK | _MM_ROUND_TOWARD_ZERO | _MM_FLUSH_ZERO_ON);
        const int top = lua_gettop(L);
        ASSERT_EQ(luaL_dostring(L, call), 0) << call;
        const unsigned int mode = _mm_getcsr();
        // Restored before the checks, so they run in the usual mode.
        _mm_setcsr(saved);
        EXPECT_EQ(lua_gettop(L), top) << call;
        // The low six bits are sticky exception flags, which arithmetic may set, so they are
        // masked out.
        EXPECT_EQ(mode & ~0x3Fu, static_cast<unsigned int>(_MM_MASK_MASK | _MM_ROUND_NEAREST)) << call;
    }
    EScr::CloseLuaState(L);
}

}  // namespace
