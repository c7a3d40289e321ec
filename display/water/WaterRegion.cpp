/*
 * Builds and draws the water of one terrain region. Update runs Build when the region was
 * invalidated or its storage asks for a refill; Build finds the patches whose water rises above
 * the terrain, groups them by type and height, emits one shared mesh with a range for each group,
 * writes it to the storage and then makes the shore-wave strip. Render, RenderIce and DrawAll draw
 * from those ranges, while the shore strip fills its own storage when it is drawn. The decal
 * methods stand apart: they read the terrain source directly and write into the caller's buffers.
 */
#include "display/water/WaterRegion.h"

#include "display/RenderSettings.h"
#include "display/terrain/TerrainTextures.h"
#include "logic/interfaces/DisplayTables.h"
#include "logic/interfaces/TerrainDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ED {

namespace {

constexpr float WaterCellSize = 100.0f;
constexpr int32_t NodeCells = 4;
constexpr uint32_t WaterAllBlocks = 0xFFFF;
constexpr uint32_t WaterStepRound = 128;
// A patch has 4 x 4 cells with two triangles each: 16 * 6 = 96.
constexpr uint32_t PatchIndices = 96;
constexpr uint32_t FullPatch = 15;
// 1/16 for each cell, so the texture repeats every 16 cells.
constexpr float TextureStep = 0.0625f;
// Depth alphas beyond this are clamped anyway; it keeps the conversion defined.
constexpr float AlphaLimit = 1.0e6f;

// Rounds up to a multiple of 128: 1 gives 128, 129 gives 256, and 0 stays 0.
uint32_t WaterRoundUp(uint32_t value) {
    return (value + WaterStepRound - 1) / WaterStepRound * WaterStepRound;
}

int32_t WaterClamp(int32_t value, int32_t low, int32_t high) {
    return std::min(std::max(value, low), high);
}

// A cell packs the type into bits 8 to 13 and the height into the 16 bits from bit 14. The value
// 0x4100 is type 1 at height 1; type 0 means no water.
uint32_t WaterType(uint32_t cell) {
    return (cell >> 8) & 0x3F;
}

int32_t WaterLevel(uint32_t cell) {
    return static_cast<int32_t>((cell >> 14) & 0xFFFF);
}

// The type's colour (red, green, blue) with the depth alpha.
uint32_t WaterColor(const GGlue::CWaterDisplayRecord& record, float depth) {
    const float scaled = std::clamp(depth * record.factorByteScale, -AlphaLimit, AlphaLimit);
    // With depth 50, factor 2 and offset 10 the alpha is 110 before the limits. The record's
    // maximum is applied after its minimum and so wins if the two conflict; the last clamp keeps
    // the value within one byte.
    int32_t alpha = static_cast<int32_t>(std::trunc(scaled)) + record.offsetByte;
    alpha = std::min(std::max(alpha, record.minimumByte), record.maximumByte);
    alpha = WaterClamp(alpha, 0, 255);
    return static_cast<uint32_t>(alpha) << 24 | uint32_t(record.color[2]) << 16 | uint32_t(record.color[1]) << 8 |
           record.color[0];
}

// Static, so that Record can return a reference to it.
const GGlue::CWaterDisplayRecord& DefaultRecord() {
    static const GGlue::CWaterDisplayRecord record;
    return record;
}

}  // namespace

CWaterRegion::CWaterRegion(const SWaterRegionSources& sources, int32_t regionX, int32_t regionY)
    : m_sources(sources), m_regionX(regionX), m_regionY(regionY) {}

CWaterRegion::~CWaterRegion() = default;

// A type outside the table, or a missing table, gives the default record, so callers need no check
// of their own.
const GGlue::CWaterDisplayRecord& CWaterRegion::Record(int32_t type) const {
    const GGlue::CWaterDisplayTable* table = m_sources.water;
    if (table && type >= 0 && static_cast<size_t>(type) < table->records.size())
        return table->records[static_cast<size_t>(type)];
    return DefaultRecord();
}

