/*
 * Builds a terrain region from small in-memory grids and checks the mesh it writes and the draws
 * it issues. A test sets the terrain types, calls Make to wire grids, textures and options into a
 * region, then Render, which is where the mesh gets built. The region writes through a fake
 * storage that keeps the vertices and indices, and each draw is recorded with the device state it
 * ran under, so expectations read both back afterwards. The storage belongs to the region and the
 * device keeps only a plain pointer to it. The last two tests replace the fakes with the engine's
 * own resources on a recording Direct3D 9 back end.
 */
#include "DisplayEngine.h"
#include "TerrainFixture.h"
#include "display/CameraEx.h"
#include "display/DisplayLogic.h"
#include "display/GlobalsBase.h"
#include "display/GlobalsLogic.h"
#include "logic/engine/GameLogic.h"
#include "logic/world/AsciiWorld.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/d3d9/RwRenderStateValues.h"
#include "display/terrain/TerrainRenderResources.h"
#include "display/terrain/WaterRenderResources.h"
#include "render/ext/Effect.h"
#include "display/RenderOptions.h"
#include "display/RenderSettings.h"
#include "display/terrain/TerrainRegion.h"
#include "logic/engine/TerrainDisplay.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/engine/TerrainVertexColors.h"
#include "tools/qntexture/TerrainSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <tuple>

namespace {

using ED::CTerrainRegion;
using ED::ITerrainRegionDevice;
using ED::STerrainDrawRange;
using TerrainTest::CFakeReader;
using TerrainTest::CTerrainTable;
using TerrainTest::SType;
using Pass = CTerrainRegion::EPass;

// Storage and device refer to each other: the device creates the storage, and the storage reads
// the device's failure counters and state. The storage methods that need the device's fields are
// therefore defined below both classes.
class CFakeDevice;

// Keeps what the region writes; locks fail while the device says so.
class CFakeStorage final : public ED::ITerrainMeshStorage {
public:
    explicit CFakeStorage(CFakeDevice& device) : m_device(device) {}
    // Stays true until vertices have been unlocked once. A test sets it again by hand to act as a
    // pool that dropped the contents.
    bool NeedsRefill() const override { return refill; }
    void* LockVertices(uint32_t count) override;
    // Only the vertex unlock ends the refill request, whatever happens to the indices. Storage
    // whose index lock fails can thus still report that its vertices are kept, which is the harder
    // of the two lock failure cases.
    void UnlockVertices() override { refill = false; }
    uint16_t* LockIndices(uint32_t count) override;
    void UnlockIndices() override {}
    void Draw(const STerrainDrawRange& range) override;

    // Holds the contents of the last successful lock and stays readable after the unlock. The next
    // successful lock reassigns it, so pointers into it must not be kept across a rebuild.
    std::vector<CTerrainRegion::SVertex> vertices;
    std::vector<uint16_t> indices;
    bool refill = true;
    // Counts attempts, failed ones included, so an unchanged value after Render proves that the
    // region did not try to rewrite its mesh.
    int32_t vertexLocks = 0;

private:
    // The device must outlive its storage. In the fixture it does, because the region that owns
    // the storage is declared after the device and is destroyed first.
    CFakeDevice& m_device;
};

// The device state copied at the moment of one draw. The copy is needed because later passes
// overwrite the device's fields before the test looks at them.
struct SDraw {
    uint32_t effectPass;
    uint32_t destBlend;
    bool fog;
    STerrainDrawRange range;
    RwTexture* stages[3];
};

class CFakeDevice final : public ITerrainRegionDevice {
public:
    // Ownership goes to the caller and the device keeps a bare pointer for the tests to look
    // through. That pointer is good only while the region holding the storage lives.
    std::unique_ptr<ED::ITerrainMeshStorage> CreateStorage() override {
        auto made = std::make_unique<CFakeStorage>(*this);
        storage = made.get();
        return made;
    }
    // The flags are written even when the result is false. Both values are read from fields on
    // each call, so a test can change them between Make and Render.
    bool GetEffect(uint32_t& flags) override {
        flags = effectFlags;
        return hasEffect;
    }
    void BeginPass(uint32_t pass) override {
        if (static_cast<int32_t>(pass) != currentPass)
            ++passesBegun;
        currentPass = static_cast<int32_t>(pass);
    }
    void SetTexture(uint32_t stage, RwTexture* texture) override { stages[stage] = texture; }
    void SetTextureFactor(uint32_t value) override { factor = value; }
    // Returns the earlier state so that the caller can put it back after a draw without fog.
    bool SetFog(bool on) override {
        const bool was = fog;
        fog = on;
        return was;
    }
    void SetDestBlend(uint32_t blend) override { destBlend = blend; }

    bool hasEffect = true;
    uint32_t effectFlags = 0;
    // Minus one stands for no pass begun yet and differs from every real pass number.
    int32_t currentPass = -1;
    int32_t passesBegun = 0;
    RwTexture* stages[3] = {};
    uint32_t factor = 0;
    bool fog = true;
    uint32_t destBlend = 0;
    // How many of the next vertex lock attempts fail. Each failure takes one off, so 1 means one
    // failed frame followed by a working one.
    int32_t failVertexLocks = 0;
    int32_t failIndexLocks = 0;
    CFakeStorage* storage = nullptr;
    std::vector<SDraw> draws;
};

void* CFakeStorage::LockVertices(uint32_t count) {
    ++vertexLocks;
    // The decrement yields the old value, which is nonzero here, so the condition holds and the
    // counter drops: 1 fails this call and leaves 0, and the next call goes through. The
    // comparison in front keeps the counter from going below zero.
    if (m_device.failVertexLocks > 0 && m_device.failVertexLocks--)
        return nullptr;
    // Every vertex is reset on each lock, so an element the region forgets to write shows up as
    // zero and not as a leftover of the previous mesh.
    vertices.assign(count, {});
    return vertices.data();
}

uint16_t* CFakeStorage::LockIndices(uint32_t count) {
    if (m_device.failIndexLocks > 0 && m_device.failIndexLocks--)
        return nullptr;
    indices.assign(count, 0);
    return indices.data();
}

void CFakeStorage::Draw(const STerrainDrawRange& range) {
    // Takes pass, blend, fog and textures from the device as they stand now, since the range
    // passed in carries none of them.
    m_device.draws.push_back({static_cast<uint32_t>(m_device.currentPass), m_device.destBlend, m_device.fog, range,
                              {m_device.stages[0], m_device.stages[1], m_device.stages[2]}});
    // Unbinding after each draw means a recorded texture was set for that very draw. A region that
    // relied on a binding left by the previous draw would be seen with null here.
    std::fill(std::begin(m_device.stages), std::end(m_device.stages), nullptr);
}

// S1-S4 take the standard transitions, O1-O4 their own; O1 lies below the
// standard types in the draw order, the other own types above them.
std::vector<SType> Types() {
    // Ids follow the list order from 1, so the black type is 1, O1 is 2 and O4 is 9. O3 differs in
    // its snow texture name, which the snow cases use, and O2 is the one type with the modulate
    // flag set.
    return {
        {"BlackInternalUseOnly", 1, "t_black", "Transitions01", "", 4, "", false},
        {"O1", 5, "t_o1", "t_o1_tr", "t_snow", 4, "", false},
        {"S1", 11, "t_s1", "Transitions01", "t_snow", 4, "", false},
        {"S2", 12, "t_s2", "Transitions01", "t_snow", 4, "", false},
        {"S3", 13, "t_s3", "Transitions01", "t_snow", 4, "", false},
        {"S4", 14, "t_s4", "Transitions01", "t_snow", 4, "", false},
        {"O2", 22, "t_o2", "t_o2_tr", "t_snow", 4, "", true},
        {"O3", 23, "t_o3", "t_o3_tr", "SnowNone", 4, "", false},
        {"O4", 24, "t_o4", "t_o4_tr", "t_snow", 2, "", false},
    };
}

// One region of 32 x 32 cells over a map of exactly that size.
class TerrainRegionTest : public testing::Test {
protected:
    TerrainRegionTest() : m_table(Types()) {}

