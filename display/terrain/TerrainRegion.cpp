/*
 * Builds the mesh of one terrain region from the height, type and colour grids and draws it as
 * layered patches of 4 x 4 cells. SetChanged gathers flags; Render calls Update, which computes
 * nodes, gives the ground types layers, sorts patches by layer and pass, and copies the resulting
 * mesh to the storage. The building steps share one static scratch, so two regions must not update
 * at the same time. Base patches come first in the mesh, which lets the ground-drawing methods
 * redraw them without the transitions. Those methods and the decal writers use what the last
 * Update left.
 */
#include "display/terrain/TerrainRegion.h"

#include "display/RenderOptions.h"
#include "display/RenderSettings.h"
#include "display/terrain/TerrainTextures.h"
#include "logic/interfaces/TerrainDisplay.h"
#include "render/core/d3d9/RwRenderStateValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace ED {

namespace {

using CRegion = CTerrainRegion;

constexpr float CellSize = 100.0f;
constexpr uint32_t AllFlags = 0xFFFF;
constexpr uint32_t StepRound = 128;
// A patch has 16 quads of 6 indices at full detail, and 4 quads of double width at low detail.
constexpr uint32_t FullIndices = 96;
constexpr uint32_t LowIndices = 24;
// The transitions atlas: 4 x 4 tiles, each sampled inset by 1/128.
constexpr float TileSize = 0.25f;
constexpr float TileInset = 1.0f / 128.0f;
// A quarter of the inset tile's width: (0.25 - 2/128) / 4, so five vertices span the tile from
// inset to inset.
constexpr float TileStep = 0.05859375f;
constexpr const char* NoSnowTexture = "SnowNone";

// Effect passes: base, the destination-blend switch, transitions (+1 to
// modulate the colour); the snow passes are 5 further on.
constexpr uint32_t PassBaseFx = 1;
constexpr uint32_t PassBlendFx = 2;
constexpr uint32_t PassTransitionFx = 3;
constexpr uint32_t SnowPassOffset = 5;

// Corner bits of a patch: (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1).
constexpr uint32_t CornerBits[4] = {8, 4, 1, 2};

// The per-layer patch lists and the mesh being built, shared by every region.
struct CBuildScratch {
    std::vector<std::array<std::vector<uint32_t>, CRegion::PassCount>> patches;
    std::vector<CRegion::SVertex> vertices;
    std::vector<uint16_t> indices;
};

// The contents belong to one region from ClassifyPatches until WriteStorage has copied them. The
// vectors keep their memory between builds.
CBuildScratch& Scratch() {
    static CBuildScratch scratch;
    return scratch;
}

// Packs px into bits 0-11, py into bits 12-23 and the shape above them: patch (5, 3) with shape 12
// gives 0x0C003005.
uint32_t Descriptor(int32_t px, int32_t py, uint32_t shape) {
    return static_cast<uint32_t>(px) | static_cast<uint32_t>(py) << 12 | shape << 24;
}

// Rounds up to a multiple of 128: 25 gives 128, 128 stays 128 and 0 stays 0.
uint32_t RoundUp(uint32_t value) {
    return (value + StepRound - 1) / StepRound * StepRound;
}

// The visibility bit of the 8 x 8-cell block that holds patch (px, py).
uint32_t BlockBit(int32_t px, int32_t py) {
    // Blocks are numbered along y first, four to a column: patch (5, 3) gives 1 + 2 * 4, which is
    // bit 9.
    return 1u << ((py >> 1) + 2 * (px & ~1));
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return std::min(std::max(value, low), high);
}

// Coordinates may go one step outside the grid; anything further takes the value at that rim. With
// sizeX 256, x = -5 reads -1 and x = 300 reads 256.
uint16_t HeightAt(const EGL::STerrainHeightsView& heights, int32_t x, int32_t y) {
    return heights.GetHeight(Clamp(x, -1, static_cast<int32_t>(heights.sizeX)),
                             Clamp(y, -1, static_cast<int32_t>(heights.sizeY)));
}

uint8_t TypeAt(const EGL::STerrainLowResView& cells, int32_t x, int32_t y) {
    return cells.GetTerrainType(Clamp(x, -1, static_cast<int32_t>(cells.sizeX)),
                                Clamp(y, -1, static_cast<int32_t>(cells.sizeY)));
}

// Carries the packed colour through a float vertex stream bit for bit; a numeric conversion would
// change the bits.
float Bits(uint32_t value) {
    float result;
    std::memcpy(&result, &value, sizeof(result));
    return result;
}

}  // namespace

