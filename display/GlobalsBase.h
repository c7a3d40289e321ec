#pragma once

#include "core/Signal.h"

#include <cstdint>
#include <memory>

namespace QN {
class IIDManager;
}

namespace QNRw {
class IEngine;
}

namespace ED {

class CDisplayProps;
class CModelsProps;
class CRenderOptions;
class CAuras;
class CCameraEx;
class CCommandAcknowledgements;
class CEntitiesTypeFlags;
class CGUIScene;
class CTextureSetAndRegionGrid;
class CLight;
class IOcclusionEffect;
class COrnamentalItems;
class CPlayerColors;
class CPostEffects;
class CRenderSettingsEx;
class CResourceManager;
class IShadowMap;
class CSkyBox;
class CSynchronizer;
class CTerrainRenderResources;
class CVisibleRegionGrid;
class CWaterIceReflections;
class CWaterRenderResources;
class CWaterShoreWaves;
class CWorld;

// The eleven values the display's services are given: the type-property
// databases' id managers and views (not owned, as the start record gave
// them), the two configurations (owned by the engine display) and the engine.
class CGlobalsBase {
public:
    virtual ~CGlobalsBase() = default;

    QN::IIDManager* animationIds = nullptr;
    QN::IIDManager* modelIds = nullptr;
    QN::IIDManager* textureIds = nullptr;
    const void* entityTypesView = nullptr;
    CDisplayProps* displayProps = nullptr;
    const void* effectTypesView = nullptr;  // its first word the effect type ids
    const void* entityTypeFlagsView = nullptr;
    CModelsProps* modelsProps = nullptr;
    const void* terrainView = nullptr;
    const void* waterView = nullptr;
    QNRw::IEngine* engine = nullptr;
};

// The display's services, one per member, in member order.
enum class EDisplayService : uint32_t {
    Auras,
    CameraEx,
    CommandAcknowledgements,
    EntitiesTypeFlags,
    GuiScene,
    TextureSetAndRegionGrid,
    Light,
    ResetSignal,
    OcclusionEffect,
    OrnamentalItems,
    PlayerColors,
    PostEffects,
    RenderOptions,
    RenderSettings,
    ResourceManager,
    ShadowMap,
    SkyBox,
    Synchronizer,
    TerrainRenderResources,
    WaterIceReflections,
    WaterRenderResources,
    WaterShoreWaves,
    World,
    Count
};

class CGlobalsBaseEx;

// Makes and destroys the services of the display globals, one at a time, in
// the globals' orders. A service the maker leaves out stays null: every
// reader tests its pointer.
class IDisplayServiceMaker {
public:
    virtual ~IDisplayServiceMaker() = default;
    virtual void Make(EDisplayService service, CGlobalsBaseEx& globals) = 0;
    virtual void Destroy(EDisplayService service, CGlobalsBaseEx& globals) = 0;
};

// The display's own maker: every service, each where what it needs is there.
IDisplayServiceMaker& GetDefaultServiceMaker();

// The display globals: the one object through which the display's services
// reach each other, alive as long as the game display (GetDisplayGlobals
// answers it meanwhile). Construction makes the services in this order: reset
// signal, world, (the engine's screen size), entity type flags, camera
// extension, GUI scene, render settings, render options, texture set and
// visible-region grid, light, terrain and water render resources, shore
// waves, occlusion effect, resource manager, ornamental items, post effects,
// shadow map, sky box, player colours, auras, command acknowledgements, ice
// reflections, synchroniser; destruction in the order Destruction lists.
class CGlobalsBaseEx : public CGlobalsBase {
public:
    static const EDisplayService Construction[];
    static const EDisplayService Destruction[];

    // Copies the values, becomes the singleton and makes the services.
    CGlobalsBaseEx(const CGlobalsBase& values, IDisplayServiceMaker& maker = GetDefaultServiceMaker());
    ~CGlobalsBaseEx() override;
    CGlobalsBaseEx(const CGlobalsBaseEx&) = delete;
    CGlobalsBaseEx& operator=(const CGlobalsBaseEx&) = delete;

    CAuras* auras = nullptr;
    CCameraEx* cameraEx = nullptr;  // the display camera
    CCommandAcknowledgements* commandAcknowledgements = nullptr;
    CEntitiesTypeFlags* entitiesTypeFlags = nullptr;
    CGUIScene* guiScene = nullptr;
    CTextureSetAndRegionGrid* textureSetAndRegionGrid = nullptr;
    // The regions seen this frame: the pair's grid.
    CVisibleRegionGrid* visibleRegionGrid = nullptr;
    CLight* light = nullptr;
    // Fired by the game display's ResetGfxSets with its flag.
    QN::TSignal<bool>* resetSignal = nullptr;
    IOcclusionEffect* occlusionEffect = nullptr;
    COrnamentalItems* ornamentalItems = nullptr;
    CPlayerColors* playerColors = nullptr;
    CPostEffects* postEffects = nullptr;
    CRenderOptions* renderOptions = nullptr;
    CRenderSettingsEx* renderSettings = nullptr;
    CResourceManager* resourceManager = nullptr;
    IShadowMap* shadowMap = nullptr;
    CSkyBox* skyBox = nullptr;
    CSynchronizer* synchronizer = nullptr;
    CTerrainRenderResources* terrainRenderResources = nullptr;
    CWaterIceReflections* waterIceReflections = nullptr;
    CWaterRenderResources* waterRenderResources = nullptr;
    CWaterShoreWaves* waterShoreWaves = nullptr;
    CWorld* world = nullptr;

    // The engine's screen, asked after the world is made; 0 without an engine.
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    uint32_t screenDepth = 0;

private:
    IDisplayServiceMaker& m_maker;
};

// The display globals, or null.
CGlobalsBaseEx* GetDisplayGlobals();

}  // namespace ED