    // The quality is set before the textures and the region are made from the options. Nothing is
    // written to a storage yet, so effect flags, switches and lock failures may still be set
    // between this call and Render. The sources are pointers to fixture members, which must stay
    // alive as long as the region.
    void Make(int32_t quality = 2) {
        m_options.SetUserOption(ED::CRenderOptions::TerrainQuality, quality);
        m_textures = std::make_unique<ED::CTerrainTextures>(&m_table.table, &m_options, m_reader);
        ED::STerrainRegionSources sources;
        sources.terrain = &m_grids;
        sources.textures = m_textures.get();
        sources.device = &m_device;
        sources.options = &m_options;
        sources.settings = &m_settings;
        m_region = std::make_unique<CTerrainRegion>(sources, 0, 0);
    }
    uint32_t Type(const char* name) const { return m_table.Type(name); }
    void Fill(const char* name) {
        // The grid has 9 x 9 nodes for 8 x 8 patches plus a border of one node on each side, hence
        // -1 to 9. Filling the border too keeps types of an earlier case from remaining there.
        for (int32_t y = -1; y <= 9; ++y)
            for (int32_t x = -1; x <= 9; ++x)
                m_lowRes.SetTerrainType(x, y, static_cast<uint8_t>(Type(name)));
    }
    // The four corners of patch (0, 0).
    void Corners(const char* a, const char* b, const char* c, const char* d) {
        // Fill comes first because it overwrites the whole grid, corner a included. The other
        // three nodes are shared with patches (1, 0), (0, 1) and (1, 1), so these become mixed as
        // well, and draw counts for the region include their tiles.
        Fill(a);
        m_lowRes.SetTerrainType(1, 0, static_cast<uint8_t>(Type(b)));
        m_lowRes.SetTerrainType(0, 1, static_cast<uint8_t>(Type(c)));
        m_lowRes.SetTerrainType(1, 1, static_cast<uint8_t>(Type(d)));
    }
    // Earlier draws are dropped so that the list holds exactly one frame. The default mask has all
    // 16 block bits set.
    void Render(float snow = 0.0f, uint32_t mask = 0xFFFF) {
        m_device.draws.clear();
        m_region->Render(0, snow, mask);
    }
    // Picks 1 for the base texture, 2 for the type's transitions and 3 for its snow. The reader's
    // textures are made-up addresses, so the result may be compared but never dereferenced.
    RwTexture* Texture(const char* type, int32_t which) const {
        const ED::STerrainTypeRecord& record = m_textures->GetRecord(Type(type));
        return m_textures->GetTexture(which == 1 ? record.texture1 : which == 2 ? record.texture2 : record.texture3);
    }

    // The patches of the mesh at patch (px, py): {type name, pass, shape}.
    using CPatch = std::tuple<std::string, Pass, uint32_t>;
    // Reads the shapes back from the vertices the storage kept, so Render must have built the mesh
    // first. The result is ordered by pass and then by layer, and expected lists have to follow
    // that order because they are compared as a whole.
    std::vector<CPatch> PatchesAt(int32_t px, int32_t py) const {
        std::vector<CPatch> patches;
        const auto& layers = m_region->GetLayers();
        for (uint32_t pass = 0; pass < CTerrainRegion::PassCount; ++pass) {
            // Starts at 1 because entry 0 is not a laid type: a map of one type has three entries,
            // of which two are the black type and the type itself.
            for (size_t layer = 1; layer < layers.size(); ++layer) {
                const STerrainDrawRange& range = layers[layer].ranges[pass];
                // A patch is 5 x 5 nodes, so 25 vertices, and its first vertex is the corner with
                // the lowest x and y. Stepping by 25 from the start of the range visits exactly
                // these corners.
                for (uint32_t v = range.firstVertex; v < range.firstVertex + range.vertexCount; v += 25) {
                    const CTerrainRegion::SVertex& first = m_device.storage->vertices[v];
                    // A patch spans four cells of 100 units. Such whole numbers are exact in a
                    // float, so a plain comparison is enough.
                    if (first.node.x != px * 400.0f || first.node.y != py * 400.0f)
                        continue;
                    // Base patches have zero in the second texture pair, which no transition tile
                    // has at its first vertex because of the inset, so zero can stand for the full
                    // shape.
                    uint32_t shape = CTerrainRegion::FullShape;
                    if (first.u1 != 0.0f || first.v1 != 0.0f) {
                        // Undoes the tile inset in an atlas of 4 x 4 tiles. For shape 4, u1 is
                        // 1/128, giving column 0, and v1 is 0.5 - 1/128, giving 0.5 / 0.25 - 1 =
                        // row 1, so 0 | 1 << 2 = 4. The row needs the minus one because v1 starts
                        // at the far edge of the tile and runs down.
                        const auto column = static_cast<uint32_t>(std::lround((first.u1 - 1.0f / 128) / 0.25f));
                        const auto row = static_cast<uint32_t>(std::lround((first.v1 + 1.0f / 128) / 0.25f)) - 1;
                        shape = column | row << 2;
                    }
                    patches.emplace_back(m_table.table.ids->GetNameByID(layers[layer].type), Pass(pass), shape);
                }
            }
        }
        return patches;
    }
    // Draws per layer pass, told apart by the destination blend they ran with.
    std::array<int32_t, 3> DrawsPerPass() const {
        std::array<int32_t, 3> counts{};
        // Slot 0 takes every draw whose blend is neither of the two transition blends, so it
        // counts the base pass.
        for (const SDraw& draw : m_device.draws)
            ++counts[draw.destBlend == rwBLENDONE         ? 1
                     : draw.destBlend == rwBLENDINVSRCALPHA ? 2
                                                                                : 0];
        return counts;
    }

