/*
 * Checks how a water region turns low-resolution water types and levels into grouped meshes, and
 * how those are drawn as water, ice, shore waves and decals. The fixture holds small terrain
 * grids, a water table and a fake device. Make() hands them to a region, and Render() both builds
 * what is out of date and draws it. The fake storages keep the written bytes and log draws in the
 * device, so tests read results from there. Grid changes show only after Invalidate() or a storage
 * refill. The last test runs the real display logic over a small map with a recording device.
 */
#include "DisplayEngine.h"
#include "TerrainFixture.h"
#include "display/CameraEx.h"
#include "display/DisplayLogic.h"
#include "display/GlobalsBase.h"
#include "display/GlobalsLogic.h"
#include "display/RenderSettings.h"
#include "display/fog/LandscapeFogOfWar.h"
#include "logic/engine/GameLogic.h"
#include "logic/world/AsciiWorld.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "display/water/WaterRegion.h"
#include "logic/engine/TerrainDisplay.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/glue/TerrainWaterPropsMgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

using ED::CWaterRegion;
using ED::STerrainDrawRange;
using TerrainTest::CFakeReader;
using TerrainTest::CTerrainTable;

// Storage and device refer to each other, so the storage's members that reach into the device are
// defined below, once the device is complete.
class CFakeWaterDevice;

// Keeps what the region writes; locks fail while the device says so.
class CFakeWaterStorage final : public ED::ITerrainMeshStorage {
public:
    // The stride is the byte size of one vertex, which lets one class serve both the water mesh
    // and the shore strip with their different vertex types.
    CFakeWaterStorage(CFakeWaterDevice& device, size_t stride) : m_device(device), m_stride(stride) {}
    // Stays true until a vertex lock has been followed by its unlock. A failed lock therefore
    // leaves the request standing, and a test sets the flag by hand to imitate a storage whose
    // contents were dropped.
    bool NeedsRefill() const override { return refill; }
    void* LockVertices(uint32_t count) override;
    void UnlockVertices() override { refill = false; }
    // The pointer is valid until the next index lock reassigns the vector. The count is in
    // indices, so 128 triangles ask for 384.
    uint16_t* LockIndices(uint32_t count) override {
        indices.assign(count, 0);
        return indices.data();
    }
    void UnlockIndices() override {}
    void Draw(const STerrainDrawRange& range) override;

    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    bool refill = true;

private:
    CFakeWaterDevice& m_device;
    size_t m_stride;
};

// What one draw looked like at the moment it was issued: its range, the two textures bound then,
// and whether it came from the shore storage.
struct SWaterDraw {
    STerrainDrawRange range;
    RwTexture* stages[2];
    bool shore;
};

class CFakeWaterDevice final : public ED::IWaterRegionDevice {
public:
    // The caller owns the storage; the device keeps a plain pointer for the tests to look into. It
    // is null until a storage is first asked for, which is how a test sees that none was made.
    std::unique_ptr<ED::ITerrainMeshStorage> CreateStorage() override {
        auto made = std::make_unique<CFakeWaterStorage>(*this, sizeof(CWaterRegion::SVertex));
        storage = made.get();
        return made;
    }
    std::unique_ptr<ED::ITerrainMeshStorage> CreateShoreStorage() override {
        auto made = std::make_unique<CFakeWaterStorage>(*this, sizeof(ED::CShoreWaveStrip::SVertex));
        shoreStorage = made.get();
        return made;
    }
    void SetTexture(uint32_t stage, RwTexture* texture) override { stages[stage] = texture; }

    RwTexture* stages[2] = {};
    // How many of the coming vertex locks fail. The count is shared by both storages.
    int32_t failVertexLocks = 0;
    CFakeWaterStorage* storage = nullptr;
    CFakeWaterStorage* shoreStorage = nullptr;
    std::vector<SWaterDraw> draws;
};