// Layer 0 is a placeholder meaning "no layer". All flags start set, so the first Update builds
// everything.
CTerrainRegion::CTerrainRegion(const STerrainRegionSources& sources, int32_t x0, int32_t y0)
    : m_sources(sources), m_x0(x0), m_y0(y0), m_nodes(static_cast<size_t>(Nodes * Nodes)), m_layers(1) {
    m_changed.fill(true);
}

CTerrainRegion::~CTerrainRegion() = default;

void CTerrainRegion::SetChanged(bool heights, bool types, bool colors, bool waterHeights, bool waterTypes) {
    // Added to what is still pending: a region not drawn since its last change keeps that change.
    const bool changes[ChangeCount] = {heights, types, colors, waterHeights, waterTypes};
    for (uint32_t i = 0; i < ChangeCount; ++i)
        m_changed[i] = m_changed[i] || changes[i];
}

// A type beyond the table becomes 0, which gets no layer, so a bad cell leaves its corner empty
// instead of indexing past the tables.
uint32_t CTerrainRegion::ValidType(uint32_t type) const {
    return type < m_sources.textures->GetTypeCount() ? type : 0;
}

// Read while the mesh is being built, so a mesh keeps the detail it was built with. Without
// options the detail is full.
bool CTerrainRegion::LowDetail() const {
    return m_sources.options && m_sources.options->Get(CRenderOptions::TerrainQuality) == 0;
}

// Every early return leaves the flags set, so a change that arrives before the grids or textures
// are available is not lost.
void CTerrainRegion::Update() {
    if (!m_sources.terrain || !m_sources.textures)
        return;
    const EGL::STerrainHeightsView heights = m_sources.terrain->GetHeights();
    const EGL::STerrainLowResView cells = m_sources.terrain->GetLowRes();
    if (heights.IsEmpty() || cells.IsEmpty())
        return;
    // The storage has lost its vertices, so the whole mesh has to be written again even if the
    // terrain did not change.
    if (m_storage && m_storage->NeedsRefill())
        m_changed.fill(true);
    const bool heightsChanged = m_changed[Heights], types = m_changed[Types], colors = m_changed[Colors];
    // A change of types alone reuses the nodes, since they hold nothing that depends on the type.
    if (heightsChanged || colors)
        ComputeNodes(heights, m_sources.terrain->GetVertexColors());
    if (heightsChanged || types || colors) {
        MakeLayers(cells);
        ClassifyPatches(cells);
        EmitMesh();
        // A mesh whose storage could not be written keeps its flags: the next frame tries again.
        if (!WriteStorage(static_cast<uint32_t>(Scratch().vertices.size()),
                          static_cast<uint32_t>(Scratch().indices.size())))
            return;
    }
    // Water changes are cleared here too, although on their own they rebuild nothing in this mesh.
    m_changed.fill(false);
}

// Heights are read one node beyond the region, so two neighbouring regions compute the same
// normals along their common border.
void CTerrainRegion::ComputeNodes(const EGL::STerrainHeightsView& heights, const EGL::SVertexColorsView& colors) {
    for (int32_t j = 0; j < Nodes; ++j) {
        for (int32_t i = 0; i < Nodes; ++i) {
            const int32_t x = m_x0 + i, y = m_y0 + j;
            SNode& node = m_nodes[static_cast<size_t>(j * Nodes + i)];
            node.x = static_cast<float>(x) * CellSize;
            node.y = static_cast<float>(y) * CellSize;
            node.z = HeightAt(heights, x, y);
            // Half the height difference of the two neighbours is the slope over one cell. Heights
            // 0 on the left and 200 on the right give nx = -100, and with ny = 0 the unit normal
            // is about (-0.71, 0, 0.71).
            const float nx = (static_cast<float>(HeightAt(heights, x - 1, y)) - HeightAt(heights, x + 1, y)) / 2.0f;
            const float ny = (static_cast<float>(HeightAt(heights, x, y - 1)) - HeightAt(heights, x, y + 1)) / 2.0f;
            // At least CellSize, so the divisions below are safe on flat ground.
            const float length = std::sqrt(nx * nx + ny * ny + CellSize * CellSize);
            node.nx = nx / length;
            node.ny = ny / length;
            node.nz = CellSize / length;
            node.color = colors.GetColor(x, y);
        }
    }
}