    // Members are destroyed in reverse order: the region goes first, then the textures, and only
    // then the device, reader, options and grids they were given. Keep the region and the textures
    // last when adding members.
    CTerrainTable m_table;
    // 33 nodes bound 32 cells, while the coarser type grid has one node every four cells, so 9
    // nodes bound 8 patches.
    EGL::CGLETerrainHiRes m_hiRes{33, 33};
    EGL::CGLETerrainLowRes m_lowRes{9, 9};
    EGL::CTerrainVertexColors m_colors{33};
    EGL::CTerrainDisplay m_grids{{.hiRes = &m_hiRes, .lowRes = &m_lowRes, .colors = &m_colors}};
    ED::CRenderOptions m_options;
    ED::CRenderSettingsEx m_settings;
    CFakeReader m_reader;
    CFakeDevice m_device;
    std::unique_ptr<ED::CTerrainTextures> m_textures;
    std::unique_ptr<CTerrainRegion> m_region;
};

TEST_F(TerrainRegionTest, ARegionOfOneTypeIsOneLayerOfFullPatchesWithoutTransitions) {
    Fill("S2");
    Make();
    Render();
    int32_t drawnLayers = 0;
    for (const auto& layer : m_region->GetLayers()) {
        if (layer.ranges[Pass::PassBase].IsEmpty())
            continue;
        ++drawnLayers;
        EXPECT_EQ(layer.type, Type("S2"));
        // The region has 8 x 8 patches. Each has 25 vertices and 4 x 4 cells of two triangles, so
        // 1600 vertices and 2048 triangles in all.
        EXPECT_EQ(layer.ranges[Pass::PassBase].vertexCount, 64u * 25);
        EXPECT_EQ(layer.ranges[Pass::PassBase].triangleCount, 64u * 32);
        EXPECT_EQ(layer.ranges[Pass::PassBase].blockMask, 0xFFFFu);
        EXPECT_TRUE(layer.ranges[Pass::PassStandard].IsEmpty());
        EXPECT_TRUE(layer.ranges[Pass::PassOwn].IsEmpty());
    }
    EXPECT_EQ(drawnLayers, 1);
    // The black type is always laid as a layer, empty here.
    EXPECT_EQ(m_region->GetLayers().size(), 3u);
    // The vertex capacity may exceed the need: 1600 vertices are used here. The index capacity is
    // exact, 2048 triangles times 3 = 6144.
    EXPECT_EQ(m_region->GetVertexCapacity(), 1664u);
    EXPECT_EQ(m_region->GetIndexCapacity(), 6144u);
    ASSERT_EQ(m_device.draws.size(), 1u);
    EXPECT_EQ(m_device.draws[0].effectPass, 1u);
    EXPECT_EQ(m_device.draws[0].stages[0], Texture("S2", 1));
    EXPECT_EQ(DrawsPerPass(), (std::array<int32_t, 3>{1, 0, 0}));
    // A successful build has to clear every change flag, otherwise the region would be rebuilt in
    // each frame.
    for (uint32_t i = 0; i < CTerrainRegion::ChangeCount; ++i)
        EXPECT_FALSE(m_region->IsChanged(CTerrainRegion::EChange(i)));
}

// Four corner types in the order Corners takes them, and the patches expected at patch (0, 0),
// listed by pass and then by layer.
struct SPatchCase {
    const char* name;
    const char* corners[4];
    std::vector<std::tuple<std::string, Pass, uint32_t>> patches;
};

class TerrainRegionPatches : public TerrainRegionTest, public testing::WithParamInterface<SPatchCase> {};

// Only patch (0, 0) is compared. Its neighbours share some of the corners and have tiles of their
// own, which PatchesAt filters out by position.
TEST_P(TerrainRegionPatches, CornerTypesLayTheirPatchesInTheirPasses) {
    const SPatchCase& c = GetParam();
    Corners(c.corners[0], c.corners[1], c.corners[2], c.corners[3]);
    Make();
    Render();
    EXPECT_EQ(PatchesAt(0, 0), c.patches);
}

// A shape is the sum of the corners it covers: 8 for (0, 0), 4 for (1, 0), 1 for (0, 1) and 2 for
// (1, 1). In TwoStandardOneOwn, S1 has corners 8 and 2 and, as the lowest standard type, also
// takes O2's corner 1, so its shape is 11. With S2's 4 that makes 15, so the standard tiles still
// cover the whole patch and O2 blends over them. With own types only, as in FourOwn, the lowest
// one is the base and black is not needed.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerrainRegionPatches,
    testing::Values(
        SPatchCase{"OneType", {"S1", "S1", "S1", "S1"}, {{"S1", Pass::PassBase, 15}}},
        SPatchCase{"FourStandard",
                   {"S1", "S2", "S3", "S4"},
                   {{"BlackInternalUseOnly", Pass::PassBase, 15},
                    {"S1", Pass::PassStandard, 8},
                    {"S2", Pass::PassStandard, 4},
                    {"S3", Pass::PassStandard, 1},
                    {"S4", Pass::PassStandard, 2}}},
        SPatchCase{"FourOwn",
                   {"O1", "O2", "O3", "O4"},
                   {{"O1", Pass::PassBase, 15},
                    {"O2", Pass::PassOwn, 4},
                    {"O3", Pass::PassOwn, 1},
                    {"O4", Pass::PassOwn, 2}}},
        SPatchCase{"OwnBelowAStandardThatFillsTheRest",
                   {"O1", "S2", "S2", "S2"},
                   {{"S2", Pass::PassBase, 15}, {"O1", Pass::PassOwn, 8}, {"S2", Pass::PassOwn, 7}}},
        SPatchCase{"OwnAboveFillsTheStandardShape",
                   {"S1", "S1", "O2", "O2"},
                   {{"S1", Pass::PassBase, 15}, {"O2", Pass::PassOwn, 3}}},
        SPatchCase{"TwoStandardOneOwn",
                   {"S1", "S2", "O2", "S1"},
                   {{"BlackInternalUseOnly", Pass::PassBase, 15},
                    {"S1", Pass::PassStandard, 11},
                    {"S2", Pass::PassStandard, 4},
                    {"O2", Pass::PassOwn, 1}}}),
    [](const testing::TestParamInfo<SPatchCase>& info) { return std::string(info.param.name); });

// A tile is 0.25 wide and inset by 1/128 on each side, which leaves 0.234375 for four steps, or
// 0.05859375 a step. The inset keeps filtering from reaching into the neighbouring tile.
TEST_F(TerrainRegionTest, PatchVerticesSampleTheTypesTextureAndTheAtlasTileInset) {
    Corners("S1", "S2", "S3", "S4");
    Make();
    Render();
    const auto& layers = m_region->GetLayers();
    const auto s2 = std::find_if(layers.begin(), layers.end(), [&](const auto& l) { return l.type == Type("S2"); });
    ASSERT_NE(s2, layers.end());
    const STerrainDrawRange& range = s2->ranges[Pass::PassStandard];
    ASSERT_GE(range.vertexCount, 25u);
    // Patch (0, 0) of shape 4: tile column 0, row 1.
    const CTerrainRegion::SVertex* v = &m_device.storage->vertices[range.firstVertex];
    // S2's texture advances by 1/16 per node. Vertex 7 is row 1, column 2 of the patch, so u0 is
    // 2/16. The other coordinate counts down from the region's 32 rows: 32/16 - 1/16 = 1.9375.
    const float t = 1.0f / 16.0f;
    EXPECT_FLOAT_EQ(v[0].u1, 1.0f / 128);
    EXPECT_FLOAT_EQ(v[0].v1, 0.5f - 1.0f / 128);
    EXPECT_FLOAT_EQ(v[24].u1, 1.0f / 128 + 4 * 0.05859375f);
    EXPECT_FLOAT_EQ(v[24].v1, 0.5f - 1.0f / 128 - 4 * 0.05859375f);
    EXPECT_FLOAT_EQ(v[24].u1 - v[0].u1, 0.25f - 2.0f / 128);
    EXPECT_FLOAT_EQ(v[7].u0, 2 * t);
    EXPECT_FLOAT_EQ(v[7].v0, 4 * t * 8 - t);
    EXPECT_FLOAT_EQ(v[7].node.x, 200.0f);
    EXPECT_FLOAT_EQ(v[7].node.y, 100.0f);
    // The S2 node at (1, 0) touches patches (0, 0) and (1, 0). A block is 2 x 2 patches, so both
    // lie in block 0 and only bit 0 is set.
    EXPECT_EQ(range.blockMask, 1u);
    const std::vector<uint16_t> first(m_device.storage->indices.begin() + range.firstIndex,
                                      m_device.storage->indices.begin() + range.firstIndex + 6);
    // The indices count from the start of the vertex buffer and not from the range, so the first
    // vertex is already added in. The next row of a patch is 5 further on, which gives a cell the
    // triangles (0, 1, 5) and (5, 1, 6).
    const uint16_t a = static_cast<uint16_t>(range.firstVertex);
    EXPECT_EQ(first, (std::vector<uint16_t>{a, uint16_t(a + 1), uint16_t(a + 5), uint16_t(a + 5), uint16_t(a + 1),
                                            uint16_t(a + 6)}));
}

