#pragma once

#include "script/LuaCompat.h"

#include <chrono>

// Limits of the harnesses' script states, their own: the game's states run without them.
namespace QnFuzz {

// Memory a harness state may hold.
constexpr size_t ScriptMemoryLimit = 16u << 20;
// Instructions a harness state may run per input.
constexpr int ScriptInstructionLimit = 200000;
// Time a harness state may run per input: library functions (string.rep in a loop) work
// without counting instructions.
constexpr std::chrono::milliseconds ScriptTimeLimit{100};

namespace detail {

constexpr int HookEvery = 1000;

inline std::chrono::steady_clock::time_point& StartTime() {
    static std::chrono::steady_clock::time_point start;
    return start;
}

inline void CountHook(lua_State* L, lua_Debug*) {
    // The count lives in the registry, so each state keeps its own.
    lua_pushlightuserdata(L, reinterpret_cast<void*>(&detail::CountHook));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const lua_Number run = lua_tonumber(L, -1) + HookEvery;
    lua_pop(L, 1);
    lua_pushlightuserdata(L, reinterpret_cast<void*>(&detail::CountHook));
    lua_pushnumber(L, run);
    lua_rawset(L, LUA_REGISTRYINDEX);
    if (run > ScriptInstructionLimit) {
        luaL_error(L, "instruction limit reached");
    }
    if (std::chrono::steady_clock::now() - StartTime() > ScriptTimeLimit) {
        luaL_error(L, "time limit reached");
    }
}

}  // namespace detail

// Sets the memory ceiling and a count hook that stops the script at the instruction or time limit.
inline void LimitScriptState(lua_State* L) {
    lua_qn_setmemorylimit(L, ScriptMemoryLimit);
    detail::StartTime() = std::chrono::steady_clock::now();
    lua_sethook(L, &detail::CountHook, LUA_MASKCOUNT, detail::HookEvery);
}

}  // namespace QnFuzz
