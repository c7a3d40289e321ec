#pragma once

#include "script/ScriptTypes.h"

#include <cstdint>

namespace EScr {
struct CLuaFunctionEntry;
}

namespace GGUI {

class CManager;

// What every row of the table "GUI" shares: the floating-point mode, the
// manager, and arguments read by position. A missing argument or one that is
// no number reads as 0; integers are truncated (NaN reads 0, huge numbers
// saturate). Nothing here raises a script error.
namespace ScriptRows {

inline constexpr const char* GuiTable = "GUI";

// Sets the floating-point mode the rows run in; answers the manager, null while none exists.
CManager* Enter();

int32_t IntArg(EScr::CLuaState* L, int index);
// An entity id: the number taken as the unsigned 32-bit id.
uint32_t EntityArg(EScr::CLuaState* L, int index);
float FloatArg(EScr::CLuaState* L, int index);
// A flag: any number but 0 is set.
bool FlagArg(EScr::CLuaState* L, int index);

}  // namespace ScriptRows

// "ActivatePlaceBuildingState"(upgrade category) and
// "ActivatePlaceCannonState"(foundation type, cannon type): a zero does nothing.
namespace PlacementRows {
int ActivatePlaceBuildingState(EScr::CLuaState* L);
int ActivatePlaceCannonState(EScr::CLuaState* L);
}  // namespace PlacementRows

// The rows by theme, each added to the front of `head` in the order of its
// table; the lists call them once, in this order.
void AddQueryRows(EScr::CLuaFunctionEntry*& head);
void AddStateRows(EScr::CLuaFunctionEntry*& head);
void AddCommandRows(EScr::CLuaFunctionEntry*& head);
void AddFeedbackRows(EScr::CLuaFunctionEntry*& head);
void AddWindowRows(EScr::CLuaFunctionEntry*& head);
void AddMiniMapRows(EScr::CLuaFunctionEntry*& head);
void AddStatisticsRows(EScr::CLuaFunctionEntry*& head);

}  // namespace GGUI