void* CFakeWaterStorage::LockVertices(uint32_t count) {
    // The decrement yields the old value, which the first half has shown to be positive. With a
    // count of 1 this lock fails and leaves 0, and the next one succeeds.
    if (m_device.failVertexLocks > 0 && m_device.failVertexLocks--)
        return nullptr;
    // The old contents are replaced by zeros, so vertices that a build locks but does not write
    // read as zero rather than as data from the build before.
    vertices.assign(count * m_stride, 0);
    return vertices.data();
}

void CFakeWaterStorage::Draw(const STerrainDrawRange& range) {
    m_device.draws.push_back({range, {m_device.stages[0], m_device.stages[1]}, this == m_device.shoreStorage});
    // Bindings last for one draw only. A draw that forgot to set its textures is then logged with
    // null stages instead of inheriting those of the draw before.
    m_device.stages[0] = m_device.stages[1] = nullptr;
}

// One region of 32 x 32 cells over a map of that size, terrain at 2000;
// water types 1 ("Lake", freezes, shore waves) and 2 ("Sea").
class WaterRegionTest : public testing::Test {
protected:
    WaterRegionTest() : m_terrain({{"Grass", 1, "t_grass", "Transitions01", "", 4, "", false}}) {
        // The index is the water type. Slot 0 stays at its defaults, because type 0 is used here
        // for nodes without water.
        m_water.records.resize(3);
        GGlue::CWaterDisplayRecord& lake = m_water.records[1];
        lake.color[0] = 0x30;  // blue
        lake.color[1] = 0x20;
        lake.color[2] = 0x10;  // red
        lake.transparencyFactor = 0.001f;
        lake.transparencyOffset = 0.1f;
        lake.transparencyMin = 0.2f;
        lake.transparencyMax = 0.8f;
        lake.drawShoreWave = true;
        lake.freezes = true;
        lake.iceBaseTexture = m_terrain.Texture("t_ice");
        lake.iceDetailTexture = m_terrain.Texture("t_ice_detail");
        // Derive() runs after the plain fields are set. A test that changes them later has to call
        // it again, as the alpha test does.
        lake.Derive();
        m_water.records[2].Derive();
        m_textures = std::make_unique<ED::CTerrainTextures>(&m_terrain.table, nullptr, m_reader);
        Fill(0, 0);
    }

    // Builds the region from the fixture's present state. The second layer is handed over here, so
    // a test that uses one has to size it first.
    void Make() {
        ED::SWaterRegionSources sources;
        sources.terrain = &m_grids;
        sources.water = &m_water;
        sources.textures = m_textures.get();
        sources.device = &m_device;
        sources.settings = &m_settings;
        sources.secondLayer = m_secondLayer;
        m_region = std::make_unique<CWaterRegion>(sources, 0, 0);
    }
    // Every low-resolution node: water type and level.
    void Fill(uint8_t type, uint16_t level) {
        // Runs over 11 x 11 nodes: the 9 x 9 of the map and one border ring around them at -1 and
        // 9.
        for (int32_t y = -1; y <= 9; ++y)
            for (int32_t x = -1; x <= 9; ++x)
                Node(x, y, type, level);
    }
    void Node(int32_t x, int32_t y, uint8_t type, uint16_t level) {
        m_lowRes.SetWaterType(x, y, type);
        m_lowRes.SetWaterLevel(x, y, level);
    }
    // Clears the log first, so that the draws afterwards are those of this pass alone. Tests that
    // call another drawing method of the region clear the log themselves.
    void Render() {
        m_device.draws.clear();
        m_region->Render();
    }
    // Views the stored bytes as vertices. It needs a storage that has been locked for more than
    // index vertices, and the reference ends with the next vertex lock.
    const CWaterRegion::SVertex& Vertex(uint32_t index) const {
        return reinterpret_cast<const CWaterRegion::SVertex*>(m_device.storage->vertices.data())[index];
    }
    RwTexture* Texture(const char* name) const {
        return m_textures->GetTexture(m_terrain.table.textureIds->GetIDByName(name));
    }

