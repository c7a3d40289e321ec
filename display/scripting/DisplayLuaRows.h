#pragma once

#include "script/ScriptTypes.h"

#include <cstdint>

// The native functions of the script table "Display", one per row, defined
// by theme in the files beside this one; DisplayLuaFunctions.cpp lists them
// in the table's order.
namespace ED::DisplayLua {

// Render options, the synchroniser and the player colours.
int SetUserOptionRenderOcclusionEffect(EScr::CLuaState* L);
int SetUserOptionRenderShadowMapSize(EScr::CLuaState* L);
int SetUserOptionRenderTerrainQuality(EScr::CLuaState* L);
int SetProgramOptionRenderIceReflections(EScr::CLuaState* L);
int SetProgramOptionRenderOcclusionEffect(EScr::CLuaState* L);
int SetProgramOptionRenderShadows(EScr::CLuaState* L);
int SynchronizerSetNumberOfFrames(EScr::CLuaState* L);
int InitializePlayerColors(EScr::CLuaState* L);
int SetPlayerColorMapping(EScr::CLuaState* L);

// Sky box and light.
int GfxSetCloneSkyBox(EScr::CLuaState* L);
int GfxSetSetSkyBox(EScr::CLuaState* L);
int DbgSetModelTerrainColorPortions(EScr::CLuaState* L);
int GfxSetCloneLightParams(EScr::CLuaState* L);
int GfxSetSetLightParams(EScr::CLuaState* L);
int SetDaylightFP(EScr::CLuaState* L);
int SetGlobalLightAmbient(EScr::CLuaState* L);
int SetGlobalLightDiffuse(EScr::CLuaState* L);
int SetGlobalLightDirection(EScr::CLuaState* L);

// Render settings. A switch row: (n) with n > 0 drawing the part, 0 stopping
// it, n < 0 toggling; `On` tells a bit that draws while set.
int SetRenderSwitch(EScr::CLuaState* L, uint32_t bit, bool on);
template <uint32_t Bit, bool On = false>
int SetRenderSwitchRow(EScr::CLuaState* L) {
    return SetRenderSwitch(L, Bit, On);
}
int SetFarClipPlaneMinAndMax(EScr::CLuaState* L);
int SetFogColor(EScr::CLuaState* L);
int SetFogStartAndEnd(EScr::CLuaState* L);
int SetIceStatusIsCalculateFromSnowStatus(EScr::CLuaState* L);
int SetIceStatusCalculationCoefficients(EScr::CLuaState* L);
int SetSnowStatus(EScr::CLuaState* L);
int SetSnowStatusVelocity(EScr::CLuaState* L);
int SetIceStatus(EScr::CLuaState* L);
int SetSkyBoxZOffset(EScr::CLuaState* L);
int GfxSetCloneFogParams(EScr::CLuaState* L);
int GfxSetCloneSnowStatus(EScr::CLuaState* L);
int GfxSetSetFogParams(EScr::CLuaState* L);
int GfxSetSetSnowStatus(EScr::CLuaState* L);
int SetGammaRamp(EScr::CLuaState* L);

// Gfx-set weather of the game display's global effects.
int GfxSetCloneRainEffectStatus(EScr::CLuaState* L);
int GfxSetSetRainEffectStatus(EScr::CLuaState* L);
int GfxSetCloneSnowEffectStatus(EScr::CLuaState* L);
int GfxSetSetSnowEffectStatus(EScr::CLuaState* L);

// Models, effects and debug tools.
int DbgSetCalcVisibilityBits(EScr::CLuaState* L);
int DbgShadowMapGetLightBBox(EScr::CLuaState* L);
int GetDistanceToCamera(EScr::CLuaState* L);
int LoadAllModels(EScr::CLuaState* L);
int ReloadAllTerrainTextures(EScr::CLuaState* L);
int ReloadEffect(EScr::CLuaState* L);
int DbgDumpLoopCounters(EScr::CLuaState* L);
int DbgDestroyAllOrnamentalItemsRegions(EScr::CLuaState* L);
int SetEffectOption(EScr::CLuaState* L);
int ModifySharedBoolEffectParameterByName(EScr::CLuaState* L);
int DbgSetDepthBias32(EScr::CLuaState* L);

}  // namespace ED::DisplayLua
