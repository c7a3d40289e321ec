#pragma once

#include "script/ScriptTypes.h"

namespace EScr {
struct CLuaFunctionEntry;
}

// The script table "Display": its static list of function records. Every
// row sets the floating-point mode first, reads its arguments by position (a
// missing argument or one that is no number reads 0, integers are
// truncated), does nothing while the display service it needs does not
// exist and returns nothing ("GetDistanceToCamera" returns one number, 0
// then). None raises a script error.
namespace ED {

inline constexpr const char* DisplayTable = "Display";

// The records, filled before main; the list runs in the reverse of the table's order.
EScr::CLuaFunctionEntry* GetDisplayLuaFunctionList();
// Installs every record into the table "Display" of the state; a null state does nothing.
void RegisterDisplayLuaFunctions(EScr::CLuaState* state);

}  // namespace ED