    // 33 nodes bound 32 cells a side. A low-resolution node stands for a patch of 4 x 4 cells, so
    // 8 patches need 9 nodes, and low-resolution node (x, y) lies at high-resolution node (4x,
    // 4y).
    EGL::CGLETerrainHiRes m_hiRes{33, 33};
    EGL::CGLETerrainLowRes m_lowRes{9, 9};
    EGL::CTerrainDisplay m_grids{{.hiRes = &m_hiRes, .lowRes = &m_lowRes}};
    CTerrainTable m_terrain;
    GGlue::CWaterDisplayTable m_water;
    CFakeReader m_reader;
    std::unique_ptr<ED::CTerrainTextures> m_textures;
    ED::CRenderSettingsEx m_settings;
    CFakeWaterDevice m_device;
    std::vector<int32_t> m_secondLayer;
    // Declared last so that it is destroyed first, while the grids, tables, textures and device it
    // was given still exist.
    std::unique_ptr<CWaterRegion> m_region;
};

// With type 0 everywhere the scan finds nothing to build. The result is kept, so no rebuild is
// wanted until something invalidates the region, and no storage is created.
TEST_F(WaterRegionTest, ARegionWithoutWaterTypesStopsAfterOneScan) {
    Make();
    EXPECT_TRUE(m_region->HasWater());  // until the first build says otherwise
    Render();
    EXPECT_FALSE(m_region->HasWaterTypes());
    EXPECT_FALSE(m_region->HasWater());
    EXPECT_FALSE(m_region->NeedsRebuild());
    EXPECT_TRUE(m_region->GetGroups().empty());
    EXPECT_EQ(m_device.storage, nullptr);
}

// Water has to be strictly higher than the ground at some node of a patch. At level 2000 over
// terrain 2000 the patches carry a type but give no geometry.
TEST_F(WaterRegionTest, WaterExactlyAtTerrainHeightGivesNoPatch) {
    Fill(1, 2000);
    Make();
    Render();
    EXPECT_TRUE(m_region->HasWaterTypes());
    EXPECT_FALSE(m_region->HasWater());
    EXPECT_TRUE(m_region->GetGroups().empty());
    EXPECT_EQ(m_region->GetPatchFlags(3, 3), CWaterRegion::PatchHasType);
    EXPECT_TRUE(m_device.draws.empty());
    // One node 1 lower makes that patch (and the three others around the node) water.
    m_hiRes.SetHeight(4, 4, 1999);
    // Terrain heights are read during a build, so the lowered node has no effect until the region
    // is told.
    m_region->Invalidate();
    Render();
    ASSERT_EQ(m_region->GetGroups().size(), 1u);
    // Node (4, 4) is the shared corner of patches (0, 0), (1, 0), (0, 1) and (1, 1). Patch (2, 2)
    // starts at node (8, 8) and stays dry.
    EXPECT_EQ(m_region->GetGroups()[0].patches.size(), 4u);
    EXPECT_EQ(m_region->GetPatchFlags(1, 1), CWaterRegion::PatchHasType | CWaterRegion::PatchAboveTerrain);
    EXPECT_EQ(m_region->GetPatchFlags(2, 2), CWaterRegion::PatchHasType);
}

