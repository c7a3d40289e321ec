#include "display/GlobalsLogic.h"

#include "display/GlobalsBase.h"
#include "display/Landscape.h"
#include "display/LandscapeRegions.h"
#include "display/RenderSettings.h"
#include "display/terrain/TerrainRegion.h"
#include "display/terrain/TerrainRenderResources.h"
#include "display/terrain/TerrainTextures.h"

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

CTerrainRenderResources* TerrainResources() {
    CGlobalsBaseEx* globals = GetDisplayGlobals();
    return globals && globals->terrainRenderResources && globals->terrainRenderResources->GetTextures()
               ? globals->terrainRenderResources
               : nullptr;
}

uint32_t TerrainTextureGeneration() {
    CTerrainRenderResources* resources = TerrainResources();
    return resources ? resources->GetTextures()->GetChangeCounter() : 0;
}

}  // namespace

// A region's terrain draws through the display globals' terrain resources;
// without them (no engine) the region gets none.
std::unique_ptr<ITerrainRegion> CGlobalsLogicEx::MakeTerrainRegion(int32_t cellX, int32_t cellY) const {
    CTerrainRenderResources* resources = TerrainResources();
    if (!resources)
        return nullptr;
    const CGlobalsBaseEx& globals = *GetDisplayGlobals();
    STerrainRegionSources sources;
    sources.hiRes = terrainHiRes;
    sources.lowRes = terrainLowRes;
    sources.colors = landscape ? &landscape->GetVertexColors() : nullptr;
    sources.textures = resources->GetTextures();
    sources.device = resources;
    sources.options = globals.renderOptions;
    sources.settings = globals.renderSettings;
    return std::make_unique<CTerrainRegion>(sources, cellX, cellY);
}

CGlobalsLogicEx::CGlobalsLogicEx(EGL::IGLEGameLogic& logic) : CGlobalsLogic(logic) {
    g_logicGlobals = this;
    RefreshViewingPlayer();
    if (terrainHiRes && terrainLowRes) {
        m_landscape = std::make_unique<CLandscape>(*terrainHiRes, *terrainLowRes, blockingGrid);
        landscapeDisplay = m_landscape.get();
        m_regions = std::make_unique<CLandscapeRegions>(*terrainHiRes, terrainLowRes,
                                                        landscape ? &landscape->GetVertexColors() : nullptr);
        landscapeRegions = m_regions.get();
        SRegionMakers makers;
        makers.terrain = [this](int32_t cellX, int32_t cellY, int32_t) { return MakeTerrainRegion(cellX, cellY); };
        m_regions->SetRegionMakers(std::move(makers));
        m_regions->SetTextureGenerationSource(&TerrainTextureGeneration);
    }
    if (CRenderSettingsEx* settings = RenderSettings())
        settings->GetChangedSignal().Connect(this, &CGlobalsLogicEx::RefreshViewingPlayer);
    clumps.reserve(ClumpReserve);
}

CGlobalsLogicEx::~CGlobalsLogicEx() {
    if (CRenderSettingsEx* settings = RenderSettings())
        settings->GetChangedSignal().DisconnectTarget(this);
    if (g_logicGlobals == this)
        g_logicGlobals = nullptr;
}

void CGlobalsLogicEx::RefreshViewingPlayer() {
    const CRenderSettingsEx* settings = RenderSettings();
    viewingPlayer = settings ? engineLogic->GetPlayerExplorationHandler(settings->GetViewingPlayer()) : nullptr;
}

CGlobalsLogicEx* GetLogicGlobals() {
    return g_logicGlobals;
}

}  // namespace ED