bool CWaterRegion::Freezes(int32_t type) const {
    return Record(type).freezes;
}

// The terrain as seen during one build or decal call. Coordinates are absolute, and both grids
// have a border one node wide, so indices from -1 up to the size are valid.
struct CWaterRegion::STerrain {
    EGL::STerrainHeightsView heights;
    EGL::STerrainLowResView cells;

    // The index of the low-resolution node; nodes beyond the grid take its border.
    size_t NodeIndex(int32_t nx, int32_t ny) const {
        return cells.Index(WaterClamp(nx, -1, static_cast<int32_t>(cells.sizeX)),
                           WaterClamp(ny, -1, static_cast<int32_t>(cells.sizeY)));
    }
    uint32_t NodeCell(int32_t nx, int32_t ny) const { return cells.cells[NodeIndex(nx, ny)]; }
    float TerrainHeight(int32_t x, int32_t y) const {
        return heights.GetHeight(WaterClamp(x, -1, static_cast<int32_t>(heights.sizeX)),
                                 WaterClamp(y, -1, static_cast<int32_t>(heights.sizeY)));
    }
};

// Both water flags are raised until the next Build finds out what is really there.
void CWaterRegion::Invalidate() {
    m_rebuild = true;
    m_hasWater = true;
    m_hasWaterTypes = true;
}

void CWaterRegion::Update() {
    // The storage is written only from within Build, so a refill means a full rebuild.
    if (m_storage && m_storage->NeedsRefill())
        m_rebuild = true;
    if (m_rebuild)
        Build();
}

// Starts from an empty state, so every early exit leaves a region that draws nothing. The exits
// for missing terrain or water count as finished and clear m_rebuild; without that the scan would
// run again at each Update.
void CWaterRegion::Build() {
    m_patchFlags.fill(0);
    m_hasWaterTypes = false;
    m_hasWater = false;
    m_hasShoreWaves = false;
    m_hasMesh = false;
    m_groups.clear();
    m_shore.Clear();
    m_vertices.clear();
    m_indices.clear();
    const STerrain terrain{m_sources.terrain ? m_sources.terrain->GetHeights() : EGL::STerrainHeightsView{},
                           m_sources.terrain ? m_sources.terrain->GetLowRes() : EGL::STerrainLowResView{}};
    if (terrain.heights.IsEmpty() || terrain.cells.IsEmpty()) {
        m_rebuild = false;
        return;
    }
    // One scan of the 64 nodes finds the first row with water.
    int32_t firstRow = -1;
    for (int32_t r = 0; r < Patches && firstRow < 0; ++r)
        for (int32_t c = 0; c < Patches && firstRow < 0; ++c)
            if (WaterType(terrain.NodeCell(Patches * m_regionX + c, Patches * m_regionY + r)) != 0)
                firstRow = r;
    if (firstRow < 0) {
        m_rebuild = false;
        return;
    }
    // The region has water types even if the terrain covers all of them; m_hasWater needs at least
    // one patch that shows.
    m_hasWaterTypes = true;
    FindGroups(terrain, firstRow);
    if (m_groups.empty()) {
        m_rebuild = false;
        return;
    }
    m_hasWater = true;
    EmitGroups(terrain);
    // Storage that cannot be written keeps the rebuild due: the next frame tries again.
    if (!WriteStorage())
        return;
    // Comes after the storage, so a failed write does not cost a strip that the repeated build
    // would make again.
    BuildShoreWaves(terrain);
    m_rebuild = false;
}