// The game's transition atlases (made by qntexture) as the patches address
// them: each transition tile is opaque at the corners of its shape and clear
// at the others, and the standard tiles of one patch (the lowest taking the
// own types' corners) add up to the whole ground over the black base.
struct SAtlasCase {
    const char* name;
    const char* corners[4];
    int32_t tiles;  // transition patches at patch (0, 0)
};

class TerrainRegionAtlas : public TerrainRegionTest, public testing::WithParamInterface<SAtlasCase> {
protected:
    // The atlas texel under a texture pair (nearest texel).
    static uint32_t AlphaAt(const QNTexture::Picture& atlas, float u, float v) {
        // The clamp keeps a coordinate of exactly 1 on the last texel, where the plain product
        // would be one past the edge.
        const auto x = std::clamp(static_cast<int32_t>(u * float(atlas.width)), 0, int32_t(atlas.width) - 1);
        const auto y = std::clamp(static_cast<int32_t>(v * float(atlas.height)), 0, int32_t(atlas.height) - 1);
        return atlas.At(uint32_t(x), uint32_t(y))[3];
    }
};

// Joins the mesh with the real atlas pictures: the texture pairs written by the region are looked
// up in them, so a change to the tile layout on either side alone fails here.
TEST_P(TerrainRegionAtlas, TransitionTilesCoverTheCornersOfTheirShape) {
    const SAtlasCase& c = GetParam();
    Corners(c.corners[0], c.corners[1], c.corners[2], c.corners[3]);
    Make();
    Render();
    const QNTexture::Picture standard = QNTexture::TerrainSource("transitions", 256);
    const QNTexture::Picture own = QNTexture::TerrainSource("ruggedtransitions", 256);
    // Vertices 0, 4, 20 and 24 of a patch are its corners (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1).
    constexpr uint32_t Corner[4] = {0, 4, 20, 24};
    // In the order of the vertices above, the same bits that the corner arguments a, b, c and d
    // have in a shape.
    constexpr uint32_t Bit[4] = {8, 4, 1, 2};
    // Alpha summed per vertex over the standard tiles only. These are added to the frame, so their
    // weights must total 255, while own tiles blend over what is there and need no such sum.
    std::array<uint32_t, 25> standardSum{};
    int32_t tiles = 0;
    int32_t standardTiles = 0;
    const auto& layers = m_region->GetLayers();
    // The base pass is left out because its patches have no tile in an atlas.
    for (uint32_t pass = Pass::PassStandard; pass < CTerrainRegion::PassCount; ++pass) {
        const QNTexture::Picture& atlas = pass == Pass::PassStandard ? standard : own;
        for (size_t layer = 1; layer < layers.size(); ++layer) {
            const STerrainDrawRange& range = layers[layer].ranges[pass];
            for (uint32_t first = range.firstVertex; first < range.firstVertex + range.vertexCount; first += 25) {
                const CTerrainRegion::SVertex* v = &m_device.storage->vertices[first];
                // Neighbours that share a corner type are in the same ranges, so only tiles
                // starting at the origin are taken.
                if (v[0].node.x != 0.0f || v[0].node.y != 0.0f)
                    continue;
                ++tiles;
                const auto column = static_cast<uint32_t>(std::lround((v[0].u1 - 1.0f / 128) / 0.25f));
                const auto row = static_cast<uint32_t>(std::lround((v[0].v1 + 1.0f / 128) / 0.25f)) - 1;
                const uint32_t shape = column | row << 2;
                for (int32_t k = 0; k < 4; ++k) {
                    const uint32_t alpha = AlphaAt(atlas, v[Corner[k]].u1, v[Corner[k]].v1);
                    // A set bit needs a nearly opaque corner and a clear bit a nearly transparent
                    // one. The margin of two steps allows for the sample lying inside the tile
                    // edge.
                    if (shape & Bit[k])
                        EXPECT_GE(alpha, 253u) << "shape " << shape << " corner " << k;
                    else
                        EXPECT_LE(alpha, 2u) << "shape " << shape << " corner " << k;
                }
                if (pass != Pass::PassStandard)
                    continue;
                ++standardTiles;
                for (uint32_t i = 0; i < 25; ++i)
                    standardSum[i] += AlphaAt(atlas, v[i].u1, v[i].v1);
            }
        }
    }
    EXPECT_EQ(tiles, c.tiles);
    // A patch of own types alone has no standard tile, and its sums stay zero, so the check
    // applies only when at least one was found.
    if (standardTiles > 0)
        for (uint32_t i = 0; i < 25; ++i)
            EXPECT_NEAR(double(standardSum[i]), 255.0, 3.0) << "vertex " << i;
}

// The tile counts leave out the base. FourOwn has three because O1 is laid as the base, and
// TwoStandardOneOwn has S1, S2 and O2. The shapes of ThreeStandard are 8, 4 + 1 and 2, which again
// add up to 15.
INSTANTIATE_TEST_SUITE_P(Cases, TerrainRegionAtlas,
                         testing::Values(SAtlasCase{"FourStandard", {"S1", "S2", "S3", "S4"}, 4},
                                         SAtlasCase{"TwoStandardHalves", {"S1", "S1", "S2", "S2"}, 2},
                                         SAtlasCase{"ThreeStandard", {"S1", "S2", "S2", "S3"}, 3},
                                         SAtlasCase{"FourOwn", {"O1", "O2", "O3", "O4"}, 3},
                                         SAtlasCase{"TwoStandardOneOwn", {"S1", "S2", "O2", "S1"}, 3}),
                         [](const testing::TestParamInfo<SAtlasCase>& info) { return std::string(info.param.name); });

// The lowest quality keeps the vertex layout and only uses every second node in the indices: 2 x 2
// quads of two triangles make 24 indices a patch, and 64 patches make 1536. Code that finds a
// patch by its 25 vertices thus works at every quality.
TEST_F(TerrainRegionTest, LowDetailPatchesHave25VerticesAnd24Indices) {
    Fill("S1");
    Make(0);
    Render();
    const auto& layers = m_region->GetLayers();
    const auto s1 = std::find_if(layers.begin(), layers.end(), [&](const auto& l) { return l.type == Type("S1"); });
    ASSERT_NE(s1, layers.end());
    EXPECT_EQ(s1->ranges[Pass::PassBase].vertexCount, 64u * 25);
    EXPECT_EQ(s1->ranges[Pass::PassBase].triangleCount * 3, 64u * 24);
    EXPECT_EQ(m_region->GetIndexCapacity(), 1536u);
    // The single base range starts at index 0, so the first 24 indices are patch (0, 0). Vertex 10
    // is row 2, column 0, and no odd row or column appears.
    const std::vector<uint16_t> first(m_device.storage->indices.begin(), m_device.storage->indices.begin() + 24);
    EXPECT_EQ(first, (std::vector<uint16_t>{0, 2, 10, 10, 2, 12, 2, 4, 12, 12, 4, 14, 10, 12, 20, 20, 12, 22, 12, 14,
                                            22, 22, 14, 24}));
}

// One snow amount with the kind of effect, and the effect pass and two texture stages expected for
// the base draw.
struct SSnowCase {
    const char* name;
    const char* type;
    bool replacing;
    float snow;
    uint32_t basePass;
    int32_t stage0;  // 1 base texture, 3 snow texture, 0 none
    int32_t stage1;
};

class TerrainRegionSnow : public TerrainRegionTest, public testing::WithParamInterface<SSnowCase> {};

