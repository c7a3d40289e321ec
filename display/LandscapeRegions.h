#pragma once

#include "core/Signal.h"
#include "display/VisibleRegionGrid.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

struct RwCamera;

namespace EGL {
class ITerrainDisplay;
}

namespace QNRw {
class CEffectFloatParam;
}

namespace ED {

class ILandscapeFogOfWar;
class ITerrainDecals;

// A part of the landscape kept per region (its terrain or its water).
class ILandscapeRegionBase {
public:
    virtual ~ILandscapeRegionBase() = default;
};

// The terrain mesh of one region, as the region manager drives it.
class ITerrainRegion : public ILandscapeRegionBase {
public:
    // What changed since the last render; the next Render acts on it.
    virtual void SetChanged(bool heights, bool types, bool colors, bool waterHeights, bool waterTypes) = 0;
    // Draws the blocks whose bit is in `mask`; the caller has begun the terrain effect.
    virtual void Render(int32_t pass, float snow, uint32_t mask) = 0;
    // Draws the ground once (every patch once, no transition tile over it)
    // with the effect the caller has begun.
    virtual void DrawAll() = 0;
    // A world box {min x, y, z, max x, y, z} of ground the caller may skip.
    using GroundFilter = std::function<bool(const float min[3], const float max[3])>;
    // As DrawAll, leaving out the patches (4 x 4 cells) whose box `keep` refuses.
    virtual void DrawGround(const GroundFilter&) { DrawAll(); }
    // Called before each run of DrawGroundSplit: true for the kept patches.
    using RunStart = std::function<void(bool kept)>;
    // First the runs DrawGround(keep) would draw, then, of the patches between
    // them, those `rest` accepts, each run after `start`.
    virtual void DrawGroundSplit(const GroundFilter& /*keep*/, const RunStart& start, const GroundFilter& /*rest*/) {
        start(true);
        DrawAll();
    }
    // The normal of the region's node (x, y), x and y 0 to 32.
    virtual const float* GetNodeNormal(int32_t x, int32_t y) const = 0;
};

// The water of one region, as the region manager drives it.
class IWaterRegion : public ILandscapeRegionBase {
public:
    virtual bool HasWater() const = 0;
    virtual bool HasShoreWaves() const = 0;
    virtual void Render() = 0;
    virtual void RenderShoreWaves() = 0;
    virtual void DrawAll() = 0;
    // Adds the water types of the region that are frozen.
    virtual void CollectFrozenTypes(std::set<int32_t>& types) = 0;
    // The ice of one water type, -1 for every type.
    virtual void RenderIce(int32_t waterType) = 0;
    // Builds the mesh again at the next render.
    virtual void Invalidate() = 0;
};

// The region manager as the display logic calls it, in slot order.
class ILandscapeRegions {
public:
    virtual ~ILandscapeRegions() = default;
    virtual void Release() = 0;
    virtual void ReleaseRegions() = 0;
    virtual void RenderTerrain(const CVisibleRegionGrid& visible) = 0;
    virtual void RenderWater(const CVisibleRegionGrid& visible) = 0;
    virtual void RenderShoreWaves(const CVisibleRegionGrid& visible) = 0;
    virtual void Reserved() = 0;
    virtual void RenderFogOfWar(const CVisibleRegionGrid& visible) = 0;
    virtual void CollectFrozenWaterTypes(const CVisibleRegionGrid& visible, std::set<int32_t>& types) = 0;
    virtual void RenderIce(const CVisibleRegionGrid& visible, int32_t waterType) = 0;
    virtual void RenderDecals(const CVisibleRegionGrid& visible, int32_t kind) = 0;
    virtual void RenderShadowProjection(const CVisibleRegionGrid& visible) = 0;
    // Takes the logic's terrain changes since the last call.
    virtual void UpdateChanges() = 0;
    // Fills `visible` with the regions the camera sees; empty without a camera.
    virtual void ComputeVisibility(CVisibleRegionGrid& visible, const RwCamera* camera) = 0;
};

// A bounding sphere in world units.
struct CRegionSphere {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;
};

// Makes the terrain and water of a region when it is first seen. A maker
// that is not set, or answers null, leaves the region without that part
// (asked again while the region is seen).
struct SRegionMakers {
    // The terrain over the square of `cells` cells at cell (x, y).
    std::function<std::unique_ptr<ITerrainRegion>(int32_t cellX, int32_t cellY, int32_t cells)> terrain;
    std::function<std::unique_ptr<IWaterRegion>(int32_t regionX, int32_t regionY)> water;
};

// The landscape cut into regions of 32 x 32 cells, at most 24 on an axis
// (768 cells): a larger map is shown up to 768 cells on that axis, with one
// log line, and nothing is kept for the cells beyond. Each region keeps a
// sphere tree over its node heights for the visibility test: the whole
// region, its four quarters of 16 cells and their sixteen blocks of 8 cells.
// The terrain view is not owned and outlives this object; its low-resolution
// grid and vertex colours may be absent.
class CLandscapeRegions final : public ILandscapeRegions {
public:
    static constexpr int32_t RegionCells = 32;
    static constexpr int32_t MaxRegions = 24;
    static constexpr int32_t SpheresPerRegion = 21;
    // Sphere indices: the region, then quarters and blocks, each group
    // ordered (x0, y0), (x1, y0), (x0, y1), (x1, y1); blocks quarter by quarter.
    static constexpr int32_t RegionSphere = 0;
    static constexpr int32_t FirstQuarterSphere = 1;
    static constexpr int32_t FirstBlockSphere = 5;
    static constexpr uint32_t WholeRegion = 0xFFFF;

