/*
 * Turns script arguments into entity ids, entities, access masks and clamped node rectangles, and
 * pushes ids back as results. GetEntityFromLuaArg builds on GetEntityIDFromLuaArg, and
 * GetNodeRectFromLuaArgs on GetScriptLandscape and ClampAxis. An argument of the wrong type, an
 * unknown world or an empty terrain ends in 0, null, false or a default.
 */
#include "logic/engine/LogicScriptSupport.h"

#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TerrainHiRes.h"
#include "script/LuaCompat.h"
#include "script/LuaValues.h"

#include <algorithm>
#include <utility>

namespace EGL {

namespace {

// Sorts the pair and clamps it to the nodes 0..size-1.
void ClampAxis(int32_t& low, int32_t& high, int32_t size) {
    if (low > high)
        std::swap(low, high);
    // With size 100, the pair 120 and -5 becomes 0 and 99, while 150 and 200 both end on 99: a
    // range wholly outside shrinks to the edge node, never to nothing. The size must be at least
    // 1, since std::clamp needs its bounds in order.
    low = std::clamp(low, 0, size - 1);
    high = std::clamp(high, low, size - 1);
}

}  // namespace

uint32_t GetEntityIDFromLuaArg(EScr::CLuaState* L, int index) {
    // lua_type tells the actual type, where lua_isnumber would also accept numeric strings: the
    // string "12" is looked up as a name, not taken as id 12.
    switch (lua_type(L, index)) {
    case LUA_TNUMBER:
        return static_cast<uint32_t>(EScr::LuaGetInt(L, index));
    case LUA_TSTRING: {
        const CGLEEntityManager* store = GetEntityManager();
        return store ? store->GetEntityIDByName(lua_tostring(L, index)) : 0;
    }
    default:
        return 0;
    }
}

CGLEEntity* GetEntityFromLuaArg(EScr::CLuaState* L, int index) {
    const uint32_t id = GetEntityIDFromLuaArg(L, index);
    return id != 0 ? GetEntityByIDChecked(id) : nullptr;
}

uint32_t GetAccessMaskFromLuaArg(EScr::CLuaState* L, int index) {
    return lua_type(L, index) == LUA_TNUMBER ? static_cast<uint32_t>(EScr::LuaGetInt(L, index)) : 10u;
}

CGLELandscape* GetScriptLandscape() {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    return world ? world->GetLandscape() : nullptr;
}

bool GetNodeRectFromLuaArgs(EScr::CLuaState* L, int index, CNodeRect& rect) {
    const CGLELandscape* landscape = GetScriptLandscape();
    if (!landscape)
        return false;
    const CGLETerrainHiRes& hiRes = landscape->GetTerrainHiRes();
    const int32_t sizeX = static_cast<int32_t>(hiRes.GetSizeX());
    const int32_t sizeY = static_cast<int32_t>(hiRes.GetSizeY());
    if (sizeX < 1 || sizeY < 1)
        return false;
    rect = {EScr::LuaGetInt(L, index), EScr::LuaGetInt(L, index + 1), EScr::LuaGetInt(L, index + 2),
            EScr::LuaGetInt(L, index + 3)};
    // Each axis by its own size, so that a map that is not square is never left.
    ClampAxis(rect.x1, rect.x2, sizeX);
    ClampAxis(rect.y1, rect.y2, sizeY);
    return true;
}

int PushEntityIDList(EScr::CLuaState* L, const uint32_t* ids, int count) {
    // A native function is only sure of 20 free slots.
    if (count < 0 || !lua_checkstack(L, count + 1))
        count = 0;
    // The count goes first: ids 7 and 9 give the results 2, 7, 9 and the answer 3.
    EScr::LuaPushInt(L, count);
    for (int i = 0; i < count; ++i)
        PushEntityID(L, ids[i]);
    return count + 1;
}

void PushEntityID(EScr::CLuaState* L, uint32_t id) {
    // Ids from 0x80000000 up turn negative here; GetEntityIDFromLuaArg casts back to unsigned.
    EScr::LuaPushInt(L, static_cast<int32_t>(id));
}

}  // namespace EGL
