#pragma once

#include "script/ScriptTypes.h"

#include <string>
#include <vector>

namespace QN {
class IIDManager;
}

namespace EScr {

// A native script function: takes the state, answers the number of results pushed.
using LuaFunction = int (*)(CLuaState*);

// A static registration record of a native script function. Records live for
// the whole run and are linked at the front of their list by static
// initialisers, so a list runs in the reverse of its link order.
struct CLuaFunctionEntry {
    CLuaFunctionEntry* next = nullptr;
    const char* table = nullptr;  // null: the list is registered under a table given then
    const char* name = nullptr;
    LuaFunction function = nullptr;
    const char* description = nullptr;

    CLuaFunctionEntry() = default;
    // Fills table, name and function and links the record at the front of `head`.
    CLuaFunctionEntry(CLuaFunctionEntry*& head, const char* table, const char* name, LuaFunction function);
    CLuaFunctionEntry(CLuaFunctionEntry*& head, const char* table, const char* name, LuaFunction function,
                      const char* description);
};

// Links a record at the front of a list; a null entry is ignored.
void PushLuaFunctionEntry(CLuaFunctionEntry*& head, CLuaFunctionEntry* entry);
// Binds every record of a list into its table (or into tableOverride when not
// null); a null state does nothing.
void RegisterLuaFunctionList(CLuaFunctionEntry* head, CLuaState* L, const char* tableOverride);

// table[name] = function (the global table is made when it is not a table)
// and the description recorded under "table::name". The stack is kept.
void RegisterTableFunction(CLuaState* L, const char* table, const char* name, LuaFunction function,
                           const char* description);
// As RegisterTableFunction, with one light-userdata upvalue holding object
// (read back at lua_upvalueindex(1)) and no description.
void RegisterTableFunctionWithUpvalue(CLuaState* L, const char* table, const char* name, LuaFunction function,
                                      void* object);
// The global name = function.
void RegisterGlobalFunction(CLuaState* L, const char* name, LuaFunction function);
void SetTableNumber(CLuaState* L, const char* table, const char* key, int value, const char* description);
void SetTableString(CLuaState* L, const char* table, const char* key, const char* text, const char* description);
// Publishes the names of an id manager as numbers (table[name] = id), with
// "/" and "\" in names read as "_". The table name becomes a system table
// name even when the manager has no names.
void RegisterIDTable(CLuaState* L, const char* table, const QN::IIDManager* manager);

// The names of the global tables the system made itself (never saved); each
// name is listed once.
void RegisterSystemGlobalName(const char* name);
const std::vector<std::string>& GetSystemGlobalNames();
bool IsSystemGlobalName(const char* name);

}  // namespace EScr
