#pragma once

#include "display/LandscapeRegions.h"
#include "display/terrain/TerrainRegionDevice.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace EGL {
class ITerrainDisplay;
struct STerrainHeightsView;
struct STerrainLowResView;
struct SVertexColorsView;
}

namespace ED {

class CRenderOptions;
class CRenderSettings;
class CTerrainTextures;

// What a terrain region reads and draws through; none of it is owned. The
// terrain's two grids and the texture set are needed; without vertex colours nodes are
// neutral grey, without options the detail is full, without settings every
// layer pass is drawn and the snow threshold is 1.
struct STerrainRegionSources {
    const EGL::ITerrainDisplay* terrain = nullptr;
    CTerrainTextures* textures = nullptr;
    ITerrainRegionDevice* device = nullptr;
    const CRenderOptions* options = nullptr;
    const CRenderSettings* settings = nullptr;
};

// A rectangle of nodes (inclusive, relative to the region, 0-32) and its
// texture mapping for decal geometry.
struct STerrainDecalRect {
    int32_t firstColumn = 0;
    int32_t firstRow = 0;
    int32_t lastColumn = 0;
    int32_t lastRow = 0;
    float uStart = 0.0f;
    float vStart = 0.0f;
    float du = 0.0f;
    float dv = 0.0f;
};

// The terrain of one landscape region: 32 x 32 cells from cell (x0, y0). It
// keeps a record per node (position, normal, colour) and a mesh of patches of
// 4 x 4 cells laid in layers, one layer per terrain type used here in the
// texture set's draw order: full patches of a type in the base pass, its
// transition tiles over lower types in the standard-transition pass (the
// "Transitions01" atlas) and the own-transition pass (the type's own atlas).
// Each layer and pass is one draw range. The mesh is built on the first
// Render and again after a change of heights, types or colours, or when its
// pooled storage was dropped; when its storage cannot be locked nothing is
// drawn and the next Render builds it again.
class CTerrainRegion final : public ITerrainRegion {
public:
    static constexpr int32_t Cells = 32;
    static constexpr int32_t Nodes = Cells + 1;
    static constexpr int32_t Patches = 8;
    static constexpr int32_t PatchVertices = 25;
    static constexpr uint32_t FullShape = 15;

    enum EPass : uint32_t { PassBase, PassStandard, PassOwn, PassCount };
    enum EChange : uint32_t { Heights, Types, Colors, WaterHeights, WaterTypes, ChangeCount };

    // A node: position (world units), unit normal, colour (ARGB).
    struct SNode {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        float nx = 0.0f, ny = 0.0f, nz = 1.0f;
        uint32_t color = 0;
    };
    struct SVertex {
        SNode node;
        float u0 = 0.0f, v0 = 0.0f;
        float u1 = 0.0f, v1 = 0.0f;
    };
    static_assert(sizeof(SVertex) == 44);

    struct SLayer {
        uint32_t type = 0;
        std::array<STerrainDrawRange, PassCount> ranges{};
    };

    CTerrainRegion(const STerrainRegionSources& sources, int32_t x0, int32_t y0);
    ~CTerrainRegion() override;
    CTerrainRegion(const CTerrainRegion&) = delete;
    CTerrainRegion& operator=(const CTerrainRegion&) = delete;

    // Writes the nodes of the rectangle as {x, y, z, u, v} row by row and two
    // triangles per cell from `baseIndex`; both cursors move on.
    void GetDecalGeometry(const STerrainDecalRect& rect, float*& vertices, uint16_t*& indices,
                          uint32_t baseIndex) const;
    // The same over every second node, the rectangle widened to even nodes.
    void GetDecalGeometryHalf(const STerrainDecalRect& rect, float*& vertices, uint16_t*& indices,
                              uint32_t baseIndex) const;
    // As GetDecalGeometry with whole node records: {x, y, z, nx, ny, nz, colour, u, v}.
    void GetDecalGeometryLit(float*& vertices, uint16_t*& indices, const STerrainDecalRect& rect,
                             uint32_t baseIndex) const;