// Patches are grouped by type and height together, whether or not they touch. Nodes (1, 2) and (6,
// 6) share type 1 at 2100, node (5, 1) differs in height and node (3, 3) in type.
TEST_F(WaterRegionTest, TwoLakesOfOneTypeAtTwoHeightsFormTwoGroups) {
    Node(5, 1, 1, 2200);
    Node(1, 2, 1, 2100);
    Node(6, 6, 1, 2100);
    Node(3, 3, 2, 2100);
    Make();
    Render();
    const auto& groups = m_region->GetGroups();
    ASSERT_EQ(groups.size(), 3u);
    // In the order found, row by row.
    EXPECT_EQ(std::make_tuple(groups[0].type, groups[0].height, groups[0].firstRow), std::make_tuple(1, 2200, 1));
    EXPECT_EQ(std::make_tuple(groups[1].type, groups[1].height, groups[1].firstRow), std::make_tuple(1, 2100, 2));
    EXPECT_EQ(std::make_tuple(groups[2].type, groups[2].height, groups[2].firstRow), std::make_tuple(2, 2100, 3));
    // A patch is packed with x in the low bits and y from bit 12, here (1, 2) and (6, 6).
    EXPECT_EQ(groups[1].patches, (std::vector<uint32_t>{1 | 2 << 12 | 15 << 24, 6 | 6 << 12 | 15 << 24}));
    // A patch has 5 x 5 = 25 vertices and 4 x 4 x 2 = 32 triangles. The first group's single patch
    // fills vertices 0 to 24, so this group of two starts at 25 with 50 vertices and 64 triangles.
    EXPECT_EQ(groups[1].range.firstVertex, 25u);
    EXPECT_EQ(groups[1].range.vertexCount, 50u);
    EXPECT_EQ(groups[1].range.triangleCount, 64u);
    EXPECT_EQ(groups[1].range.blockMask, 0xFFFFu);
    // One draw per group; the capacities round up to 128.
    ASSERT_EQ(m_device.draws.size(), 3u);
    // Four patches need 100 vertices, rounded up to 128. Their 128 triangles already fit the step
    // and take 3 x 128 = 384 indices.
    EXPECT_EQ(m_device.storage->vertices.size(), 128 * sizeof(CWaterRegion::SVertex));
    EXPECT_EQ(m_device.storage->indices.size(), 384u);
    // The patch at node (5, 1): 5 x 5 vertices at its height, one texture repeat per 16 cells.
    const CWaterRegion::SVertex& corner = Vertex(24);
    // Vertex 24 is the last of the first patch, 4 nodes on from its start at (20, 4), hence node
    // (24, 8). At 100 units a node that is (2400, 800), and 24 / 16 and 8 / 16 give the texture
    // coordinates.
    EXPECT_FLOAT_EQ(corner.node.x, 2400.0f);
    EXPECT_FLOAT_EQ(corner.node.y, 800.0f);
    EXPECT_FLOAT_EQ(corner.node.z, 2200.0f);
    EXPECT_FLOAT_EQ(corner.node.nz, 1.0f);
    EXPECT_FLOAT_EQ(corner.u0, 1.5f);
    EXPECT_FLOAT_EQ(corner.v0, 0.5f);
    // Rows are 5 vertices long, so the first cell has corners 0, 1, 5 and 6. Its two triangles
    // share the edge from 1 to 5.
    EXPECT_EQ(std::vector<uint16_t>(m_device.storage->indices.begin(), m_device.storage->indices.begin() + 6),
              (std::vector<uint16_t>{0, 1, 5, 5, 1, 6}));
    // Depth 200 x 0.001 x 255 = 51, + 25 (0.1 x 255 truncated), within 51 and 204; colour 0x102030.
    EXPECT_EQ(corner.node.color, (76u << 24) | 0x102030u);
}

// One row of the alpha table. Depth is water minus terrain and may be negative; alpha is the
// expected top byte of the vertex colour.
struct SAlphaCase {
    const char* name;
    float factor, offset, minimum, maximum;
    uint16_t terrain, water;
    uint32_t alpha;
};

class WaterAlphaTest : public WaterRegionTest, public testing::WithParamInterface<SAlphaCase> {};

