/*
 * Wraps the Lua stack calls that native functions use to read arguments and push results, and
 * fills script tables as lists. Integers read from scripts go through LuaNumberToInt, so no script
 * number can make the conversion undefined.
 */
#include "script/LuaValues.h"

#include "script/LuaCompat.h"

#include <cmath>
#include <limits>

namespace EScr {

int32_t LuaNumberToInt(double value) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    // The limits are tested before the cast because casting an out-of-range double is undefined.
    // 3000000000 gives 2147483647, and -2.7 passes both tests and becomes -2.
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool LuaIsNumber(CLuaState* L, int index) {
    return lua_isnumber(L, index) != 0;
}

bool LuaIsString(CLuaState* L, int index) {
    return lua_isstring(L, index) != 0;
}

bool LuaIsTable(CLuaState* L, int index) {
    return lua_type(L, index) == LUA_TTABLE;
}

int32_t LuaGetInt(CLuaState* L, int index) {
    return LuaNumberToInt(lua_tonumber(L, index));
}

float LuaGetFloat(CLuaState* L, int index) {
    return static_cast<float>(lua_tonumber(L, index));
}

const char* LuaGetString(CLuaState* L, int index) {
    // A number is turned into a string in its stack slot, which upsets lua_next if that slot holds
    // the key of a traversal. The pointer holds only while Lua still keeps the string.
    return lua_tostring(L, index);
}

void* LuaGetUserData(CLuaState* L, int index) {
    return lua_touserdata(L, index);
}

bool LuaGetBool(CLuaState* L, int index) {
    return lua_toboolean(L, index) != 0;
}

void LuaPushInt(CLuaState* L, int32_t value) {
    lua_pushnumber(L, value);
}

void LuaPushDouble(CLuaState* L, double value) {
    lua_pushnumber(L, value);
}

void LuaPushString(CLuaState* L, const char* text) {
    lua_pushstring(L, text);
}

void LuaPushBool(CLuaState* L, uint8_t value) {
    lua_pushboolean(L, value != 0);
}

int LuaGetTop(CLuaState* L) {
    return lua_gettop(L);
}

bool LuaCheckStack(CLuaState* L, size_t count) {
    // Far above what the stack allows; keeps the int conversion defined.
    constexpr size_t Limit = 1u << 20;
    return count <= Limit && lua_checkstack(L, static_cast<int>(count)) != 0;
}

// Each value pushed later would shift what a relative index means, so it is made absolute here: -1
// with three values on the stack becomes 3. Pseudo-indices, at or below LUA_REGISTRYINDEX, stay as
// they are.
CTableParamManipulator::CTableParamManipulator(CLuaState* L, int tableIndex)
    : m_state(L), m_tableIndex(tableIndex < 0 && tableIndex > LUA_REGISTRYINDEX ? lua_gettop(L) + tableIndex + 1
                                                                               : tableIndex) {}

void CTableParamManipulator::StoreTop() {
    // Counting first makes the first key 1. The raw store pops the value and runs no metamethod.
    ++m_count;
    lua_rawseti(m_state, m_tableIndex, m_count);
}

void CTableParamManipulator::PushNumber(double x) {
    lua_pushnumber(m_state, x);
    StoreTop();
}

}  // namespace EScr
