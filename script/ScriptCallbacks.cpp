/*
 * Lets native code call script functions by name and take back at most one result, as text or an
 * integer. The public functions differ mainly in their argument types; most go through CallGlobal,
 * straight or by way of CallForString or CallForInt, which looks the function up, pushes the
 * arguments and runs it protected. CallTableCFunctionReturningInt does its own lookup and joins
 * the others at Call. A result left on the stack is popped by the helper that reads it.
 */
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
    // Takes off whatever was found, nil included, so a failed lookup leaves the stack level.
    lua_pop(L, 1);
    return false;
}

// Calls the function below its arguments; a failure is reported under errorName.
bool Call(CLuaState* L, int argumentCount, int resultCount, const char* errorName) {
    // The function and its arguments are consumed either way. On failure a single error value
    // stands in their place, whatever resultCount asked for, and ReportScriptError is called with
    // it still on the stack.
    int result = lua_pcall(L, argumentCount, resultCount, 0);
    if (result == 0)
        return true;
    ReportScriptError(L, result, errorName);
    return false;
}

void CopyStringResult(CLuaState* L, char* result, size_t size) {
    // A number counts as a string here. Other types leave the buffer as it was. The copy comes
    // before the pop, since the pointer is only sure to hold while the value is on the stack.
    if (lua_isstring(L, -1))
        QN::StrCopy(result, size, lua_tostring(L, -1));
    lua_pop(L, 1);
}

// A result that isn't a number, or a string that reads as one, gives 0.
int32_t PopIntResult(CLuaState* L) {
    int32_t value = LuaNumberToInt(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return value;
}

// The overloads let CallGlobal pick the push by argument type. Each must push exactly one value,
// because the argument count passed to Lua is the number of C++ arguments.
void PushArgument(CLuaState* L, int value) {
    lua_pushnumber(L, value);
}

void PushArgument(CLuaState* L, float value) {
    lua_pushnumber(L, value);
}

void PushArgument(CLuaState* L, const char* text) {
    lua_pushstring(L, text);
}

// Calls the global function `name` with the arguments, leaving `resultCount`
// results; false when there is no such function or the call failed (reported
// under errorName).
template <class... Arguments>
bool CallGlobal(CLuaState* L, const char* name, int resultCount, const char* errorName, Arguments... arguments) {
    if (!name || !PushGlobalFunction(L, name))
        return false;
    (PushArgument(L, arguments), ...);
    // The fold above pushes from left to right, so the script function gets its parameters in the
    // order of the C++ arguments.
    return Call(L, static_cast<int>(sizeof...(arguments)), resultCount, errorName);
}

template <class... Arguments>
void CallForString(CLuaState* L, const char* name, char* result, size_t size, Arguments... arguments) {
    // Cleared before the call, so a missing function, a failed call or a result that isn't text
    // leaves an empty string instead of old contents.
    if (size > 0)
        result[0] = '\0';
    if (CallGlobal(L, name, 1, name, arguments...))
        CopyStringResult(L, result, size);
}

template <class... Arguments>
int32_t CallForInt(CLuaState* L, const char* name, Arguments... arguments) {
    // A missing function and a failed call both give 0, which the caller can't tell from a
    // function that returned 0. Failures are reported with a null error name.
    return CallGlobal(L, name, 1, nullptr, arguments...) ? PopIntResult(L) : 0;
}

}  // namespace

// Asking for zero results makes Lua drop whatever the function returns, so nothing is left to pop
// after a successful call.
void CallFunction(CLuaState* L, const char* name) {
    CallGlobal(L, name, 0, name);
}

void CallFunction2Numbers(CLuaState* L, const char* name, int a, int b) {
    CallGlobal(L, name, 0, name, a, b);
}

void CallFunction3Numbers(CLuaState* L, const char* name, int a, int b, int c) {
    CallGlobal(L, name, 0, name, a, b, c);
}

void CallFunctionStringNumber(CLuaState* L, const char* name, const char* text, int n) {
    CallGlobal(L, name, 0, name, text, n);
}

void CallFunction2Strings(CLuaState* L, const char* name, const char* text1, const char* text2) {
    CallGlobal(L, name, 0, name, text1, text2);
}

void CallFunctionStringNumberNumber(CLuaState* L, const char* name, const char* text, int a, int b) {
    CallGlobal(L, name, 0, name, text, a, b);
}

void CallFunctionStringReturningString(CLuaState* L, const char* name, const char* text, char* result, size_t size) {
    // Only the text reaches the script; the buffer and its size stay on the native side.
    CallForString(L, name, result, size, text);
}

void CallFunctionStringNumberReturningString(CLuaState* L, const char* name, const char* text, int n, char* result,
                                             size_t size) {
    CallForString(L, name, result, size, text, n);
}

int32_t CallFunctionNumberReturningInt(CLuaState* L, const char* name, int n) {
    return CallForInt(L, name, n);
}

int32_t CallFunctionFloatReturningInt(CLuaState* L, const char* name, float x) {
    // The argument stays a float, so its fraction reaches the script; only the result is cut to an
    // integer.
    return CallForInt(L, name, x);
}

int32_t CallFunctionStringReturningInt(CLuaState* L, const char* name, const char* text) {
    return CallForInt(L, name, text);
}

int32_t CallFunction2StringsNumberReturningInt(CLuaState* L, const char* name, const char* text1, const char* text2,
                                               int n) {
    return CallForInt(L, name, text1, text2, n);
}

int32_t CallFunction2NumbersReturningInt(CLuaState* L, const char* name, int a, int b) {
    return CallForInt(L, name, a, b);
}

int32_t CallTableCFunctionReturningInt(CLuaState* L, const char* table, const char* name) {
    if (!table || !name)
        return 0;
    lua_pushstring(L, table);
    // Raw reads again, here and for the field: this runs outside the protected call, and an entry
    // supplied only through a metatable isn't found.
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    // Drops the table from under the field's value, so one pop clears the stack if the check below
    // fails, and nothing stays beneath the result if the call goes ahead.
    lua_remove(L, -2);
    // Accepts native functions only; a function written in Lua under that name gives 0 without
    // being run.
    if (!lua_iscfunction(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    return Call(L, 0, 1, nullptr) ? PopIntResult(L) : 0;
}

}  // namespace EScr
