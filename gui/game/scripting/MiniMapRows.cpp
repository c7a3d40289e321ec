// The rows that steer the minimap. They read their arguments and do nothing
// while the game has no minimap; its signal rows will take their kinds
// through GGUI::MiniMapSignalKind.
#include "gui/game/scripting/ScriptRowHelpers.h"

#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace GGUI::MiniMapRows {

namespace {

using namespace ScriptRows;

int ReadsSwitch(EScr::CLuaState* L) {
    Enter();
    FlagArg(L, 1);
    return 0;
}

int ReadsNumber(EScr::CLuaState* L) {
    Enter();
    IntArg(L, 1);
    return 0;
}

int ReadsText(EScr::CLuaState* L) {
    Enter();
    EScr::LuaGetString(L, 1);
    return 0;
}

int ReadsNothing(EScr::CLuaState*) {
    Enter();
    return 0;
}

// x, y, kind, and a fourth argument that is read and not used.
int Signal(EScr::CLuaState* L) {
    Enter();
    FloatArg(L, 1);
    FloatArg(L, 2);
    IntArg(L, 3);
    IntArg(L, 4);
    return 0;
}

int DestroyMinimapPulse(EScr::CLuaState* L) {
    Enter();
    FloatArg(L, 1);
    FloatArg(L, 2);
    return 0;
}

}  // namespace

}  // namespace GGUI::MiniMapRows

namespace GGUI {

void AddMiniMapRows(EScr::CLuaFunctionEntry*& head) {
    using namespace MiniMapRows;
    const char* const gui = ScriptRows::GuiTable;
    static EScr::CLuaFunctionEntry rows[] = {
        {head, gui, "ToggleMinimapDebug", &ReadsNothing},
        {head, gui, "EnableBattleSignals", &ReadsSwitch},
        {head, gui, "SetMiniMapMode", &ReadsNumber},
        {head, gui, "ResetMiniMap", &ReadsNothing},
        {head, gui, "RebuildMinimapTerrain", &ReadsNothing},
        {head, gui, "MiniMapDebug_SetText", &ReadsText},
        {head, gui, "MiniMap_SetRenderFogOfWar", &ReadsSwitch},
        {head, gui, "ScriptSignal", &Signal},
        {head, gui, "CreateMinimapPulse", &Signal},
        {head, gui, "CreateMinimapMarker", &Signal},
        {head, gui, "DestroyMinimapPulse", &DestroyMinimapPulse},
    };
    (void)rows;
}

}  // namespace GGUI
