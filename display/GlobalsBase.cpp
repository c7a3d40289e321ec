/*
 * Builds the display's services in a fixed order, publishes them through one global object and
 * takes them down in the opposite order. The constructor copies the given values, makes itself
 * reachable and walks Construction, handing itself to the maker, which fills in one member per
 * step. Later steps read members that earlier ones filled, so the order of the list is part of the
 * contract. A step whose needs are missing leaves its member null, and both the destructor and the
 * failure path walk Destruction over whatever is there.
 */
#include "display/GlobalsBase.h"

#include "display/Auras.h"
#include "display/CameraEx.h"
#include "display/CommandAcknowledgements.h"
#include "display/EntitiesTypeFlags.h"
#include "display/GUIScene.h"
#include "display/Light.h"
#include "display/OcclusionEffect.h"
#include "display/PlayerColors.h"
#include "display/PostEffects.h"
#include "display/RenderOptions.h"
#include "display/RenderSettings.h"
#include "display/ResourceManager.h"
#include "display/SkyBox.h"
#include "display/Synchronizer.h"
#include "display/VisibleRegionGrid.h"
#include "display/World.h"
#include "display/ornamental/OrnamentalItems.h"
#include "display/shadow/ShadowMapPlanar.h"
#include "display/terrain/TerrainRenderResources.h"
#include "display/terrain/TextureSetAndRegionGrid.h"
#include "display/terrain/WaterRenderResources.h"
#include "display/water/WaterIceReflections.h"
#include "display/water/WaterShoreWaves.h"
#include "logic/interfaces/DisplayTables.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"

#include <array>
#include <iterator>

