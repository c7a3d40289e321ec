/*
 * Lua bindings that copy or set the numbered status sets of the rain and snow effects. Each
 * binding picks its effect through the game display and hands it to one of two shared helpers,
 * which read the arguments and accept a null effect.
 */
#include "display/scripting/DisplayLuaRows.h"

#include "core/PlatformUtils.h"
#include "display/GameDisplay.h"
#include "display/GlobalEffects.h"
#include "script/LuaValues.h"

namespace ED::DisplayLua {

namespace {

using EScr::LuaGetFloat;
using EScr::LuaGetInt;

// Every lookup for rain or snow passes through here, so the floating-point mode is set before
// either effect is touched.
GD::CGlobalEffects* WeatherEffects() {
    QN::SetFloatingPointMode();
    GD::CDDisplay* display = GD::GetDisplay();
    return display ? display->GetGlobalEffects() : nullptr;
}

GD::CGlobalEffect* RainEffect() {
    GD::CGlobalEffects* effects = WeatherEffects();
    return effects ? effects->GetRain() : nullptr;
}

GD::CGlobalEffect* SnowEffect() {
    GD::CGlobalEffects* effects = WeatherEffects();
    return effects ? effects->GetSnow() : nullptr;
}

// (to, from): the effect refuses negative sets itself.
int CloneEffectStatus(GD::CGlobalEffect* effect, EScr::CLuaState* L) {
    // The null test lives here so that the four bindings can pass on their lookup unchecked;
    // without an effect the arguments are not read.
    if (effect)
        effect->CloneStatus(LuaGetInt(L, 1), LuaGetInt(L, 2));
    return 0;
}

// (set, a, b, c)
int SetEffectStatus(GD::CGlobalEffect* effect, EScr::CLuaState* L) {
    if (effect)
        effect->SetStatus(LuaGetInt(L, 1), {{LuaGetFloat(L, 2), LuaGetFloat(L, 3), LuaGetFloat(L, 4)}});
    return 0;
}

}  // namespace

int GfxSetCloneRainEffectStatus(EScr::CLuaState* L) {
    return CloneEffectStatus(RainEffect(), L);
}

int GfxSetSetRainEffectStatus(EScr::CLuaState* L) {
    return SetEffectStatus(RainEffect(), L);
}

int GfxSetCloneSnowEffectStatus(EScr::CLuaState* L) {
    return CloneEffectStatus(SnowEffect(), L);
}

int GfxSetSetSnowEffectStatus(EScr::CLuaState* L) {
    return SetEffectStatus(SnowEffect(), L);
}

}  // namespace ED::DisplayLua
