#pragma once

#include "display/decals/TerrainDecal.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

struct RpAtomic;
struct RwTexture;

namespace EGL {
class ITerrainDisplay;
}

namespace ED {

class CRenderOptions;
class CTerrainRegion;
class CVisibleRegionGrid;
class CWaterRegion;
struct SDoodadDecalDescription;

// What the decal set draws through: the decal kinds' effects and the
// engine's dynamic vertex and index buffers. Vertices are written from
// index 0 of the locked block.
class ITerrainDecalsDevice {
public:
    virtual ~ITerrainDecalsDevice() = default;
    // False when the kind has no usable effect or it does not begin.
    virtual bool BeginEffect(int32_t kind) = 0;
    virtual void EndEffect(int32_t kind) = 0;
    // Binds the texture to the kind's effect's texture parameter.
    virtual void SetTexture(int32_t kind, RwTexture* texture) = 0;
    // Sets the kind's effect's texture-transform parameter (row vectors).
    virtual void SetTextureTransform(int32_t kind, const std::array<float, 16>& matrix) = 0;
    // Gives the texture stages the decal effects use back their identity transform.
    virtual void ResetTextureTransform() = 0;
    virtual bool HasIndexBuffer() const = 0;
    // Room for `vertices` of `stride` bytes and `indices`; false (nothing
    // locked) when either buffer refuses.
    virtual bool Lock(uint32_t stride, uint32_t vertices, uint32_t indices, void** vertexData,
                      uint16_t** indexData) = 0;
    // Ends the lock, commits the effect's parameters and draws the indexed triangles.
    virtual void Draw(int32_t kind, uint32_t vertexFormat, uint32_t vertices, uint32_t triangles) = 0;
};

// What the decal set reads: the map size in cells, the terrain's blocking
// grid (its bit 2 marks the cells whose water lies on the second layer), the render
// options (terrain quality 0 draws over every second node) and the
// regions' terrain and water, null while a region has none. Nothing is owned.
struct STerrainDecalsSources {
    int32_t cellsAcross = 0;
    int32_t cellsDown = 0;
    const EGL::ITerrainDisplay* terrainGrids = nullptr;
    const CRenderOptions* options = nullptr;
    ITerrainDecalsDevice* device = nullptr;
    std::function<const CTerrainRegion*(int32_t rx, int32_t ry)> terrain;
    std::function<const CWaterRegion*(int32_t rx, int32_t ry)> water;
    // The doodads' texture ("XD_Decals"); may be null.
    RwTexture* doodadTexture = nullptr;
};

class ITerrainDecals {
public:
    virtual ~ITerrainDecals() = default;
    virtual void Release() = 0;
    // A decal of half extents hx, hy around (x, y); the caller releases it.
    virtual CTerrainDecal* CreateDecal(int32_t kind, RwTexture* texture, float x, float y, float hx, float hy) = 0;
    // A decal on the cells the description covers, centred on (x, y); the caller releases it.
    virtual CTerrainDecalAligned* CreateAlignedDecal(int32_t kind, float x, float y,
                                                     const SDoodadDecalDescription& description) = 0;
    // Draws the kind's pieces in region (rx, ry) with the begun kind's effect.
    virtual void RenderRegion(int32_t kind, int32_t rx, int32_t ry) = 0;
    virtual bool BeginKind(int32_t kind) = 0;
    virtual void EndKind(int32_t kind) = 0;
    // Lays the decal on the world rectangle (x0, y0)-(x1, y1); a reversed
    // axis mirrors the texture on it.
    virtual void SetDecalRect(CTerrainDecalBase& decal, float x0, float y0, float x1, float y1,
                              bool secondLayer) = 0;
    // Draws the doodads of the visible regions in few large batches.
    virtual void RenderDoodads(const CVisibleRegionGrid& visible) = 0;
    // True on a cell whose blocking byte has bit 2.
    virtual bool IsSecondLayerCell(float x, float y) const = 0;
};

// The terrain decals: each decal is cut into pieces, one per landscape region
// it touches (at most 2 x 2, as a decal spans at most 32 cells), kept in
// per-region lists per kind and drawn over the regions' own terrain and
// water geometry, generated each frame into the dynamic buffers. Decals
// wider or deeper than 32 cells, outside the map or of zero size have no
// pieces. Regions made later find their decals already listed. Decals
// must be released before the set.
class CTerrainDecals final : public ITerrainDecals {
public:
    static constexpr int32_t RegionCells = 32;
    static constexpr int32_t MaxRegions = 24;
    static constexpr int32_t MaxDecalCells = 32;
    static constexpr uint32_t MaxBatch = 8192;  // vertices and triangles per doodad draw
    static constexpr size_t ScratchCapacity = 512;
    static constexpr uint32_t DecalVertexFormat = 0x102;  // position, one texture-coordinate pair
    static constexpr uint32_t DecalVertexStride = 20;
    static constexpr uint32_t DoodadVertexFormat = 0x152;  // position, normal, colour, one pair
    static constexpr uint32_t DoodadVertexStride = 36;