// Flags the patches and makes a group per (type, height) of water above the terrain.
void CWaterRegion::FindGroups(const STerrain& terrain, int32_t firstRow) {
    uint32_t counted = 0;
    const int32_t x0 = m_regionX * Cells, y0 = m_regionY * Cells;
    for (int32_t py = firstRow; py < Patches; ++py) {
        for (int32_t px = 0; px < Patches; ++px) {
            const uint32_t cell = terrain.NodeCell(Patches * m_regionX + px, Patches * m_regionY + py);
            const int32_t type = static_cast<int32_t>(WaterType(cell));
            if (type == 0)
                continue;
            const int32_t height = WaterLevel(cell);
            uint8_t& flags = m_patchFlags[static_cast<size_t>(py * Patches + px)];
            flags |= PatchHasType;
            bool above = false;
            // Looks at all 5 x 5 corners of the patch, including those shared with its neighbours.
            // A single one strictly below the water is enough.
            for (int32_t j = 0; j <= NodeCells && !above; ++j)
                for (int32_t i = 0; i <= NodeCells && !above; ++i)
                    above = terrain.TerrainHeight(x0 + NodeCells * px + i, y0 + NodeCells * py + j) <
                            static_cast<float>(height);
            if (!above)
                continue;
            flags |= PatchAboveTerrain;
            // Each counted patch ends up in exactly one group, so this count gives the size of the
            // whole mesh.
            ++counted;
            const auto same = [&](const SGroup& g) { return g.type == type && g.height == height; };
            if (std::find_if(m_groups.begin(), m_groups.end(), same) == m_groups.end()) {
                SGroup group;
                group.type = type;
                group.height = height;
                // Rows are scanned upward, so no earlier row holds this group and EmitGroups can
                // start here.
                group.firstRow = py;
                m_groups.push_back(std::move(group));
            }
        }
    }
    // The capacities only grow, so a later build with less water asks for the same buffer sizes.
    // Three patches need 3 * 96 = 288 indices, rounded up to 384.
    m_vertexCapacity = std::max(m_vertexCapacity, WaterRoundUp(counted * PatchVertices));
    m_indexCapacity = std::max(m_indexCapacity, WaterRoundUp(counted * PatchIndices));
}

void CWaterRegion::EmitGroups(const STerrain& terrain) {
    for (SGroup& group : m_groups) {
        const GGlue::CWaterDisplayRecord& record = Record(group.type);
        if (m_sources.textures) {
            // Loaded while building, so that RenderIce only has to fetch them.
            m_sources.textures->LoadTexture(record.iceBaseTexture);
            m_sources.textures->LoadTexture(record.iceDetailTexture);
        }
        group.range = {};
        // Groups are emitted one after another, so each owns an unbroken stretch of the shared
        // arrays, and its counts are the differences taken after its last patch.
        group.range.firstVertex = static_cast<uint32_t>(m_vertices.size());
        group.range.firstIndex = static_cast<uint32_t>(m_indices.size());
        group.range.blockMask = WaterAllBlocks;
        for (int32_t py = group.firstRow; py < Patches; ++py) {
            for (int32_t px = 0; px < Patches; ++px) {
                if (!(GetPatchFlags(px, py) & PatchAboveTerrain))
                    continue;
                const uint32_t cell = terrain.NodeCell(Patches * m_regionX + px, Patches * m_regionY + py);
                // The flag only says that some water shows here; type and height decide whether it
                // belongs to this group.
                if (static_cast<int32_t>(WaterType(cell)) != group.type || WaterLevel(cell) != group.height)
                    continue;
                // Column in the low bits, row from bit 12, FullPatch from bit 24: column 3 in row
                // 2 gives 0x0F002003.
                group.patches.push_back(static_cast<uint32_t>(px) | static_cast<uint32_t>(py) << 12 | FullPatch << 24);
                EmitPatch(terrain, px, py, record, group.height);
            }
        }
        group.range.vertexCount = static_cast<uint32_t>(m_vertices.size()) - group.range.firstVertex;
        group.range.triangleCount = (static_cast<uint32_t>(m_indices.size()) - group.range.firstIndex) / 3;
    }
    // Spans all groups, so DrawAll needs a single call.
    m_wholeRange = {0, static_cast<uint32_t>(m_vertices.size()), 0, static_cast<uint32_t>(m_indices.size()) / 3,
                    WaterAllBlocks};
}

