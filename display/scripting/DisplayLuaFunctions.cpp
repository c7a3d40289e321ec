#include "display/scripting/DisplayLuaFunctions.h"

#include "core/PlatformUtils.h"
#include "display/GlobalsBase.h"
#include "display/Light.h"
#include "display/SkyBox.h"
#include "display/scripting/DisplayLuaRows.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

#include <iterator>

namespace ED {

namespace DisplayScript {

namespace {

CGlobalsBaseEx* Enter() {
    QN::SetFloatingPointMode();
    return GetDisplayGlobals();
}

CSkyBox* SkyBox() {
    CGlobalsBaseEx* globals = Enter();
    return globals ? globals->skyBox : nullptr;
}

CLight* Light() {
    CGlobalsBaseEx* globals = Enter();
    return globals ? globals->light : nullptr;
}

}  // namespace

void GfxSetCloneSkyBox(int32_t to, int32_t from) {
    if (CSkyBox* sky = SkyBox(); sky && to >= 0 && from >= 0)
        sky->CloneSet(static_cast<uint32_t>(to), static_cast<uint32_t>(from));
}

void GfxSetSetSkyBox(int32_t set, float begin, float end, const char* modelName) {
    if (CSkyBox* sky = SkyBox())
        sky->SetSet(set, begin, end, modelName);
}

void GfxSetCloneLightParams(int32_t to, int32_t from) {
    if (CLight* light = Light())
        light->CloneSet(to, from);
}

void GfxSetSetLightParams(int32_t set, float begin, float end, const float direction[3], const int32_t ambient[3],
                          const int32_t diffuse[3]) {
    if (CLight* light = Light())
        light->SetSetParams(set, begin, end, direction, ambient, diffuse);
}

void SetGlobalLightAmbient(int32_t red, int32_t green, int32_t blue) {
    if (CLight* light = Light())
        light->SetAmbientColor(red, green, blue);
}

void SetGlobalLightDiffuse(int32_t red, int32_t green, int32_t blue) {
    if (CLight* light = Light())
        light->SetDiffuseColor(red, green, blue);
}

void SetGlobalLightDirection(float x, float y, float z) {
    if (CLight* light = Light())
        light->SetDirection(x, y, z);
}

}  // namespace DisplayScript

namespace {

using EScr::CLuaState;
using EScr::LuaGetFloat;
using EScr::LuaGetInt;

int LuaGfxSetCloneSkyBox(CLuaState* L) {
    DisplayScript::GfxSetCloneSkyBox(LuaGetInt(L, 1), LuaGetInt(L, 2));
    return 0;
}

int LuaGfxSetSetSkyBox(CLuaState* L) {
    DisplayScript::GfxSetSetSkyBox(LuaGetInt(L, 1), LuaGetFloat(L, 2), LuaGetFloat(L, 3), EScr::LuaGetString(L, 4));
    return 0;
}

int LuaGfxSetCloneLightParams(CLuaState* L) {
    DisplayScript::GfxSetCloneLightParams(LuaGetInt(L, 1), LuaGetInt(L, 2));
    return 0;
}

int LuaGfxSetSetLightParams(CLuaState* L) {
    const float direction[3] = {LuaGetFloat(L, 4), LuaGetFloat(L, 5), LuaGetFloat(L, 6)};
    const int32_t ambient[3] = {LuaGetInt(L, 7), LuaGetInt(L, 8), LuaGetInt(L, 9)};
    const int32_t diffuse[3] = {LuaGetInt(L, 10), LuaGetInt(L, 11), LuaGetInt(L, 12)};
    DisplayScript::GfxSetSetLightParams(LuaGetInt(L, 1), LuaGetFloat(L, 2), LuaGetFloat(L, 3), direction, ambient,
                                        diffuse);
    return 0;
}

int LuaSetGlobalLightAmbient(CLuaState* L) {
    DisplayScript::SetGlobalLightAmbient(LuaGetInt(L, 1), LuaGetInt(L, 2), LuaGetInt(L, 3));
    return 0;
}

int LuaSetGlobalLightDiffuse(CLuaState* L) {
    DisplayScript::SetGlobalLightDiffuse(LuaGetInt(L, 1), LuaGetInt(L, 2), LuaGetInt(L, 3));
    return 0;
}

int LuaSetGlobalLightDirection(CLuaState* L) {
    DisplayScript::SetGlobalLightDirection(LuaGetFloat(L, 1), LuaGetFloat(L, 2), LuaGetFloat(L, 3));
    return 0;
}

struct SRow {
    const char* name;
    EScr::LuaFunction function;
};

// The rows in the table's order; the table's other rows join in their places.
constexpr SRow Rows[] = {
    {"GfxSetCloneSkyBox", &LuaGfxSetCloneSkyBox},
    {"GfxSetSetSkyBox", &LuaGfxSetSetSkyBox},
    {"GfxSetCloneLightParams", &LuaGfxSetCloneLightParams},
    {"GfxSetSetLightParams", &LuaGfxSetSetLightParams},
    {"GfxSetCloneRainEffectStatus", &DisplayLua::GfxSetCloneRainEffectStatus},
    {"GfxSetSetRainEffectStatus", &DisplayLua::GfxSetSetRainEffectStatus},
    {"GfxSetCloneSnowEffectStatus", &DisplayLua::GfxSetCloneSnowEffectStatus},
    {"GfxSetSetSnowEffectStatus", &DisplayLua::GfxSetSetSnowEffectStatus},
    {"SetGlobalLightAmbient", &LuaSetGlobalLightAmbient},
    {"SetGlobalLightDiffuse", &LuaSetGlobalLightDiffuse},
    {"SetGlobalLightDirection", &LuaSetGlobalLightDirection},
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
