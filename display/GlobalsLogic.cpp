#include "display/GlobalsLogic.h"

#include "display/GlobalsBase.h"
#include "display/Landscape.h"
#include "display/LandscapeRegions.h"
#include "display/RenderSettings.h"
#include "display/effects/DebugVisualization.h"
#include "display/effects/VisibleEffectManager.h"

#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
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

namespace {

CRenderSettingsEx* RenderSettings() {
    CGlobalsBaseEx* globals = GetDisplayGlobals();
    return globals ? globals->renderSettings : nullptr;
}

}  // namespace

CGlobalsLogicEx::CGlobalsLogicEx(EGL::IGLEGameLogic& logic) : CGlobalsLogic(logic) {
    g_logicGlobals = this;
    RefreshViewingPlayer();
    if (terrainHiRes && terrainLowRes) {
        m_landscape = std::make_unique<CLandscape>(*terrainHiRes, *terrainLowRes, blockingGrid);
        landscapeDisplay = m_landscape.get();
        m_regions = std::make_unique<CLandscapeRegions>(*terrainHiRes, terrainLowRes,
                                                        landscape ? &landscape->GetVertexColors() : nullptr);
        landscapeRegions = m_regions.get();
    }
    if (CRenderSettingsEx* settings = RenderSettings())
        settings->GetChangedSignal().Connect(this, &CGlobalsLogicEx::RefreshViewingPlayer);
    clumps.reserve(ClumpReserve);
    m_visibleEffects = std::make_unique<CDEVisibleEffectManager>();
    visibleEffects = m_visibleEffects.get();
}

CGlobalsLogicEx::~CGlobalsLogicEx() {
    // The effects' models leave the display world while it is there.
    visibleEffects = nullptr;
    m_visibleEffects.reset();
    if (CRenderSettingsEx* settings = RenderSettings())
        settings->GetChangedSignal().DisconnectTarget(this);
    if (g_logicGlobals == this)
        g_logicGlobals = nullptr;
}

void CGlobalsLogicEx::RefreshViewingPlayer() {
    const CRenderSettingsEx* settings = RenderSettings();
    viewingPlayer = settings ? engineLogic->GetPlayerExplorationHandler(settings->GetViewingPlayer()) : nullptr;
}

CDebugVisualizationObjectModel& CGlobalsLogicEx::GetDebugModel() {
    if (!m_debugModel)
        m_debugModel = std::make_unique<CDebugVisualizationObjectModel>("ZXDebugSphere");
    return *m_debugModel;
}

CGlobalsLogicEx* GetLogicGlobals() {
    return g_logicGlobals;
}

}  // namespace ED
