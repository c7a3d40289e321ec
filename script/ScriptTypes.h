#pragma once

// The script types by name only, for headers that pass script states around
// without calling Lua. A script state is Lua's own state, so that native
// script functions have the form Lua calls.
struct lua_State;

namespace EScr {

using CLuaState = ::lua_State;
class ILuaDebugger;
class CLuaStateRecord;

}  // namespace EScr
