/*
 * Turns the globals of a Lua state into sorted text lines. ListGlobals walks the globals once,
 * noting which entries are tables, and then walks each of those tables without going deeper.
 * ListGlobalValues is a separate walk that keeps only simple values under a name prefix. Each walk
 * leaves the key on the stack and pops only the value, because lua_next needs the key to find the
 * next entry.
 */
#include "script/ScriptListing.h"

#include "core/Log.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace EScr {

namespace {

constexpr size_t LineSize = 2048;
constexpr size_t KeySize = 1024;

// The key at index -2 as text without converting it in place (lua_next needs it unchanged).
std::string KeyText(CLuaState* L) {
    // lua_tostring would turn a number key into a string on the stack and upset the walk, so only
    // true strings go through it. Keys of other types, such as booleans, give an empty name.
    if (lua_type(L, -2) == LUA_TSTRING)
        return lua_tostring(L, -2);
    if (lua_type(L, -2) == LUA_TNUMBER) {
        char number[64];
        std::snprintf(number, sizeof number, LUA_NUMBER_FMT, lua_tonumber(L, -2));
        return number;
    }
    return "";
}

std::string TypeName(CLuaState* L, int index) {
    // "function" becomes "fun", "number" becomes "num" and "table" becomes "tab".
    return std::string(lua_typename(L, lua_type(L, index))).substr(0, 3);
}

// Lists the table on top of the stack; at the top level also collects the
// names of its tables.
void ListTable(CLuaState* L, const char* table, std::vector<std::string>& lines,
               std::vector<std::string>* subTables) {
    CLuaStateRecord* record = GetLuaStateRecord(L);
    std::vector<std::string> own;
    lua_pushnil(L);
    // The table sits at -2 here because the previous key, or the first nil, lies on top of it.
    while (lua_next(L, -2)) {
        std::string name = KeyText(L);
        std::string type = TypeName(L, -1);
        char key[KeySize];
        // Descriptions are looked up as "Table::Name" inside a table and as the bare name at the
        // top level.
        if (table && table[0] != '\0')
            std::snprintf(key, sizeof key, "%s::%s", table, name.c_str());
        else
            std::snprintf(key, sizeof key, "%s", name.c_str());
        const char* description = record ? record->GetDescription(key) : nullptr;
        char line[LineSize];
        if (!description)
            std::snprintf(line, sizeof line, "[%3s]  %s\n", type.c_str(), name.c_str());
        else if (lua_isfunction(L, -1))
            std::snprintf(line, sizeof line, "[%3s]  %s\n         %s\n", type.c_str(), name.c_str(), description);
        else
            std::snprintf(line, sizeof line, "[%3s]  %-40s  %s\n", type.c_str(), name.c_str(), description);
        own.emplace_back(line);
        // ListGlobals fetches these tables again by string, so a table under a number key is left
        // out.
        if (subTables && lua_istable(L, -1) && lua_type(L, -2) == LUA_TSTRING)
            subTables->push_back(name);
        lua_pop(L, 1);
    }
    // Sorting before appending keeps each table's lines together. As a line starts with its type,
    // "[fun]" entries come before "[num]" and "[tab]" ones.
    std::sort(own.begin(), own.end());
    lines.insert(lines.end(), own.begin(), own.end());
}

}  // namespace

std::vector<std::string> ListGlobals(CLuaState* L) {
    std::vector<std::string> lines;
    std::vector<std::string> tables;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    ListTable(L, "", lines, &tables);
    std::sort(tables.begin(), tables.end());
    for (const std::string& name : tables) {
        lua_pushstring(L, name.c_str());
        lua_rawget(L, -2);
        // Passing no subTables here ends the descent, so a table that refers to itself or to the
        // globals cannot cause an endless walk.
        if (lua_istable(L, -1))
            ListTable(L, name.c_str(), lines, nullptr);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return lines;
}

void DumpGlobals(CLuaState* L) {
    for (const std::string& line : ListGlobals(L))
        QN::LogWrite(line.c_str());
}

std::vector<std::string> ListGlobalValues(CLuaState* L, const char* prefix) {
    std::vector<std::string> lines;
    size_t prefixLength = prefix ? std::strlen(prefix) : 0;
    lua_pushnil(L);
    // The pseudo-index reaches the globals without pushing them, so there is no table to pop
    // afterwards.
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        std::string name = KeyText(L);
        // With prefix "ab" the name "abc" matches but "ab" does not. A null prefix accepts every
        // name that is not empty.
        if (name.size() > prefixLength && name.compare(0, prefixLength, prefix ? prefix : "") == 0) {
            std::string type = TypeName(L, -1);
            char line[LineSize] = "";
            switch (lua_type(L, -1)) {
            case LUA_TBOOLEAN:
                std::snprintf(line, sizeof line, "%s [%3s] '%d'\n", name.c_str(), type.c_str(), lua_toboolean(L, -1));
                break;
            case LUA_TNUMBER:
                std::snprintf(line, sizeof line, "%s [%3s] '%g'\n", name.c_str(), type.c_str(), lua_tonumber(L, -1));
                break;
            case LUA_TSTRING:
                std::snprintf(line, sizeof line, "%s [%3s] '%s'\n", name.c_str(), type.c_str(), lua_tostring(L, -1));
                break;
            // Tables, functions and the other types leave the line empty, which keeps them out of
            // the result.
            default:
                break;
            }
            if (line[0] != '\0')
                lines.emplace_back(line);
        }
        lua_pop(L, 1);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace EScr