// The caller sizes the list to the type count, with at least one entry, because invalid types are
// marked at index 0.
void CTerrainRegion::MarkUsedTypes(const EGL::STerrainLowResView& cells, std::vector<uint8_t>& used) const {
    const CTerrainTextures& textures = *m_sources.textures;
    // Types are marked as the patches will read them: through the sharing map.
    const auto mark = [&](uint32_t type) { used[textures.GetSharedType(ValidType(type))] = 1; };
    // The low-resolution grid has one entry per four cells. The scan goes one entry past the
    // corners that the patches read; a type found only there gets a layer with empty lists.
    for (int32_t y = m_y0 / 4 - 1; y <= (m_y0 + Cells) / 4 + 1; ++y)
        for (int32_t x = m_x0 / 4 - 1; x <= (m_x0 + Cells) / 4 + 1; ++x)
            mark(TypeAt(cells, x, y));
    // ClassifyPatch may lay the black type under a patch even where no cell uses it, so it needs a
    // layer as well.
    mark(textures.GetBlackType());
}

// Layer numbers follow the texture set's draw order, and the rest of the code compares them to
// decide what lies on top. With the order 5, 2, 9 and type 2 unused, type 5 becomes layer 1 and
// type 9 layer 2.
void CTerrainRegion::MakeLayers(const EGL::STerrainLowResView& cells) {
    CTerrainTextures& textures = *m_sources.textures;
    std::vector<uint8_t> used(std::max<uint32_t>(textures.GetTypeCount(), 1), 0);
    MarkUsedTypes(cells, used);
    m_layers.assign(1, SLayer{});
    m_layerOfType.assign(used.size(), 0);
    // Type 0 stands for "no type": it never gets a layer.
    for (uint32_t type : textures.GetDrawOrder()) {
        if (type == 0 || type >= used.size() || !used[type])
            continue;
        m_layerOfType[type] = static_cast<uint32_t>(m_layers.size());
        m_layers.push_back(SLayer{type, {}});
        textures.LoadTypeTextures(type);
    }
}

void CTerrainRegion::ClassifyPatches(const EGL::STerrainLowResView& cells) {
    CBuildScratch& scratch = Scratch();
    // The scratch only grows, and all its lists are emptied, including those beyond this region's
    // layers that another region may have filled.
    if (scratch.patches.size() < m_layers.size())
        scratch.patches.resize(m_layers.size());
    for (auto& lists : scratch.patches)
        for (auto& list : lists)
            list.clear();
    for (int32_t py = 0; py < Patches; ++py)
        for (int32_t px = 0; px < Patches; ++px)
            ClassifyPatch(cells, px, py);
}