// 5 x 5 vertices at the water height, full detail always.
void CWaterRegion::EmitPatch(const STerrain& terrain, int32_t px, int32_t py, const GGlue::CWaterDisplayRecord& record,
                             int32_t height) {
    // Indices count from the start of the shared array, not from the patch. Even 64 patches of 25
    // vertices make only 1600, well within 16 bits.
    const uint32_t first = static_cast<uint32_t>(m_vertices.size());
    const float w = static_cast<float>(height);
    for (int32_t r = 0; r <= NodeCells; ++r) {
        for (int32_t c = 0; c <= NodeCells; ++c) {
            const int32_t x = m_regionX * Cells + NodeCells * px + c;
            const int32_t y = m_regionY * Cells + NodeCells * py + r;
            SVertex vertex;
            vertex.node.x = static_cast<float>(x) * WaterCellSize;
            vertex.node.y = static_cast<float>(y) * WaterCellSize;
            vertex.node.z = w;
            // The depth is negative where the terrain rises above the water, and the record's
            // limits then decide the alpha.
            vertex.node.color = WaterColor(record, w - terrain.TerrainHeight(x, y));
            // Taken from map coordinates, not region ones, so the texture runs on across region
            // borders.
            vertex.u0 = static_cast<float>(x) * TextureStep;
            vertex.v0 = static_cast<float>(y) * TextureStep;
            m_vertices.push_back(vertex);
        }
    }
    for (uint32_t r = 0; r < NodeCells; ++r) {
        for (uint32_t c = 0; c < NodeCells; ++c) {
            // Rows are 5 vertices apart. For r = 1, c = 2 in the first patch a is 7, giving the
            // triangles 7, 8, 12 and 12, 8, 13.
            const uint32_t a = first + 5 * r + c;
            for (uint32_t index : {a, a + 1, a + 5, a + 5, a + 1, a + 6})
                m_indices.push_back(static_cast<uint16_t>(index));
        }
    }
}

// Creates the storage on first need and copies both arrays into it. m_hasMesh is set only after
// both copies, so a failure halfway leaves nothing to draw and Build keeps the rebuild due.
bool CWaterRegion::WriteStorage() {
    if (!m_storage && m_sources.device)
        m_storage = m_sources.device->CreateStorage();
    if (!m_storage)
        return false;
    // Locks the rounded capacity, which is at least as large as the data copied into it.
    void* vertices = m_storage->LockVertices(m_vertexCapacity);
    if (!vertices)
        return false;
    std::memcpy(vertices, m_vertices.data(), m_vertices.size() * sizeof(SVertex));
    m_storage->UnlockVertices();
    uint16_t* indices = m_storage->LockIndices(m_indexCapacity);
    if (!indices)
        return false;
    std::memcpy(indices, m_indices.data(), m_indices.size() * sizeof(uint16_t));
    m_storage->UnlockIndices();
    m_hasMesh = true;
    return true;
}

void CWaterRegion::BuildShoreWaves(const STerrain& terrain) {
    CShoreWaveStrip::SSource source;
    // The callbacks hold the terrain by reference, which works because they are used only during
    // the Build call below and do not outlive this method.
    source.terrainHeight = [&terrain](int32_t x, int32_t y) { return terrain.TerrainHeight(x, y); };
    source.waterHeight = [&terrain](int32_t x, int32_t y) {
        return static_cast<float>(WaterLevel(terrain.NodeCell(x, y)));
    };
    source.drawsShoreWave = [this, &terrain](int32_t x, int32_t y) {
        const auto type = static_cast<int32_t>(WaterType(terrain.NodeCell(x, y)));
        return type != 0 && Record(type).drawShoreWave;
    };
    m_shore.Build(source, m_regionX * Cells, m_regionY * Cells);
    m_hasShoreWaves = !m_shore.GetIndices().empty();
    // The strip is written to its storage at its next draw.
    if (m_shoreStorage)
        m_shoreStorage.reset();
}