    // Which of the logic's terrain data changed; the next Render acts on it.
    void SetChanged(bool heights, bool types, bool colors, bool waterHeights, bool waterTypes) override;
    // Brings the mesh up to date and draws the layer passes of the patches in
    // the blocks of `mask` with the caller's "LandscapeTerrain" effect. `snow`
    // is the snow status 0 to 1; the first argument is not used.
    void Render(int32_t pass, float snow, uint32_t mask) override;
    // Draws the region's ground once with the caller's effect (the fog of
    // war, the shadow projection): the base patches, which cover every patch
    // once. The transition tiles lie over them at the same depth, so drawing
    // them too would darken those pixels again.
    void DrawAll() override;
    // The patches of DrawAll that `keep` accepts, in runs of neighbours in
    // the index buffer (a short gap is drawn along rather than split).
    void DrawGround(const GroundFilter& keep) override;
    void DrawGroundSplit(const GroundFilter& keep, const RunStart& start, const GroundFilter& rest) override;
    // The draws the last DrawGround or DrawGroundSplit made.
    uint32_t GetGroundDraws() const { return m_groundDraws; }
    // The normal of node (x, y), 0-32 each (clamped).
    const float* GetNodeNormal(int32_t x, int32_t y) const override;

    int32_t GetX0() const { return m_x0; }
    int32_t GetY0() const { return m_y0; }
    bool IsChanged(EChange change) const { return m_changed[change]; }
    const SNode& GetNode(int32_t x, int32_t y) const { return m_nodes[static_cast<size_t>(y * Nodes + x)]; }
    // Layer 0 stays empty.
    const std::vector<SLayer>& GetLayers() const { return m_layers; }
    // True while the mesh has storage to draw from.
    bool HasMesh() const { return m_hasMesh; }
    uint32_t GetVertexCapacity() const { return m_vertexCapacity; }
    uint32_t GetIndexCapacity() const { return m_indexCapacity; }
    // Rebuilds what the change flags ask for (Render's first step).
    void Update();

private:
    // A ground patch's world box.
    struct SGroundPatch {
        float min[3];
        float max[3];
    };

    void ComputeNodes(const EGL::STerrainHeightsView& heights, const EGL::SVertexColorsView& colors);
    void MarkUsedTypes(const EGL::STerrainLowResView& cells, std::vector<uint8_t>& used) const;
    void MakeLayers(const EGL::STerrainLowResView& cells);
    void ClassifyPatches(const EGL::STerrainLowResView& cells);
    void ClassifyPatch(const EGL::STerrainLowResView& cells, int32_t px, int32_t py);
    void EmitMesh();
    void EmitPatch(uint32_t descriptor, uint32_t layer, bool lowDetail);
    SGroundPatch BoxOfLastPatch() const;
    // The runs [first, end) of the patches from `from` to `to` that DrawGround
    // draws, in order.
    std::vector<std::pair<size_t, size_t>> KeptRuns(const GroundFilter& keep, size_t from, size_t to) const;
    void DrawPatches(size_t first, size_t end);
    bool WriteStorage(uint32_t vertexCount, uint32_t indexCount);
    bool LowDetail() const;
    uint32_t ValidType(uint32_t type) const;
    void DrawPass(EPass pass, bool snowOn, bool replacing, uint32_t mask);
    template <int32_t Values>
    void WriteDecal(const STerrainDecalRect& rect, int32_t step, float*& vertices, uint16_t*& indices,
                    uint32_t baseIndex) const;

    STerrainRegionSources m_sources;
    int32_t m_x0;
    int32_t m_y0;
    // The ground patches in the order of the mesh (25 vertices and one
    // patch's indices each).
    std::vector<SGroundPatch> m_groundPatches;
    uint32_t m_groundDraws = 0;
    std::vector<SNode> m_nodes;
    std::vector<SLayer> m_layers;
    std::vector<uint32_t> m_layerOfType;
    uint32_t m_vertexCapacity = 0;
    uint32_t m_indexCapacity = 0;
    std::unique_ptr<ITerrainMeshStorage> m_storage;
    uint32_t m_groundVertexCount = 0;
    uint32_t m_groundTriangleCount = 0;
    bool m_hasMesh = false;
    std::array<bool, ChangeCount> m_changed;
};

}  // namespace ED