TEST_P(TerrainRegionSnow, PicksTheBasePassAndItsTextures) {
    const SSnowCase& c = GetParam();
    Fill(c.type);
    Make();
    // The flags must be in place before Render, which asks the device for them.
    m_device.effectFlags = c.replacing ? ITerrainRegionDevice::ReplacingEffect : 0;
    Render(c.snow);
    ASSERT_EQ(m_device.draws.size(), 1u);
    const auto texture = [&](int32_t which) { return which == 0 ? nullptr : Texture(c.type, which); };
    EXPECT_EQ(m_device.draws[0].effectPass, c.basePass);
    EXPECT_EQ(m_device.draws[0].stages[0], texture(c.stage0));
    EXPECT_EQ(m_device.draws[0].stages[1], texture(c.stage1));
    // The snow amount goes into the top byte of the texture factor, cut and not rounded: 0.25 *
    // 255 = 63.75 gives 63, or 0x3F000000. In the other pass the factor is not checked.
    if (c.basePass == 6)
        EXPECT_EQ(m_device.factor, static_cast<uint32_t>(std::trunc(c.snow * 255.0f)) << 24);
}

// An ordinary effect mixes snow and base in one draw, with snow in stage 0 and base in stage 1. A
// replacing effect draws one texture alone: the base in pass 1 at 0.25 and the snow in pass 6 at
// 0.75, so its threshold lies between these. O3 goes through the same pass 6 but keeps its base
// texture, because its snow name is SnowNone.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerrainRegionSnow,
    testing::Values(SSnowCase{"NoSnow", "S1", false, 0.0f, 1, 1, 0},
                    SSnowCase{"SnowBlendsOverTheBase", "S1", false, 0.25f, 6, 3, 1},
                    SSnowCase{"ReplacingBelowTheThreshold", "S1", true, 0.25f, 1, 1, 0},
                    SSnowCase{"ReplacingDrawsTheSnowAlone", "S1", true, 0.75f, 6, 3, 0},
                    SSnowCase{"SnowNoneKeepsTheBase", "O3", true, 0.75f, 6, 1, 0}),
    [](const testing::TestParamInfo<SSnowCase>& info) { return std::string(info.param.name); });

TEST_F(TerrainRegionTest, TransitionPassesBindTheAtlasAndBlackDrawsWithoutFog) {
    Corners("S1", "S2", "O2", "S1");
    Make();
    Render();
    const uint32_t o2 = Type("O2");
    bool sawBlack = false, sawStandard = false, sawOwn = false;
    for (const SDraw& draw : m_device.draws) {
        // Black is the ground to which the standard tiles are added, so it has to stay black. With
        // fog it would take on the fog colour, and the tiles would add to that.
        if (draw.destBlend == 0 && draw.stages[0] == Texture("BlackInternalUseOnly", 1)) {
            sawBlack = true;
            EXPECT_FALSE(draw.fog);
        } else {
            EXPECT_TRUE(draw.fog);
        }
        if (draw.destBlend == rwBLENDONE && draw.stages[0] == Texture("S2", 1)) {
            sawStandard = true;
            EXPECT_EQ(draw.effectPass, 3u);
            // Standard types share one atlas, whereas an own type binds the atlas of its record.
            EXPECT_EQ(draw.stages[1], m_textures->GetTexture(m_textures->GetTransitionsTexture()));
        }
        if (draw.destBlend == rwBLENDINVSRCALPHA && draw.stages[0] == Texture("O2", 1)) {
            sawOwn = true;
            // The flag in O2's record selects the effect pass from 3 upwards, so it acts as an
            // offset to the pass number.
            EXPECT_EQ(draw.effectPass, 3u + m_textures->GetRecord(o2).flag);
            EXPECT_EQ(draw.stages[1], Texture("O2", 2));
        }
    }
    // The checks above sit inside conditions and would pass if no draw matched, so this makes sure
    // that each kind was met.
    EXPECT_TRUE(sawBlack && sawStandard && sawOwn);
    // Fog was on before the frame and must be on after it, although the black draw turned it off.
    EXPECT_TRUE(m_device.fog);
}

// Switch bits and the number of draws expected in the base, standard and own passes.
struct SSwitchCase {
    const char* name;
    uint32_t switches;
    std::array<int32_t, 3> draws;
};

class TerrainRegionSwitches : public TerrainRegionTest, public testing::WithParamInterface<SSwitchCase> {};

TEST_P(TerrainRegionSwitches, SwitchingOffALayerPassHidesOnlyThatPass) {
    const SSwitchCase& c = GetParam();
    Corners("S1", "S2", "O2", "S1");
    Make();
    // Set after Make on purpose: the region reaches the settings through a pointer, so a switch
    // acts on the next Render without making the region again.
    m_settings.SetSwitchBits(c.switches);
    Render();
    EXPECT_EQ(DrawsPerPass(), c.draws);
}

// Base: black and S1; standard: S1 and S2; own: O2.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerrainRegionSwitches,
    testing::Values(SSwitchCase{"AllOn", 0, {2, 2, 1}},
                    SSwitchCase{"BaseOff", ED::SwitchTerrainLayers1Off, {0, 2, 1}},
                    SSwitchCase{"StandardOff", ED::SwitchTerrainLayers2Off, {2, 0, 1}},
                    SSwitchCase{"OwnOff", ED::SwitchTerrainLayers3Off, {2, 2, 0}}),
    [](const testing::TestParamInfo<SSwitchCase>& info) { return std::string(info.param.name); });

TEST_F(TerrainRegionTest, RangesOutsideTheMaskAreSkipped) {
    Corners("S1", "S2", "S3", "S4");
    Make();
    // Bit 15 is block 3 + 4 * 3. All the mixed patches lie in block (0, 0), so the black base and
    // every transition range miss this mask and only the S1 base is left.
    Render(0.0f, 0x8000);  // block (3, 3) only: plain S1 there
    ASSERT_EQ(m_device.draws.size(), 1u);
    EXPECT_EQ(m_device.draws[0].stages[0], Texture("S1", 1));
    Render(0.0f, 0);
    EXPECT_TRUE(m_device.draws.empty());
}

// Without an effect not even the storage is created. The change flags must stay set, otherwise the
// region would count as built and never appear once the effect is there.
TEST_F(TerrainRegionTest, WithoutTheEffectNothingIsBuiltOrDrawn) {
    Fill("S1");
    Make();
    m_device.hasEffect = false;
    Render();
    EXPECT_TRUE(m_device.draws.empty());
    EXPECT_EQ(m_device.storage, nullptr);
    EXPECT_TRUE(m_region->IsChanged(CTerrainRegion::Heights));
}

// How many vertex and index locks are to fail after a first good frame.
struct SLockCase {
    const char* name;
    int32_t vertexFailures;
    int32_t indexFailures;
};

class TerrainRegionLock : public TerrainRegionTest, public testing::WithParamInterface<SLockCase> {};

// A region whose storage cannot be locked draws nothing this frame and is
// built and drawn on the next one, also when the pool kept its vertices.
TEST_P(TerrainRegionLock, ARegionWhoseLockFailsIsDrawnOnTheNextFrame) {
    const SLockCase& c = GetParam();
    Fill("S1");
    Make();
    Render();
    ASSERT_EQ(m_device.draws.size(), 1u);
    // The node at (3, 3) belongs to four patches, which turn from plain S1 into a mix of S1 and S2
    // and so need the black base.
    m_lowRes.SetTerrainType(3, 3, static_cast<uint8_t>(Type("S2")));
    // Writing to the grid does not inform the region, so the change has to be told. The second
    // argument is the one for types.
    m_region->SetChanged(false, true, false, false, false);
    m_device.failVertexLocks = c.vertexFailures;
    m_device.failIndexLocks = c.indexFailures;
    Render();
    EXPECT_TRUE(m_device.draws.empty());
    // The flag may be cleared only once the whole build has succeeded. It is what makes the next
    // Render try again when the storage itself no longer asks for a refill.
    EXPECT_TRUE(m_region->IsChanged(CTerrainRegion::Types));
    Render();
    EXPECT_EQ(m_device.draws.size(), 4u);  // S1 and black base, S1 and S2 transitions
    EXPECT_FALSE(m_region->IsChanged(CTerrainRegion::Types));
}

