#pragma once

// The one place that knows which Lua the scripts run on. The scripting layer
// is written against the Lua 5.0 calls; Debian ships Lua 5.1, so the calls
// that differ are mapped here:
// - lua_open creates a state with our allocator, whose user-data pointer
//   carries the one pointer-sized slot per state (lua_qn_getuserstate);
//   such a state is closed with lua_qn_close.
// - Libraries are opened through lua_qn_openlib (5.1 wants them called).
// - Result codes keep 5.1's numbers; lua_qn_errorname names them by meaning
//   with the 5.0 names.
// - lua_getgcthreshold, lua_dostring and a text-only loader.
// - lua_upvalueindex keeps its meaning; its number differs from 5.0's.
// Scripts, maps and saves are untrusted: every chunk is loaded as text, never
// as a binary chunk (5.1 does not verify bytecode).

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstddef>

#ifdef lua_open
#undef lua_open
#endif

// A new state with the per-state slot, or null when it cannot be made.
lua_State* lua_open();
// Closes a state made by lua_open and frees its slot.
void lua_qn_close(lua_State* L);
// The address of the state's pointer-sized slot; null for a state not made by lua_open.
void** lua_qn_getuserstate(lua_State* L);
// Makes allocations that would take the state's memory above `bytes` fail
// (a memory error in the script); 0, the default, sets no limit. For states
// that run text of unknown origin in tools and tests; the game sets none.
void lua_qn_setmemorylimit(lua_State* L, size_t bytes);
// Runs a library's open function (luaopen_base, ...) as 5.1 asks.
void lua_qn_openlib(lua_State* L, lua_CFunction open);

// The 5.0 name of a result code of lua_pcall, luaL_loadbuffer and friends.
const char* lua_qn_errorname(int code);

// The collector's threshold in kilobytes; 5.1 keeps it private, so this is
// the count scaled by the collector's pause (the point of the next cycle).
int lua_getgcthreshold(lua_State* L);

// luaL_loadbuffer that refuses binary chunks with LUA_ERRSYNTAX.
int lua_qn_loadtext(lua_State* L, const char* buffer, size_t size, const char* name);
// lua_load that refuses binary chunks with LUA_ERRSYNTAX.
int lua_qn_loadreader(lua_State* L, lua_Reader reader, void* data, const char* name);
// Compiles and runs a text in protected mode; answers the first non-zero result.
// A failure leaves nothing on the stack; the chunk's results stay after success.
int lua_dostring(lua_State* L, const char* text);