namespace ED {

namespace {

using S = EDisplayService;

// Set by the constructor before the first service is made and cleared after the last one is
// destroyed.
CGlobalsBaseEx* g_displayGlobals = nullptr;

// Takes the pointer by reference so that the globals' own member becomes null. Deleting null does
// nothing, so a service that was left out can be destroyed like the others.
template <class T>
void Delete(T*& service) {
    delete service;
    service = nullptr;
}

// For the services that end through their own Release instead of a delete here. The member is
// cleared in either case, so a second call does nothing.
template <class T>
void Release(T*& service) {
    if (service)
        service->Release();
    service = nullptr;
}

// Only the vertex-shader pipeline has post effects and a shadow map.
bool UsesShaders(const CGlobalsBaseEx& globals) {
    return globals.engine && globals.engine->effects && !globals.engine->effects->UsesFixedFunction();
}

// The shadow map's light: the display light's direction, straight down without one.
std::array<float, 3> MainLightDirection() {
    // Looked up at each call: the shadow map is given this function's address, not a light, so it
    // follows whatever light the globals hold at that moment.
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    if (globals && globals->light)
        return globals->light->GetEffectiveDirection();
    return {0.0f, 0.0f, -1.0f};
}

int32_t Int(uint32_t value) {
    return static_cast<int32_t>(value);
}

// Every service; one whose needs are missing stays null. What draws
// (the world, the cameras, the GUI scene, the synchroniser, the terrain and
// water resources) needs an engine; the resource manager without one keeps
// no models.
class CDefaultServiceMaker final : public IDisplayServiceMaker {
public:
    void Make(EDisplayService service, CGlobalsBaseEx& globals) override {
        const bool engine = globals.engine != nullptr;
        // Both are 0 until the constructor has asked the engine for its screen, right after the
        // world step. A service that needs the size has to come later in Construction than the
        // world.
        const int32_t width = Int(globals.screenWidth), height = Int(globals.screenHeight);
        switch (service) {
        case S::ResetSignal: globals.resetSignal = new QN::TSignal<bool>(); break;
        case S::World:
            if (engine)
                globals.world = new CWorld();
            break;
        case S::EntitiesTypeFlags:
            // The views travel as untyped pointers; each cast here has to name the table type the
            // view was stored from, since the compiler cannot check it.
            globals.entitiesTypeFlags =
                new CEntitiesTypeFlags(static_cast<const GGlue::CEntitiesDisplayTable*>(globals.entityTypeFlagsView));
            break;
        case S::CameraEx:
            if (engine)
                globals.cameraEx = new CCameraEx(width, height, Int(globals.screenDepth),
                                                 globals.world ? globals.world->GetEngineWorld() : nullptr);
            break;
        case S::GuiScene:
            if (engine)
                globals.guiScene = new CGUIScene(width, height, Int(globals.screenDepth));
            break;
        // Takes the reset signal's pointer, as the player colours, the light and the sky box do,
        // so the signal is made before them and destroyed after them.
        case S::RenderSettings: globals.renderSettings = new CRenderSettingsEx(globals.resetSignal); break;
        case S::RenderOptions: globals.renderOptions = new CRenderOptions(); break;
        // Receives the whole globals while they are still being filled: during this call, services
        // later in Construction are still null.
        case S::ResourceManager: globals.resourceManager = new CResourceManager(globals); break;
        case S::OrnamentalItems: globals.ornamentalItems = CreateOrnamentalItems(globals); break;
        case S::TextureSetAndRegionGrid: {
            // Textures load only through an engine: without one the set names nothing.
            const auto* terrain = static_cast<const GGlue::CTerrainDisplayTable*>(globals.terrainView);
            globals.textureSetAndRegionGrid =
                new CTextureSetAndRegionGrid(engine && terrain ? terrain->textureIds : nullptr);
            // A pointer into the pair just made, not a service of its own; it has no step in the
            // lists and is not deleted.
            globals.visibleRegionGrid = &globals.textureSetAndRegionGrid->GetRegionGrid();
            break;
        }
        case S::TerrainRenderResources:
            if (engine)
                globals.terrainRenderResources = new CTerrainRenderResources(globals);
            break;
        case S::WaterRenderResources:
            if (engine)
                globals.waterRenderResources = new CWaterRenderResources(globals);
            break;
        case S::WaterShoreWaves:
            // Made even without an engine, which is then passed on as null; the occlusion effect
            // and the auras are handed the engine in the same way.
            globals.waterShoreWaves =
                new CWaterShoreWaves(static_cast<const GGlue::CWaterDisplayTable*>(globals.waterView), globals.engine);
            break;
        case S::OcclusionEffect: globals.occlusionEffect = CreateOcclusionEffect(globals.engine); break;
        case S::WaterIceReflections:
            if (engine)
                globals.waterIceReflections = new CWaterIceReflections(globals.renderOptions);
            break;
        case S::PlayerColors:
            // The props are passed by reference, so without them there is nothing to bind and the
            // service is left out. The auras and the command acknowledgements follow the same
            // rule.
            if (globals.displayProps)
                globals.playerColors = new CPlayerColors(*globals.displayProps, globals.resetSignal);
            break;
        case S::Auras:
            if (globals.displayProps)
                globals.auras = new CAuras(*globals.displayProps, globals.engine);
            break;
        case S::CommandAcknowledgements:
            if (globals.displayProps)
                globals.commandAcknowledgements = new CCommandAcknowledgements(*globals.displayProps);
            break;
        case S::Light:
            // Has no condition of its own; a missing world is passed on as null. The render
            // settings it takes were made earlier in the list.
            globals.light = new CLight(globals.world ? globals.world->GetEngineWorld() : nullptr, globals.resetSignal,
                                       globals.renderSettings);
            break;
        case S::PostEffects:
            if (UsesShaders(globals))
                globals.postEffects = new CPostEffects();
            break;
        case S::ShadowMap:
            // Takes the render options made earlier, and the light only through the function,
            // which answers straight down while there is none.
            if (UsesShaders(globals))
                globals.shadowMap = new CShadowMapPlanar(globals.renderOptions,
                                                         globals.world ? globals.world->GetEngineWorld() : nullptr,
                                                         &MainLightDirection);
            break;
        case S::SkyBox:
            globals.skyBox = new CSkyBox(globals.modelIds, globals.resetSignal, globals.renderSettings);
            break;
        case S::Synchronizer:
            if (engine)
                globals.synchronizer = new CSynchronizer(globals.engine);
            break;
        default: break;
        }
    }
    // Each case copes with a null member, so this may be called for a service that was never made
    // or is already gone. The constructor's failure path depends on that.
    void Destroy(EDisplayService service, CGlobalsBaseEx& globals) override {
        switch (service) {
        case S::ResetSignal: Delete(globals.resetSignal); break;
        case S::World: Delete(globals.world); break;
        case S::EntitiesTypeFlags: Delete(globals.entitiesTypeFlags); break;
        case S::CameraEx: Delete(globals.cameraEx); break;
        case S::GuiScene: Delete(globals.guiScene); break;
        case S::RenderSettings: Delete(globals.renderSettings); break;
        case S::RenderOptions: Delete(globals.renderOptions); break;
        case S::ResourceManager: Delete(globals.resourceManager); break;
        case S::OrnamentalItems: Delete(globals.ornamentalItems); break;
        case S::TextureSetAndRegionGrid:
            // Cleared before its owner is deleted, so the globals never hold a pointer into a
            // destroyed pair.
            globals.visibleRegionGrid = nullptr;
            Delete(globals.textureSetAndRegionGrid);
            break;
        case S::TerrainRenderResources: Delete(globals.terrainRenderResources); break;
        case S::WaterRenderResources: Delete(globals.waterRenderResources); break;
        case S::PlayerColors: Delete(globals.playerColors); break;
        case S::WaterShoreWaves: Delete(globals.waterShoreWaves); break;
        case S::OcclusionEffect: Delete(globals.occlusionEffect); break;
        case S::WaterIceReflections: Delete(globals.waterIceReflections); break;
        case S::Auras: Delete(globals.auras); break;
        case S::CommandAcknowledgements: Delete(globals.commandAcknowledgements); break;
        case S::Synchronizer: Delete(globals.synchronizer); break;
        case S::Light: Release(globals.light); break;
        case S::PostEffects: Release(globals.postEffects); break;
        case S::SkyBox: Release(globals.skyBox); break;
        case S::ShadowMap:
            if (globals.shadowMap)
                globals.shadowMap->Destroy();
            globals.shadowMap = nullptr;
            break;
        default: break;
        }
    }
};

}  // namespace

// The order follows what the maker reads: the reset signal and the world come first, the render
// settings before the light and the sky box, the render options before the shadow map and the ice
// reflections. Moving a service ahead of one it takes would hand it a null pointer.
const EDisplayService CGlobalsBaseEx::Construction[] = {
    S::ResetSignal, S::World, S::EntitiesTypeFlags, S::CameraEx, S::GuiScene, S::RenderSettings,
    S::RenderOptions, S::TextureSetAndRegionGrid, S::Light, S::TerrainRenderResources,
    S::WaterRenderResources, S::WaterShoreWaves, S::OcclusionEffect, S::ResourceManager, S::OrnamentalItems,
    S::PostEffects, S::ShadowMap, S::SkyBox, S::PlayerColors, S::Auras, S::CommandAcknowledgements,
    S::WaterIceReflections, S::Synchronizer,
};

// The exact reverse of Construction, so a service is destroyed before the ones it was given. A
// change to one list needs the mirrored change in the other.
const EDisplayService CGlobalsBaseEx::Destruction[] = {
    S::Synchronizer, S::WaterIceReflections, S::CommandAcknowledgements, S::Auras, S::PlayerColors, S::SkyBox,
    S::ShadowMap, S::PostEffects, S::OrnamentalItems, S::ResourceManager, S::OcclusionEffect,
    S::WaterShoreWaves, S::WaterRenderResources, S::TerrainRenderResources, S::Light,
    S::TextureSetAndRegionGrid, S::RenderOptions, S::RenderSettings, S::GuiScene, S::CameraEx,
    S::EntitiesTypeFlags, S::World, S::ResetSignal,
};

// A service added to the enum without a place in both lists stops the build. The lengths alone are
// compared; that the entries are distinct and in a workable order rests on the lists.
static_assert(std::size(CGlobalsBaseEx::Construction) == static_cast<size_t>(EDisplayService::Count));
static_assert(std::size(CGlobalsBaseEx::Destruction) == static_cast<size_t>(EDisplayService::Count));

// The maker is created on the first call and shared by later ones. It has no state of its own:
// what it makes is kept in the globals.
IDisplayServiceMaker& GetDefaultServiceMaker() {
    static CDefaultServiceMaker maker;
    return maker;
}

// The maker is held by reference and used again in the destructor, so it has to outlive this
// object.
CGlobalsBaseEx::CGlobalsBaseEx(const CGlobalsBase& values, IDisplayServiceMaker& maker)
    : CGlobalsBase(values), m_maker(maker) {
    // Set before any service is made, so a service's constructor can already reach the globals
    // through GetDisplayGlobals.
    g_displayGlobals = this;
    try {
        for (EDisplayService service : Construction) {
            m_maker.Make(service, *this);
            // Asked once, between the world and the services that take the size. On a 1024 by 768
            // screen the world is made while the size still reads 0 by 0, the camera and the GUI
            // scene with 1024 and 768.
            if (service == S::World && engine)
                engine->GetScreenSize(screenWidth, screenHeight, screenDepth);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the services made
        // so far are destroyed here. The walk covers the whole list, so a maker has to accept
        // Destroy for a service it never made.
        for (EDisplayService service : Destruction)
            m_maker.Destroy(service, *this);
        g_displayGlobals = nullptr;
        throw;
    }
}

CGlobalsBaseEx::~CGlobalsBaseEx() {
    // The singleton still answers during this walk, so a service's destructor can reach the ones
    // not yet destroyed and finds null for those already gone.
    for (EDisplayService service : Destruction)
        m_maker.Destroy(service, *this);
    if (g_displayGlobals == this)
        g_displayGlobals = nullptr;
}

CGlobalsBaseEx* GetDisplayGlobals() {
    return g_displayGlobals;
}

}  // namespace ED
