// The world-sector all-in-one node on the recording device: the vertex layout
// from the world's flags, instancing once per mesh serial, the instance-only
// world, and the lights that reach a sector.
#include "SectorWorld.h"

#include "platform/devices/d3d9/recording/CallLog.h"
#include "render/core/RpGeometry.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RwFrame.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwResources.h"
#include "render/core/d3d9/RwD3D9AtomicAllInOne.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9WorldSectorAllInOne.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace RenderTest;

// Drives the node body directly on a small grid sector and judges it by what it leaves behind: the
// sector's resource entry, the cached render states, the device's call log and the counters below.
// A test calls Start with the world flags, usually swaps the lighting and render steps through
// CountSteps, and then calls Run. The light rows bypass the node body and call the default
// lighting callback themselves. Two parameterised suites cover the vertex layouts and the light
// rules, one table row a case.
struct RenderCall {
    void* object;
    uint8_t kind;
    uint32_t flags;
};
// The replacement steps are plain function pointers made from lambdas without captures, so what
// they record has to live at namespace scope. It outlives a test, which is why Start clears it.
std::vector<RenderCall> g_renders;
int g_lightings = 0;

class WorldSectorNode : public SectorFixture {
protected:
    // Stands in for SetUp so that a test can choose its flags and vertex types first. The
    // declaration types are set ahead of the base SetUp, and the node gets its private data before
    // its init runs.
    void Start(uint32_t worldFlags, bool dec3n = true) {
        declTypes = dec3n ? uint32_t(D3D9::D3DDTCAPS_DEC3N) : 0u;
        SectorFixture::SetUp();
        CurrentWorld().flags = worldFlags;
        node.definition = RwD3D9GetWorldSectorAllInOneNode();
        node.privateData = &steps;
        RwD3D9WorldSectorAllInOneNodeInit(&node);
        g_renders.clear();
        g_lightings = 0;
        // Two cells a side give 3 x 3 = 9 vertices over 4 units, so vertex 4 is the middle one at
        // x = 2, z = 2. The prelight is opaque white; a test that needs vertex alpha has to change
        // it before its first Run.
        MakeGrid(sector, 2, 4.0f, {0, 0, 0}, GeometryFixture::AsMaterial(material), {255, 255, 255, 255});
    }
    // Left empty on purpose: the framework would otherwise set the fixture up before the test has
    // picked its flags. Each test must call Start itself.
    void SetUp() override {}
    void TearDown() override {
        // The sector goes first, while the base fixture is still up.
        Release(sector);
        SectorFixture::TearDown();
    }

    // The lighting and render steps replaced by counters.
    void CountSteps() {
        RwD3D9AllInOneNodeSetLightingCallBack(&node, [](void*) { ++g_lightings; });
        RwD3D9AllInOneNodeSetRenderCallBack(&node, [](RwResEntry*, void* object, uint8_t kind, uint32_t flags) {
            g_renders.push_back({object, kind, flags});
        });
    }

    RwBool Run() {
        const RwPipelineExecParams params{&sector, nullptr};
        return RwD3D9WorldSectorAllInOneNodeBody(&node, &params);
    }

    // Reads the state cache, not the device.
    static uint32_t State(uint32_t state) {
        uint32_t value = 0;
        RwD3D9GetRenderStateCached(state, &value);
        return value;
    }

    CountedMaterial material;
    FakeSector sector;
    RwD3D9AllInOnePrivateData steps{};
    RwPipelineNode node{};
};

struct LayoutRow {
    const char* name;
    uint32_t worldFlags;
    bool dec3n;
    uint32_t stride;
    int texCoordSets;
    // One bit an element: 0x02 is the position, 0x10 and 0x20 are the first and second texture
    // coordinate sets, and normals with prelight add 0x0C. Two sets without either give 0x02 +
    // 0x10 + 0x20 = 0x32.
    uint16_t elementFlags;
};

class WorldSectorLayout : public WorldSectorNode, public testing::WithParamInterface<LayoutRow> {};

TEST_P(WorldSectorLayout, FollowsTheWorldFlags) {
    const LayoutRow& row = GetParam();
    Start(row.worldFlags, row.dec3n);
    CountSteps();
    ASSERT_TRUE(Run());
    ASSERT_NE(sector.entry, nullptr);
    const RwD3D9InstanceData* data = RwD3D9EntryInstanceData(sector.entry);
    EXPECT_EQ(data->streams[0].stride, row.stride);
    EXPECT_EQ(data->streams[0].elementFlags, row.elementFlags);
    EXPECT_EQ(data->streams[0].pooled, 1);
    // Everything is interleaved in stream 0, so the second stream stays without a buffer.
    EXPECT_EQ(data->streams[1].vertexBuffer, nullptr);
    D3D9::D3DVERTEXELEMENT9 elements[16];
    D3D9::UINT count = 16;
    ASSERT_EQ(data->vertexDeclaration->GetDeclaration(elements, &count), D3D9::D3D_OK);
    int sets = 0;
    // The returned count includes the end marker, which the loop leaves out. Writing i + 1 < count
    // also keeps an unsigned count of zero from wrapping.
    for (D3D9::UINT i = 0; i + 1 < count; ++i)
        sets += elements[i].Usage == D3D9::D3DDECLUSAGE_TEXCOORD;
    EXPECT_EQ(sets, row.texCoordSets);
}