TEST_P(WaterAlphaTest, AlphaFollowsTheDepthWithinItsBounds) {
    const SAlphaCase& c = GetParam();
    GGlue::CWaterDisplayRecord& lake = m_water.records[1];
    lake.transparencyFactor = c.factor;
    lake.transparencyOffset = c.offset;
    lake.transparencyMin = c.minimum;
    lake.transparencyMax = c.maximum;
    // The constructor has already derived the record from its own values, so the changed ones need
    // another pass.
    lake.Derive();
    Node(0, 0, 1, c.water);
    // Node (0, 0) of the patch lies at the test's terrain height, node (4, 4) deep below.
    m_hiRes.SetHeight(0, 0, c.terrain);
    // This deep node keeps the patch above terrain in every case. Without it the negative-depth
    // case, with ground at 65535 over water at 2000, would have no patch and so no vertex to look
    // at.
    m_hiRes.SetHeight(4, 4, 0);
    Make();
    Render();
    ASSERT_EQ(m_region->GetGroups().size(), 1u);
    EXPECT_EQ(Vertex(0).node.color >> 24, c.alpha);
}

// Depth 100 x 0.001 x 255 = 25.5 is cut to 25, and an offset of 0.2 adds 51. The bounds 0.2 and
// 0.8 become 51 and 204. The extreme factors give products far outside the range of a 32-bit
// integer, so the limits must hold for those as well.
INSTANTIATE_TEST_SUITE_P(
    Depths, WaterAlphaTest,
    testing::Values(SAlphaCase{"Shallow", 0.01f, 0.0f, 0.0f, 1.0f, 1900, 2000, 255},
                    SAlphaCase{"Scaled", 0.001f, 0.0f, 0.0f, 1.0f, 1900, 2000, 25},
                    SAlphaCase{"WithOffset", 0.001f, 0.2f, 0.0f, 1.0f, 1900, 2000, 25 + 51},
                    SAlphaCase{"VeryDeepIsClampedToTheMaximum", 1000.0f, 0.0f, 0.2f, 0.8f, 0, 65535, 204},
                    SAlphaCase{"NegativeDepthIsClampedToTheMinimum", 0.01f, 0.0f, 0.2f, 0.8f, 65535, 2000, 51},
                    SAlphaCase{"HugeNegativeFactorIsClampedToTheMinimum", -1.0e30f, 0.0f, 0.2f, 0.8f, 0, 65535,
                               51}),
    [](const testing::TestParamInfo<SAlphaCase>& info) { return std::string(info.param.name); });

TEST_F(WaterRegionTest, AtIceStatusOneAFreezingTypeIsDrawnOnlyAsIce) {
    Node(1, 1, 1, 2100);
    Node(2, 2, 2, 2100);
    Make();
    // Turns off deriving the ice from the snow, so that the status set next is the one in force.
    m_settings.SetIceStatusIsCalculateFromSnowStatus(0);
    m_settings.SetIceStatus(0.5f);
    Render();
    EXPECT_EQ(m_device.draws.size(), 2u);

    m_settings.SetIceStatus(1.0f);
    Render();
    // Type 1 freezes and drops out of the water pass at status 1. The draw that remains is the
    // second group, of type 2.
    ASSERT_EQ(m_device.draws.size(), 1u);
    EXPECT_EQ(m_device.draws[0].range.firstVertex, m_region->GetGroups()[1].range.firstVertex);

    std::set<int32_t> frozen;
    m_region->CollectFrozenTypes(frozen);
    EXPECT_EQ(frozen, (std::set<int32_t>{1}));

    // Type -1 asks for every frozen type and 1 for that type alone. As only type 1 freezes here,
    // both give the same single draw.
    for (int32_t type : {-1, 1}) {
        m_device.draws.clear();
        m_region->RenderIce(type);
        ASSERT_EQ(m_device.draws.size(), 1u) << type;
        EXPECT_EQ(m_device.draws[0].range.firstVertex, m_region->GetGroups()[0].range.firstVertex);
        // Without this check the next comparison would also pass if the ice texture were missing
        // and both sides were null.
        EXPECT_NE(m_device.draws[0].stages[0], nullptr);
        EXPECT_EQ(m_device.draws[0].stages[0], Texture("t_ice"));
        EXPECT_EQ(m_device.draws[0].stages[1], Texture("t_ice_detail"));
    }
    m_device.draws.clear();
    m_region->RenderIce(2);
    EXPECT_TRUE(m_device.draws.empty());
}