INSTANTIATE_TEST_SUITE_P(Cases, TerrainRegionLock,
                         testing::Values(SLockCase{"Vertices", 1, 0}, SLockCase{"Indices", 0, 1}),
                         [](const testing::TestParamInfo<SLockCase>& info) { return std::string(info.param.name); });

TEST_F(TerrainRegionTest, ADroppedStorageIsWrittenAgainAndChangesWaitForTheNextRender) {
    Fill("S1");
    Make();
    Render();
    ASSERT_EQ(m_device.storage->vertexLocks, 1);
    Render();
    // With no change and no lost contents the second frame reuses the mesh, so the count stays at
    // 1.
    EXPECT_EQ(m_device.storage->vertexLocks, 1);
    m_device.storage->refill = true;
    Render();
    EXPECT_EQ(m_device.storage->vertexLocks, 2);
    // Changes told while the region is not drawn add up.
    m_region->SetChanged(true, false, false, false, false);
    // A false argument leaves the flag alone, so this call must not take back the height change
    // told before it. Both are then served by one rebuild, from 2 locks to 3.
    m_region->SetChanged(false, false, false, true, false);
    EXPECT_TRUE(m_region->IsChanged(CTerrainRegion::Heights));
    EXPECT_TRUE(m_region->IsChanged(CTerrainRegion::WaterHeights));
    Render();
    EXPECT_EQ(m_device.storage->vertexLocks, 3);
}

// The fog of war and the shadow projection multiply the frame: the ground
// they draw over must cover each patch once, the transition tiles left out.
TEST_F(TerrainRegionTest, DrawAllCoversEveryPatchOnceWithoutTheTransitionTiles) {
    struct SCase {
        const char* corners[4];
        int32_t quality;
        uint32_t trianglesPerPatch;
    };
    const SCase cases[] = {
        {{"S1", "S1", "S1", "S1"}, 2, 32},
        {{"S1", "S2", "S3", "S4"}, 2, 32},  // four standard tiles over a black base
        {{"O2", "O3", "O4", "O2"}, 2, 32},  // own tiles over the lowest layer
        {{"O1", "S2", "O3", "S4"}, 2, 32},
        {{"S1", "S2", "S3", "S4"}, 0, 8},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.corners[0]) + c.corners[1] + c.corners[2] + c.corners[3] + " quality " +
                     std::to_string(c.quality));
        Corners(c.corners[0], c.corners[1], c.corners[2], c.corners[3]);
        Make(c.quality);
        // DrawAll records into the same list as Render, so the list is emptied by hand before each
        // use.
        m_device.draws.clear();
        m_region->DrawAll();
        EXPECT_TRUE(m_device.draws.empty());  // nothing built yet
        Render();
        m_device.draws.clear();
        m_region->DrawAll();
        ASSERT_EQ(m_device.draws.size(), 1u);
        const STerrainDrawRange& drawn = m_device.draws[0].range;
        // One draw can cover the ground because the base patches of all layers come first in both
        // buffers, without gaps: 64 * 25 = 1600 vertices, with 2048 triangles at quality 2 and 512
        // at quality 0.
        EXPECT_EQ(drawn.firstVertex, 0u);
        EXPECT_EQ(drawn.firstIndex, 0u);
        EXPECT_EQ(drawn.vertexCount, 64u * 25);
        EXPECT_EQ(drawn.triangleCount, 64u * c.trianglesPerPatch);
        for (const auto& layer : m_region->GetLayers()) {
            // Transition tiles must start behind the base patches. One stored among them would be
            // drawn along and darken its patch twice.
            for (uint32_t pass = Pass::PassStandard; pass < CTerrainRegion::PassCount; ++pass)
                if (!layer.ranges[pass].IsEmpty())
                    EXPECT_GE(layer.ranges[pass].firstVertex, drawn.vertexCount);
        }
    }
}

// The shadow projection draws only the patches the filter keeps, in runs
// of neighbours; gaps of up to two refused patches are drawn along.
TEST_F(TerrainRegionTest, DrawGroundDrawsTheKeptPatchesInRuns) {
    struct SCase {
        const char* name;
        std::vector<int32_t> columns;  // of the 8 patches in every row, the kept ones
        size_t draws;
        uint32_t patchesPerDraw;
    };
    // Patches are numbered row by row, and a run may pass from one row into the next, so all 64
    // make one draw. For columns 0 and 3 the gap of two is filled, giving runs of four, while the
    // four refused patches up to the next row split them into 8 draws. Columns 0 and 4 have gaps
    // of three on both sides, hence 16 draws of one patch.
    const SCase cases[] = {
        {"every patch", {0, 1, 2, 3, 4, 5, 6, 7}, 1, 64},
        {"none", {}, 0, 0},
        {"two columns", {0, 1}, 8, 2},
        {"a gap of two bridged", {0, 3}, 8, 4},
        {"a gap of three splits", {0, 4}, 16, 1},
    };
    for (const int32_t quality : {2, 0}) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " quality " + std::to_string(quality));
            Fill("S1");
            Make(quality);
            Render();
            m_device.draws.clear();
            int32_t asked = 0;
            // The filter is given the bounds of one patch at a time, and its column follows from
            // the lowest x. It has to be asked for all 64 patches, even when it keeps none.
            m_region->DrawGround([&](const float min[3], const float max[3]) {
                ++asked;
                EXPECT_FLOAT_EQ(max[0] - min[0], 400.0f);
                EXPECT_FLOAT_EQ(max[1] - min[1], 400.0f);
                const auto column = static_cast<int32_t>(min[0] / 400.0f);
                return std::find(c.columns.begin(), c.columns.end(), column) != c.columns.end();
            });
            EXPECT_EQ(asked, 64);
            ASSERT_EQ(m_device.draws.size(), c.draws);
            EXPECT_EQ(m_region->GetGroundDraws(), c.draws);
            const uint32_t triangles = quality == 0 ? 8 : 32;
            for (size_t i = 0; i < m_device.draws.size(); ++i) {
                const STerrainDrawRange& drawn = m_device.draws[i].range;
                EXPECT_EQ(drawn.vertexCount, c.patchesPerDraw * 25);
                EXPECT_EQ(drawn.triangleCount, c.patchesPerDraw * triangles);
                // A patch has the same number in both buffers, so either offset gives the other.
                // At quality 2, patch 9 starts at vertex 225 and at index 9 * 96 = 864.
                EXPECT_EQ(drawn.firstIndex, drawn.firstVertex / 25 * triangles * 3);
                // A run must begin at a kept patch. Refused ones may appear only between kept
                // ones, never in front.
                const auto firstColumn = static_cast<int32_t>(drawn.firstVertex / 25 % 8);
                EXPECT_NE(std::find(c.columns.begin(), c.columns.end(), firstColumn), c.columns.end());
            }
        }
    }
}

