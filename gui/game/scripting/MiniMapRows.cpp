// The rows that steer the minimap. Each does nothing while no minimap
// widget exists, except "ToggleMinimapDebug", whose flag belongs to the
// process.
#include "gui/game/scripting/ScriptRowHelpers.h"

#include "gui/game/MiniMap.h"
#include "gui/game/scripting/GuiScriptLists.h"

#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace GGUI::MiniMapRows {

namespace {

using namespace ScriptRows;

// Flips a static flag of CMiniMap, so no instance is looked up.
int ToggleMinimapDebug(EScr::CLuaState*) {
    Enter();
    CMiniMap::SetDebugMode(!CMiniMap::IsDebugMode());
    return 0;
}

// Argument 1 switches the signals on or off; it is read before the widget is looked up, and
// dropped if there is none.
int EnableBattleSignals(EScr::CLuaState* L) {
    Enter();
    const bool on = FlagArg(L, 1);
    if (CMiniMap* miniMap = CMiniMap::GetInstance())
        miniMap->EnableBattleSignals(on);
    return 0;
}

int SetMiniMapMode(EScr::CLuaState* L) {
    Enter();
    const int32_t mode = IntArg(L, 1);
    CMiniMap* miniMap = CMiniMap::GetInstance();
    // Only modes 0, 1 and 2 pass. A call with 3 or -1 leaves the present mode as it is instead of
    // being clamped.
    if (miniMap && mode >= 0 && mode <= 2)
        miniMap->SetMode(mode);
    return 0;
}

// Despite the broad name it only refreshes the fog; the terrain has its own row,
// RebuildMinimapTerrain.
int ResetMiniMap(EScr::CLuaState*) {
    Enter();
    if (CMiniMap* miniMap = CMiniMap::GetInstance())
        miniMap->RefreshFog();
    return 0;
}

int RebuildMinimapTerrain(EScr::CLuaState*) {
    Enter();
    if (CMiniMap* miniMap = CMiniMap::GetInstance())
        miniMap->RebuildTerrain();
    return 0;
}

// Hands the script's string to the widget as it was read, with no check of its own.
int MiniMapDebug_SetText(EScr::CLuaState* L) {
    Enter();
    const char* text = EScr::LuaGetString(L, 1);
    if (CMiniMap* miniMap = CMiniMap::GetInstance())
        miniMap->SetDebugText(text);
    return 0;
}

// Below 0 toggles, 0 clears, anything else sets.
int MiniMap_SetRenderFogOfWar(EScr::CLuaState* L) {
    Enter();
    // With the fog drawn, -1 turns it off and a second -1 turns it on again; 5 has the same effect
    // as 1.
    const int32_t value = IntArg(L, 1);
    if (CMiniMap* miniMap = CMiniMap::GetInstance())
        miniMap->SetRenderFogOfWar(value < 0 ? !miniMap->GetRenderFogOfWar() : value != 0);
    return 0;
}

// Picks at compile time which minimap call Signal makes, so three rows share one way of reading
// arguments.
enum class ESignal { Script, Pulse, Marker };

// x, y, a colour code, and a fourth argument that is read and not used.
template <ESignal Which>
int Signal(EScr::CLuaState* L) {
    Enter();
    const float x = FloatArg(L, 1);
    const float y = FloatArg(L, 2);
    // The script's code is translated before use: 1 is sent on as 2. An unknown code such as 9
    // becomes 0 and the signal is still made.
    const int32_t color = MiniMapSignalKind(IntArg(L, 3));
    IntArg(L, 4);
    CMiniMap* miniMap = CMiniMap::GetInstance();
    if (!miniMap)
        return 0;
    // The branches not chosen are discarded at compile time, so each instance holds a single call.
    // A new ESignal value without its own branch would end up as a marker.
    if constexpr (Which == ESignal::Script)
        miniMap->AddScriptSignal(x, y, color);
    else if constexpr (Which == ESignal::Pulse)
        miniMap->CreatePulse(x, y, color);
    else
        miniMap->CreateMarker(x, y, color);
    return 0;
}

// A pulse is named by its position alone, so the script passes x and y again; no handle comes back
// from CreateMinimapPulse.
int DestroyMinimapPulse(EScr::CLuaState* L) {
    Enter();
    const float x = FloatArg(L, 1);
    const float y = FloatArg(L, 2);
    if (CMiniMap* miniMap = CMiniMap::GetInstance())
        miniMap->DestroyPulse(x, y);
    return 0;
}

}  // namespace

}  // namespace GGUI::MiniMapRows

namespace GGUI {

// Run last by BuildGameList, so with pushing at the front these rows head the game list,
// DestroyMinimapPulse first of all.
void AddMiniMapRows(EScr::CLuaFunctionEntry*& head) {
    using namespace MiniMapRows;
    const char* const gui = ScriptRows::GuiTable;
    static EScr::CLuaFunctionEntry rows[] = {
        {head, gui, "ToggleMinimapDebug", &ToggleMinimapDebug},
        {head, gui, "EnableBattleSignals", &EnableBattleSignals},
        {head, gui, "SetMiniMapMode", &SetMiniMapMode},
        {head, gui, "ResetMiniMap", &ResetMiniMap},
        {head, gui, "RebuildMinimapTerrain", &RebuildMinimapTerrain},
        {head, gui, "MiniMapDebug_SetText", &MiniMapDebug_SetText},
        {head, gui, "MiniMap_SetRenderFogOfWar", &MiniMap_SetRenderFogOfWar},
        {head, gui, "ScriptSignal", &Signal<ESignal::Script>},
        {head, gui, "CreateMinimapPulse", &Signal<ESignal::Pulse>},
        {head, gui, "CreateMinimapMarker", &Signal<ESignal::Marker>},
        {head, gui, "DestroyMinimapPulse", &DestroyMinimapPulse},
    };
    (void)rows;
}

}  // namespace GGUI