void CWaterRegion::Render() {
    // Must come first: it may replace the groups and the mesh that are drawn below.
    Update();
    if (!m_hasMesh || !m_storage)
        return;
    // From an ice status of 1 on, types that freeze are left out here and are drawn by RenderIce
    // instead. Below that, they are drawn as open water.
    const bool frozen = m_sources.settings && m_sources.settings->GetIceStatus() >= 1.0f;
    for (const SGroup& group : m_groups) {
        if (frozen && Freezes(group.type))
            continue;
        m_storage->Draw(group.range);
    }
}

// A type can have several groups at different heights; the set keeps it once, and types from other
// regions may already be in it.
void CWaterRegion::CollectFrozenTypes(std::set<int32_t>& types) {
    for (const SGroup& group : m_groups)
        if (Freezes(group.type))
            types.insert(group.type);
}

// Draws the groups that freeze, or only those of one type; -1 stands for all. It does not call
// Update, so it uses the mesh of the last build.
void CWaterRegion::RenderIce(int32_t waterType) {
    if (!m_hasMesh || !m_storage || !m_sources.device)
        return;
    for (const SGroup& group : m_groups) {
        if (!Freezes(group.type) || (waterType != -1 && waterType != group.type))
            continue;
        const GGlue::CWaterDisplayRecord& record = Record(group.type);
        CTerrainTextures* textures = m_sources.textures;
        // Set for each group, since the textures depend on its type. Without a texture source both
        // stages get null.
        m_sources.device->SetTexture(0, textures ? textures->GetTexture(record.iceBaseTexture) : nullptr);
        m_sources.device->SetTexture(1, textures ? textures->GetTexture(record.iceDetailTexture) : nullptr);
        m_storage->Draw(group.range);
    }
}

void CWaterRegion::RenderShoreWaves() {
    const std::vector<CShoreWaveStrip::SVertex>& vertices = m_shore.GetVertices();
    const std::vector<uint16_t>& indices = m_shore.GetIndices();
    if (vertices.empty() || indices.empty())
        return;
    // BuildShoreWaves discards this storage after each rebuild, so a fresh one is made here for
    // the new strip.
    if (!m_shoreStorage && m_sources.device) {
        m_shoreStorage = m_sources.device->CreateShoreStorage();
        if (!m_shoreStorage)
            return;
    }
    if (!m_shoreStorage)
        return;
    if (m_shoreStorage->NeedsRefill()) {
        void* vertexData = m_shoreStorage->LockVertices(static_cast<uint32_t>(vertices.size()));
        // A failed lock skips the draw, so a half-written strip is not shown.
        if (!vertexData)
            return;
        std::memcpy(vertexData, vertices.data(), vertices.size() * sizeof(CShoreWaveStrip::SVertex));
        m_shoreStorage->UnlockVertices();
        uint16_t* indexData = m_shoreStorage->LockIndices(static_cast<uint32_t>(indices.size()));
        if (!indexData)
            return;
        std::memcpy(indexData, indices.data(), indices.size() * sizeof(uint16_t));
        m_shoreStorage->UnlockIndices();
    }
    m_shoreStorage->Draw({0, static_cast<uint32_t>(vertices.size()), 0, static_cast<uint32_t>(indices.size()) / 3,
                          WaterAllBlocks});
}

// Draws every group in one call, whatever its type and the ice status, and sets no textures.
void CWaterRegion::DrawAll() {
    if (m_hasMesh && m_storage && !m_groups.empty())
        m_storage->Draw(m_wholeRange);
}

float CWaterRegion::DecalHeight(const STerrain& terrain, int32_t x, int32_t y, bool secondLayer) const {
    const int32_t nx = x / NodeCells, ny = y / NodeCells;
    const uint32_t cell = terrain.NodeCell(nx, ny);
    if (!secondLayer)
        return static_cast<float>(WaterLevel(cell));
    // The second layer uses the same node index as the cells; where it has no entry, the cell's
    // own water level is used.
    const size_t index = terrain.NodeIndex(nx, ny);
    return index < m_sources.secondLayer.size() ? static_cast<float>(m_sources.secondLayer[index])
                                                 : static_cast<float>(WaterLevel(cell));
}

