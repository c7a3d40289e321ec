#pragma once

#include "script/ScriptTypes.h"

// The native functions of the script table "Display", one per row, defined
// by theme in the files beside this one; DisplayLuaFunctions.cpp lists them
// in the table's order.
namespace ED::DisplayLua {

// Gfx-set weather of the game display's global effects.
int GfxSetCloneRainEffectStatus(EScr::CLuaState* L);
int GfxSetSetRainEffectStatus(EScr::CLuaState* L);
int GfxSetCloneSnowEffectStatus(EScr::CLuaState* L);
int GfxSetSetSnowEffectStatus(EScr::CLuaState* L);

}  // namespace ED::DisplayLua
