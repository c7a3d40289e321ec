#pragma once

#include "script/ScriptTypes.h"

#include <cstdint>

namespace EScr {
struct CLuaFunctionEntry;
}

// The script table "Display": its static list of function records and the
// bodies of its rows as C++ functions. Every row sets the floating-point
// mode first, reads its arguments by position (a missing argument or one
// that is no number reads 0, integers are truncated) and does nothing while
// the display service it needs does not exist. None raises a script error.
namespace ED {

inline constexpr const char* DisplayTable = "Display";

// The records, filled before main; the list runs in the reverse of the table's order.
EScr::CLuaFunctionEntry* GetDisplayLuaFunctionList();
// Installs every record into the table "Display" of the state; a null state does nothing.
void RegisterDisplayLuaFunctions(EScr::CLuaState* state);

namespace DisplayScript {

// "GfxSetCloneSkyBox"(to, from): when both are 0 or more.
void GfxSetCloneSkyBox(int32_t to, int32_t from);
// "GfxSetSetSkyBox"(set, begin, end, model name or nil): no name gives the default sky model.
void GfxSetSetSkyBox(int32_t set, float begin, float end, const char* modelName);
// "GfxSetCloneLightParams"(to, from): when both are 0 or more.
void GfxSetCloneLightParams(int32_t to, int32_t from);
// "GfxSetSetLightParams"(set, begin, end, x, y, z, ambient r, g, b, diffuse r, g, b).
void GfxSetSetLightParams(int32_t set, float begin, float end, const float direction[3], const int32_t ambient[3],
                          const int32_t diffuse[3]);
// "SetGlobalLightAmbient", "SetGlobalLightDiffuse"(red, green, blue) and "SetGlobalLightDirection"(x, y, z).
void SetGlobalLightAmbient(int32_t red, int32_t green, int32_t blue);
void SetGlobalLightDiffuse(int32_t red, int32_t green, int32_t blue);
void SetGlobalLightDirection(float x, float y, float z);

}  // namespace DisplayScript

}  // namespace ED