// The strides add up from 12 bytes of position, 4 for a packed normal or 12 for a float one, 4 of
// colour and 8 for each texture coordinate set: 12 + 4 + 4 + 8 = 28 packed, 12 + 12 + 4 + 8 = 36
// with float normals.
INSTANTIATE_TEST_SUITE_P(
    Rows, WorldSectorLayout,
    testing::Values(LayoutRow{"NormalsPrelitOneSetDec3n", rpGEOMETRYNORMALS | rpGEOMETRYPRELIT | rpGEOMETRYTEXTURED,
                              true, 28, 1, 0x1E},
                    LayoutRow{"NormalsPrelitOneSetFloat3", rpGEOMETRYNORMALS | rpGEOMETRYPRELIT | rpGEOMETRYTEXTURED,
                              false, 36, 1, 0x1E},
                    LayoutRow{"Flag0x80AloneGivesTwoSets", rpGEOMETRYTEXTURED2, true, 28, 2, 0x32},
                    LayoutRow{"Flag0x04GivesOne", rpGEOMETRYTEXTURED, true, 20, 1, 0x12},
                    LayoutRow{"PositionsOnly", 0, true, 12, 0, 0x2}),
    [](const testing::TestParamInfo<LayoutRow>& info) { return std::string(info.param.name); });

TEST_F(WorldSectorNode, ElementsAreWrittenAtTheirOffsets) {
    // Float normals put the normal at byte 12, the colour at 24 and the texture coordinates at 28,
    // the offsets read below.
    Start(rpGEOMETRYNORMALS | rpGEOMETRYPRELIT | rpGEOMETRYTEXTURED, false);
    // Set before the first Run, because a later change would not be instanced while the mesh
    // serial stays the same.
    sector.preLit[4] = {10, 20, 30, 128};
    CountSteps();
    ASSERT_TRUE(Run());
    const RwD3D9InstanceData* data = RwD3D9EntryInstanceData(sector.entry);
    const RwD3D9VertexStream& stream = data->streams[0];
    void* bytes = nullptr;
    ASSERT_EQ(stream.vertexBuffer->Lock(stream.offset, stream.stride * 9, &bytes, D3D9::D3DLOCK_READONLY),
              D3D9::D3D_OK);
    const auto* vertex = static_cast<const uint8_t*>(bytes) + 4 * stream.stride;
    float values[8];
    // Six floats: values 0 to 2 are the position and 3 to 5 the normal, so values[4] is the
    // normal's y.
    std::memcpy(values, vertex, 24);
    EXPECT_EQ(values[0], 2.0f);  // position of the middle vertex
    EXPECT_EQ(values[2], 2.0f);
    EXPECT_NEAR(values[4], 127.0f / 128.0f, 1e-6f);  // the normal from its signed bytes
    uint32_t colour = 0;
    std::memcpy(&colour, vertex + 24, 4);
    // Red 10, green 20, blue 30 and alpha 128 are packed as ARGB: 80, 0A, 14, 1E in hexadecimal.
    EXPECT_EQ(colour, 0x800A141Eu);
    std::memcpy(values, vertex + 28, 8);
    EXPECT_EQ(values[0], 0.5f);
    EXPECT_EQ(values[1], 0.5f);
    stream.vertexBuffer->Unlock();
    // A single vertex with alpha 128 is enough to mark the mesh as having vertex alpha.
    EXPECT_TRUE(RwD3D9InstanceDataMeshes(data)[0].vertexAlpha);
    // The stream may start anywhere in a shared buffer; draws address it by vertex number, so its
    // byte offset is divided by the stride.
    EXPECT_EQ(RwD3D9InstanceDataMeshes(data)[0].baseVertex, stream.offset / stream.stride);
}

TEST_F(WorldSectorNode, InstancedOncePerMeshSerial) {
    Start(rpGEOMETRYNORMALS);
    CountSteps();
    ASSERT_TRUE(Run());
    RwResEntry* first = sector.entry;
    ASSERT_TRUE(Run());
    // The same entry means that the second run reused the vertices, while lighting and rendering
    // still ran both times.
    EXPECT_EQ(sector.entry, first);
    ASSERT_EQ(g_renders.size(), 2u);
    EXPECT_EQ(g_renders[0].object, &sector);
    EXPECT_EQ(g_renders[0].kind, 255);
    EXPECT_EQ(g_renders[0].flags, uint32_t(rpGEOMETRYNORMALS));
    EXPECT_EQ(g_lightings, 2);
    EXPECT_EQ(State(D3D9::D3DRS_NORMALIZENORMALS), 0u);
    // A new serial makes the entry stale. The check below compares serials and not pointers, since
    // a new entry could land at the old address.
    sector.mesh->serialNum = RpMeshNextSerialNum();
    ASSERT_TRUE(Run());
    ASSERT_NE(sector.entry, nullptr);
    EXPECT_EQ(RwD3D9EntryInstanceData(sector.entry)->serialNumber, sector.mesh->serialNum);
}

