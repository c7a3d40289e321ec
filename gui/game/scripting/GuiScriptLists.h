#pragma once

#include <cstdint>

namespace EScr {
struct CLuaFunctionEntry;
}

// The two static lists of the table "GUI". The game list holds the game's
// rows (selection, states, commands, feedback, notes, windows, minimap); the
// menu list only the statistics window's rows, the table's whole content in
// the main menu. Both are filled before main and live for the whole run.
namespace GGUI {

inline constexpr uint32_t GameGuiRowCount = 137;
inline constexpr uint32_t MenuGuiRowCount = 3;

EScr::CLuaFunctionEntry* GetGameGuiFunctionList();
EScr::CLuaFunctionEntry* GetMenuGuiFunctionList();

// The kind of minimap signal a script's kind stands for: 0 gives 4, 1 gives
// 2, 2 gives 3, anything else 0.
int32_t MiniMapSignalKind(int32_t scriptKind);

}  // namespace GGUI
