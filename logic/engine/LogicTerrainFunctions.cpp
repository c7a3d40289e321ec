/*
 * Lets scripts recolour, reshape and flood the terrain, and read the world size and entity
 * positions. Colours and heights are addressed by node, terrain types and water by cells of 4 x 4
 * nodes, so node coordinates are divided by 4 before the low-resolution grid is used. Single-node
 * functions go through LandscapeAtNode, rectangle functions through GetNodeRectFromLuaArgs and,
 * where one value serves a whole cell, ForEachCellUnder. The functions that change the terrain
 * push no results, so a script is not told when its input had no effect.
 */
#include "logic/engine/Entity.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/LogicFPMode.h"
#include "logic/engine/LogicScriptLists.h"
#include "logic/engine/LogicScriptSupport.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/engine/TerrainVertexColors.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

#include <algorithm>

// The functions of "Logic" over the terrain and water grids. Nodes come from
// scripts: single nodes outside the terrain change nothing, rectangles are
// clamped to it (GetNodeRectFromLuaArgs).
namespace EGL {

namespace {

constexpr int32_t MaxWaterLevel = 10000;

// The 64-bit parameter lets a caller add first and clamp afterwards without overflow: -50 gives 0
// and 12000 gives 10000, which fits the 16-bit result.
uint16_t WaterLevel(int64_t level) {
    return static_cast<uint16_t>(std::clamp<int64_t>(level, 0, MaxWaterLevel));
}

// Calls visit(cx, cy) for every low-resolution cell under the rectangle's nodes.
template <class Visit>
void ForEachCellUnder(const CGLETerrainLowRes& lowRes, const CNodeRect& rect, Visit visit) {
    // Both ends are included: nodes 3..8 cover the cells 0, 1 and 2. Clamped nodes are never
    // negative, so the division rounds down. Each cell comes up once, however many of its nodes
    // lie in the rectangle.
    for (int32_t cy = rect.y1 / 4; cy <= rect.y2 / 4; ++cy) {
        for (int32_t cx = rect.x1 / 4; cx <= rect.x2 / 4; ++cx) {
            // The two grids are checked separately, as a node on the high-resolution grid does not
            // by itself prove that its cell exists.
            if (lowRes.IsOnLowRes(cx, cy))
                visit(cx, cy);
        }
    }
}

// The landscape when the node (x, y) is on the terrain; null otherwise.
CGLELandscape* LandscapeAtNode(EScr::CLuaState* L, int32_t& x, int32_t& y) {
    CGLELandscape* landscape = GetScriptLandscape();
    // x and y are filled in even when the answer is null, so a caller may use them as a node only
    // after testing the pointer.
    x = EScr::LuaGetInt(L, 1);
    y = EScr::LuaGetInt(L, 2);
    return landscape && landscape->GetTerrainHiRes().IsOnHiRes(x, y) ? landscape : nullptr;
}

int SetTerrainVertexColor(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    int32_t x = 0;
    int32_t y = 0;
    if (CGLELandscape* landscape = LandscapeAtNode(L, x, y)) {
        // Just the low 8 bits count: 256 becomes 0 and -1 becomes 255, so no channel can spill
        // into its neighbour.
        const auto byte = [L](int index) { return static_cast<uint32_t>(EScr::LuaGetInt(L, index)) & 0xFFu; };
        // The top byte is fixed at 0xFF; red 255, green 128, blue 0 gives 0xFFFF8000.
        landscape->GetVertexColors().SetColor(x, y, 0xFF000000u | byte(3) << 16 | byte(4) << 8 | byte(5));
    }
    return 0;
}

int SetTerrainNodeType(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    int32_t x = 0;
    int32_t y = 0;
    if (CGLELandscape* landscape = LandscapeAtNode(L, x, y)) {
        CGLETerrainLowRes& lowRes = landscape->GetTerrainLowRes();
        // The type is stored for the cell, so naming node (5, 9) sets cell (1, 2), which spans the
        // nodes 4..7 by 8..11.
        if (lowRes.IsOnLowRes(x / 4, y / 4))
            lowRes.SetTerrainType(x / 4, y / 4, static_cast<uint8_t>(EScr::LuaGetInt(L, 3)));
    }
    return 0;
}

int SetTerrainNodeHeight(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    int32_t x = 0;
    int32_t y = 0;
    if (CGLELandscape* landscape = LandscapeAtNode(L, x, y)) {
        // Clamped before it is narrowed: 70000 becomes 65535, where the cast alone would wrap it
        // to 4464.
        const int32_t height = std::clamp(EScr::LuaGetInt(L, 3), 0, 0xFFFF);
        landscape->GetTerrainHiRes().SetHeight(x, y, static_cast<uint16_t>(height));
    }
    return 0;
}

int WaterSetAbsoluteHeight(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    CNodeRect rect;
    if (!GetNodeRectFromLuaArgs(L, 1, rect))
        return 0;
    // The landscape needs no null check here, because the rectangle is delivered only when there
    // is one. The other rectangle functions rely on this too.
    CGLETerrainLowRes& lowRes = GetScriptLandscape()->GetTerrainLowRes();
    const uint16_t level = WaterLevel(EScr::LuaGetInt(L, 5));
    ForEachCellUnder(lowRes, rect, [&](int32_t cx, int32_t cy) { lowRes.SetWaterLevel(cx, cy, level); });
    return 0;
}

// Per node: the level of its cell becomes the node's height + delta, so the
// last node of a cell (row by row) sets it.
int WaterSetRelativeHeight(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    CNodeRect rect;
    if (!GetNodeRectFromLuaArgs(L, 1, rect))
        return 0;
    CGLELandscape& landscape = *GetScriptLandscape();
    const CGLETerrainHiRes& hiRes = landscape.GetTerrainHiRes();
    CGLETerrainLowRes& lowRes = landscape.GetTerrainLowRes();
    const int32_t delta = std::clamp(EScr::LuaGetInt(L, 5), -MaxWaterLevel, MaxWaterLevel);
    // The direction of the walk decides the result: for nodes 0..3 on both axes, cell (0, 0) is
    // written 16 times and keeps the level from node (3, 3). Walking backwards would leave the one
    // from node (0, 0).
    for (int32_t y = rect.y1; y <= rect.y2; ++y) {
        for (int32_t x = rect.x1; x <= rect.x2; ++x) {
            // The sum is capped, not the ground: height 9900 with delta 200 makes 10100 and is
            // stored as 10000.
            if (lowRes.IsOnLowRes(x / 4, y / 4))
                lowRes.SetWaterLevel(x / 4, y / 4, WaterLevel(int64_t{hiRes.GetHeight(x, y)} + delta));
        }
    }
    return 0;
}

int WaterSetType(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    CNodeRect rect;
    if (!GetNodeRectFromLuaArgs(L, 1, rect))
        return 0;
    CGLETerrainLowRes& lowRes = GetScriptLandscape()->GetTerrainLowRes();
    const auto type = static_cast<uint8_t>(EScr::LuaGetInt(L, 5));
    ForEachCellUnder(lowRes, rect, [&](int32_t cx, int32_t cy) { lowRes.SetWaterType(cx, cy, type); });
    return 0;
}

// Old type 0 stands for every type.
int ExchangeTerrainType(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    CNodeRect rect;
    if (!GetNodeRectFromLuaArgs(L, 1, rect))
        return 0;
    CGLETerrainLowRes& lowRes = GetScriptLandscape()->GetTerrainLowRes();
    const auto oldType = static_cast<uint8_t>(EScr::LuaGetInt(L, 5));
    const auto newType = static_cast<uint8_t>(EScr::LuaGetInt(L, 6));
    // The test and the write concern the same cell, and no cell comes up twice, so a new type is
    // not exchanged again. With old type 3 and new type 5, a cell of type 4 stays as it is.
    ForEachCellUnder(lowRes, rect, [&](int32_t cx, int32_t cy) {
        if (oldType == 0 || lowRes.GetTerrainType(cx, cy) == oldType)
            lowRes.SetTerrainType(cx, cy, newType);
    });
    return 0;
}

int ExchangeWaterType(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    CNodeRect rect;
    if (!GetNodeRectFromLuaArgs(L, 1, rect))
        return 0;
    CGLETerrainLowRes& lowRes = GetScriptLandscape()->GetTerrainLowRes();
    const auto oldType = static_cast<uint8_t>(EScr::LuaGetInt(L, 5));
    const auto newType = static_cast<uint8_t>(EScr::LuaGetInt(L, 6));
    ForEachCellUnder(lowRes, rect, [&](int32_t cx, int32_t cy) {
        if (oldType == 0 || lowRes.GetWaterType(cx, cy) == oldType)
            lowRes.SetWaterType(cx, cy, newType);
    });
    return 0;
}

int UpdateBlocking(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    CNodeRect rect;
    // The rectangle includes its far nodes, so 1 is added to pass the corner just beyond them:
    // nodes 2..5 become 2 and 6. None of the script functions above calls this reset directly.
    if (GetNodeRectFromLuaArgs(L, 1, rect))
        GetScriptLandscape()->ResetAreaBlocking({rect.x1, rect.y1}, {rect.x2 + 1, rect.y2 + 1});
    return 0;
}

int WorldGetSize(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CGLELandscape* landscape = GetScriptLandscape();
    // Two numbers are pushed with or without a landscape, so the script can unpack both results
    // unconditionally.
    const C2DVector size = landscape ? landscape->GetWorldSize() : C2DVector{};
    EScr::LuaPushDouble(L, size.x);
    EScr::LuaPushDouble(L, size.y);
    return 2;
}

// The height is that of the node nearest to the entity, read only on the terrain.
int EntityGetPos(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = GetEntityFromLuaArg(L, 1);
    const CGLELandscape* landscape = GetScriptLandscape();
    C2DVector position;
    double height = 0.0;
    // An entity without a landscape still reports its position, with height 0. An argument that
    // names no live entity skips the block, yet three numbers are pushed.
    if (entity) {
        position = entity->GetPosition();
        if (landscape)
            height = landscape->GetTerrainHeightAt(position);
    }
    EScr::LuaPushDouble(L, position.x);
    EScr::LuaPushDouble(L, position.y);
    EScr::LuaPushDouble(L, height);
    return 3;
}

// The list chosen for a record decides which script states see it. A function that writes to the
// grids belongs in the command list, as the query list also reaches states other than the main
// one.
EScr::CLuaFunctionEntry s_records[] = {
    {LogicQueryList(), "Logic", "WorldGetSize", &WorldGetSize, "The world's width and height in world units."},
    {LogicQueryList(), "Logic", "EntityGetPos", &EntityGetPos,
     "The entity's x, y and the terrain height there; 0, 0, 0 when it does not exist."},
    {LogicCommandList(), "Logic", "SetTerrainVertexColor", &SetTerrainVertexColor,
     "Colours a terrain node (x, y, red, green, blue)."},
    {LogicCommandList(), "Logic", "SetTerrainNodeType", &SetTerrainNodeType,
     "Sets the terrain type at a node (x, y, type)."},
    {LogicCommandList(), "Logic", "SetTerrainNodeHeight", &SetTerrainNodeHeight,
     "Sets the height of a node (x, y, height)."},
    {LogicCommandList(), "Logic", "WaterSetAbsoluteHeight", &WaterSetAbsoluteHeight,
     "Sets the water level under a rectangle of nodes (x1, y1, x2, y2, height 0-10000)."},
    {LogicCommandList(), "Logic", "WaterSetRelativeHeight", &WaterSetRelativeHeight,
     "Sets the water level to the ground height + delta (x1, y1, x2, y2, delta)."},
    {LogicCommandList(), "Logic", "WaterSetType", &WaterSetType,
     "Sets the water type under a rectangle of nodes (x1, y1, x2, y2, type)."},
    {LogicCommandList(), "Logic", "ExchangeTerrainType", &ExchangeTerrainType,
     "Replaces a terrain type under a rectangle (x1, y1, x2, y2, old type or 0 for all, new type)."},
    {LogicCommandList(), "Logic", "ExchangeWaterType", &ExchangeWaterType,
     "Replaces a water type under a rectangle (x1, y1, x2, y2, old type or 0 for all, new type)."},
    {LogicCommandList(), "Logic", "UpdateBlocking", &UpdateBlocking,
     "Recomputes the blocking of a rectangle of nodes from the terrain and the entities (x1, y1, x2, y2)."},
};

}  // namespace

}  // namespace EGL
