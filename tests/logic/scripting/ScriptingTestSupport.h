#pragma once

#include "script/ScriptTypes.h"

#include <string>

namespace ScriptingTest {

// Lua helpers of the script table tests.
bool IsTableFunction(EScr::CLuaState* L, const char* table, const char* name);
bool HasGlobalTable(EScr::CLuaState* L, const char* table);
// table[key] as a number; -1 when missing.
double TableNumber(EScr::CLuaState* L, const char* table, const char* key);
// Runs the chunk; "" when it ran, else the error.
std::string Run(EScr::CLuaState* L, const std::string& chunk);
// Runs "return <expression>" and answers the results joined by ","; numbers
// as integers when whole, booleans as true/false, nil as nil. Errors as "error: ...".
std::string Eval(EScr::CLuaState* L, const std::string& expression);

}  // namespace ScriptingTest