// Lays the patch's layers: a full base, transition tiles in the passes above.
void CTerrainRegion::ClassifyPatch(const EGL::STerrainLowResView& cells, int32_t px, int32_t py) {
    const CTerrainTextures& textures = *m_sources.textures;
    auto& lists = Scratch().patches;
    struct SCorner {
        uint32_t layer;
        uint32_t mask;
    };
    std::array<SCorner, 4> corners{};
    int32_t count = 0;
    const int32_t ax = m_x0 / 4 + px, ay = m_y0 / 4 + py;
    const int32_t cornerX[4] = {ax, ax + 1, ax, ax + 1};
    const int32_t cornerY[4] = {ay, ay, ay + 1, ay + 1};
    for (int32_t i = 0; i < 4; ++i) {
        const uint32_t type = textures.GetSharedType(ValidType(TypeAt(cells, cornerX[i], cornerY[i])));
        const uint32_t layer = type < m_layerOfType.size() ? m_layerOfType[type] : 0;
        if (layer == 0)
            continue;
        // Corners with the same layer are merged into one entry whose mask collects their bits.
        // The entries' masks therefore never overlap.
        SCorner* corner = std::find_if(corners.begin(), corners.begin() + count,
                                       [layer](const SCorner& c) { return c.layer == layer; });
        if (corner == corners.begin() + count)
            corners[static_cast<size_t>(count++)] = {layer, 0};
        corner->mask |= CornerBits[i];
    }
    // No corner has a type with a layer, so the patch adds nothing to the mesh.
    if (count == 0)
        return;
    const auto add = [&](uint32_t layer, EPass pass, uint32_t shape) {
        lists[layer][pass].push_back(Descriptor(px, py, shape));
    };
    if (count == 1 && corners[0].mask == FullShape) {
        add(corners[0].layer, PassBase, FullShape);
        return;
    }
    // By layer, ascending (at most four corners: an insertion sort).
    for (size_t i = 1; i < static_cast<size_t>(count); ++i)
        for (size_t j = i; j > 0 && corners[j - 1].layer > corners[j].layer; --j)
            std::swap(corners[j - 1], corners[j]);
    // A standard type blends through the shared transitions atlas; the others bring an atlas of
    // their own.
    const auto standard = [&](int32_t k) {
        return textures.GetRecord(m_layers[corners[static_cast<size_t>(k)].layer].type).usesTransition != 0;
    };
    int32_t lowestStandard = -1, lowestOwn = -1;
    uint32_t ownMask = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (standard(k)) {
            if (lowestStandard < 0)
                lowestStandard = k;
        } else {
            ownMask |= corners[static_cast<size_t>(k)].mask;
            if (lowestOwn < 0)
                lowestOwn = k;
        }
    }
    // With own types alone, the lowest layer fills the whole patch as its base and the others are
    // blended over it with their own masks.
    if (lowestStandard < 0) {
        add(corners[0].layer, PassBase, FullShape);
        for (int32_t k = 1; k < count; ++k)
            add(corners[static_cast<size_t>(k)].layer, PassOwn, corners[static_cast<size_t>(k)].mask);
        return;
    }
    const SCorner& lowest = corners[static_cast<size_t>(lowestStandard)];
    // The lowest standard layer also takes the corners of the own types, which are covered later.
    // Standard mask 12 with own mask 3 gives 15, so that layer can serve as the full base.
    const uint32_t shape = lowest.mask | ownMask;
    if (shape == FullShape) {
        add(lowest.layer, PassBase, FullShape);
    } else {
        // Several standard layers, or corners without a type, leave the shape incomplete. The
        // standard layers then share out the corners and are summed over a black base. Standard
        // masks 8 and 4 with own mask 3 become shapes 11 and 4.
        add(lowest.layer, PassStandard, shape);
        for (int32_t k = lowestStandard + 1; k < count; ++k)
            if (standard(k))
                add(corners[static_cast<size_t>(k)].layer, PassStandard, corners[static_cast<size_t>(k)].mask);
        const uint32_t black = textures.GetSharedType(textures.GetBlackType());
        if (black < m_layerOfType.size() && m_layerOfType[black] != 0)
            add(m_layerOfType[black], PassBase, FullShape);
    }
    // From the lowest own layer upwards, standard layers are laid in this pass too, so that a
    // layer higher in the draw order ends up over an own layer below it.
    if (lowestOwn >= 0)
        for (int32_t k = lowestOwn; k < count; ++k)
            add(corners[static_cast<size_t>(k)].layer, PassOwn, corners[static_cast<size_t>(k)].mask);
}

// Goes pass by pass and layer by layer, so that the patches of one layer in one pass form a single
// contiguous range for one draw call.
void CTerrainRegion::EmitMesh() {
    CBuildScratch& scratch = Scratch();
    uint32_t patches = 0;
    for (size_t layer = 1; layer < m_layers.size(); ++layer)
        for (const auto& list : scratch.patches[layer])
            patches += static_cast<uint32_t>(list.size());
    const bool lowDetail = LowDetail();
    // Capacities never shrink, and they grow in steps of 128, so small changes to the terrain ask
    // the storage for the same sizes.
    m_vertexCapacity = std::max(m_vertexCapacity, RoundUp(patches * PatchVertices));
    m_indexCapacity = std::max(m_indexCapacity, RoundUp(patches * (lowDetail ? LowIndices : FullIndices)));
    scratch.vertices.clear();
    scratch.indices.clear();
    m_groundVertexCount = 0;
    m_groundTriangleCount = 0;
    m_groundPatches.clear();
    for (uint32_t pass = 0; pass < PassCount; ++pass) {
        for (size_t layer = 1; layer < m_layers.size(); ++layer) {
            STerrainDrawRange& range = m_layers[layer].ranges[pass];
            range = {};
            range.firstVertex = static_cast<uint32_t>(scratch.vertices.size());
            range.firstIndex = static_cast<uint32_t>(scratch.indices.size());
            for (uint32_t descriptor : scratch.patches[layer][pass]) {
                EmitPatch(descriptor, static_cast<uint32_t>(layer), lowDetail);
                // The boxes are stored in the order of the base patches: box i belongs to the
                // vertices from i * PatchVertices on. DrawPatches depends on this.
                if (pass == PassBase)
                    m_groundPatches.push_back(BoxOfLastPatch());
                // Collects the blocks this range touches, so DrawPass can skip the range when none
                // of them is visible.
                range.blockMask |= BlockBit(descriptor & 0xFFF, (descriptor >> 12) & 0xFFF);
            }
            range.vertexCount = static_cast<uint32_t>(scratch.vertices.size()) - range.firstVertex;
            range.triangleCount = (static_cast<uint32_t>(scratch.indices.size()) - range.firstIndex) / 3;
        }
        // The base patches, laid first, cover every patch of the region once.
        if (pass == PassBase) {
            m_groundVertexCount = static_cast<uint32_t>(scratch.vertices.size());
            m_groundTriangleCount = static_cast<uint32_t>(scratch.indices.size()) / 3;
        }
    }
}