// Writes a grid of vertices, five floats each, then two triangles for each grid square. Both
// pointers are the caller's and move past what was written, so several decals can share one
// buffer; the caller must provide the room and pass the number of vertices already there as
// baseIndex.
void CWaterRegion::WriteDecal(const STerrainDecalRect& rect, int32_t step, float*& vertices, uint16_t*& indices,
                              uint32_t baseIndex, bool secondLayer) const {
    if (!m_sources.terrain)
        return;
    // Decals read the water levels only.
    const STerrain terrain{{}, m_sources.terrain->GetLowRes()};
    if (terrain.cells.IsEmpty())
        return;
    // The upper limit is Cells itself, because 32 cells have 33 vertex columns.
    const int32_t firstColumn = WaterClamp(rect.firstColumn, 0, Cells);
    const int32_t lastColumn = WaterClamp(rect.lastColumn, 0, Cells);
    const int32_t firstRow = WaterClamp(rect.firstRow, 0, Cells), lastRow = WaterClamp(rect.lastRow, 0, Cells);
    // A rectangle turned inside out writes nothing and leaves the pointers where they were.
    if (lastColumn < firstColumn || lastRow < firstRow)
        return;
    for (int32_t row = firstRow; row <= lastRow; row += step) {
        for (int32_t column = firstColumn; column <= lastColumn; column += step) {
            const int32_t x = m_regionX * Cells + column, y = m_regionY * Cells + row;
            *vertices++ = static_cast<float>(x) * WaterCellSize;
            *vertices++ = static_cast<float>(y) * WaterCellSize;
            *vertices++ = DecalHeight(terrain, x, y, secondLayer);
            *vertices++ = static_cast<float>(column - firstColumn) * rect.du + rect.uStart;
            *vertices++ = static_cast<float>(row - firstRow) * rect.dv + rect.vStart;
        }
    }
    // Counts squares, not vertices: columns 3 to 7 at step 1 give w = 4 and 5 vertices in a row. A
    // rectangle one vertex wide or high writes vertices but no indices.
    const uint32_t w = static_cast<uint32_t>((lastColumn - firstColumn) / step);
    const uint32_t h = static_cast<uint32_t>((lastRow - firstRow) / step);
    for (uint32_t r = 0; r < h; ++r) {
        for (uint32_t c = 0; c < w; ++c) {
            // Rows lie w + 1 vertices apart; with w = 4, r = 1 and c = 2 this is baseIndex + 7.
            const uint32_t a = baseIndex + r * (w + 1) + c;
            for (uint32_t index : {a, a + 1, a + w + 1, a + w + 1, a + 1, a + w + 2})
                *indices++ = static_cast<uint16_t>(index);
        }
    }
}

void CWaterRegion::GetDecalGeometry(const STerrainDecalRect& rect, float*& vertices, uint16_t*& indices,
                                    uint32_t baseIndex, bool secondLayer) const {
    WriteDecal(rect, 1, vertices, indices, baseIndex, secondLayer);
}

void CWaterRegion::GetDecalGeometryHalf(const STerrainDecalRect& rect, float*& vertices, uint16_t*& indices,
                                        uint32_t baseIndex, bool secondLayer) const {
    // Rounds outward to even nodes so that the coarser grid still covers the whole rectangle:
    // columns 3 to 7 become 2 to 8, three squares at step 2.
    STerrainDecalRect even = rect;
    even.firstColumn &= ~1;
    even.firstRow &= ~1;
    even.lastColumn = (even.lastColumn + 1) & ~1;
    even.lastRow = (even.lastRow + 1) & ~1;
    WriteDecal(even, 2, vertices, indices, baseIndex, secondLayer);
}

}  // namespace ED
