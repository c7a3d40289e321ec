/*
 * Lua bindings that let scripts change the sky box, the global light and a model's terrain
 * colours. Arguments are read from the Lua stack by position, and the returned 0 tells Lua that no
 * results were pushed. The sky and light functions fetch their target afresh on each call and do
 * nothing when the display or the target is missing, so scripts may call them before the display
 * exists. The target objects hold the state; nothing is kept here between calls.
 */
#include "display/scripting/DisplayLuaRows.h"

#include "core/IDManager.h"
#include "core/PlatformUtils.h"
#include "display/GlobalsBase.h"
#include "display/Light.h"
#include "display/Model.h"
#include "display/ResourceManager.h"
#include "display/SkyBox.h"
#include "script/LuaValues.h"

#include <cmath>

namespace ED::DisplayLua {

namespace {

using EScr::LuaGetFloat;
using EScr::LuaGetInt;

// Sets the floating-point mode before handing out the globals, so the display work that follows
// runs under that mode. The result may be null and has to be checked.
CGlobalsBaseEx* EnterSkyLight() {
    QN::SetFloatingPointMode();
    return GetDisplayGlobals();
}

CSkyBox* CurrentSkyBox() {
    CGlobalsBaseEx* globals = EnterSkyLight();
    return globals ? globals->skyBox : nullptr;
}

CLight* CurrentLight() {
    CGlobalsBaseEx* globals = EnterSkyLight();
    return globals ? globals->light : nullptr;
}

// The loaded model of the name; null when the name has no id or the model is not loaded yet.
CModel* LoadedModel(CGlobalsBaseEx& globals, const char* name) {
    // Id 0 means the name is unknown. The cache is indexed by id, and an id can lie beyond its
    // end, so the size is checked before the entry is read.
    if (!globals.modelIds || !globals.resourceManager)
        return nullptr;
    const uint32_t id = globals.modelIds->GetIDByName(name);
    if (id == 0)
        return nullptr;
    const auto& cache = globals.resourceManager->GetModelCache();
    return id < cache.size() ? cache[id].get() : nullptr;
}

}  // namespace

int GfxSetCloneSkyBox(EScr::CLuaState* L) {
    // The sets are read as signed numbers so that negative ones can be refused before the cast: -1
    // would otherwise become 4294967295.
    const int32_t to = LuaGetInt(L, 1);
    const int32_t from = LuaGetInt(L, 2);
    if (CSkyBox* sky = CurrentSkyBox(); sky && to >= 0 && from >= 0)
        sky->CloneSet(static_cast<uint32_t>(to), static_cast<uint32_t>(from));
    return 0;
}

int GfxSetSetSkyBox(EScr::CLuaState* L) {
    if (CSkyBox* sky = CurrentSkyBox())
        sky->SetSet(LuaGetInt(L, 1), LuaGetFloat(L, 2), LuaGetFloat(L, 3), EScr::LuaGetString(L, 4));
    return 0;
}

int DbgSetModelTerrainColorPortions(EScr::CLuaState* L) {
    CGlobalsBaseEx* globals = EnterSkyLight();
    const char* name = EScr::LuaGetString(L, 1);
    // An unknown name ends the call here, before the light's change counter is touched. A known
    // name whose model is not loaded passes this test, skips the colour change and still moves the
    // counter.
    if (!globals || !globals->modelIds || globals->modelIds->GetIDByName(name) == 0)
        return 0;
    if (CModel* model = LoadedModel(*globals, name))
        SetTerrainColorPortions(*model, LuaGetFloat(L, 2), LuaGetFloat(L, 3));
    // Whatever is tinted by the light sees the counter move and tints again.
    if (globals->light)
        globals->light->IncrementChangeCounter();
    return 0;
}

int GfxSetCloneLightParams(EScr::CLuaState* L) {
    if (CLight* light = CurrentLight())
        light->CloneSet(LuaGetInt(L, 1), LuaGetInt(L, 2));
    return 0;
}

int GfxSetSetLightParams(EScr::CLuaState* L) {
    // Argument 1 is the set, 2 and 3 are plain floats, 4 to 6 the direction, 7 to 9 the ambient
    // colour and 10 to 12 the diffuse colour. The order is the script interface, so changing an
    // index breaks callers.
    const float direction[3] = {LuaGetFloat(L, 4), LuaGetFloat(L, 5), LuaGetFloat(L, 6)};
    const int32_t ambient[3] = {LuaGetInt(L, 7), LuaGetInt(L, 8), LuaGetInt(L, 9)};
    const int32_t diffuse[3] = {LuaGetInt(L, 10), LuaGetInt(L, 11), LuaGetInt(L, 12)};
    if (CLight* light = CurrentLight())
        light->SetSetParams(LuaGetInt(L, 1), LuaGetFloat(L, 2), LuaGetFloat(L, 3), direction, ambient, diffuse);
    return 0;
}

// n thousandths of a degree of sun angle: the sun goes round in the x-y plane
// and its height swings the direction's z between 256 and 768; the grey
// diffuse colour follows the height from 92 to 254.
int SetDaylightFP(EScr::CLuaState* L) {
    // The minus sign makes growing n turn the sun clockwise in x-y. With n = 90000 the angle is
    // -90 degrees.
    const float angle = static_cast<float>(LuaGetInt(L, 1)) * -0.001f * 0.017453292f;
    CLight* light = CurrentLight();
    if (!light)
        return 0;
    // Maps the sine from -1..1 to 0..1. For n = 0 this is 0.5, giving direction (1024, 0, 512) and
    // grey 173; for n = 90000 it is 0, giving z 768 and grey 92.
    const float height = (std::sin(angle) + 1.0f) * 0.5f;
    light->SetDirection(std::cos(angle) * 1024.0f, std::sin(angle) * 1024.0f, 768.0f - height * 512.0f);
    const auto grey = static_cast<int32_t>(height * 162.0f + 92.0f);
    light->SetDiffuseColor(grey, grey, grey);
    return 0;
}

int SetGlobalLightAmbient(EScr::CLuaState* L) {
    if (CLight* light = CurrentLight())
        light->SetAmbientColor(LuaGetInt(L, 1), LuaGetInt(L, 2), LuaGetInt(L, 3));
    return 0;
}

int SetGlobalLightDiffuse(EScr::CLuaState* L) {
    if (CLight* light = CurrentLight())
        light->SetDiffuseColor(LuaGetInt(L, 1), LuaGetInt(L, 2), LuaGetInt(L, 3));
    return 0;
}

int SetGlobalLightDirection(EScr::CLuaState* L) {
    if (CLight* light = CurrentLight())
        light->SetDirection(LuaGetFloat(L, 1), LuaGetFloat(L, 2), LuaGetFloat(L, 3));
    return 0;
}

}  // namespace ED::DisplayLua