// Must be called straight after EmitPatch, since it takes the last PatchVertices vertices. It
// starts from the last vertex and widens over the rest.
CTerrainRegion::SGroundPatch CTerrainRegion::BoxOfLastPatch() const {
    const auto& vertices = Scratch().vertices;
    SGroundPatch box{{vertices.back().node.x, vertices.back().node.y, vertices.back().node.z},
                     {vertices.back().node.x, vertices.back().node.y, vertices.back().node.z}};
    for (size_t i = vertices.size() - PatchVertices; i < vertices.size(); ++i) {
        const float position[3] = {vertices[i].node.x, vertices[i].node.y, vertices[i].node.z};
        for (int axis = 0; axis < 3; ++axis) {
            box.min[axis] = std::min(box.min[axis], position[axis]);
            box.max[axis] = std::max(box.max[axis], position[axis]);
        }
    }
    return box;
}

// Appends 25 vertices whatever the detail, so the vertex ranges do not depend on it. Indices have
// 16 bits, which limits a mesh to 2621 patches.
void CTerrainRegion::EmitPatch(uint32_t descriptor, uint32_t layer, bool lowDetail) {
    CBuildScratch& scratch = Scratch();
    const int32_t px = static_cast<int32_t>(descriptor & 0xFFF), py = static_cast<int32_t>((descriptor >> 12) & 0xFFF);
    const uint32_t shape = descriptor >> 24;
    const float t = m_sources.textures->GetRecord(m_layers[layer].type).scale;
    float tileU = 0.0f, tileV = 0.0f;
    if (shape != FullShape) {
        // The low two bits of the shape choose the atlas column and the next two the row. Shape 12
        // is column 0, row 3: u starts at 0.0078125, and v runs from 0.9921875 down to 0.7578125.
        tileU = static_cast<float>(shape & 3) * TileSize + TileInset;
        tileV = static_cast<float>(((shape >> 2) & 3) + 1) * TileSize - TileInset;
    }
    const uint32_t first = static_cast<uint32_t>(scratch.vertices.size());
    for (int32_t r = 0; r < 5; ++r) {
        for (int32_t c = 0; c < 5; ++c) {
            SVertex vertex;
            vertex.node = GetNode(4 * px + c, 4 * py + r);
            // Ground coordinates continue across patches: column 4 of one patch and column 0 of
            // the next both give 4 * t * (px + 1). v runs against y.
            vertex.u0 = 4.0f * t * static_cast<float>(px) + t * static_cast<float>(c);
            vertex.v0 = 4.0f * t * static_cast<float>(8 - py) - t * static_cast<float>(r);
            vertex.u1 = tileU + static_cast<float>(c) * TileStep;
            vertex.v1 = tileV - static_cast<float>(r) * TileStep;
            scratch.vertices.push_back(vertex);
        }
    }
    // At low detail the quads span two cells and skip the vertices between. For the first quad of
    // a mesh the indices are 0, 2, 10 and 10, 2, 12.
    const uint32_t k = lowDetail ? 2 : 1;
    for (uint32_t r = 0; r < 4; r += k) {
        for (uint32_t c = 0; c < 4; c += k) {
            const uint32_t a = first + 5 * r + c;
            for (uint32_t index : {a, a + k, a + 5 * k, a + 5 * k, a + k, a + 6 * k})
                scratch.indices.push_back(static_cast<uint16_t>(index));
        }
    }
}

