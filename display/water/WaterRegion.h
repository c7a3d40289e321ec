#pragma once

#include "display/LandscapeRegions.h"
#include "display/terrain/TerrainRegion.h"
#include "display/terrain/TerrainRegionDevice.h"
#include "display/water/ShoreWaveStrip.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <vector>

struct RwTexture;

namespace EGL {
class ITerrainDisplay;
}

namespace GGlue {
struct CWaterDisplayRecord;
struct CWaterDisplayTable;
}

namespace ED {

class CRenderSettings;
class CTerrainTextures;

// What the water regions draw through: the effect the caller has begun, the
// texture stages and the storage of their meshes.
class IWaterRegionDevice {
public:
    virtual ~IWaterRegionDevice() = default;
    // Storage for 44-byte water vertices (as the terrain's); null when none can be made.
    virtual std::unique_ptr<ITerrainMeshStorage> CreateStorage() = 0;
    // Storage for 36-byte shore-wave vertices; null when none can be made.
    virtual std::unique_ptr<ITerrainMeshStorage> CreateShoreStorage() = 0;
    // Binds the texture (null unbinds) to the stage.
    virtual void SetTexture(uint32_t stage, RwTexture* texture) = 0;
};

// What a water region reads and draws through; none of it is owned. The
// terrain's two grids are needed; without the water table every type takes the default
// record, without textures there is no ice, without settings water never
// freezes. The second layer holds one height per low-resolution node in the
// grid's bordered layout (empty: the water heights stand in).
struct SWaterRegionSources {
    const EGL::ITerrainDisplay* terrain = nullptr;
    const GGlue::CWaterDisplayTable* water = nullptr;
    CTerrainTextures* textures = nullptr;
    IWaterRegionDevice* device = nullptr;
    const CRenderSettings* settings = nullptr;
    std::span<const int32_t> secondLayer;
};

// The water of one landscape region (32 x 32 cells). Every 4 x 4-cell patch
// whose low-resolution node has a water type and whose water lies above the
// terrain at one of its 25 nodes becomes a flat patch at the water height;
// vertex alpha grows with the depth (the type's factor and offset, clamped
// to its minimum and maximum). Patches are grouped by (type, height), one
// draw range each. Types with shore waves also get the shore-wave strip.
// The mesh is built on the first Render and again after Invalidate or when
// its storage was dropped; when it cannot be written nothing is drawn and the
// next Render builds again.
class CWaterRegion final : public IWaterRegion {
public:
    static constexpr int32_t Cells = 32;
    static constexpr int32_t Patches = 8;
    static constexpr int32_t PatchVertices = 25;
    static constexpr uint8_t PatchHasType = 1;
    static constexpr uint8_t PatchAboveTerrain = 2;
    // Effects with this flag draw ice only once the snow has reached the settings' threshold.
    static constexpr uint32_t SnowGatedEffect = 0x01000000;

    using SVertex = CTerrainRegion::SVertex;

    struct SGroup {
        int32_t type = 0;
        int32_t height = 0;
        int32_t firstRow = 0;
        STerrainDrawRange range;
        std::vector<uint32_t> patches;  // px | py << 12 | 15 << 24
    };

    CWaterRegion(const SWaterRegionSources& sources, int32_t regionX, int32_t regionY);
    ~CWaterRegion() override;
    CWaterRegion(const CWaterRegion&) = delete;
    CWaterRegion& operator=(const CWaterRegion&) = delete;

    // As the terrain's decal geometry, z being the water height of the node's
    // low-resolution node (the second layer's height with `secondLayer`).
    void GetDecalGeometry(const STerrainDecalRect& rect, float*& vertices, uint16_t*& indices, uint32_t baseIndex,
                          bool secondLayer) const;
    void GetDecalGeometryHalf(const STerrainDecalRect& rect, float*& vertices, uint16_t*& indices,
                              uint32_t baseIndex, bool secondLayer) const;

    bool HasWater() const override { return m_hasWater; }
    bool HasShoreWaves() const override { return m_hasShoreWaves; }
    // Builds when due, then draws every group but those frozen at ice status 1 or more.
    void Render() override;
    void RenderShoreWaves() override;
    // The whole mesh with the caller's effect (the fog of war's pass).
    void DrawAll() override;
    void CollectFrozenTypes(std::set<int32_t>& types) override;
    // Each frozen group of the type (-1: every type) with its ice textures on stages 0 and 1.
    void RenderIce(int32_t waterType) override;
    void Invalidate() override;

    // The water effect: world transform identity, the bump frame and the sky
    // texture on its two texture parameters. False without a valid effect.
    static bool BeginWater();
    static void EndWater();
    // The ice effect with the reflection and shadow-map textures; false
    // without a valid effect, or while the snow is below the threshold of an
    // effect with SnowGatedEffect.
    static bool BeginIce(bool reflected);
    static void EndIce();

    int32_t GetRegionX() const { return m_regionX; }
    int32_t GetRegionY() const { return m_regionY; }
    bool HasWaterTypes() const { return m_hasWaterTypes; }
    bool NeedsRebuild() const { return m_rebuild; }
    uint8_t GetPatchFlags(int32_t px, int32_t py) const { return m_patchFlags[static_cast<size_t>(py * Patches + px)]; }
    const std::vector<SGroup>& GetGroups() const { return m_groups; }
    const CShoreWaveStrip& GetShoreWaves() const { return m_shore; }
    // True while the mesh has storage to draw from.
    bool HasMesh() const { return m_hasMesh; }
    // Rebuilds when due (Render's first step).
    void Update();

private:
    // The terrain's views for one pass.
    struct STerrain;

    void Build();
    void FindGroups(const STerrain& terrain, int32_t firstRow);
    void EmitGroups(const STerrain& terrain);
    void EmitPatch(const STerrain& terrain, int32_t px, int32_t py, const GGlue::CWaterDisplayRecord& record,
                   int32_t height);
    bool WriteStorage();
    void BuildShoreWaves(const STerrain& terrain);
    const GGlue::CWaterDisplayRecord& Record(int32_t type) const;
    float DecalHeight(const STerrain& terrain, int32_t x, int32_t y, bool secondLayer) const;
    bool Freezes(int32_t type) const;
    void WriteDecal(const STerrainDecalRect& rect, int32_t step, float*& vertices, uint16_t*& indices,
                    uint32_t baseIndex, bool secondLayer) const;

    SWaterRegionSources m_sources;
    int32_t m_regionX;
    int32_t m_regionY;
    bool m_hasWaterTypes = true;
    bool m_hasWater = true;
    bool m_hasShoreWaves = false;
    bool m_rebuild = true;
    bool m_hasMesh = false;
    std::array<uint8_t, Patches * Patches> m_patchFlags{};
    std::vector<SGroup> m_groups;
    std::vector<SVertex> m_vertices;
    std::vector<uint16_t> m_indices;
    uint32_t m_vertexCapacity = 0;
    uint32_t m_indexCapacity = 0;
    STerrainDrawRange m_wholeRange;
    std::unique_ptr<ITerrainMeshStorage> m_storage;
    CShoreWaveStrip m_shore;
    std::unique_ptr<ITerrainMeshStorage> m_shoreStorage;
};

}  // namespace ED
