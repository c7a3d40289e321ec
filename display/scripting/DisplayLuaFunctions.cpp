#include "display/scripting/DisplayLuaFunctions.h"

#include "display/RenderSettings.h"
#include "display/scripting/DisplayLuaRows.h"
#include "script/LuaFunctionEntry.h"

#include <iterator>

namespace ED {

namespace {

using namespace DisplayLua;

struct SRow {
    const char* name;
    EScr::LuaFunction function;
};

// The rows in the table's order.
constexpr SRow Rows[] = {
    {"SetUserOptionRenderOcclusionEffect", &SetUserOptionRenderOcclusionEffect},
    {"SetUserOptionRenderShadowMapSize", &SetUserOptionRenderShadowMapSize},
    {"SetUserOptionRenderTerrainQuality", &SetUserOptionRenderTerrainQuality},
    {"SetProgramOptionRenderIceReflections", &SetProgramOptionRenderIceReflections},
    {"SetProgramOptionRenderOcclusionEffect", &SetProgramOptionRenderOcclusionEffect},
    {"SetProgramOptionRenderShadows", &SetProgramOptionRenderShadows},
    {"SynchronizerSetNumberOfFrames", &SynchronizerSetNumberOfFrames},
    {"InitializePlayerColors", &InitializePlayerColors},
    {"SetPlayerColorMapping", &SetPlayerColorMapping},
    {"GfxSetCloneSkyBox", &GfxSetCloneSkyBox},
    {"GfxSetSetSkyBox", &GfxSetSetSkyBox},
    {"DbgSetModelTerrainColorPortions", &DbgSetModelTerrainColorPortions},
    {"GfxSetCloneLightParams", &GfxSetCloneLightParams},
    {"GfxSetSetLightParams", &GfxSetSetLightParams},
    {"SetRenderDecals", &SetRenderSwitchRow<SwitchDecalsOff>},
    {"SetRenderDecalsAtomics", &SetRenderSwitchRow<SwitchDecalsAtomicsOff>},
    {"SetRenderDecalsDoodads", &SetRenderSwitchRow<SwitchDecalsDoodadsOff>},
    {"SetRenderDecalsShadows", &SetRenderSwitchRow<SwitchDecalsShadowsOff>},
    {"SetRenderDecalsSelections", &SetRenderSwitchRow<SwitchDecalsSelectionsOff>},
    {"SetRenderEffects", &SetRenderSwitchRow<SwitchEffectsOff>},
    {"SetRenderFogOfWar", &SetRenderSwitchRow<SwitchFogOfWarOff>},
    {"SetRenderLandscape", &SetRenderSwitchRow<SwitchLandscapeOff>},
    {"SetRenderLandscapeFogOfWar", &SetRenderSwitchRow<SwitchLandscapeFogOfWarOff>},
    {"SetRenderLandscapeTerrain", &SetRenderSwitchRow<SwitchLandscapeTerrainOff>},
    {"SetRenderLandscapeTerrainLayers1", &SetRenderSwitchRow<SwitchTerrainLayers1Off>},
    {"SetRenderLandscapeTerrainLayers2", &SetRenderSwitchRow<SwitchTerrainLayers2Off>},
    {"SetRenderLandscapeTerrainLayers3", &SetRenderSwitchRow<SwitchTerrainLayers3Off>},
    {"SetRenderLandscapeWater", &SetRenderSwitchRow<SwitchLandscapeWaterOff>},
    {"SetRenderObjects", &SetRenderSwitchRow<SwitchObjectsOff>},
    {"SetRenderObjectsNonAlpha", &SetRenderSwitchRow<SwitchObjectsNonAlphaOff>},
    {"SetRenderObjectsAlphaBlendPass", &SetRenderSwitchRow<SwitchObjectsAlphaBlendOff>},
    {"SetRenderObjectsAlphaTestPass", &SetRenderSwitchRow<SwitchObjectsAlphaTestOff>},
    {"SetRenderParticles", &SetRenderSwitchRow<SwitchParticlesOff>},
    {"SetRenderSky", &SetRenderSwitchRow<SwitchSkyOff>},
    {"SetRenderFog", &SetRenderSwitchRow<SwitchFogOn, true>},
    {"SetRenderInvisibleObjects", &SetRenderSwitchRow<SwitchInvisibleObjectsOn, true>},
    {"SetRenderLandscapeDebugInfo", &SetRenderSwitchRow<SwitchLandscapeDebugInfoOn, true>},
    {"SetRenderUpdateMorphAnim", &SetRenderSwitchRow<SwitchMorphAnimUpdateOff>},
    {"SetRenderUpdateParticles", &SetRenderSwitchRow<SwitchParticlesUpdateOff>},
    {"SetRenderUseGfxSets", &SetRenderSwitchRow<SwitchGfxSetsOff>},
    {"SetRenderUseOrnamentalItemsSystem", &SetRenderSwitchRow<SwitchOrnamentalItemsSystemOff>},
    {"SetRenderShadows", &SetRenderSwitchRow<SwitchDecalsShadowsOff>},
    {"SetRenderTerrain", &SetRenderSwitchRow<SwitchLandscapeTerrainOff>},
    {"SetRenderWater", &SetRenderSwitchRow<SwitchLandscapeWaterOff>},
    {"SetFarClipPlaneMinAndMax", &SetFarClipPlaneMinAndMax},
    {"SetFogColor", &SetFogColor},
    {"SetFogStartAndEnd", &SetFogStartAndEnd},
    {"SetIceStatusIsCalculateFromSnowStatus", &SetIceStatusIsCalculateFromSnowStatus},
    {"SetIceStatusCalculationCoefficients", &SetIceStatusCalculationCoefficients},
    {"SetSnowStatus", &SetSnowStatus},
    {"SetSnowStatusVelocity", &SetSnowStatusVelocity},
    {"SetIceStatus", &SetIceStatus},
    {"SetSkyBoxZOffset", &SetSkyBoxZOffset},
    {"GfxSetCloneFogParams", &GfxSetCloneFogParams},
    {"GfxSetCloneSnowStatus", &GfxSetCloneSnowStatus},
    {"GfxSetSetFogParams", &GfxSetSetFogParams},
    {"GfxSetSetSnowStatus", &GfxSetSetSnowStatus},
    {"DbgSetCalcVisibilityBits", &DbgSetCalcVisibilityBits},
    {"DbgShadowMapGetLightBBox", &DbgShadowMapGetLightBBox},
    {"GetDistanceToCamera", &GetDistanceToCamera},
    {"LoadAllModels", &LoadAllModels},
    {"ReloadAllTerrainTextures", &ReloadAllTerrainTextures},
    {"ReloadEffect", &ReloadEffect},
    {"ShadowsSetMethod", &SetRenderSwitchRow<SwitchDecalsShadowsOff>},
    {"SetGammaRamp", &SetGammaRamp},
    {"GfxSetCloneRainEffectStatus", &GfxSetCloneRainEffectStatus},
    {"GfxSetSetRainEffectStatus", &GfxSetSetRainEffectStatus},
    {"GfxSetCloneSnowEffectStatus", &GfxSetCloneSnowEffectStatus},
    {"GfxSetSetSnowEffectStatus", &GfxSetSetSnowEffectStatus},
    {"SetDaylightFP", &SetDaylightFP},
    {"SetGlobalLightAmbient", &SetGlobalLightAmbient},
    {"SetGlobalLightDiffuse", &SetGlobalLightDiffuse},
    {"SetGlobalLightDirection", &SetGlobalLightDirection},
    {"DbgDestroyAllOrnamentalItemsRegions", &DbgDestroyAllOrnamentalItemsRegions},
    {"SetEffectOption", &SetEffectOption},
    {"ModifySharedBoolEffectParameterByName", &ModifySharedBoolEffectParameterByName},
    {"DbgSetDepthBias32", &DbgSetDepthBias32},
};

EScr::CLuaFunctionEntry* BuildList() {
    static EScr::CLuaFunctionEntry entries[std::size(Rows)];
    EScr::CLuaFunctionEntry* head = nullptr;
    for (size_t i = 0; i < std::size(Rows); ++i) {
        entries[i].name = Rows[i].name;
        entries[i].function = Rows[i].function;
        entries[i].description = "";
        EScr::PushLuaFunctionEntry(head, &entries[i]);
    }
    return head;
}

// Fills the list before main.
[[maybe_unused]] const bool s_listFilled = GetDisplayLuaFunctionList() != nullptr;

}  // namespace

EScr::CLuaFunctionEntry* GetDisplayLuaFunctionList() {
    static EScr::CLuaFunctionEntry* const head = BuildList();
    return head;
}

void RegisterDisplayLuaFunctions(EScr::CLuaState* state) {
    if (state)
        EScr::RegisterLuaFunctionList(GetDisplayLuaFunctionList(), state, DisplayTable);
}

}  // namespace ED