// Returns false when the mesh must be tried again. An empty mesh counts as success: there is
// nothing to draw and the flags may be cleared.
bool CTerrainRegion::WriteStorage(uint32_t vertexCount, uint32_t indexCount) {
    // Cleared first, so that a failure between the two locks cannot leave new vertices being drawn
    // with old indices.
    m_hasMesh = false;
    if (vertexCount == 0 || indexCount == 0)
        return true;
    if (!m_storage && m_sources.device)
        m_storage = m_sources.device->CreateStorage();
    if (!m_storage)
        return false;
    // Asks for the full capacity but fills only the part in use; the draw ranges never reach
    // beyond it.
    void* vertices = m_storage->LockVertices(m_vertexCapacity);
    if (!vertices)
        return false;
    std::memcpy(vertices, Scratch().vertices.data(), vertexCount * sizeof(SVertex));
    m_storage->UnlockVertices();
    uint16_t* indices = m_storage->LockIndices(m_indexCapacity);
    if (!indices)
        return false;
    std::memcpy(indices, Scratch().indices.data(), indexCount * sizeof(uint16_t));
    m_storage->UnlockIndices();
    m_hasMesh = true;
    return true;
}

// Without an effect it returns before Update, and pending changes wait for a later call.
void CTerrainRegion::Render(int32_t, float snow, uint32_t mask) {
    ITerrainRegionDevice* device = m_sources.device;
    uint32_t flags = 0;
    if (!device || !device->GetEffect(flags))
        return;
    const bool replacing = (flags & ITerrainRegionDevice::ReplacingEffect) != 0;
    const float threshold = m_sources.settings ? m_sources.settings->GetSnowThreshold() : 1.0f;
    // A replacing effect swaps the ground texture for snow all at once, at the threshold;
    // otherwise any amount above zero is blended in.
    const bool snowOn = replacing ? snow >= threshold : snow > 0.0f;
    // The amount goes into the alpha byte: 0.5 gives 127, or 0x7F000000. The clamp keeps it within
    // one byte.
    if (snowOn)
        device->SetTextureFactor(static_cast<uint32_t>(std::trunc(std::clamp(snow, 0.0f, 1.0f) * 255.0f)) << 24);
    Update();
    if (!m_hasMesh || !m_storage)
        return;
    const auto off = [&](uint32_t bit) { return m_sources.settings && m_sources.settings->IsSet(bit); };
    const uint32_t snowPass = snowOn ? SnowPassOffset : 0;
    if (!off(SwitchTerrainLayers1Off))
        DrawPass(PassBase, snowOn, replacing, mask);
    // This pass is begun even if the transition layers are switched off, before the destination
    // blend is changed.
    device->BeginPass(PassBlendFx + snowPass);
    // Standard tiles are added to what is already drawn, which is why ClassifyPatch shares the
    // corners among them without overlap.
    device->SetDestBlend(rwBLENDONE);
    if (!off(SwitchTerrainLayers2Off))
        DrawPass(PassStandard, snowOn, replacing, mask);
    device->SetDestBlend(rwBLENDINVSRCALPHA);
    if (!off(SwitchTerrainLayers3Off))
        DrawPass(PassOwn, snowOn, replacing, mask);
}

void CTerrainRegion::DrawPass(EPass pass, bool snowOn, bool replacing, uint32_t mask) {
    ITerrainRegionDevice& device = *m_sources.device;
    const CTerrainTextures& textures = *m_sources.textures;
    const uint32_t snowPass = snowOn ? SnowPassOffset : 0;
    const uint32_t black = textures.GetSharedType(textures.GetBlackType());
    if (pass == PassBase)
        device.BeginPass(PassBaseFx + snowPass);
    for (size_t layer = 1; layer < m_layers.size(); ++layer) {
        const STerrainDrawRange& range = m_layers[layer].ranges[pass];
        // One visible block is enough to draw the whole range.
        if (range.IsEmpty() || (range.blockMask & mask) == 0)
            continue;
        const STerrainTypeRecord& record = textures.GetRecord(m_layers[layer].type);
        RwTexture* base = textures.GetTexture(record.texture1);
        RwTexture* snowTexture = textures.GetTexture(record.texture3);
        if (replacing) {
            const char* name = textures.GetTextureName(record.texture3);
            // This name marks a type without a snow texture. Under a replacing effect it keeps its
            // ground texture, as snow would otherwise be its only texture.
            if (name && std::strcmp(name, NoSnowTexture) == 0)
                snowTexture = base;
        }
        RwTexture* first = !snowOn ? base : snowTexture;
        if (pass == PassBase) {
            device.SetTexture(0, first);
            if (snowOn && !replacing)
                device.SetTexture(1, base);
            // Fog would tint the black base, and the standard layers added over it would carry
            // that tint. The value SetFog returned is handed back after the draw.
            const bool isBlack = m_layers[layer].type == black && black != 0;
            const bool fog = isBlack ? device.SetFog(false) : false;
            m_storage->Draw(range);
            if (isBlack)
                device.SetFog(fog);
            continue;
        }
        // Standard layers share one atlas; in the own pass each type uses the one from its record.
        const uint32_t atlasId = pass == PassStandard ? textures.GetTransitionsTexture() : record.texture2;
        RwTexture* atlas = textures.GetTexture(atlasId);
        device.BeginPass(PassTransitionFx + snowPass + record.flag);
        device.SetTexture(0, first);
        // Blended snow needs both ground textures, which moves the atlas from stage 1 to stage 2.
        if (snowOn && !replacing) {
            device.SetTexture(1, base);
            device.SetTexture(2, atlas);
        } else {
            device.SetTexture(1, atlas);
        }
        m_storage->Draw(range);
    }
}