    explicit CTerrainDecals(STerrainDecalsSources sources);
    ~CTerrainDecals() override;
    CTerrainDecals(const CTerrainDecals&) = delete;
    CTerrainDecals& operator=(const CTerrainDecals&) = delete;

    void Release() override { delete this; }
    CTerrainDecal* CreateDecal(int32_t kind, RwTexture* texture, float x, float y, float hx, float hy) override;
    CTerrainDecalAligned* CreateAlignedDecal(int32_t kind, float x, float y,
                                             const SDoodadDecalDescription& description) override;
    void RenderRegion(int32_t kind, int32_t rx, int32_t ry) override;
    bool BeginKind(int32_t kind) override;
    void EndKind(int32_t kind) override;
    void SetDecalRect(CTerrainDecalBase& decal, float x0, float y0, float x1, float y1, bool secondLayer) override;
    void RenderDoodads(const CVisibleRegionGrid& visible) override;
    bool IsSecondLayerCell(float x, float y) const override;

    // Lays the decal on cells (c0, r0)-(c1, r1) with the texture running from
    // (u0, v0) to (u1, v1) across them; out of bounds it loses its pieces.
    void PlaceCells(CTerrainDecalBase& decal, int32_t c0, int32_t r0, int32_t c1, int32_t r1, float u0, float v0,
                    float u1, float v1, bool secondLayer);
    // Draws one piece over its region's terrain with the begun effect (and
    // over its water when there is water).
    void DrawPiece(const STerrainDecalPiece& piece);
    // Takes the piece out of its list.
    static void Unlink(STerrainDecalPiece& piece);

    // The first piece of the region's list for the kind; null when empty or outside.
    const STerrainDecalPiece* GetFirstPiece(int32_t kind, int32_t rx, int32_t ry) const;
    int32_t GetRegionsAcross() const { return m_regionsAcross; }
    int32_t GetRegionsDown() const { return m_regionsDown; }
    bool IsLowDetail() const { return m_lowDetail; }
    // The doodad batches the last RenderDoodads drew.
    uint32_t GetDoodadBatches() const { return m_doodadBatches; }
    size_t GetScratchCapacity() const { return m_scratch.capacity(); }

    // The vertex and triangle counts of a piece's rectangle; at low detail
    // over every second node of the rectangle widened to even nodes.
    static void CountGeometry(const STerrainDecalRect& rect, bool lowDetail, uint32_t& vertices, uint32_t& triangles);

    // The description of a model's doodad atomic: its size in whole cells
    // and its texture range; {0, 0, 0, 1, 1, 0} without geometry, vertices
    // or texture coordinates.
    static SDoodadDecalDescription ComputeAlignedDecalInfo(const RpAtomic* atomic);

private:
    using CHeads = std::array<STerrainDecalPiece*, DecalKindCount>;

    void Link(STerrainDecalPiece& piece, int32_t kind, int32_t rx, int32_t ry);
    void DrawBatch(size_t first, size_t end, uint32_t vertices, uint32_t triangles);
    bool InMap(int32_t rx, int32_t ry) const {
        return rx >= 0 && ry >= 0 && rx < m_regionsAcross && ry < m_regionsDown;
    }

    STerrainDecalsSources m_sources;
    int32_t m_regionsAcross;
    int32_t m_regionsDown;
    std::vector<CHeads> m_heads;  // MaxRegions x MaxRegions, rx + ry x MaxRegions
    int32_t m_currentKind = DecalKindNone;
    bool m_lowDetail = false;
    std::vector<const STerrainDecalPiece*> m_scratch;
    uint32_t m_doodadBatches = 0;
};

}  // namespace ED
