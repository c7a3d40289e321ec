/*
 * Implements the script functions for render options, render settings, the synchroniser and the
 * player colours. Each is a thin adapter: it sets the floating-point mode, looks up the service it
 * needs through the display globals, reads its arguments by position and passes them on. The
 * services are looked up afresh on every call, so a script may call these before the display
 * exists or after it has gone, and nothing happens then. The returned 0 tells Lua that no results
 * were pushed.
 */
#include "display/scripting/DisplayLuaRows.h"

#include "core/PlatformUtils.h"
#include "display/GlobalsBase.h"
#include "display/PlayerColors.h"
#include "display/RenderOptions.h"
#include "display/RenderSettings.h"
#include "display/Synchronizer.h"
#include "script/LuaValues.h"

namespace ED::DisplayLua {

namespace {

using EScr::LuaGetFloat;
using EScr::LuaGetInt;

// Common entry step. The mode is set before the globals are tested, so it is in force even when
// the call then does nothing, and before any float argument is read. The result may be null.
CGlobalsBaseEx* EnterSettings() {
    QN::SetFloatingPointMode();
    return GetDisplayGlobals();
}

// Null covers two cases, no globals or globals without render settings, so callers need a single
// test.
CRenderSettingsEx* CurrentRenderSettings() {
    CGlobalsBaseEx* globals = EnterSettings();
    return globals ? globals->renderSettings : nullptr;
}

CRenderOptions* CurrentRenderOptions() {
    CGlobalsBaseEx* globals = EnterSettings();
    return globals ? globals->renderOptions : nullptr;
}

// Shared body of the user option rows. The argument is read only once the options are known to
// exist. User and program values go through separate setters but share the option enum, and
// OcclusionEffect can be set through both.
int SetUserOption(EScr::CLuaState* L, CRenderOptions::EOption option) {
    if (CRenderOptions* options = CurrentRenderOptions())
        options->SetUserOption(option, LuaGetInt(L, 1));
    return 0;
}

int SetProgramOption(EScr::CLuaState* L, CRenderOptions::EOption option) {
    if (CRenderOptions* options = CurrentRenderOptions())
        options->SetProgramOption(option, LuaGetInt(L, 1));
    return 0;
}

}  // namespace

int SetUserOptionRenderOcclusionEffect(EScr::CLuaState* L) {
    return SetUserOption(L, CRenderOptions::OcclusionEffect);
}

int SetUserOptionRenderShadowMapSize(EScr::CLuaState* L) {
    return SetUserOption(L, CRenderOptions::ShadowMapSize);
}

int SetUserOptionRenderTerrainQuality(EScr::CLuaState* L) {
    return SetUserOption(L, CRenderOptions::TerrainQuality);
}

int SetProgramOptionRenderIceReflections(EScr::CLuaState* L) {
    return SetProgramOption(L, CRenderOptions::IceReflections);
}

int SetProgramOptionRenderOcclusionEffect(EScr::CLuaState* L) {
    return SetProgramOption(L, CRenderOptions::OcclusionEffect);
}

int SetProgramOptionRenderShadows(EScr::CLuaState* L) {
    return SetProgramOption(L, CRenderOptions::Shadows);
}

int SynchronizerSetNumberOfFrames(EScr::CLuaState* L) {
    // Both the globals and the synchroniser inside them can be absent, so each is tested before
    // the frame count is read.
    CGlobalsBaseEx* globals = EnterSettings();
    if (globals && globals->synchronizer)
        globals->synchronizer->SetNumberOfFrames(LuaGetInt(L, 1));
    return 0;
}

int InitializePlayerColors(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    // The ED:: is needed: inside this namespace the bare name finds the script function itself,
    // which takes a state, and the call would not compile. The same holds for
    // SetPlayerColorMapping below.
    ED::InitializePlayerColors();
    return 0;
}

int SetPlayerColorMapping(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    ED::SetPlayerColorMapping(LuaGetInt(L, 1), LuaGetInt(L, 2));
    return 0;
}

// Target of all the switch rows; the template supplies bit and sense, the script only the number.
// "SetRenderSky" with 0 arrives as SetSwitch(SwitchSkyOff, false, 0) and "SetRenderFog" with 0 as
// SetSwitch(SwitchFogOn, true, 0), and both stop their part. A call without an argument also reads
// 0 and so stops the part as well.
int SetRenderSwitch(EScr::CLuaState* L, uint32_t bit, bool on) {
    if (CRenderSettingsEx* settings = CurrentRenderSettings())
        settings->SetSwitch(bit, on, LuaGetInt(L, 1));
    return 0;
}

int SetFarClipPlaneMinAndMax(EScr::CLuaState* L) {
    if (CRenderSettingsEx* settings = CurrentRenderSettings())
        settings->SetFarClipPlaneMinAndMax(LuaGetFloat(L, 1), LuaGetFloat(L, 2));
    return 0;
}

int SetFogColor(EScr::CLuaState* L) {
    if (CRenderSettingsEx* settings = CurrentRenderSettings())
        settings->SetFogColor(LuaGetInt(L, 1), LuaGetInt(L, 2), LuaGetInt(L, 3));
    return 0;
}

int SetFogStartAndEnd(EScr::CLuaState* L) {
    if (CRenderSettingsEx* settings = CurrentRenderSettings())
        settings->SetFogStartAndEnd(LuaGetFloat(L, 1), LuaGetFloat(L, 2));
    return 0;
}

int SetIceStatusIsCalculateFromSnowStatus(EScr::CLuaState* L) {
    if (CRenderSettingsEx* settings = CurrentRenderSettings())
        settings->SetIceStatusIsCalculateFromSnowStatus(LuaGetInt(L, 1));
    return 0;
}

int SetIceStatusCalculationCoefficients(EScr::CLuaState* L) {
    if (CRenderSettingsEx* settings = CurrentRenderSettings())
        settings->SetIceStatusCalculationCoefficients(LuaGetFloat(L, 1), LuaGetFloat(L, 2));
    return 0;
}

int SetSnowStatus(EScr::CLuaState* L) {
    if (CRenderSettingsEx* settings = CurrentRenderSettings())
        settings->SetSnowStatus(LuaGetFloat(L, 1));
    return 0;
}

// Read and dropped: the snow has no velocity of its own.
int SetSnowStatusVelocity(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    // Still read by position like the other rows, with maybe_unused keeping the compiler from
    // warning about the dropped value.
    [[maybe_unused]] const float velocity = LuaGetFloat(L, 1);
    return 0;
}

int SetIceStatus(EScr::CLuaState* L) {
    if (CRenderSettingsEx* settings = CurrentRenderSettings())
        settings->SetIceStatus(LuaGetFloat(L, 1));
    return 0;
}

int SetSkyBoxZOffset(EScr::CLuaState* L) {
    if (CRenderSettingsEx* settings = CurrentRenderSettings())
        settings->SetSkyBoxZOffset(LuaGetFloat(L, 1));
    return 0;
}

int GfxSetCloneFogParams(EScr::CLuaState* L) {
    if (CRenderSettingsEx* settings = CurrentRenderSettings())
        settings->GfxSetCloneFogParams(LuaGetInt(L, 1), LuaGetInt(L, 2));
    return 0;
}

int GfxSetCloneSnowStatus(EScr::CLuaState* L) {
    if (CRenderSettingsEx* settings = CurrentRenderSettings())
        settings->GfxSetCloneSnowStatus(LuaGetInt(L, 1), LuaGetInt(L, 2));
    return 0;
}

// Takes nine arguments: an integer first, floats in 2 and 3, integers in 4 to 7 and floats in 8
// and 9. A fraction given for one of the integers is cut off, so 0.5 arrives as 0. C++ leaves open
// the order in which these reads happen, which doesn't matter because each names its position.
int GfxSetSetFogParams(EScr::CLuaState* L) {
    if (CRenderSettingsEx* settings = CurrentRenderSettings())
        settings->GfxSetSetFogParams(LuaGetInt(L, 1), LuaGetFloat(L, 2), LuaGetFloat(L, 3), LuaGetInt(L, 4),
                                     LuaGetInt(L, 5), LuaGetInt(L, 6), LuaGetInt(L, 7), LuaGetFloat(L, 8),
                                     LuaGetFloat(L, 9));
    return 0;
}

int GfxSetSetSnowStatus(EScr::CLuaState* L) {
    if (CRenderSettingsEx* settings = CurrentRenderSettings())
        settings->GfxSetSetSnowStatus(LuaGetInt(L, 1), LuaGetFloat(L, 2), LuaGetFloat(L, 3), LuaGetFloat(L, 4));
    return 0;
}

// Read and dropped: the display keeps the screen's gamma as it is.
int SetGammaRamp(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    [[maybe_unused]] const int32_t ramp[4] = {LuaGetInt(L, 1), LuaGetInt(L, 2), LuaGetInt(L, 3), LuaGetInt(L, 4)};
    return 0;
}

}  // namespace ED::DisplayLua
