/*
 * Gathers the display objects that belong to one running game logic and publishes them through a
 * global object. The base class fetches the logic's display interfaces once; the derived
 * constructor then builds the landscape, the regions, fog, decals, selections and visible entities
 * on top of them, borrowing devices and settings from the display globals. Regions are made on
 * demand through makers that call back into this object. Much is wired with bare pointers and
 * callbacks that capture this object, so construction order and the destructor's reverse steps
 * have to stay matched.
 */
#include "display/GlobalsLogic.h"

#include "display/GlobalsBase.h"
#include "display/Landscape.h"
#include "display/LandscapeGround.h"
#include "display/LandscapeRegions.h"
#include "display/Light.h"
#include "display/PostEffects.h"
#include "display/RenderOptions.h"
#include "display/RenderSettings.h"
#include "display/ResourceManager.h"
#include "display/SelectionDecalList.h"
#include "display/SelectionList.h"
#include "display/VisibleEntityManager.h"
#include "display/World.h"
#include "display/decals/Players.h"
#include "display/decals/SelectionDecalLayer.h"
#include "display/decals/TerrainDecals.h"
#include "display/decals/TerrainDecalsDevice.h"
#include "display/DisplayProps.h"
#include "display/fog/LandscapeFogOfWar.h"
#include "display/water/WaterRegion.h"
#include "display/water/WaterRegionDevice.h"
#include "display/effects/DebugVisualization.h"
#include "display/effects/VisibleEffectManager.h"
#include "display/terrain/TerrainRegion.h"
#include "display/terrain/TerrainRenderResources.h"
#include "display/terrain/TerrainTextures.h"

#include "logic/interfaces/GLEGameLogic.h"
#include "logic/interfaces/DisplayTables.h"
#include "logic/interfaces/TerrainDisplay.h"
#include "render/core/RwEngineAccessors.h"
#include "render/ext/Engine.h"
#include "render/ext/RwTextures.h"

