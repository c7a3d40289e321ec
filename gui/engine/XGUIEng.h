#pragma once

#include "script/ScriptTypes.h"

namespace EScr {
struct CLuaFunctionEntry;
}

namespace EGUIX {

// The name of the GUI's script table.
inline constexpr const char* XGUIEngTable = "XGUIEng";

// The registration list of the table "XGUIEng": its rows are linked at the
// front by static initialisers in the table's order.
EScr::CLuaFunctionEntry*& GetXGUIEngFunctionList();

// The row that stands for "SetTextFromFile" in a game's script state: reads
// its two arguments and does nothing.
int IgnoreSetTextFromFile(EScr::CLuaState* L);

}  // namespace EGUIX
