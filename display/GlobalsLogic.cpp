#include "display/GlobalsLogic.h"

#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TerrainVertexColors.h"

namespace ED {

namespace {

constexpr size_t ClumpReserve = 256;

CGlobalsLogicEx* g_logicGlobals = nullptr;

}  // namespace

CGlobalsLogic::CGlobalsLogic(EGL::IGLEGameLogic& logic) : engineLogic(&logic) {
    entitiesDisplay = logic.GetEntitiesDisplay();
    effectsDisplay = logic.GetEffectsDisplay();
    terrainHiRes = logic.GetTerrainHiRes();
    terrainLowRes = logic.GetTerrainLowRes();
    if (EGL::CGLELandscape* world = logic.GetLandscape()) {
        blockingGrid = &world->GetGrid();
        landscape = world;
        vertexColors = &world->GetVertexColors();
    }
    regionInfo = logic.GetRegionInfo();
}

CGlobalsLogicEx::CGlobalsLogicEx(EGL::IGLEGameLogic& logic) : CGlobalsLogic(logic) {
    g_logicGlobals = this;
    clumps.reserve(ClumpReserve);
}

CGlobalsLogicEx::~CGlobalsLogicEx() {
    if (g_logicGlobals == this)
        g_logicGlobals = nullptr;
}

CGlobalsLogicEx* GetLogicGlobals() {
    return g_logicGlobals;
}

}  // namespace ED