// Draws the base patches in one call, with whatever effect and textures the caller has set, and
// does not update the mesh.
void CTerrainRegion::DrawAll() {
    if (m_hasMesh && m_storage && m_groundTriangleCount != 0)
        m_storage->Draw(STerrainDrawRange{0, m_groundVertexCount, 0, m_groundTriangleCount, AllFlags});
}

// Returns half-open runs of patch indices within [from, to). A run starts and ends with a kept
// patch, but may hold refused ones between.
std::vector<std::pair<size_t, size_t>> CTerrainRegion::KeptRuns(const GroundFilter& keep, size_t from,
                                                                 size_t to) const {
    // Drawing up to this many refused patches costs less than another draw.
    constexpr size_t LongestGap = 2;
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = from; i < to; ++i) {
        if (!keep(m_groundPatches[i].min, m_groundPatches[i].max))
            continue;
        // If patches 0 and 3 are kept, 3 - 1 = 2 joins them into the run [0, 4); with 0 and 4 the
        // gap is three patches and a second run begins.
        if (!runs.empty() && i - runs.back().second <= LongestGap)
            runs.back().second = i + 1;
        else
            runs.emplace_back(i, i + 1);
    }
    return runs;
}

// The run must not be empty, and the callers have checked that there are ground patches, so the
// division is defined.
void CTerrainRegion::DrawPatches(size_t first, size_t end) {
    const auto patches = static_cast<uint32_t>(m_groundPatches.size());
    // All base patches have the same triangle count, so this also finds the detail the mesh was
    // built with. At 32 triangles, the run [2, 5) starts at vertex 50 and index 192 and draws 96
    // triangles.
    const uint32_t triangles = m_groundTriangleCount / patches;
    const auto count = static_cast<uint32_t>(end - first);
    m_storage->Draw(STerrainDrawRange{static_cast<uint32_t>(first) * PatchVertices, count * PatchVertices,
                                      static_cast<uint32_t>(first) * triangles * 3, count * triangles, AllFlags});
    ++m_groundDraws;
}

void CTerrainRegion::DrawGround(const GroundFilter& keep) {
    m_groundDraws = 0;
    if (!m_hasMesh || !m_storage || m_groundTriangleCount == 0 || m_groundPatches.empty())
        return;
    for (const auto& [first, end] : KeptRuns(keep, 0, m_groundPatches.size()))
        DrawPatches(first, end);
}

// Draws the kept runs first and then, from the patches outside them, those that pass the second
// filter. The start callback comes before the first draw of either group, with true or false, and
// is not called for a group that draws nothing.
void CTerrainRegion::DrawGroundSplit(const GroundFilter& keep, const RunStart& start, const GroundFilter& rest) {
    m_groundDraws = 0;
    if (!m_hasMesh || !m_storage || m_groundTriangleCount == 0 || m_groundPatches.empty())
        return;
    const std::vector<std::pair<size_t, size_t>> runs = KeptRuns(keep, 0, m_groundPatches.size());
    if (!runs.empty())
        start(true);
    for (const auto& [first, end] : runs)
        DrawPatches(first, end);
    // The gaps between the kept runs, never into them: a patch drawn twice
    // would be multiplied twice.
    bool started = false;
    size_t next = 0;
    // Reads next when called, so each gap must be drawn before next moves on. With 10 patches and
    // the runs [2, 5) and [8, 9), the gaps are [0, 2), [5, 8) and [9, 10).
    const auto drawGap = [&](size_t end) {
        for (const auto& [first, last] : KeptRuns(rest, next, end)) {
            if (!std::exchange(started, true))
                start(false);
            DrawPatches(first, last);
        }
    };
    for (const auto& [first, end] : runs) {
        drawGap(first);
        next = end;
    }
    // The gap after the last run, or the whole region if nothing was kept.
    drawGap(m_groundPatches.size());
}