// One draw covers both groups, 2 x 25 vertices and 2 x 32 triangles, where Render() would issue a
// draw for each group.
TEST_F(WaterRegionTest, DrawAllDrawsTheWholeMesh) {
    Node(1, 1, 1, 2100);
    Node(2, 2, 2, 2100);
    Make();
    m_region->DrawAll();
    EXPECT_TRUE(m_device.draws.empty());  // nothing built yet
    Render();
    m_device.draws.clear();
    m_region->DrawAll();
    ASSERT_EQ(m_device.draws.size(), 1u);
    EXPECT_EQ(m_device.draws[0].range.vertexCount, 50u);
    EXPECT_EQ(m_device.draws[0].range.triangleCount, 64u);
}

TEST_F(WaterRegionTest, ARegionRebuildsAfterInvalidateAndWhenItsStorageWasDropped) {
    Node(1, 1, 1, 2100);
    Make();
    Render();
    EXPECT_FALSE(m_region->NeedsRebuild());
    Node(1, 1, 1, 2300);
    Render();
    EXPECT_FLOAT_EQ(Vertex(0).node.z, 2100.0f);  // not told yet
    m_region->Invalidate();
    EXPECT_TRUE(m_region->NeedsRebuild());
    Render();
    EXPECT_FLOAT_EQ(Vertex(0).node.z, 2300.0f);
    Node(1, 1, 1, 2400);
    // The region was not invalidated this time; the storage's own request is enough to make it
    // build again and pick up the new level.
    m_device.storage->refill = true;
    Render();
    EXPECT_FLOAT_EQ(Vertex(0).node.z, 2400.0f);
    EXPECT_EQ(m_device.draws.size(), 1u);
}

// A lost lock must not count as a finished build. The region still reports water, as it did before
// its first build, and the next Render() tries again with the failure count used up.
TEST_F(WaterRegionTest, AFailedLockDrawsNothingAndBuildsAgainNextTime) {
    Node(1, 1, 1, 2100);
    Make();
    m_device.failVertexLocks = 1;
    Render();
    EXPECT_TRUE(m_device.draws.empty());
    EXPECT_TRUE(m_region->NeedsRebuild());
    EXPECT_TRUE(m_region->HasWater());
    Render();
    EXPECT_EQ(m_device.draws.size(), 1u);
    EXPECT_FALSE(m_region->NeedsRebuild());
}

TEST_F(WaterRegionTest, ShoreWavesAreBuiltForTypesThatDrawThemAndDrawnFromTheirStorage) {
    // A lake of type 1 at 1800 over nodes (2..5, 2..5), where the ground sinks below it.
    for (int32_t y = 2; y <= 5; ++y)
        for (int32_t x = 2; x <= 5; ++x)
            Node(x, y, 1, 1800);
    // The ground sinks to 1500 only at nodes 10 to 20, inside the typed patches that span 8 to 24.
    // The water at 1800 meets the ground at 2000 on every side, which gives one closed shoreline.
    for (int32_t y = 10; y <= 20; ++y)
        for (int32_t x = 10; x <= 20; ++x)
            m_hiRes.SetHeight(x, y, 1500);
    Make();
    Render();
    EXPECT_TRUE(m_region->HasShoreWaves());
    ASSERT_EQ(m_region->GetShoreWaves().GetContours().size(), 1u);
    EXPECT_TRUE(m_region->GetShoreWaves().GetContours()[0].closed);
    m_device.draws.clear();
    m_region->RenderShoreWaves();
    ASSERT_EQ(m_device.draws.size(), 1u);
    EXPECT_TRUE(m_device.draws[0].shore);
    EXPECT_EQ(m_device.draws[0].range.vertexCount, m_region->GetShoreWaves().GetVertices().size());
    // The shore storage is locked for exactly the strip's vertices; there is no rounding up to 128
    // as in the water mesh.
    EXPECT_EQ(m_device.shoreStorage->vertices.size(),
              m_region->GetShoreWaves().GetVertices().size() * sizeof(ED::CShoreWaveStrip::SVertex));

    // The same lake of type 2 (no shore waves) has none.
    for (int32_t y = 2; y <= 5; ++y)
        for (int32_t x = 2; x <= 5; ++x)
            Node(x, y, 2, 1800);
    // Changing the type needs a rebuild, which must also discard the contours of the earlier
    // build.
    m_region->Invalidate();
    Render();
    EXPECT_TRUE(m_region->HasWater());
    EXPECT_FALSE(m_region->HasShoreWaves());
}