namespace ED {

namespace {

constexpr size_t ClumpReserve = 256;

CGlobalsLogicEx* g_logicGlobals = nullptr;

}  // namespace

// The interfaces are fetched once and not refreshed, and the logic itself is kept for later
// exploration queries, so it has to outlive this object. The terrain and the entities display may
// be null; the derived class tests them before use.
CGlobalsLogic::CGlobalsLogic(EGL::IGLEGameLogic& logic) : engineLogic(&logic) {
    entitiesDisplay = logic.GetEntitiesDisplay();
    effectsDisplay = logic.GetEffectsDisplay();
    terrainHiRes = logic.GetTerrainHiRes();
    terrainLowRes = logic.GetTerrainLowRes();
    landscape = logic.GetLandscape();
    terrain = logic.GetTerrainDisplay();
    regionInfo = logic.GetRegionInfo();
}

namespace {

// Asked anew at each use and not stored, because the display globals are a separate object and may
// be absent.
CRenderSettingsEx* RenderSettings() {
    CGlobalsBaseEx* globals = GetDisplayGlobals();
    return globals ? globals->renderSettings : nullptr;
}

// Answers the resources only when their textures are there too, so a caller that gets a non-null
// pointer can use GetTextures without a further test.
CTerrainRenderResources* TerrainResources() {
    CGlobalsBaseEx* globals = GetDisplayGlobals();
    return globals && globals->terrainRenderResources && globals->terrainRenderResources->GetTextures()
               ? globals->terrainRenderResources
               : nullptr;
}

// A plain function without captures, so the regions can be given its address. It answers 0 while
// there are no terrain textures.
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
    // Can be dereferenced untested: TerrainResources answered non-null, which it does only when
    // the display globals exist.
    const CGlobalsBaseEx& globals = *GetDisplayGlobals();
    STerrainRegionSources sources;
    sources.terrain = terrain;
    sources.textures = resources->GetTextures();
    // The same resources object serves as the source of the textures and as the device the region
    // draws with.
    sources.device = resources;
    sources.options = globals.renderOptions;
    sources.settings = globals.renderSettings;
    return std::make_unique<CTerrainRegion>(sources, cellX, cellY);
}

// A region's water draws through the water device over the terrain
// resources; without them (no engine) the region gets none.
std::unique_ptr<IWaterRegion> CGlobalsLogicEx::MakeWaterRegion(int32_t regionX, int32_t regionY) {
    CTerrainRenderResources* resources = TerrainResources();
    if (!resources)
        return nullptr;
    // Made for the first water region and shared by the later ones. Regions hold a bare pointer to
    // it, which is why the destructor releases them before the device goes.
    if (!m_waterDevice)
        m_waterDevice = std::make_unique<CWaterRegionDevice>(resources);
    const CGlobalsBaseEx& globals = *GetDisplayGlobals();
    SWaterRegionSources sources;
    sources.terrain = terrain;
    sources.water = static_cast<const GGlue::CWaterDisplayTable*>(globals.waterView);
    sources.textures = resources->GetTextures();
    sources.device = m_waterDevice.get();
    sources.settings = globals.renderSettings;
    return std::make_unique<CWaterRegion>(sources, regionX, regionY);
}

// The fog of war reads the viewing player's exploration as it is at each update.
void CGlobalsLogicEx::MakeFogOfWar() {
    SFogOfWarSources sources;
    // Captures this object instead of the current view, so a change made by RefreshViewingPlayer
    // is seen without making the fog again.
    sources.exploration = [this] { return viewingPlayer; };
    if (const CGlobalsBaseEx* globals = GetDisplayGlobals(); globals && globals->displayProps) {
        sources.seenLuminance = globals->displayProps->fogOfWarSeenLuminance;
        sources.neverSeenLuminance = globals->displayProps->fogOfWarNeverSeenLuminance;
    }
    // The camera source is set only together with the post effect; without post effects both stay
    // at their defaults.
    if (const CGlobalsBaseEx* globals = GetDisplayGlobals(); globals && globals->postEffects) {
        sources.postEffect = globals->postEffects;
        sources.camera = [] { return RwEngineGetCurrentCamera(); };
    }
    // The regions get a bare pointer to the fog below, so m_regions has to exist before this
    // method is called; the constructor calls it after making them.
    m_fogOfWar = std::make_unique<CLandscapeFogOfWar>(std::move(sources));
    fogOfWar = m_fogOfWar.get();
    m_regions->SetFogOfWar(m_fogOfWar.get());
}

// The selection texture of a model's handle, else the display's default one.
RwTexture* SelectionTexture(uint32_t handle) {
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    if (!globals)
        return nullptr;
    // Handle 0 stands for no texture of the model's own. A handle that resolves to no texture also
    // falls through to the default below.
    if (handle && globals->engine && globals->engine->textures) {
        if (RwTexture* texture = globals->engine->textures->GetHandleAt(handle).Get())
            return texture;
    }
    return globals->resourceManager ? globals->resourceManager->GetSelectionTexture() : nullptr;
}

// Needs both the terrain and the regions. The constructor calls it only when m_regions exists,
// which implies the terrain, since the regions are made from it.
void CGlobalsLogicEx::MakeTerrainDecals() {
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    m_decalsDevice = std::make_unique<CTerrainDecalsDevice>(globals ? globals->engine : nullptr);
    STerrainDecalsSources sources;
    const EGL::STerrainHeightsView heights = terrain->GetHeights();
    // Heights lie on the cell corners, so there is one cell fewer than heights: 257 heights across
    // give 256 cells. The cast comes before the subtraction, so a size of 0 gives -1 and does not
    // wrap around.
    sources.cellsAcross = static_cast<int32_t>(heights.sizeX) - 1;
    sources.cellsDown = static_cast<int32_t>(heights.sizeY) - 1;
    sources.terrainGrids = terrain;
    sources.options = globals ? globals->renderOptions : nullptr;
    sources.device = m_decalsDevice.get();
    sources.doodadTexture = m_decalsDevice->GetDoodadTexture();
    // Asks the regions at the time of the call, since regions are made and released while the
    // decals live. The cast gives null for a region that has no terrain, as when its maker found
    // no resources.
    sources.terrain = [this](int32_t rx, int32_t ry) {
        return dynamic_cast<const CTerrainRegion*>(m_regions->GetTerrainRegion(rx, ry));
    };
    sources.water = [this](int32_t rx, int32_t ry) {
        return dynamic_cast<const CWaterRegion*>(m_regions->GetWaterRegion(rx, ry));
    };
    m_terrainDecals = std::make_unique<CTerrainDecals>(std::move(sources));
    terrainDecals = m_terrainDecals.get();
    m_regions->SetTerrainDecals(m_terrainDecals.get());
    // Holds on to the decals just made and finds its textures through SelectionTexture, so it
    // comes after them.
    m_selectionLayer = std::make_unique<CSelectionDecalLayer>(*m_terrainDecals, &SelectionTexture);
}

// The display globals should already exist: the fog, decals and visible entities read them here
// and keep what they find. Without a terrain the landscape, regions, fog and decals are left out
// and the rest is still made.
CGlobalsLogicEx::CGlobalsLogicEx(EGL::IGLEGameLogic& logic) : CGlobalsLogic(logic) {
    g_logicGlobals = this;
    RefreshViewingPlayer();
    if (terrain) {
        m_landscape = std::make_unique<CLandscape>(*terrain);
        landscapeDisplay = m_landscape.get();
        m_ground = std::make_unique<CLandscapeGround>(*m_landscape);
        m_regions = std::make_unique<CLandscapeRegions>(*terrain);
        landscapeRegions = m_regions.get();
        // The ground is made before the regions, so it learns of them here as a separate step.
        m_ground->SetTintSources(terrain, m_regions.get());
        SRegionMakers makers;
        // The third argument the regions pass is not needed. Both makers may answer null, which
        // leaves the region without that part.
        makers.terrain = [this](int32_t cellX, int32_t cellY, int32_t) { return MakeTerrainRegion(cellX, cellY); };
        makers.water = [this](int32_t regionX, int32_t regionY) { return MakeWaterRegion(regionX, regionY); };
        m_regions->SetRegionMakers(std::move(makers));
        MakeFogOfWar();
        m_regions->SetTextureGenerationSource(&TerrainTextureGeneration);
    }
    m_players = std::make_unique<CPlayers>();
    players = m_players.get();
    if (m_regions)
        MakeTerrainDecals();
    // Follows later changes of the viewing player; the first value was taken at the top of the
    // constructor. The destructor undoes this connection.
    if (CRenderSettingsEx* settings = RenderSettings())
        settings->GetChangedSignal().Connect(this, &CGlobalsLogicEx::RefreshViewingPlayer);
    // The layer is null when there is no terrain, and the list is made all the same.
    m_selectionDecals = std::make_unique<CSelectionDecalList>(m_selectionLayer.get());
    selectionDecals = m_selectionDecals.get();
    m_selections = std::make_unique<CSelectionList>();
    selections = m_selections.get();
    MakeVisibleEntities();
    clumps.reserve(ClumpReserve);
    m_visibleEffects = std::make_unique<CDEVisibleEffectManager>();
    visibleEffects = m_visibleEffects.get();
}

// Runs after the landscape steps because it takes the ground and connects to the regions' signal.
// Without an entities display no manager is made.
void CGlobalsLogicEx::MakeVisibleEntities() {
    if (!entitiesDisplay)
        return;
    SVisibleEntitySources sources;
    if (const CGlobalsBaseEx* globals = GetDisplayGlobals()) {
        sources.types = static_cast<const GGlue::CEntitiesDisplayTable*>(globals->entityTypeFlagsView);
        sources.typeFlags = globals->entitiesTypeFlags;
        sources.settings = globals->renderSettings;
        sources.options = globals->renderOptions;
        sources.context.resources = globals->resourceManager;
        sources.context.world = globals->world ? globals->world->GetEngineWorld() : nullptr;
    }
    // Null when there is no terrain, as the ground is made only over a landscape.
    sources.context.ground = m_ground.get();
    sources.regionInfo = regionInfo;
    sources.exploration = [this] { return viewingPlayer; };
    if (terrain) {
        sources.heightChanges = terrain->GetHeightChanges();
        sources.colourChanges = terrain->GetColorChanges();
    }
    // Reads the light's change counter through the globals at each call, so no light pointer is
    // kept. Without a light it answers 0.
    sources.lightChanges = []() -> uint32_t {
        const CGlobalsBaseEx* globals = GetDisplayGlobals();
        return globals && globals->light ? static_cast<uint32_t>(globals->light->GetChangeCounter()) : 0;
    };
    m_visibleEntities = std::make_unique<CVisibleEntityManager>(*entitiesDisplay, std::move(sources));
    visibleEntities = m_visibleEntities.get();
    // The signal fires before the change records are cleared.
    if (m_regions)
        m_regions->GetChangedSignal().Connect(m_visibleEntities.get(), &CVisibleEntityManager::RetintChangedRegions);
}

// Public pointers to the visible effects and entities are cleared before their objects are
// destroyed, so code that runs meanwhile finds null and not a dying object.
CGlobalsLogicEx::~CGlobalsLogicEx() {
    // The effects' models leave the display world while it is there.
    visibleEffects = nullptr;
    m_visibleEffects.reset();
    // The manager is taken off the regions' signal while both still exist; a change signalled
    // later would otherwise reach a destroyed manager.
    if (m_regions)
        m_regions->GetChangedSignal().DisconnectTarget(m_visibleEntities.get());
    visibleEntities = nullptr;
    m_visibleEntities.reset();
    if (CRenderSettingsEx* settings = RenderSettings())
        settings->GetChangedSignal().DisconnectTarget(this);
    // The regions' water storage goes before the device it came from.
    if (m_regions) {
        // Detaches the decals from the regions before the regions are released.
        m_regions->SetTerrainDecals(nullptr);
        m_regions->ReleaseRegions();
    }
    // Tested because a newer object may have taken over the pointer, which then has to stay.
    if (g_logicGlobals == this)
        g_logicGlobals = nullptr;
}

// Called by the constructor and again whenever the render settings signal a change. Without
// settings the view becomes null; the fog and the visible entities pick up the new value through
// their callbacks.
void CGlobalsLogicEx::RefreshViewingPlayer() {
    const CRenderSettingsEx* settings = RenderSettings();
    viewingPlayer = settings ? engineLogic->GetPlayerExplorationView(settings->GetViewingPlayer()) : nullptr;
}

// The model is made on the first request and kept, so the reference stays good as long as this
// object lives and no model is built when none is asked for.
CDebugVisualizationObjectModel& CGlobalsLogicEx::GetDebugModel() {
    if (!m_debugModel)
        m_debugModel = std::make_unique<CDebugVisualizationObjectModel>("ZXDebugSphere");
    return *m_debugModel;
}

CGlobalsLogicEx* GetLogicGlobals() {
    return g_logicGlobals;
}

}  // namespace ED