// Takes node coordinates within the region and clamps them to it. The pointer leads into the node
// itself, so its values change when the nodes are recomputed.
const float* CTerrainRegion::GetNodeNormal(int32_t x, int32_t y) const {
    return &GetNode(Clamp(x, 0, Cells), Clamp(y, 0, Cells)).nx;
}

// Values is the number of floats per vertex: 5 for position and texture coordinates, 9 with normal
// and colour added. Both pointers are left just past the written data, so calls can be chained;
// the caller provides the room and a baseIndex matching the vertices already written.
template <int32_t Values>
void CTerrainRegion::WriteDecal(const STerrainDecalRect& rect, int32_t step, float*& vertices, uint16_t*& indices,
                                uint32_t baseIndex) const {
    const int32_t firstColumn = Clamp(rect.firstColumn, 0, Cells), lastColumn = Clamp(rect.lastColumn, 0, Cells);
    const int32_t firstRow = Clamp(rect.firstRow, 0, Cells), lastRow = Clamp(rect.lastRow, 0, Cells);
    // A rectangle that is empty after clamping writes nothing and leaves the pointers alone.
    if (lastColumn < firstColumn || lastRow < firstRow)
        return;
    for (int32_t row = firstRow; row <= lastRow; row += step) {
        for (int32_t column = firstColumn; column <= lastColumn; column += step) {
            const SNode& node = GetNode(column, row);
            *vertices++ = node.x;
            *vertices++ = node.y;
            *vertices++ = node.z;
            if constexpr (Values == 9) {
                *vertices++ = node.nx;
                *vertices++ = node.ny;
                *vertices++ = node.nz;
                *vertices++ = Bits(node.color);
            }
            *vertices++ = static_cast<float>(column - firstColumn) * rect.du + rect.uStart;
            *vertices++ = static_cast<float>(row - firstRow) * rect.dv + rect.vStart;
        }
    }
    // Counts quads, one fewer than the vertices in that direction. A rectangle one node wide
    // therefore writes vertices but no indices.
    const uint32_t w = static_cast<uint32_t>((lastColumn - firstColumn) / step);
    const uint32_t h = static_cast<uint32_t>((lastRow - firstRow) / step);
    for (uint32_t r = 0; r < h; ++r) {
        for (uint32_t c = 0; c < w; ++c) {
            const uint32_t a = baseIndex + r * (w + 1) + c;
            // A row holds w + 1 vertices. With w = 2 and baseIndex 0 the first quad is 0, 1, 3 and
            // 3, 1, 4.
            for (uint32_t index : {a, a + 1, a + w + 1, a + w + 1, a + 1, a + w + 2})
                *indices++ = static_cast<uint16_t>(index);
        }
    }
}

void CTerrainRegion::GetDecalGeometry(const STerrainDecalRect& rect, float*& vertices, uint16_t*& indices,
                                      uint32_t baseIndex) const {
    WriteDecal<5>(rect, 1, vertices, indices, baseIndex);
}

// Writes every second node, for a quarter of the quads over the same area.
void CTerrainRegion::GetDecalGeometryHalf(const STerrainDecalRect& rect, float*& vertices, uint16_t*& indices,
                                          uint32_t baseIndex) const {
    STerrainDecalRect even = rect;
    // The rectangle is rounded outwards to even nodes, so a step of two lands on both its edges:
    // columns 3 to 5 become 2 to 6 and give the nodes 2, 4 and 6.
    even.firstColumn &= ~1;
    even.firstRow &= ~1;
    even.lastColumn = (even.lastColumn + 1) & ~1;
    even.lastRow = (even.lastRow + 1) & ~1;
    WriteDecal<5>(even, 2, vertices, indices, baseIndex);
}

void CTerrainRegion::GetDecalGeometryLit(float*& vertices, uint16_t*& indices, const STerrainDecalRect& rect,
                                         uint32_t baseIndex) const {
    WriteDecal<9>(rect, 1, vertices, indices, baseIndex);
}

}  // namespace ED
