#pragma once

#include "script/ScriptTypes.h"

#include <cstddef>

namespace EScr {

// Runs a script file read through the file-system manager. A missing file
// runs nothing and reports nothing; a read error throws QN::CFileException,
// which a native script function calling this must catch before returning to Lua.
void LoadScriptFile(CLuaState* L, const char* path);
// Runs a text under a chunk name; null or empty runs nothing.
void RunString(CLuaState* L, const char* text, const char* name);
// Tells the debugger, then compiles and runs the buffer (as text only); a
// failure is reported. The chunk's own results stay on the stack.
void RunBuffer(CLuaState* L, const char* buffer, size_t size, const char* name);
// Runs a statement; answers whether it compiled and ran. Reports nothing.
bool DoString(CLuaState* L, const char* text);

// The 5.0 name of a result code ("LUA_ERRRUN", ..., "LUA_UNKNOWN").
const char* GetScriptErrorName(int code);
// The message of a failure: the name and the error on the stack top, or the
// chunk name; at most size - 1 characters. Leaves the stack as it is.
void FormatScriptError(CLuaState* L, int code, const char* name, char* buffer, size_t size);
// Logs a failure (code 0 does nothing), raises it as a debug error report
// when the state was made with the report flag, and pops the error message.
void ReportScriptError(CLuaState* L, int code, const char* name);

}  // namespace EScr