    explicit CLandscapeRegions(EGL::ITerrainDisplay& terrain);
    ~CLandscapeRegions() override;
    CLandscapeRegions(const CLandscapeRegions&) = delete;
    CLandscapeRegions& operator=(const CLandscapeRegions&) = delete;

    void Release() override { delete this; }
    void ReleaseRegions() override;
    void RenderTerrain(const CVisibleRegionGrid& visible) override;
    void RenderWater(const CVisibleRegionGrid& visible) override;
    void RenderShoreWaves(const CVisibleRegionGrid& visible) override;
    void Reserved() override {}
    void RenderFogOfWar(const CVisibleRegionGrid& visible) override;
    void CollectFrozenWaterTypes(const CVisibleRegionGrid& visible, std::set<int32_t>& types) override;
    void RenderIce(const CVisibleRegionGrid& visible, int32_t waterType) override;
    void RenderDecals(const CVisibleRegionGrid& visible, int32_t kind) override;
    void RenderShadowProjection(const CVisibleRegionGrid& visible) override;
    void UpdateChanges() override;
    void ComputeVisibility(CVisibleRegionGrid& visible, const RwCamera* camera) override;

    // The normal of node (x, y) from its region's terrain; straight up
    // while that terrain does not exist or the node lies outside.
    const float* GetNodeNormal(int32_t x, int32_t y) const;

    // How regions get their terrain and water; takes effect for regions not made yet.
    void SetRegionMakers(SRegionMakers makers) { m_makers = std::move(makers); }
    // The fog of war the fog pass draws with; not owned, null for none.
    void SetFogOfWar(ILandscapeFogOfWar* fog) { m_fogOfWar = fog; }
    // The terrain decals RenderDecals draws; not owned, null for none.
    void SetTerrainDecals(ITerrainDecals* decals) { m_decals = decals; }
    // The terrain-texture set's change counter; read now and at every UpdateChanges.
    void SetTextureGenerationSource(std::function<uint32_t()> source);
    // Raised by UpdateChanges after heights, types, colours or textures changed.
    QN::TSignal<>& GetChangedSignal() { return m_changedSignal; }

    int32_t GetRegionsAcross() const { return m_regionsAcross; }
    int32_t GetRegionsDown() const { return m_regionsDown; }
    // Region (rx, ry) must lie within the regions across and down.
    const CRegionSphere& GetSphere(int32_t rx, int32_t ry, int32_t index) const {
        return m_spheres[Index(rx, ry)][static_cast<size_t>(index)];
    }
    ITerrainRegion* GetTerrainRegion(int32_t rx, int32_t ry) const { return m_regions[Index(rx, ry)].terrain.get(); }
    IWaterRegion* GetWaterRegion(int32_t rx, int32_t ry) const { return m_regions[Index(rx, ry)].water.get(); }
    // Takes the region's node heights again (after they changed).
    void ComputeSphereTree(int32_t rx, int32_t ry);
    // Spheres tested against the frustum by the last ComputeVisibility.
    uint32_t GetSpheresTested() const { return m_spheresTested; }

private:
    using CSphereTree = std::array<CRegionSphere, SpheresPerRegion>;
    struct SRegion {
        std::unique_ptr<ITerrainRegion> terrain;
        std::unique_ptr<IWaterRegion> water;
    };
    struct SChangeFlags;

    static size_t Index(int32_t rx, int32_t ry) { return static_cast<size_t>(rx + ry * MaxRegions); }
    int32_t TestSphere(const RwCamera& camera, int32_t rx, int32_t ry, int32_t index);
    void TestRegion(CVisibleRegionGrid& visible, const RwCamera& camera, int32_t rx, int32_t ry);
    void MakeRegionParts(int32_t rx, int32_t ry);
    void ApplyChanges(int32_t rx, int32_t ry, const SChangeFlags& flags);
    void ClearChangeRecords();
    uint32_t ReadTextureGeneration() const { return m_textureGeneration ? m_textureGeneration() : 0; }
    // The visible regions' water that exists and holds water.
    template <class F>
    void ForEachVisibleWater(const CVisibleRegionGrid& visible, F function) const;
    // True when this frame's fog-of-war pass follows and can multiply by the shadow map too.
    bool FogPassTakesShadow() const;
    void ProjectShadow(const CVisibleRegionGrid& visible);

    EGL::ITerrainDisplay& m_terrain;
    int32_t m_regionsAcross;
    int32_t m_regionsDown;
    std::vector<SRegion> m_regions;
    std::vector<CSphereTree> m_spheres;
    std::vector<CVisibleRegionGrid::SEntry> m_shoreWaves;
    SRegionMakers m_makers;
    ILandscapeFogOfWar* m_fogOfWar = nullptr;
    // The shadow projection was left to this frame's fog-of-war pass.
    bool m_shadowInFogPass = false;
    ITerrainDecals* m_decals = nullptr;
    std::function<uint32_t()> m_textureGeneration;
    uint32_t m_lastTextureGeneration = 0;
    QN::TSignal<> m_changedSignal;
    std::unique_ptr<QNRw::CEffectFloatParam> m_lightScale;
    uint32_t m_spheresTested = 0;
};

// The debug switch that shows every seen region whole ("DbgSetCalcVisibilityBits"):
// n < 0 toggles it, otherwise it becomes n > 0.
void SetCalcVisibilityBits(int32_t n);
bool GetCalcVisibilityBits();

}  // namespace ED
