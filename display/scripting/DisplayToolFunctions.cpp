/*
 * Lua bindings for display tools and debugging: visibility bits, shadow map box, reloads, effect
 * options and depth bias. Each function sets the floating-point mode, finds the object it needs
 * through the display globals, the game display or the logic globals, and forwards its arguments.
 * When that object is missing the call quietly does nothing, except that the distance query still
 * pushes a number.
 */
#include "display/scripting/DisplayLuaRows.h"

#include "core/Log.h"
#include "core/PlatformUtils.h"
#include "display/DisplayBase.h"
#include "display/DisplayLogic.h"
#include "display/GameDisplay.h"
#include "display/GlobalsBase.h"
#include "display/GlobalsLogic.h"
#include "display/LandscapeRegions.h"
#include "display/VisibleEntityManager.h"
#include "display/shadow/ShadowMap.h"
#include "render/ext/EffectOptions.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "script/LuaValues.h"

#include <array>
#include <cstring>

namespace ED::DisplayLua {

namespace {

using EScr::LuaGetFloat;
using EScr::LuaGetInt;
using EScr::LuaGetString;

CGlobalsBaseEx* EnterTools() {
    QN::SetFloatingPointMode();
    return GetDisplayGlobals();
}

GD::CDDisplay* EnterGameDisplay() {
    QN::SetFloatingPointMode();
    return GD::GetDisplay();
}

// The effect system of the display's engine; null without the display.
QNRw::IEffects* CurrentEffects() {
    // Walks from the globals to the engine to its effect system. The pointer is borrowed from the
    // engine, which keeps ownership, so callers use it at once and do not store it.
    CGlobalsBaseEx* globals = EnterTools();
    return globals && globals->engine ? globals->engine->effects.get() : nullptr;
}

// A script names an effect, never a path: one component, no drive.
bool IsEffectName(const char* name) {
    // Null and empty names fail first, which also keeps null away from the string searches.
    // "Water.fx" passes, while "sub/Water.fx", "c:Water.fx" and "a..b" are refused.
    return name && *name && !std::strpbrk(name, "/\\:") && !std::strstr(name, "..");
}

}  // namespace

int DbgSetCalcVisibilityBits(EScr::CLuaState* L) {
    // The globals serve only as a test that the display exists; the setter itself is a free
    // function.
    if (EnterTools())
        SetCalcVisibilityBits(LuaGetInt(L, 1));
    return 0;
}

int DbgShadowMapGetLightBBox(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    std::array<float, 6> box{};
    // The ED:: prefix is needed: inside this namespace the unqualified name finds the Lua binding
    // itself. The box is logged only when the call reports that it was filled.
    if (ED::DbgShadowMapGetLightBBox(box))
        QN::Log("Shadow map light box: (%g, %g, %g) - (%g, %g, %g)\n", box[0], box[1], box[2], box[3], box[4],
                box[5]);
    return 0;
}

int GetDistanceToCamera(EScr::CLuaState* L) {
    // One result is pushed on every path, matching the returned 1. Without a display it is 0.0,
    // which a script cannot tell from a real distance of zero.
    GD::CDDisplay* display = EnterGameDisplay();
    const uint32_t entityId = static_cast<uint32_t>(LuaGetInt(L, 1));
    EScr::LuaPushDouble(L, display ? display->GetDistanceToCamera(entityId) : 0.0);
    return 1;
}

int LoadAllModels(EScr::CLuaState*) {
    if (GD::CDDisplay* display = EnterGameDisplay())
        display->LoadAllModels();
    return 0;
}

int DbgDumpLoopCounters(EScr::CLuaState*) {
    if (GD::CDDisplay* display = EnterGameDisplay())
        display->DbgDumpLoopCounters();
    return 0;
}

int ReloadAllTerrainTextures(EScr::CLuaState*) {
    GD::CDDisplay* display = EnterGameDisplay();
    if (display && display->GetDisplayBase())
        display->GetDisplayBase()->ReloadAllTerrainTextures();
    return 0;
}

int ReloadEffect(EScr::CLuaState* L) {
    QNRw::IEffects* effects = CurrentEffects();
    const char* name = LuaGetString(L, 1);
    if (!effects)
        return 0;
    // A refused name is logged so the script's author sees why nothing happened. The log call
    // replaces a null name with an empty string because %s must not be given null.
    if (!IsEffectName(name)) {
        QN::Log("ReloadEffect: \"%s\" is not an effect name; nothing reloaded\n", name ? name : "");
        return 0;
    }
    effects->Reload(name);
    return 0;
}

int DbgDestroyAllOrnamentalItemsRegions(EScr::CLuaState*) {
    // This function works on the logic globals, which the helpers above do not return, so it sets
    // the floating-point mode itself.
    QN::SetFloatingPointMode();
    CGlobalsLogicEx* logic = GetLogicGlobals();
    if (logic && logic->visibleEntities)
        logic->visibleEntities->DestroyAll();
    return 0;
}

int SetEffectOption(EScr::CLuaState* L) {
    QNRw::IEffects* effects = CurrentEffects();
    const char* name = LuaGetString(L, 1);
    // The options object is tested separately because an effect system may be there without one.
    if (effects && effects->GetOptions() && name)
        effects->GetOptions()->ModifyOption(name, LuaGetInt(L, 2));
    return 0;
}

int ModifySharedBoolEffectParameterByName(EScr::CLuaState* L) {
    QNRw::IEffects* effects = CurrentEffects();
    const char* name = LuaGetString(L, 1);
    if (effects && name)
        effects->ModifySharedBoolParameter(name, LuaGetInt(L, 2));
    return 0;
}

int DbgSetDepthBias32(EScr::CLuaState* L) {
    if (EnterTools())
        SetDepthBias32(LuaGetFloat(L, 1), LuaGetFloat(L, 2));
    return 0;
}

}  // namespace ED::DisplayLua
