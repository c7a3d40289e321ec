/*
 * Binds native functions, numbers and strings into global script tables and remembers which tables
 * belong to the system. Static records link themselves into lists, and RegisterLuaFunctionList
 * later walks a list for one state. The table setters share SetTableField, which leaves the stack
 * as it found it, and descriptions go to the state's record when there is one. The list of system
 * table names is shared by all states, and the globals writer consults it to leave those tables
 * out of a save.
 */
#include "script/LuaFunctionEntry.h"

#include "core/IDManager.h"
#include "core/TextFunctions.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"

#include <algorithm>

namespace EScr {

namespace {

std::vector<std::string>& SystemNames() {
    // A local static is built on first use, so names can be added from static initialisers
    // whatever order they run in.
    static std::vector<std::string> names;
    return names;
}

// Pushes the global table of that name, making it (and listing its name as a
// system table) when the global is not a table.
void PushGlobalTable(CLuaState* L, const char* table) {
    lua_getglobal(L, table);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    RegisterSystemGlobalName(table);
}

// Sets table[key] to the value `pushValue` pushes; the global table is made
// when missing.
template <class PushValue>
void SetTableField(CLuaState* L, const char* table, const char* key, PushValue pushValue) {
    PushGlobalTable(L, table);
    lua_pushstring(L, key);
    pushValue();
    lua_settable(L, -3);
    // Stores a newly made table under its global name, replacing a value that was not a table; an
    // existing table is just written back to where it was.
    lua_setglobal(L, table);
}

void RecordDescription(CLuaState* L, const char* table, const char* name, const char* description) {
    if (CLuaStateRecord* record = GetLuaStateRecord(L))
        record->SetDescription(table, name, description);
}

}  // namespace

CLuaFunctionEntry::CLuaFunctionEntry(CLuaFunctionEntry*& head, const char* table, const char* name,
                                     LuaFunction function)
    : table(table), name(name), function(function) {
    PushLuaFunctionEntry(head, this);
}

CLuaFunctionEntry::CLuaFunctionEntry(CLuaFunctionEntry*& head, const char* table, const char* name,
                                     LuaFunction function, const char* description)
    : table(table), name(name), function(function), description(description) {
    PushLuaFunctionEntry(head, this);
}

void PushLuaFunctionEntry(CLuaFunctionEntry*& head, CLuaFunctionEntry* entry) {
    if (!entry)
        return;
    entry->next = head;
    head = entry;
}

void RegisterLuaFunctionList(CLuaFunctionEntry* head, CLuaState* L, const char* tableOverride) {
    if (!L)
        return;
    // When two records fill the same table field, the one linked first wins: linking A and then B
    // gives the list B, A, so A is bound last and overwrites B.
    for (CLuaFunctionEntry* entry = head; entry; entry = entry->next) {
        const char* table = tableOverride ? tableOverride : entry->table;
        if (table)
            RegisterTableFunction(L, table, entry->name, entry->function, entry->description);
    }
}

void RegisterTableFunction(CLuaState* L, const char* table, const char* name, LuaFunction function,
                           const char* description) {
    SetTableField(L, table, name, [&] { lua_pushcclosure(L, function, 0); });
    RecordDescription(L, table, name, description);
}

void RegisterTableFunctionWithUpvalue(CLuaState* L, const char* table, const char* name, LuaFunction function,
                                      void* object) {
    SetTableField(L, table, name, [&] {
        // Lua keeps the bare pointer and does not own the object, so the object must outlive the
        // function.
        lua_pushlightuserdata(L, object);
        lua_pushcclosure(L, function, 1);
    });
}

void RegisterGlobalFunction(CLuaState* L, const char* name, LuaFunction function) {
    lua_pushcclosure(L, function, 0);
    lua_setglobal(L, name);
}

void SetTableNumber(CLuaState* L, const char* table, const char* key, int value, const char* description) {
    if (!L)
        return;
    SetTableField(L, table, key, [&] { lua_pushnumber(L, value); });
    if (description)
        RecordDescription(L, table, key, description);
}

void SetTableString(CLuaState* L, const char* table, const char* key, const char* text, const char* description) {
    if (!L)
        return;
    // lua_pushstring turns a null text into nil, which removes the key from the table.
    SetTableField(L, table, key, [&] { lua_pushstring(L, text); });
    if (description)
        RecordDescription(L, table, key, description);
}

void RegisterIDTable(CLuaState* L, const char* table, const QN::IIDManager* manager) {
    if (!L || !table || table[0] == '\0' || !manager)
        return;
    // Ids are published from 1 up; id 0 gets no key.
    for (uint32_t id = 1; id < manager->GetCount(); ++id) {
        const char* name = manager->GetNameByID(id);
        if (!name)
            continue;
        char key[2048];
        QN::StrCopy(key, sizeof key, name);
        // Names that differ just in these characters share a key and the higher id stays: with 3
        // for a/b and 7 for a_b, the field a_b ends as 7.
        QN::StrReplaceChar(key, '/', '_');
        QN::StrReplaceChar(key, '\\', '_');
        SetTableNumber(L, table, key, static_cast<int>(id), nullptr);
    }
    RegisterSystemGlobalName(table);
}

void RegisterSystemGlobalName(const char* name) {
    if (name && !IsSystemGlobalName(name))
        SystemNames().emplace_back(name);
}

const std::vector<std::string>& GetSystemGlobalNames() {
    // This refers to the live list, so a later registration can move the strings and invalidate
    // iterators into it.
    return SystemNames();
}

bool IsSystemGlobalName(const char* name) {
    const std::vector<std::string>& names = SystemNames();
    return name && std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace EScr