TEST_F(WorldSectorNode, NothingToDrawIsSuccess) {
    Start(rpGEOMETRYNORMALS);
    CountSteps();
    FakeSector empty;
    const RwPipelineExecParams params{&empty, nullptr};
    EXPECT_TRUE(RwD3D9WorldSectorAllInOneNodeBody(&node, &params));
    sector.mesh->numMeshes = 0;
    EXPECT_TRUE(Run());
    // Put back before the teardown releases the sector. The null entry below shows that the node
    // returned before instancing.
    sector.mesh->numMeshes = 1;
    EXPECT_TRUE(g_renders.empty());
    EXPECT_EQ(sector.entry, nullptr);
}

TEST_F(WorldSectorNode, InstanceOnlyWorldNeitherLightsNorDraws) {
    Start(rpGEOMETRYNORMALS | rpGEOMETRYNATIVEINSTANCE);
    CountSteps();
    ASSERT_TRUE(Run());
    EXPECT_NE(sector.entry, nullptr);
    EXPECT_EQ(g_lightings, 0);
    EXPECT_TRUE(g_renders.empty());
}

struct LightRow {
    const char* name;
    uint32_t worldFlags;
    int32_t kind;
    uint32_t lightFlags;
    bool global;
    // Lighting and SetLight are checked apart because they can differ: an ambient light turns
    // lighting on without taking a device light.
    uint32_t lighting;  // D3DRS_LIGHTING afterwards
    int setLights;      // SetLight calls
};

class WorldSectorLights : public WorldSectorNode, public testing::WithParamInterface<LightRow> {};

TEST_P(WorldSectorLights, ReachTheSectorWhateverTheirDistance) {
    const LightRow& row = GetParam();
    Start(row.worldFlags);
    SceneLight light;
    light.info = {row.kind, row.lightFlags, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, RwFrameCreate()};
    // The grid ends at x = 4, so a light at x = 1000 is far outside it; it must count because it
    // is in the sector's list.
    const RwV3d far{1000.0f, 0.0f, 0.0f};
    RwFrameTranslate(light.info.frame, &far, RwCombineReplace);
    AddLightSlot(light);
    if (row.global)
        CurrentWorld().globalLights.push_back(&light);
    else
        sector.lights.push_back(&light);
    // Only the difference is tested, so earlier SetLight calls do not disturb the row.
    const uint64_t before = Log().CountOf(D3D9::Call::SetLight);
    RwD3D9WorldSectorDefaultLightingCallBack(&sector);
    EXPECT_EQ(State(D3D9::D3DRS_LIGHTING), row.lighting);
    EXPECT_EQ(Log().CountOf(D3D9::Call::SetLight), before + uint64_t(row.setLights));
    RwFrameDestroy(light.info.frame);
}

// A light counts only if the world has the light flag and the light itself has rpLIGHTLIGHTWORLD;
// the three rows that expect 0 each lack one of them. Normals are not required.
INSTANTIATE_TEST_SUITE_P(
    Rows, WorldSectorLights,
    testing::Values(
        LightRow{"FarPointLight", rpGEOMETRYLIGHT | rpGEOMETRYNORMALS, rpLIGHTPOINT, rpLIGHTLIGHTWORLD, false, 1, 1},
        LightRow{"LightOfAtomicsOnly", rpGEOMETRYLIGHT | rpGEOMETRYNORMALS, rpLIGHTPOINT, rpLIGHTLIGHTATOMICS, false, 0,
                 0},
        LightRow{"UnlitWorld", rpGEOMETRYNORMALS, rpLIGHTPOINT, rpLIGHTLIGHTWORLD, false, 0, 0},
        LightRow{"DirectionalWithoutNormals", rpGEOMETRYLIGHT, rpLIGHTDIRECTIONAL, rpLIGHTLIGHTWORLD, true, 1, 1},
        LightRow{"GlobalLightOfAtomicsOnly", rpGEOMETRYLIGHT, rpLIGHTDIRECTIONAL, rpLIGHTLIGHTATOMICS, true, 0, 0},
        LightRow{"Ambient", rpGEOMETRYLIGHT, rpLIGHTAMBIENT, rpLIGHTLIGHTWORLD, true, 1, 0}),
    [](const testing::TestParamInfo<LightRow>& info) { return std::string(info.param.name); });

}  // namespace
