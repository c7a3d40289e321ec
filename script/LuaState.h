#pragma once

#include "script/LuaStateRecord.h"

namespace EScr {

// Creates a script state: the base, string, math and table libraries only,
// the record attached, the debugger told (when given), and the globals
// "error", "getfenv", "dofile", "loadfile", "loadstring", "pcall", "print",
// "require" and "setfenv" replaced by a stub that reads its arguments and
// returns nothing; "load" is not there. Scripts can load no code of their own,
// and a script calling a stub goes on. Null when Lua cannot make a
// state. The caller registers its tables and closes it with CloseLuaState.
CLuaState* CreateLuaState(ILuaDebugger* debugger, bool reportErrors);
// Tells the debugger, detaches every function reference, frees the record
// and closes the state. A null state does nothing.
void CloseLuaState(CLuaState* L);

// The state's record, or null.
CLuaStateRecord* GetLuaStateRecord(CLuaState* L);
void SetLuaStateRecord(CLuaState* L, CLuaStateRecord* record);

// Makes every function reference of the state look its function up again
// before its next call (after a script file redefined functions).
void MarkFunctionRefsDirty(CLuaState* L);
// The memory in use and the collector's threshold, both in kilobytes.
void GetGCCounts(CLuaState* L, int* count, int* threshold);

}  // namespace EScr
