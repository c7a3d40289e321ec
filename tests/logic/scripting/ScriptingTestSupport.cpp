/*
 * Helpers that look into a Lua state or run a short chunk in it and answer in plain C++ values.
 * The lookups fetch a global table first; Run and Eval compile a string, call it protected and
 * turn a Lua error into text. Each function leaves the stack as high as it found it, so calls can
 * be mixed in any order.
 */
#include "ScriptingTestSupport.h"

#include "script/LuaCompat.h"

#include <cmath>
#include <cstdio>

namespace ScriptingTest {

bool IsTableFunction(EScr::CLuaState* L, const char* table, const char* name) {
    lua_getglobal(L, table);
    bool found = false;
    // The field is read only from a table: indexing nil would raise a Lua error outside a
    // protected call.
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, name);
        found = lua_isfunction(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return found;
}

bool HasGlobalTable(EScr::CLuaState* L, const char* table) {
    lua_getglobal(L, table);
    const bool found = lua_istable(L, -1);
    lua_pop(L, 1);
    return found;
}

double TableNumber(EScr::CLuaState* L, const char* table, const char* key) {
    lua_getglobal(L, table);
    double value = -1.0;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, key);
        if (lua_isnumber(L, -1))
            value = lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return value;
}

std::string Run(EScr::CLuaState* L, const std::string& chunk) {
    // A failed load or call leaves its message on the stack, popped once copied; a success leaves
    // nothing, as no results are asked for.
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        return error;
    }
    return "";
}

std::string Eval(EScr::CLuaState* L, const std::string& expression) {
    // Results are counted from this height: "1, 2.5, nil" puts three values above it and gives
    // "1,2.5,nil".
    const int base = lua_gettop(L);
    const std::string chunk = "return " + expression;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "test") != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        std::string error = "error: " + std::string(lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
        lua_settop(L, base);
        return error;
    }
    std::string text;
    for (int i = base + 1; i <= lua_gettop(L); ++i) {
        if (i > base + 1)
            text += ",";
        switch (lua_type(L, i)) {
        case LUA_TNUMBER: {
            const double value = lua_tonumber(L, i);
            char buffer[64];
            // Whole numbers are written out in full, where %g would turn 1234567 into 1.23457e+06.
            if (value == std::floor(value) && std::fabs(value) < 1e15)
                std::snprintf(buffer, sizeof buffer, "%.0f", value);
            else
                std::snprintf(buffer, sizeof buffer, "%g", value);
            text += buffer;
            break;
        }
        case LUA_TBOOLEAN:
            text += lua_toboolean(L, i) ? "true" : "false";
            break;
        case LUA_TSTRING:
            text += lua_tostring(L, i);
            break;
        default:
            text += lua_typename(L, lua_type(L, i));
        }
    }
    lua_settop(L, base);
    return text;
}

}  // namespace ScriptingTest
