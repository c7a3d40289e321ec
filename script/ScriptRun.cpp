/*
 * Compiles and runs Lua source and turns failures into messages. LoadScriptFile and RunString both
 * hand their text to RunBuffer, which informs the debugger and the state record, runs the chunk
 * and passes the result code to ReportScriptError. DoString goes straight to Lua, so its text is
 * neither recorded nor reported.
 */
#include "script/ScriptRun.h"

#include "core/ErrorReport.h"
#include "core/Log.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/ScriptFile.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace EScr {

namespace {

constexpr size_t MessageSize = 1024;

}  // namespace

void LoadScriptFile(CLuaState* L, const char* path) {
    std::vector<char> contents;
    if (!ReadScriptFile(path, contents))
        return;
    if (!contents.empty())
        RunBuffer(L, contents.data(), contents.size(), path);
}

void RunString(CLuaState* L, const char* text, const char* name) {
    if (text && text[0] != '\0')
        RunBuffer(L, text, std::strlen(text), name);
}

void RunBuffer(CLuaState* L, const char* buffer, size_t size, const char* name) {
    CLuaStateRecord* record = GetLuaStateRecord(L);
    // This comes before the check for an empty buffer, so the debugger also hears of a chunk with
    // nothing to run.
    if (record && record->Debugger())
        record->Debugger()->NewFile(L, name, buffer, size);
    if (!buffer || size == 0)
        return;
    // The source is recorded before compiling, so the record has it even when the chunk does not
    // compile.
    if (record)
        record->AddChunkSource(name, buffer, size);
    int result = lua_qn_loadtext(L, buffer, size, name);
    // Only a chunk that compiled is called. Whichever step fails leaves its error on the stack
    // top, where ReportScriptError expects it.
    if (result == 0)
        result = lua_pcall(L, 0, LUA_MULTRET, 0);
    ReportScriptError(L, result, name);
}

bool DoString(CLuaState* L, const char* text) {
    if (!L || !text)
        return false;
    return lua_dostring(L, text) == 0;
}

const char* GetScriptErrorName(int code) {
    return lua_qn_errorname(code);
}

void FormatScriptError(CLuaState* L, int code, const char* name, char* buffer, size_t size) {
    const char* codeName = GetScriptErrorName(code);
    // Numbers are formatted here rather than converted on the stack, which
    // would allocate inside Lua.
    const char* text = nullptr;
    char number[64];
    // An empty stack has no error value to look at, so the message then falls back to the chunk
    // name.
    if (lua_gettop(L) > 0) {
        if (lua_type(L, -1) == LUA_TSTRING) {
            text = lua_tostring(L, -1);
        } else if (lua_type(L, -1) == LUA_TNUMBER) {
            std::snprintf(number, sizeof number, LUA_NUMBER_FMT, lua_tonumber(L, -1));
            text = number;
        }
    }
    // For example "LUA_ERRRUN: " followed by the error text, or by the words naming the chunk when
    // the error is neither a string nor a number, or is empty.
    if (text && text[0] != '\0')
        std::snprintf(buffer, size, "%s: %s", codeName, text);
    else if (name && name[0] != '\0')
        std::snprintf(buffer, size, "%s: Error while processing \"%s\"", codeName, name);
    else
        std::snprintf(buffer, size, "%s: Error while processing unnamed buffer", codeName);
}

void ReportScriptError(CLuaState* L, int code, const char* name) {
    if (code == 0)
        return;
    char message[MessageSize];
    FormatScriptError(L, code, name, message, sizeof message);
    // Without a record each failure is logged. With one, FirstErrorReport decides by the message
    // text whether it is logged.
    CLuaStateRecord* record = GetLuaStateRecord(L);
    // The debug error report writes its own block to the log.
    if (record && record->ReportErrors())
        QN::ReportDebugError(1, nullptr, 0, nullptr, message);
    else if (!record || record->FirstErrorReport(message))
        QN::Log("Script error: %s\n", message);
    // The pop comes last because the message is built from the value on the stack.
    if (lua_gettop(L) > 0)
        lua_pop(L, 1);
}

}  // namespace EScr
