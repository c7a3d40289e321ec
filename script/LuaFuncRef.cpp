/*
 * Keeps script functions callable from native code through registry references that are taken
 * late. A new name only marks the object dirty, and a new state also gives the old reference back;
 * the next Call then resolves through the virtual TakeReference, which the derived classes answer
 * with a global lookup or with compiled text. SetLuaState keeps the object's state pointer and its
 * listing in the state's record in step.
 */
#include "script/LuaFuncRef.h"

#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/LuaValues.h"
#include "script/ScriptRun.h"

namespace EScr {

CLuaFuncRef::CLuaFuncRef(CLuaState* L) {
    // TakeReference is virtual and not yet overridden while the base is being built, so the lookup
    // is left to the first call.
    SetLuaState(L);
}

CLuaFuncRef::~CLuaFuncRef() {
    SetLuaState(nullptr);
}

void CLuaFuncRef::SetName(const char* text) {
    m_name = text ? text : "";
    m_dirty = true;
}

void CLuaFuncRef::Release() {
    if (m_state && m_ref >= 0)
        luaL_unref(m_state, LUA_REGISTRYINDEX, m_ref);
    m_ref = NoRef;
    m_dirty = true;
}

void CLuaFuncRef::SetLuaState(CLuaState* L) {
    if (m_state) {
        // The reference must be given back while m_state still names the registry it came from.
        Release();
        if (CLuaStateRecord* record = GetLuaStateRecord(m_state))
            record->RemoveFunctionRef(this);
        m_state = nullptr;
    }
    if (L) {
        if (CLuaStateRecord* record = GetLuaStateRecord(L)) {
            record->AddFunctionRef(this);
            m_state = L;
        }
    }
    m_dirty = true;
}

void CLuaFuncRef::Resolve() {
    Release();
    if (m_state)
        m_ref = TakeReference();
    // Cleared even when nothing was found, so a missing function is not looked up again until
    // something marks the object dirty.
    m_dirty = false;
}

bool CLuaFuncRef::Call(int argumentCount, int resultCount) {
    if (!m_state)
        return false;
    CLuaState* L = m_state;
    if (m_dirty)
        Resolve();
    if (m_ref < 0) {
        lua_pop(L, argumentCount);
        return false;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1 + argumentCount);
        return false;
    }
    // The function was pushed above its arguments but lua_pcall wants it below them: with two
    // arguments, a b f becomes f a b.
    if (argumentCount > 0)
        lua_insert(L, -1 - argumentCount);
    int result = lua_pcall(L, argumentCount, resultCount, 0);
    if (result == 0)
        return true;
    ReportScriptError(L, result, nullptr);
    return false;
}

bool CLuaFuncRef::CallWithNumber(double x) {
    if (!m_state)
        return false;
    lua_pushnumber(m_state, x);
    return Call(1, 0);
}

int32_t CLuaFuncRef::CallReturningInt(int argumentCount) {
    CLuaState* L = m_state;
    if (!Call(argumentCount, 1))
        return 0;
    int32_t value = 0;
    // lua_isnumber also accepts text that reads as a number, so a returned string "12" gives 12.
    if (lua_type(L, -1) == LUA_TBOOLEAN)
        value = lua_toboolean(L, -1) ? 1 : 0;
    else if (lua_isnumber(L, -1))
        value = LuaNumberToInt(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return value;
}

CLuaFuncRefGlobal::CLuaFuncRefGlobal(CLuaState* L, const char* name) : CLuaFuncRef(L) {
    SetName(name);
}

int CLuaFuncRefGlobal::TakeReference() {
    if (m_name.empty())
        return NoRef;
    CLuaState* L = GetLuaState();
    lua_pushlstring(L, m_name.data(), m_name.size());
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return NoRef;
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

CLuaFuncRefCommand::CLuaFuncRefCommand(CLuaState* L, const char* text, int32_t value) : CLuaFuncRef(L), m_value(value) {
    SetName(text);
}

int CLuaFuncRefCommand::TakeReference() {
    if (m_name.empty())
        return NoRef;
    CLuaState* L = GetLuaState();
    int result = lua_qn_loadtext(L, m_name.data(), m_name.size(), nullptr);
    if (result != 0) {
        ReportScriptError(L, result, nullptr);
        return NoRef;
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

}  // namespace EScr