// The fog-of-war pass draws each patch at most once: first the runs
// DrawGround would draw (after start(true)), then, between them, the runs of
// the patches the second filter accepts (after start(false)).
TEST_F(TerrainRegionTest, DrawGroundSplitDrawsEveryPatchOnceKeptRunsFirst) {
    const std::vector<int32_t> all = {0, 1, 2, 3, 4, 5, 6, 7};
    struct SCase {
        const char* name;
        std::vector<int32_t> columns;  // of the 8 patches in every row, the kept ones
        std::vector<int32_t> rest;     // the columns the second filter accepts
        std::vector<bool> starts;
        size_t keptDraws;
        std::vector<int32_t> drawnColumns;
    };
    // The starts list shows that the callback comes only for a group with something to draw:
    // keeping every patch gives no second call, and keeping none gives no first. In the bridged
    // case columns 1 and 2 already belong to the kept runs, so the second filter must not draw
    // them again.
    const SCase cases[] = {
        {"every patch", all, all, {true}, 1, all},
        {"none", {}, all, {false}, 0, all},
        {"two columns", {0, 1}, all, {true, false}, 8, all},
        {"a bridged gap stays in the kept run", {0, 3}, all, {true, false}, 8, all},
        {"a gap of three", {0, 4}, all, {true, false}, 16, all},
        {"of the rest one column", {0, 1}, {6}, {true, false}, 8, {0, 1, 6}},
        {"nothing kept, nothing of the rest", {}, {}, {}, 0, {}},
    };
    const auto accepts = [](const std::vector<int32_t>& columns) {
        // The returned filter refers to the caller's list and does not copy it, so the list must
        // outlive the call it is passed to. The cases array does.
        return [&columns](const float min[3], const float[3]) {
            const auto column = static_cast<int32_t>(min[0] / 400.0f);
            return std::find(columns.begin(), columns.end(), column) != columns.end();
        };
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fill("S1");
        Make();
        Render();
        m_device.draws.clear();
        std::vector<bool> starts;
        std::vector<size_t> drawsAtStart;
        m_region->DrawGroundSplit(
            accepts(c.columns),
            [&](bool kept) {
                starts.push_back(kept);
                // Noting the number of draws at each start tells where the groups meet, as the
                // draws themselves do not say which filter they came from.
                drawsAtStart.push_back(m_device.draws.size());
            },
            accepts(c.rest));
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(m_region->GetGroundDraws(), m_device.draws.size());
        // When both groups exist, all kept runs must be out before the second start, because the
        // caller may change device state there.
        if (starts.size() == 2)
            EXPECT_EQ(drawsAtStart[1], c.keptDraws);
        std::vector<int> drawn(64, 0);
        for (const auto& draw : m_device.draws) {
            const STerrainDrawRange& range = draw.range;
            EXPECT_EQ(range.firstIndex, range.firstVertex / 25 * 32 * 3);
            EXPECT_EQ(range.triangleCount, range.vertexCount / 25 * 32);
            // Turns each vertex range back into patch numbers and counts them, so an overlap shows
            // as 2 and an omission as 0.
            for (uint32_t patch = range.firstVertex / 25; patch < (range.firstVertex + range.vertexCount) / 25; ++patch)
                ++drawn[patch];
        }
        std::vector<int> expected(64, 0);
        for (int32_t patch = 0; patch < 64; ++patch)
            if (std::find(c.drawnColumns.begin(), c.drawnColumns.end(), patch % 8) != c.drawnColumns.end())
                expected[patch] = 1;
        EXPECT_EQ(drawn, expected);
    }
}

TEST_F(TerrainRegionTest, NodesTakeHeightsNormalsFromTheBorderedGridAndColours) {
    // Heights rise by 10 per node along x only, and the border nodes are set as well, so the slope
    // is the same at the edge as inside.
    for (int32_t y = -1; y <= 33; ++y)
        for (int32_t x = -1; x <= 33; ++x)
            m_hiRes.SetHeight(x, y, static_cast<uint16_t>(2000 + 10 * x));
    m_colors.SetColor(5, 6, 0x00102030);
    Fill("S1");
    Make();
    Render();
    const CTerrainRegion::SNode& node = m_region->GetNode(5, 6);
    EXPECT_FLOAT_EQ(node.x, 500.0f);
    EXPECT_FLOAT_EQ(node.y, 600.0f);
    EXPECT_FLOAT_EQ(node.z, 2050.0f);
    // Compared with what the grid returns and not with the value written above, so the test does
    // not depend on how the grid stores a colour.
    EXPECT_EQ(node.color, m_colors.GetColor(5, 6));
    // A rise of 10 over a cell of 100 gives the direction (-10, 0, 100), which is then scaled to
    // unit length.
    const float length = std::sqrt(10.0f * 10.0f + 100.0f * 100.0f);
    const float* normal = m_region->GetNodeNormal(0, 0);  // uses the border node at x = -1
    EXPECT_FLOAT_EQ(normal[0], -10.0f / length);
    EXPECT_FLOAT_EQ(normal[1], 0.0f);
    EXPECT_FLOAT_EQ(normal[2], 100.0f / length);
    // Coordinates outside the region are clamped to its nearest node, here (32, 0). The comparison
    // is of pointers, so it must be the same stored normal and not just an equal one.
    EXPECT_EQ(m_region->GetNodeNormal(40, -3), m_region->GetNodeNormal(32, 0));
}

TEST_F(TerrainRegionTest, DecalGeometryOfATwoByOneRectangle) {
    Fill("S1");
    Make();
    Render();
    // Node columns 1 to 3 and rows 2 to 3, then the texture pair at the first node and its step
    // per node. That is 3 x 2 vertices of five floats and two quads, or 12 indices.
    ED::STerrainDecalRect rect{1, 2, 3, 3, 0.5f, 0.25f, 0.1f, 0.2f};
    float vertices[64] = {};
    uint16_t indices[32] = {};
    float* vertexCursor = vertices;
    uint16_t* indexCursor = indices;
    // Both cursors are moved past what was written, so several decals can be appended to one
    // buffer. The last argument is the number of the first vertex there and is added to every
    // index.
    m_region->GetDecalGeometry(rect, vertexCursor, indexCursor, 10);
    ASSERT_EQ(vertexCursor - vertices, 6 * 5);
    ASSERT_EQ(indexCursor - indices, 4 * 3);
    const float* v4 = vertices + 4 * 5;  // row 3, column 2
    EXPECT_FLOAT_EQ(v4[0], 200.0f);
    EXPECT_FLOAT_EQ(v4[1], 300.0f);
    EXPECT_FLOAT_EQ(v4[2], 2000.0f);
    // One column and one row from the start of the rectangle: 0.5 + 0.1 = 0.6, and below 0.25 +
    // 0.2 = 0.45.
    EXPECT_FLOAT_EQ(v4[3], 0.6f);
    EXPECT_FLOAT_EQ(v4[4], 0.45f);
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 12),
              (std::vector<uint16_t>{10, 11, 13, 13, 11, 14, 11, 12, 14, 14, 12, 15}));

    // Half resolution: columns 1-3 widen to 0-4 and rows 1-2 to 0-2, every second node.
    rect = {1, 1, 3, 2, 0.0f, 0.0f, 0.1f, 0.2f};
    // The cursors were advanced by the previous call and have to be set back before the arrays are
    // used again.
    vertexCursor = vertices;
    indexCursor = indices;
    m_region->GetDecalGeometryHalf(rect, vertexCursor, indexCursor, 0);
    ASSERT_EQ(vertexCursor - vertices, 6 * 5);
    ASSERT_EQ(indexCursor - indices, 4 * 3);
    EXPECT_FLOAT_EQ(vertices[2 * 5], 400.0f);
    // The texture pair counts from the widened corner in full-resolution steps: node 4 minus node
    // 0 times 0.1 is 0.4. Counted from column 1 of the rectangle it would be 0.3.
    EXPECT_FLOAT_EQ(vertices[2 * 5 + 3], 0.4f);
    EXPECT_FLOAT_EQ(vertices[3 * 5 + 1], 200.0f);
    EXPECT_FLOAT_EQ(vertices[3 * 5 + 4], 0.4f);

    // Lit: whole node records, then u and v.
    rect = {0, 0, 1, 1, 0.0f, 0.0f, 1.0f, 1.0f};
    vertexCursor = vertices;
    indexCursor = indices;
    m_region->GetDecalGeometryLit(vertexCursor, indexCursor, rect, 0);
    // A vertex takes nine floats here: position, normal, colour, u and v.
    ASSERT_EQ(vertexCursor - vertices, 4 * 9);
    ASSERT_EQ(indexCursor - indices, 2 * 3);
    EXPECT_FLOAT_EQ(vertices[9 * 3 + 5], 1.0f);  // nz of node (1, 1)
    EXPECT_FLOAT_EQ(vertices[9 * 3 + 7], 1.0f);
    uint32_t color = 0;
    // The colour is stored as raw bits in a float slot, so it is copied out bytewise. Converting
    // the float would give another number.
    std::memcpy(&color, &vertices[9 * 3 + 6], sizeof(color));
    EXPECT_EQ(color, m_colors.GetColor(1, 1));
}

