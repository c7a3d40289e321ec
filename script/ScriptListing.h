#pragma once

#include "script/ScriptTypes.h"

#include <string>
#include <vector>

namespace EScr {

// The development listing of a state's globals: one line per entry with its
// three-letter type, name and description, sorted, then each global table
// one level deep. Answers the lines in order.
std::vector<std::string> ListGlobals(CLuaState* L);
// Writes that listing to the log.
void DumpGlobals(CLuaState* L);
// The boolean, number and string globals whose name starts with prefix (and
// is longer), one sorted line each.
std::vector<std::string> ListGlobalValues(CLuaState* L, const char* prefix);

}  // namespace EScr
