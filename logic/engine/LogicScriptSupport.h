#pragma once

#include "script/ScriptTypes.h"

#include <cstdint>

namespace EGL {

class CGLEEntity;
class CGLELandscape;

// Shared by the functions of the script table "Logic". Script arguments are
// untrusted: ids are looked up, nodes and counts are bounded here.

inline constexpr float DegreesToRadians = 0.017453292f;
inline constexpr float RadiansToDegrees = 57.295776f;

// The entity argument: a number is an entity id, a string an entity's script
// name; anything else is 0.
uint32_t GetEntityIDFromLuaArg(EScr::CLuaState* L, int index);
// The live entity of the argument; null when there is none.
CGLEEntity* GetEntityFromLuaArg(EScr::CLuaState* L, int index);

// The access-category mask argument; 10 (Dorvain and building) when it is not a number.
uint32_t GetAccessMaskFromLuaArg(EScr::CLuaState* L, int index);

// A rectangle of high-resolution nodes, both ends included.
struct CNodeRect {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
};

// Reads x1, y1, x2, y2 from the arguments at index..index+3: each axis sorted,
// the low end clamped to 0..size-1, the high one to low..size-1. False when
// the world has no terrain.
bool GetNodeRectFromLuaArgs(EScr::CLuaState* L, int index, CNodeRect& rect);

// The current world's landscape; null without a world or a map.
CGLELandscape* GetScriptLandscape();

// Pushes the count and then the ids; answers the number of results (count + 1).
int PushEntityIDList(EScr::CLuaState* L, const uint32_t* ids, int count);

// An entity id as the number scripts hand back (the id's 32 bits as an integer).
void PushEntityID(EScr::CLuaState* L, uint32_t id);

}  // namespace EGL