TEST_F(WaterRegionTest, DecalGeometryLiesOnTheWaterOrTheSecondLayer) {
    Node(1, 0, 1, 2100);
    m_secondLayer.assign(m_lowRes.GetNodes().size(), 0);
    // The border ring shifts both coordinates by one, so node (x, y) lies at (y + 1) * total width
    // + x + 1.
    m_secondLayer[static_cast<size_t>(1 * m_lowRes.GetTotalSizeX() + 2)] = 2345;  // node (1, 0)
    Make();
    // A decal vertex is five floats: position, then two texture coordinates. That is why the
    // second vertex starts at 5 and its height is at 5 + 2.
    float vertices[64 * 5];
    uint16_t indices[64 * 6];
    float* vertexCursor = vertices;
    uint16_t* indexCursor = indices;
    const ED::STerrainDecalRect rect{3, 0, 4, 1, 0.0f, 0.0f, 0.5f, 0.5f};
    // Both cursors are advanced past what was written. The rectangle spans one cell, so they move
    // by 4 vertices and 6 indices, and the 7 is added to each index to follow vertices already in
    // a shared buffer.
    m_region->GetDecalGeometry(rect, vertexCursor, indexCursor, 7, false);
    ASSERT_EQ(vertexCursor - vertices, 4 * 5);
    ASSERT_EQ(indexCursor - indices, 2 * 3);
    EXPECT_FLOAT_EQ(vertices[2], 0.0f);      // node (3, 0): low-resolution node (0, 0), no water level set
    EXPECT_FLOAT_EQ(vertices[5 + 2], 2100.0f);  // node (4, 0): node (1, 0)
    EXPECT_FLOAT_EQ(vertices[5 + 3], 0.5f);
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{7, 8, 9, 9, 8, 10}));
    vertexCursor = vertices;
    indexCursor = indices;
    m_region->GetDecalGeometry(rect, vertexCursor, indexCursor, 0, true);
    EXPECT_FLOAT_EQ(vertices[5 + 2], 2345.0f);
    // Half resolution over even nodes: columns 2-4, rows 0-2.
    vertexCursor = vertices;
    indexCursor = indices;
    // The rectangle from column 3 to 4 is widened to even nodes 2 to 4 and becomes one cell of
    // double size. Its first vertex is at node 2, hence x = 200.
    m_region->GetDecalGeometryHalf(rect, vertexCursor, indexCursor, 0, false);
    EXPECT_EQ(vertexCursor - vertices, 4 * 5);
    EXPECT_FLOAT_EQ(vertices[0], 200.0f);
}

