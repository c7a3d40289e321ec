/*
 * Publishes the display's native functions to scripts under the table "Display". A constant array
 * pairs each script name with its function; on first use the array is turned into a linked list of
 * static records, and registration hands that list to a script state. The list is built once and
 * shared by later calls, so the same records serve each state they are installed in. To add a
 * function, declare it in DisplayLuaRows.h, define it beside the others and add a row to the
 * array.
 */
#include "display/scripting/DisplayLuaFunctions.h"

#include "display/RenderSettings.h"
#include "display/scripting/DisplayLuaRows.h"
#include "script/LuaFunctionEntry.h"

#include <iterator>

namespace ED {

namespace {

// One script name and the function behind it. The rows are constexpr and so exist before any
// dynamic initialisation runs, which lets the list be built from them that early.
struct SRow {
    // Points to a string literal, so the records can keep the pointer without copying or freeing
    // the text.
    const char* name;
    // Several names may share one function: "SetRenderDecalsShadows", "SetRenderShadows" and
    // "ShadowsSetMethod" all work on SwitchDecalsShadowsOff, so the last call among them wins. For
    // a switch row the template arguments choose the bit and its sense: a bit named "...Off" keeps
    // the default, while one named "...On" has to pass true, or the script's numbers would act the
    // wrong way round.
    EScr::LuaFunction function;
};

// The rows in the table's order.
constexpr SRow Rows[] = {
    {"SetUserOptionRenderOcclusionEffect", &DisplayLua::SetUserOptionRenderOcclusionEffect},
    {"SetUserOptionRenderShadowMapSize", &DisplayLua::SetUserOptionRenderShadowMapSize},
    {"SetUserOptionRenderTerrainQuality", &DisplayLua::SetUserOptionRenderTerrainQuality},
    {"SetProgramOptionRenderIceReflections", &DisplayLua::SetProgramOptionRenderIceReflections},
    {"SetProgramOptionRenderOcclusionEffect", &DisplayLua::SetProgramOptionRenderOcclusionEffect},
    {"SetProgramOptionRenderShadows", &DisplayLua::SetProgramOptionRenderShadows},
    {"SynchronizerSetNumberOfFrames", &DisplayLua::SynchronizerSetNumberOfFrames},
    {"InitializePlayerColors", &DisplayLua::InitializePlayerColors},
    {"SetPlayerColorMapping", &DisplayLua::SetPlayerColorMapping},
    {"GfxSetCloneSkyBox", &DisplayLua::GfxSetCloneSkyBox},
    {"GfxSetSetSkyBox", &DisplayLua::GfxSetSetSkyBox},
    {"DbgSetModelTerrainColorPortions", &DisplayLua::DbgSetModelTerrainColorPortions},
    {"GfxSetCloneLightParams", &DisplayLua::GfxSetCloneLightParams},
    {"GfxSetSetLightParams", &DisplayLua::GfxSetSetLightParams},
    {"SetRenderDecals", &DisplayLua::SetRenderSwitchRow<SwitchDecalsOff>},
    {"SetRenderDecalsAtomics", &DisplayLua::SetRenderSwitchRow<SwitchDecalsAtomicsOff>},
    {"SetRenderDecalsDoodads", &DisplayLua::SetRenderSwitchRow<SwitchDecalsDoodadsOff>},
    {"SetRenderDecalsShadows", &DisplayLua::SetRenderSwitchRow<SwitchDecalsShadowsOff>},
    {"SetRenderDecalsSelections", &DisplayLua::SetRenderSwitchRow<SwitchDecalsSelectionsOff>},
    {"SetRenderEffects", &DisplayLua::SetRenderSwitchRow<SwitchEffectsOff>},
    {"SetRenderFogOfWar", &DisplayLua::SetRenderSwitchRow<SwitchFogOfWarOff>},
    {"SetRenderLandscape", &DisplayLua::SetRenderSwitchRow<SwitchLandscapeOff>},
    {"SetRenderLandscapeFogOfWar", &DisplayLua::SetRenderSwitchRow<SwitchLandscapeFogOfWarOff>},
    {"SetRenderLandscapeTerrain", &DisplayLua::SetRenderSwitchRow<SwitchLandscapeTerrainOff>},
    {"SetRenderLandscapeTerrainLayers1", &DisplayLua::SetRenderSwitchRow<SwitchTerrainLayers1Off>},
    {"SetRenderLandscapeTerrainLayers2", &DisplayLua::SetRenderSwitchRow<SwitchTerrainLayers2Off>},
    {"SetRenderLandscapeTerrainLayers3", &DisplayLua::SetRenderSwitchRow<SwitchTerrainLayers3Off>},
    {"SetRenderLandscapeWater", &DisplayLua::SetRenderSwitchRow<SwitchLandscapeWaterOff>},
    {"SetRenderObjects", &DisplayLua::SetRenderSwitchRow<SwitchObjectsOff>},
    {"SetRenderObjectsNonAlpha", &DisplayLua::SetRenderSwitchRow<SwitchObjectsNonAlphaOff>},
    {"SetRenderObjectsAlphaBlendPass", &DisplayLua::SetRenderSwitchRow<SwitchObjectsAlphaBlendOff>},
    {"SetRenderObjectsAlphaTestPass", &DisplayLua::SetRenderSwitchRow<SwitchObjectsAlphaTestOff>},
    {"SetRenderParticles", &DisplayLua::SetRenderSwitchRow<SwitchParticlesOff>},
    {"SetRenderSky", &DisplayLua::SetRenderSwitchRow<SwitchSkyOff>},
    {"SetRenderFog", &DisplayLua::SetRenderSwitchRow<SwitchFogOn, true>},
    {"SetRenderInvisibleObjects", &DisplayLua::SetRenderSwitchRow<SwitchInvisibleObjectsOn, true>},
    {"SetRenderLandscapeDebugInfo", &DisplayLua::SetRenderSwitchRow<SwitchLandscapeDebugInfoOn, true>},
    {"SetRenderUpdateMorphAnim", &DisplayLua::SetRenderSwitchRow<SwitchMorphAnimUpdateOff>},
    {"SetRenderUpdateParticles", &DisplayLua::SetRenderSwitchRow<SwitchParticlesUpdateOff>},
    {"SetRenderUseGfxSets", &DisplayLua::SetRenderSwitchRow<SwitchGfxSetsOff>},
    {"SetRenderUseOrnamentalItemsSystem", &DisplayLua::SetRenderSwitchRow<SwitchOrnamentalItemsSystemOff>},
    {"SetRenderShadows", &DisplayLua::SetRenderSwitchRow<SwitchDecalsShadowsOff>},
    {"SetRenderTerrain", &DisplayLua::SetRenderSwitchRow<SwitchLandscapeTerrainOff>},
    {"SetRenderWater", &DisplayLua::SetRenderSwitchRow<SwitchLandscapeWaterOff>},
    {"SetFarClipPlaneMinAndMax", &DisplayLua::SetFarClipPlaneMinAndMax},
    {"SetFogColor", &DisplayLua::SetFogColor},
    {"SetFogStartAndEnd", &DisplayLua::SetFogStartAndEnd},
    {"SetIceStatusIsCalculateFromSnowStatus", &DisplayLua::SetIceStatusIsCalculateFromSnowStatus},
    {"SetIceStatusCalculationCoefficients", &DisplayLua::SetIceStatusCalculationCoefficients},
    {"SetSnowStatus", &DisplayLua::SetSnowStatus},
    {"SetSnowStatusVelocity", &DisplayLua::SetSnowStatusVelocity},
    {"SetIceStatus", &DisplayLua::SetIceStatus},
    {"SetSkyBoxZOffset", &DisplayLua::SetSkyBoxZOffset},
    {"GfxSetCloneFogParams", &DisplayLua::GfxSetCloneFogParams},
    {"GfxSetCloneSnowStatus", &DisplayLua::GfxSetCloneSnowStatus},
    {"GfxSetSetFogParams", &DisplayLua::GfxSetSetFogParams},
    {"GfxSetSetSnowStatus", &DisplayLua::GfxSetSetSnowStatus},
    {"DbgSetCalcVisibilityBits", &DisplayLua::DbgSetCalcVisibilityBits},
    {"DbgShadowMapGetLightBBox", &DisplayLua::DbgShadowMapGetLightBBox},
    {"GetDistanceToCamera", &DisplayLua::GetDistanceToCamera},
    {"LoadAllModels", &DisplayLua::LoadAllModels},
    {"ReloadAllTerrainTextures", &DisplayLua::ReloadAllTerrainTextures},
    {"ReloadEffect", &DisplayLua::ReloadEffect},
    {"ShadowsSetMethod", &DisplayLua::SetRenderSwitchRow<SwitchDecalsShadowsOff>},
    {"SetGammaRamp", &DisplayLua::SetGammaRamp},
    {"GfxSetCloneRainEffectStatus", &DisplayLua::GfxSetCloneRainEffectStatus},
    {"GfxSetSetRainEffectStatus", &DisplayLua::GfxSetSetRainEffectStatus},
    {"GfxSetCloneSnowEffectStatus", &DisplayLua::GfxSetCloneSnowEffectStatus},
    {"GfxSetSetSnowEffectStatus", &DisplayLua::GfxSetSetSnowEffectStatus},
    {"DbgDumpLoopCounters", &DisplayLua::DbgDumpLoopCounters},
    {"SetDaylightFP", &DisplayLua::SetDaylightFP},
    {"SetGlobalLightAmbient", &DisplayLua::SetGlobalLightAmbient},
    {"SetGlobalLightDiffuse", &DisplayLua::SetGlobalLightDiffuse},
    {"SetGlobalLightDirection", &DisplayLua::SetGlobalLightDirection},
    {"DbgDestroyAllOrnamentalItemsRegions", &DisplayLua::DbgDestroyAllOrnamentalItemsRegions},
    {"SetEffectOption", &DisplayLua::SetEffectOption},
    {"ModifySharedBoolEffectParameterByName", &DisplayLua::ModifySharedBoolEffectParameterByName},
    {"DbgSetDepthBias32", &DisplayLua::DbgSetDepthBias32},
};

// Copies the rows into list records and links them, returning the head. It has to run only once,
// since a second run would push records that are already linked; GetDisplayLuaFunctionList sees to
// that by keeping the result in a static.
EScr::CLuaFunctionEntry* BuildList() {
    // Static because the list links these very records and is used long after this function has
    // returned. The size follows the rows, so a new row needs no change here.
    static EScr::CLuaFunctionEntry entries[std::size(Rows)];
    EScr::CLuaFunctionEntry* head = nullptr;
    for (size_t i = 0; i < std::size(Rows); ++i) {
        entries[i].name = Rows[i].name;
        entries[i].function = Rows[i].function;
        entries[i].description = "";
        // Pushes at the front and moves head to the new record. After the loop the head is the
        // last row, "DbgSetDepthBias32", and the first row, "SetUserOptionRenderOcclusionEffect",
        // ends the list.
        EScr::PushLuaFunctionEntry(head, &entries[i]);
    }
    return head;
}

// Fills the list before main.
[[maybe_unused]] const bool s_listFilled = GetDisplayLuaFunctionList() != nullptr;

}  // namespace

// Whoever calls first causes the list to be built, be it s_listFilled above or the static
// initialiser of another source file, so callers do not depend on the order in which source files
// are initialised.
EScr::CLuaFunctionEntry* GetDisplayLuaFunctionList() {
    // A local static is initialised exactly once, even when threads make the first call together.
    // The pointer is const, but the records it leads to can still be changed by callers.
    static EScr::CLuaFunctionEntry* const head = BuildList();
    return head;
}

void RegisterDisplayLuaFunctions(EScr::CLuaState* state) {
    // The null test comes before the list is handed on, so the registration call is reached only
    // with a state.
    if (state)
        EScr::RegisterLuaFunctionList(GetDisplayLuaFunctionList(), state, DisplayTable);
}

}  // namespace ED