// The regions' own device: the game's effect, the pooled vertex buffers and
// an index buffer per region on the recording back end.
TEST(TerrainRenderResources, RegionsDrawThroughTheEffectAndThePool) {
    DisplayTest::CDisplayEngine engine{D3D9::BackEnd::Recording, 64, 48};
    ASSERT_TRUE(engine.Start());
    CTerrainTable table(Types());
    ED::CGlobalsBase values;
    values.engine = engine.Engine();
    values.terrainView = &table.table;
    // The globals create the render resources from the engine and the terrain table, so both have
    // to be in the values first and the engine has to be started.
    ED::CGlobalsBaseEx globals(values);
    ASSERT_NE(globals.terrainRenderResources, nullptr);
    ASSERT_NE(globals.waterRenderResources, nullptr);
    ED::CTerrainRenderResources& resources = *globals.terrainRenderResources;
    EXPECT_EQ(resources.GetColors()[0], 0xFF1F1F1Fu);
    EXPECT_EQ(resources.GetColors()[2], 0xFFFFFFFFu);
    EXPECT_EQ(resources.GetColors()[17], 0x00FFFF00u);
    EXPECT_NE(resources.GetPool(), nullptr);
    EXPECT_NE(globals.waterRenderResources->GetDeclaration(), nullptr);
    EXPECT_EQ(globals.waterRenderResources->GetColors()[1], 0x60000000u);
    QNRw::CEffect* effect = resources.GetEffect();
    ASSERT_NE(effect, nullptr);

    EGL::CGLETerrainHiRes hiRes(33, 33);
    EGL::CGLETerrainLowRes lowRes(9, 9);
    // The single O2 node mixes the four patches around it, and the others stay plain S1. At
    // quality 1 O2 has no pass of its own.
    for (int32_t y = -1; y <= 9; ++y)
        for (int32_t x = -1; x <= 9; ++x)
            lowRes.SetTerrainType(x, y, static_cast<uint8_t>(table.Type(x == 4 && y == 4 ? "O2" : "S1")));
    const EGL::CTerrainDisplay terrain({.hiRes = &hiRes, .lowRes = &lowRes});
    ED::STerrainRegionSources sources;
    sources.terrain = &terrain;
    sources.textures = resources.GetTextures();
    // The resources themselves act as the region's device, in the place the fake has in the tests
    // above.
    sources.device = &resources;
    sources.options = globals.renderOptions;
    sources.settings = globals.renderSettings;
    CTerrainRegion region(sources, 0, 0);
    D3D9::CCallLog& log = engine.Device().Log();
    // Setting up the engine and its resources may have logged calls too, so the log is emptied to
    // count only the region's own.
    log.Clear();
    engine.Device().BeginScene();
    // The region only begins passes, so the effect has to be opened around its draws and closed
    // afterwards.
    ASSERT_TRUE(effect->Begin()) << engine.LogText();
    region.Render(0, 0.0f, 0xFFFF);
    region.DrawAll();
    effect->End();
    engine.Device().EndScene();
    // The machine's limits give terrain quality 1, where every type takes the
    // standard transitions: black and S1 bases, S1 and O2 transitions, then everything.
    EXPECT_EQ(globals.renderOptions->Get(ED::CRenderOptions::TerrainQuality), 1);
    uint64_t drawn = 0;
    // Counts only the draws that the device accepted. Together with the total of 5 this shows that
    // none was refused.
    for (const D3D9::CallEntry& entry : log.Entries())
        if (entry.call == D3D9::Call::DrawIndexedPrimitive && entry.result == 0)
            ++drawn;
    EXPECT_EQ(log.CountOf(D3D9::Call::DrawIndexedPrimitive), 5u);
    EXPECT_EQ(drawn, 5u) << log.ToText();
    EXPECT_TRUE(region.HasMesh());
}

// The display logic makes a region's terrain when the camera first sees it
// and draws it in the world pass.
TEST(TerrainRegionsInTheDisplayLogic, ASeenRegionGetsItsTerrainAndIsDrawn) {
    DisplayTest::CDisplayEngine engine{D3D9::BackEnd::Recording, 64, 48};
    ASSERT_TRUE(engine.Start());
    CTerrainTable table({{"Grass", 10, "t_grass", "Transitions01", "t_snow", 4, "", false},
                         {"BlackInternalUseOnly", 1, "t_black", "Transitions01", "", 4, "", false}});
    ED::CGlobalsBase values;
    values.engine = engine.Engine();
    values.terrainView = &table.table;
    auto globals = std::make_unique<ED::CGlobalsBaseEx>(values);
    auto world = std::make_unique<LogicTest::CAsciiWorld>(
        std::vector<std::string>{std::string(40, '#'), "#" + std::string(38, '.') + "#", std::string(40, '#')});
    ED::IDisplayLogic* logic = ED::CreateDisplayLogic({nullptr, EGL::CGLEGameLogic::GetCurrent()});
    ED::CLandscapeRegions* regions = static_cast<ED::CDisplayLogic*>(logic)->GetLogicGlobals()->landscapeRegions;
    ASSERT_NE(regions, nullptr);
    // Nothing is made in advance: before the first Update the region has no terrain.
    EXPECT_EQ(regions->GetTerrainRegion(0, 0), nullptr);

    RwCamera* camera = globals->cameraEx->GetEngineCamera();
    RwFrame* frame = RwCameraGetFrame(camera);
    const RwV3d axis{1.0f, 0.0f, 0.0f};
    const RwV3d position{1600.0f, 1600.0f, 12000.0f};
    // Half a turn about x makes the camera look straight down. Replacing drops the frame's earlier
    // matrix, and the translation is applied after the rotation, so the position stays in world
    // axes. 1600 is the middle of a region of 32 cells of 100 units.
    RwFrameRotate(frame, &axis, 180.0f, RwCombineReplace);
    RwFrameTranslate(frame, &position, RwCombinePostConcat);
    const RwV2d window{0.5f, 0.5f};
    RwCameraSetViewWindow(camera, &window);
    // Update decides what the camera sees and makes the terrain object, so the camera must be
    // placed before it. The mesh itself is checked only after Render.
    logic->Update(1, 0.1f, 0.1f);
    auto* terrain = dynamic_cast<CTerrainRegion*>(regions->GetTerrainRegion(0, 0));
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->GetX0(), 0);

    D3D9::CCallLog& log = engine.Device().Log();
    log.Clear();
    logic->Render(0.2f, nullptr);
    EXPECT_TRUE(terrain->HasMesh());
    uint64_t drawn = 0;
    for (const D3D9::CallEntry& entry : log.Entries())
        if (entry.call == D3D9::Call::DrawIndexedPrimitive && entry.result == 0)
            ++drawn;
    EXPECT_GE(drawn, 1u) << log.ToText();
    // The region's normals now answer for the display entities.
    EXPECT_EQ(regions->GetNodeNormal(3, 4), terrain->GetNodeNormal(3, 4));
    // The order matters: the display logic goes first, then the world and the globals it worked
    // with, and the engine last, when it leaves the scope.
    logic->Release();
    world.reset();
    globals.reset();
}

}  // namespace
