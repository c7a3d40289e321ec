#include "script/ScriptCallbacks.h"

#include "core/TextFunctions.h"
#include "script/LuaCompat.h"
#include "script/LuaValues.h"
#include "script/ScriptRun.h"


namespace EScr {

namespace {

// Pushes the global function of that name; false (nothing pushed) when the
// global is not a function. Raw reads: a script's metatable on the globals
// could raise an error here, outside any protected call.
bool PushGlobalFunction(CLuaState* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_isfunction(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

// Calls the function below its arguments; a failure is reported under errorName.
bool Call(CLuaState* L, int argumentCount, int resultCount, const char* errorName) {
    int result = lua_pcall(L, argumentCount, resultCount, 0);
    if (result == 0)
        return true;
    ReportScriptError(L, result, errorName);
    return false;
}

void CopyStringResult(CLuaState* L, char* result, size_t size) {
    if (lua_isstring(L, -1))
        QN::StrCopy(result, size, lua_tostring(L, -1));
    lua_pop(L, 1);
}

int32_t PopIntResult(CLuaState* L) {
    int32_t value = LuaNumberToInt(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return value;
}

}  // namespace

void CallFunction(CLuaState* L, const char* name) {
    if (name && PushGlobalFunction(L, name))
        Call(L, 0, 0, name);
}

void CallFunction2Numbers(CLuaState* L, const char* name, int a, int b) {
    if (!name || !PushGlobalFunction(L, name))
        return;
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    Call(L, 2, 0, name);
}

void CallFunction3Numbers(CLuaState* L, const char* name, int a, int b, int c) {
    if (!name || !PushGlobalFunction(L, name))
        return;
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    lua_pushnumber(L, c);
    Call(L, 3, 0, name);
}

void CallFunctionStringNumber(CLuaState* L, const char* name, const char* text, int n) {
    if (!name || !PushGlobalFunction(L, name))
        return;
    lua_pushstring(L, text);
    lua_pushnumber(L, n);
    Call(L, 2, 0, name);
}

void CallFunction2Strings(CLuaState* L, const char* name, const char* text1, const char* text2) {
    if (!name || !PushGlobalFunction(L, name))
        return;
    lua_pushstring(L, text1);
    lua_pushstring(L, text2);
    Call(L, 2, 0, name);
}

void CallFunctionStringNumberNumber(CLuaState* L, const char* name, const char* text, int a, int b) {
    if (!name || !PushGlobalFunction(L, name))
        return;
    lua_pushstring(L, text);
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    Call(L, 3, 0, name);
}

void CallFunctionStringReturningString(CLuaState* L, const char* name, const char* text, char* result, size_t size) {
    if (size > 0)
        result[0] = '\0';
    if (!name || !PushGlobalFunction(L, name))
        return;
    lua_pushstring(L, text);
    if (Call(L, 1, 1, name))
        CopyStringResult(L, result, size);
}

void CallFunctionStringNumberReturningString(CLuaState* L, const char* name, const char* text, int n, char* result,
                                             size_t size) {
    if (size > 0)
        result[0] = '\0';
    if (!name || !PushGlobalFunction(L, name))
        return;
    lua_pushstring(L, text);
    lua_pushnumber(L, n);
    if (Call(L, 2, 1, name))
        CopyStringResult(L, result, size);
}

int32_t CallFunctionNumberReturningInt(CLuaState* L, const char* name, int n) {
    if (!name || !PushGlobalFunction(L, name))
        return 0;
    lua_pushnumber(L, n);
    return Call(L, 1, 1, nullptr) ? PopIntResult(L) : 0;
}

int32_t CallFunctionFloatReturningInt(CLuaState* L, const char* name, float x) {
    if (!name || !PushGlobalFunction(L, name))
        return 0;
    lua_pushnumber(L, x);
    return Call(L, 1, 1, nullptr) ? PopIntResult(L) : 0;
}

int32_t CallFunctionStringReturningInt(CLuaState* L, const char* name, const char* text) {
    if (!name || !PushGlobalFunction(L, name))
        return 0;
    lua_pushstring(L, text);
    return Call(L, 1, 1, nullptr) ? PopIntResult(L) : 0;
}

int32_t CallFunction2StringsNumberReturningInt(CLuaState* L, const char* name, const char* text1, const char* text2,
                                               int n) {
    if (!name || !PushGlobalFunction(L, name))
        return 0;
    lua_pushstring(L, text1);
    lua_pushstring(L, text2);
    lua_pushnumber(L, n);
    return Call(L, 3, 1, nullptr) ? PopIntResult(L) : 0;
}

int32_t CallFunction2NumbersReturningInt(CLuaState* L, const char* name, int a, int b) {
    if (!name || !PushGlobalFunction(L, name))
        return 0;
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    return Call(L, 2, 1, nullptr) ? PopIntResult(L) : 0;
}

int32_t CallTableCFunctionReturningInt(CLuaState* L, const char* table, const char* name) {
    if (!table || !name)
        return 0;
    lua_pushstring(L, table);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (!lua_iscfunction(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    return Call(L, 0, 1, nullptr) ? PopIntResult(L) : 0;
}

}  // namespace EScr
