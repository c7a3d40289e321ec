#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct RpClump;

namespace EGL {
class IGLEGameLogic;
class IEntitiesDisplay;
class IGLEEffectsDisplay;
class CGLETerrainHiRes;
class CGLETerrainLowRes;
class CGLELandscape;
class ITerrainDisplay;
class IRegionInfo;
class IPlayerExplorationView;
}

namespace ED {

class CLandscape;
class CLandscapeGround;
class CLandscapeFogOfWar;
class CLandscapeRegions;
class CPlayers;
class CSelectionDecalLayer;
class CSelectionDecalList;
class CSelectionList;
class CTerrainDecals;
class CTerrainDecalsDevice;
class CDEVisibleEffectManager;
class CDebugVisualizationObjectModel;
class CVisibleEntityManager;
class CWaterRegionDevice;
class ITerrainRegion;
class IVisibleEntityManager;
class IWaterRegion;

// The engine logic and the views the display reads it through, asked once
// at construction: entities, effects, the terrain and the region
// information. The terrain view is null while the world has no landscape.
// The two terrains and the landscape are kept for the game's services above
// the display; the display reads them only through the terrain view. Nothing
// is owned.
class CGlobalsLogic {
public:
    explicit CGlobalsLogic(EGL::IGLEGameLogic& engineLogic);
    virtual ~CGlobalsLogic() = default;

    EGL::IGLEGameLogic* engineLogic;
    EGL::IEntitiesDisplay* entitiesDisplay = nullptr;
    EGL::IGLEEffectsDisplay* effectsDisplay = nullptr;
    EGL::CGLETerrainHiRes* terrainHiRes = nullptr;
    EGL::CGLETerrainLowRes* terrainLowRes = nullptr;
    EGL::CGLELandscape* landscape = nullptr;
    EGL::ITerrainDisplay* terrain = nullptr;
    EGL::IRegionInfo* regionInfo = nullptr;
};

// The logic globals: the display's services that live while a game logic is
// attached, reached through GetLogicGlobals meanwhile. They own the
// landscape, the regions, the players' colours, the terrain decals, the
// selection lists and the visible-entity manager. The services come
// with the display logic's own issues; until then they stay null (readers
// test them). The viewing player's engine-logic record follows the render
// settings' viewing player (null without render settings or that player).
// The clump list holds the clumps the display logic saw this frame.
class CGlobalsLogicEx : public CGlobalsLogic {
public:
    explicit CGlobalsLogicEx(EGL::IGLEGameLogic& engineLogic);
    ~CGlobalsLogicEx() override;
    CGlobalsLogicEx(const CGlobalsLogicEx&) = delete;
    CGlobalsLogicEx& operator=(const CGlobalsLogicEx&) = delete;

    // Takes the viewing player's record again.
    void RefreshViewingPlayer();

    const EGL::IPlayerExplorationView* viewingPlayer = nullptr;
    CLandscape* landscapeDisplay = nullptr;
    CLandscapeFogOfWar* fogOfWar = nullptr;
    CLandscapeRegions* landscapeRegions = nullptr;
    CPlayers* players = nullptr;
    CSelectionDecalList* selectionDecals = nullptr;
    CSelectionList* selections = nullptr;
    CTerrainDecals* terrainDecals = nullptr;
    std::vector<RpClump*> clumps;
    IVisibleEntityManager* visibleEntities = nullptr;
    CDEVisibleEffectManager* visibleEffects = nullptr;  // owned

    // The landscape debug view's marker "ZXDebugSphere", read on first use.
    CDebugVisualizationObjectModel& GetDebugModel();

private:
    // The visible-entity manager over the display globals' services.
    void MakeVisibleEntities();
    std::unique_ptr<ITerrainRegion> MakeTerrainRegion(int32_t cellX, int32_t cellY) const;
    std::unique_ptr<IWaterRegion> MakeWaterRegion(int32_t regionX, int32_t regionY);
    void MakeFogOfWar();
    // The terrain decals over the regions, and the selection decals laid through them.
    void MakeTerrainDecals();

    // Made when the logic has both terrain grids.
    std::unique_ptr<CLandscape> m_landscape;
    // What the display entities stand on; made with the landscape.
    std::unique_ptr<CLandscapeGround> m_ground;
    std::unique_ptr<CLandscapeRegions> m_regions;
    std::unique_ptr<CLandscapeFogOfWar> m_fogOfWar;
    std::unique_ptr<CWaterRegionDevice> m_waterDevice;
    std::unique_ptr<CDEVisibleEffectManager> m_visibleEffects;
    std::unique_ptr<CDebugVisualizationObjectModel> m_debugModel;
    std::unique_ptr<CPlayers> m_players;
    // Decals are released before the set: the selection decals and the
    // entities' doodads go first.
    std::unique_ptr<CTerrainDecalsDevice> m_decalsDevice;
    std::unique_ptr<CTerrainDecals> m_terrainDecals;
    std::unique_ptr<CSelectionDecalLayer> m_selectionLayer;
    std::unique_ptr<CSelectionDecalList> m_selectionDecals;
    std::unique_ptr<CSelectionList> m_selections;
    // Made when the logic has an entity view; destroyed first.
    std::unique_ptr<CVisibleEntityManager> m_visibleEntities;
};

// The logic globals, or null while no game logic is attached.
CGlobalsLogicEx* GetLogicGlobals();

}  // namespace ED