// The display logic makes a seen region's water and draws it in the water
// pass; the fog pass uploads the viewing player's exploration.
TEST(WaterRegionsInTheDisplayLogic, ASeenPondIsBuiltAndDrawnAndTheFogOfWarUploaded) {
    DisplayTest::CDisplayEngine engine{D3D9::BackEnd::Recording, 64, 48};
    ASSERT_TRUE(engine.Start());
    CTerrainTable terrain({{"Grass", 10, "t_grass", "Transitions01", "t_snow", 4, "", false},
                           {"BlackInternalUseOnly", 1, "t_black", "Transitions01", "", 4, "", false}});
    GGlue::CWaterDisplayTable water;
    water.records.resize(2);
    water.records[1].drawShoreWave = true;
    water.records[1].Derive();
    ED::CGlobalsBase values;
    values.engine = engine.Engine();
    values.terrainView = &terrain.table;
    values.waterView = &water;
    auto globals = std::make_unique<ED::CGlobalsBaseEx>(values);
    // A 40 x 40 map walled by '#', with a pond of '~' at columns and rows 10 to 19. Each inner row
    // is 1 + 9 + 10 + 19 + 1 characters long.
    std::vector<std::string> rows{std::string(40, '#')};
    for (int32_t y = 1; y < 39; ++y)
        rows.push_back("#" + std::string(9, '.') + (y >= 10 && y < 20 ? std::string(10, '~') : std::string(10, '.')) +
                       std::string(19, '.') + "#");
    rows.push_back(std::string(40, '#'));
    auto world = std::make_unique<LogicTest::CAsciiWorld>(rows);
    ED::IDisplayLogic* logic = ED::CreateDisplayLogic({nullptr, EGL::CGLEGameLogic::GetCurrent()});
    ED::CGlobalsLogicEx* logicGlobals = static_cast<ED::CDisplayLogic*>(logic)->GetLogicGlobals();
    ED::CLandscapeRegions* regions = logicGlobals->landscapeRegions;
    ASSERT_NE(regions, nullptr);
    ASSERT_NE(logicGlobals->fogOfWar, nullptr);

    RwCamera* camera = globals->cameraEx->GetEngineCamera();
    RwFrame* frame = RwCameraGetFrame(camera);
    const RwV3d axis{1.0f, 0.0f, 0.0f};
    const RwV3d position{1600.0f, 1600.0f, 12000.0f};
    // The rotation replaces the frame's matrix and the move is appended to it, so the order
    // matters. Half a turn about x makes the camera look straight down from 12000, near the pond.
    RwFrameRotate(frame, &axis, 180.0f, RwCombineReplace);
    RwFrameTranslate(frame, &position, RwCombinePostConcat);
    const RwV2d window{0.5f, 0.5f};
    RwCameraSetViewWindow(camera, &window);
    // The update has to come first: it is what makes the regions in view, and the region is
    // fetched from the table right after it.
    logic->Update(1, 0.1f, 0.1f);
    auto* pond = dynamic_cast<CWaterRegion*>(regions->GetWaterRegion(0, 0));
    ASSERT_NE(pond, nullptr);

    D3D9::CCallLog& log = engine.Device().Log();
    // Cleared so that the count below covers this one Render() and not the device's start or the
    // update.
    log.Clear();
    logic->Render(0.2f, nullptr);
    EXPECT_TRUE(pond->HasWater());
    EXPECT_TRUE(pond->HasMesh());
    EXPECT_FALSE(pond->GetGroups().empty());
    EXPECT_TRUE(pond->HasShoreWaves());
    uint64_t drawn = 0;
    for (const D3D9::CallEntry& entry : log.Entries())
        if (entry.call == D3D9::Call::DrawIndexedPrimitive && entry.result == 0)
            ++drawn;
    // The terrain's passes and the pond at least.
    EXPECT_GE(drawn, 2u) << log.ToText();
    ASSERT_NE(logicGlobals->viewingPlayer, nullptr);
    EXPECT_TRUE(logicGlobals->fogOfWar->IsValid());
    EXPECT_EQ(logicGlobals->fogOfWar->GetUploadCount(), 1u);
    // Torn down against the order of creation: the logic uses the world and the globals, so it
    // goes first.
    logic->Release();
    world.reset();
    globals.reset();
}

}  // namespace
