// Vertex-shader constants of lights, surfaces, colours and fog on the
// recording device: the edge cases of the light layout as a table, the
// surface factors, the material colour and the fog registers, and one mesh
// drawn with its shader.
#include "SectorWorld.h"

#include "platform/devices/d3d9/recording/CallLog.h"
#include "render/core/RpAtomicServices.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9ShaderDraw.h"
#include "render/core/d3d9/RwD3D9ShaderLights.h"
#include "render/core/d3d9/RwD3D9ShaderTransforms.h"
#include "render/core/d3d9/RwD3D9Shaders.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace RenderTest;

// Scale expected in x of the cone register for a hard-edged spot, and for a soft one whose own
// scale 1/(1 - cos) would be larger: cosine 0.9995 would give about 2000.
constexpr float HardCone = 999.99994f;

// What the installed atomic service reports. The tests pass its address to the light code, but the
// service lambdas ignore their argument and read g_atomic instead.
struct FakeAtomic {
    uint8_t kind = 1;
    RpGeometry* geometry = nullptr;
    RwSphere sphere{{0, 0, 0}, 1.0f};
    std::vector<SceneLight*> sectorLights;
};

// The service lambdas capture nothing, so they reach the running test's atomic through this
// pointer. SetUp sets it and TearDown clears it.
FakeAtomic* g_atomic = nullptr;

struct LightSpec {
    int32_t kind;
    uint32_t flags;
    // Only red varies between lights; AddLights fixes green at 0.5 and blue at 0.25. Two ambient
    // lights of red 0.25 and 0.5 therefore add up to 0.75, 1.0, 0.5.
    float red;
    RwV3d position;
    float radius;
    float cosine;  // of the cone angle
    // Picks the list the light goes into: the world's global lights when set, otherwise the lights
    // of the atomic's sectors.
    bool global;
};

struct ConstantsRow {
    const char* name;
    uint32_t geometryFlags;
    std::vector<LightSpec> lights;
    // Must hold four values, since the test reads indices 0 to 3.
    std::vector<float> c4;
    int directional;
    int point;
    int spot;
    // One for c4, two per directional light, one radius register per started group of four point
    // lights, two per point light. In these rows spots add a radius register of their own and four
    // registers each.
    int registers;  // from c4 up to the returned address, c4 included
};

// Routes the atomic service to a FakeAtomic and owns the lights and geometry of one test. A test
// calls MakeGeometry and AddLights first, then runs the light code on image and features.
class ShaderConstants : public SectorFixture {
protected:
    void SetUp() override {
        SectorFixture::SetUp();
        g_atomic = &atomic;
        RpAtomicService atomics{};
        atomics.geometry = [](RpAtomic*) { return g_atomic->geometry; };
        atomics.worldBoundingSphere = [](RpAtomic*) -> const RwSphere* { return &g_atomic->sphere; };
        atomics.forAllSectorLights = [](RpAtomic*, RpSectorLightCallBack callback, void* data) {
            for (SceneLight* light : g_atomic->sectorLights)
                callback(AsLight(light), data);
        };
        atomics.worldCurrent = [] { return true; };
        // Hands out the address of the mark, not its value, so the caller works on the field
        // inside the SceneLight itself.
        atomics.lightMark = [](RpLight* light) { return &reinterpret_cast<SceneLight*>(light)->mark; };
        RpSetAtomicService(&atomics);
        // Without an object matrix the light positions arrive in the registers as they were set,
        // which the position checks rely on.
        RwD3D9ShaderSetObjectMatrix(nullptr);
    }
    // Undoes SetUp in reverse: frames and geometry go first, the base fixture last.
    void TearDown() override {
        for (SceneLight& light : lights)
            RwFrameDestroy(light.info.frame);
        // Some tests never call MakeGeometry, so the pointer can still be null.
        if (atomic.geometry)
            RpGeometryDestroy(atomic.geometry);
        g_atomic = nullptr;
        SectorFixture::TearDown();
    }

    // Call at most once per test: a second call would overwrite the pointer, and TearDown destroys
    // only the geometry it finds there.
    void MakeGeometry(uint32_t flags) {
        atomic.geometry = RpGeometryCreate(3, 1, flags);
        atomic.geometry->triangles[0] = {{0, 1, 2}, -1};
        RpGeometryUnlock(atomic.geometry);
    }

    // Call at most once per test. The world and the atomic keep raw pointers to the elements of
    // lights, so the vector must not grow past this reserve; a reallocation would leave those
    // pointers dangling.
    void AddLights(const std::vector<LightSpec>& specs) {
        lights.reserve(specs.size());
        for (const LightSpec& wanted : specs) {
            SceneLight& light = lights.emplace_back();
            // The light stores the cone as an angle, so the cosine of the spec goes through acos;
            // 0.5 becomes 60 degrees.
            light.info = {wanted.kind, wanted.flags, wanted.red, 0.5f, 0.25f, wanted.radius, std::acos(wanted.cosine),
                          RwFrameCreate()};
            // Replace makes the position absolute instead of adding it to what the frame holds.
            RwFrameTranslate(light.info.frame, &wanted.position, RwCombineReplace);
            if (wanted.global)
                CurrentWorld().globalLights.push_back(&light);
            else
                atomic.sectorLights.push_back(&light);
        }
    }

    FakeAtomic atomic;
    std::vector<SceneLight> lights;
    // Room for 64 registers. The first is c4, so register cN starts at image[4 * (N - 4)].
    float image[4 * 64] = {};
    // Byte 0 starts full, so directional and point counts that were not rewritten would read 15.
    // The 3 in the upper half of byte 1 is the texture set count, which must survive.
    RwD3D9ShaderFeatures features{{0xFF, 0x30, 0, 0}};
};

class ShaderLightTable : public ShaderConstants, public testing::WithParamInterface<ConstantsRow> {};

// Both flags are needed for directional lights to be listed; the row without normals expects none.
constexpr uint32_t Lit = rpGEOMETRYLIGHT | rpGEOMETRYNORMALS;
constexpr uint32_t Atomics = rpLIGHTLIGHTATOMICS;
// Half a unit from the centre of the atomic's unit sphere, so well within reach of the lights of
// radius 2 placed here.
constexpr RwV3d Near{0.5f, 0, 0};

TEST_P(ShaderLightTable, LayoutOfTheLightsThatReachAnAtomic) {
    const ConstantsRow& row = GetParam();
    MakeGeometry(row.geometryFlags);
    AddLights(row.lights);
    // The returned pointer is one past the last register used, so its distance from image gives
    // the register count.
    float* end = RwD3D9ShaderLightConstants(&atomic, 1, image, &features);
    EXPECT_EQ(int(end - image) / 4, row.registers);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(image[i], row.c4[size_t(i)]) << "c4." << i;
    EXPECT_EQ(int(features.DirectionalLights()), row.directional);
    EXPECT_EQ(int(features.PointLights()), row.point);
    EXPECT_EQ(int(features.SpotLights()), row.spot);
    EXPECT_EQ(features.TexCoordSets(), 3u);  // the other half of byte 1 is kept
}

// A point light counts only if its distance is less than its radius plus the sphere's: at 3 with 2
// + 1 it is left out, at 2.9 it is in. Five point lights need two radius registers, giving 1 + 2 +
// 10 = 13; one directional and two spots give 1 + 2 + 1 + 8 = 12. For unlit geometry, w of c4 is
// 1, or 0 when prelit.
INSTANTIATE_TEST_SUITE_P(
    Rows, ShaderLightTable,
    testing::Values(
        ConstantsRow{"Unlit", rpGEOMETRYNORMALS, {{rpLIGHTDIRECTIONAL, Atomics, 1, {}, 0, 1, true}}, {0, 0, 0, 1},
                     0, 0, 0, 1},
        ConstantsRow{"UnlitPrelit", rpGEOMETRYNORMALS | rpGEOMETRYPRELIT, {}, {0, 0, 0, 0}, 0, 0, 0, 1},
        ConstantsRow{"AmbientOnly",
                     Lit,
                     {{rpLIGHTAMBIENT, Atomics, 0.25f, {}, 0, 1, true},
                      {rpLIGHTAMBIENT, Atomics, 0.5f, {}, 0, 1, true}},
                     {0.75f, 1.0f, 0.5f, 1},
                     0, 0, 0, 1},
        ConstantsRow{"DirectionalWithoutNormalsIsNotListed",
                     rpGEOMETRYLIGHT,
                     {{rpLIGHTDIRECTIONAL, Atomics, 1, {}, 0, 1, true}},
                     {0, 0, 0, 1},
                     0, 0, 0, 1},
        ConstantsRow{"OneDirectional", Lit, {{rpLIGHTDIRECTIONAL, Atomics, 1, {}, 0, 1, true}}, {0, 0, 0, 1}, 1, 0,
                     0, 3},
        ConstantsRow{"TouchingPointLightIsLeftOut", Lit, {{rpLIGHTPOINT, Atomics, 1, {3, 0, 0}, 2, 1, false}},
                     {0, 0, 0, 1}, 0, 0, 0, 1},
        ConstantsRow{"ReachingPointLight", Lit, {{rpLIGHTPOINT, Atomics, 1, {2.9f, 0, 0}, 2, 1, false}},
                     {0, 0, 0, 1}, 0, 1, 0, 4},
        ConstantsRow{"LightOfSectorsOnly", Lit, {{rpLIGHTPOINT, rpLIGHTLIGHTWORLD, 1, Near, 2, 1, false}},
                     {0, 0, 0, 1}, 0, 0, 0, 1},
        ConstantsRow{"FivePointLightsTwoGroups",
                     Lit,
                     {{rpLIGHTPOINT, Atomics, 1, Near, 2, 1, false},
                      {rpLIGHTPOINT, Atomics, 1, Near, 2, 1, false},
                      {rpLIGHTPOINT, Atomics, 1, Near, 2, 1, false},
                      {rpLIGHTPOINT, Atomics, 1, Near, 2, 1, false},
                      {rpLIGHTPOINT, Atomics, 1, Near, 2, 1, false}},
                     {0, 0, 0, 1},
                     0, 5, 0, 1 + 2 + 5 * 2},
        ConstantsRow{"SpotsAndADirectional",
                     Lit,
                     {{rpLIGHTDIRECTIONAL, Atomics, 1, {}, 0, 1, true},
                      {rpLIGHTSPOT, Atomics, 1, Near, 2, 0.5f, false},
                      {rpLIGHTSPOTSOFT, Atomics, 1, Near, 2, 0.5f, false}},
                     {0, 0, 0, 1},
                     1, 0, 2, 1 + 2 + 1 + 2 * 4}),
    [](const testing::TestParamInfo<ConstantsRow>& info) { return std::string(info.param.name); });

TEST_F(ShaderConstants, FivePointLightsWriteOnlyXOfTheSecondRadiusRegister) {
    MakeGeometry(Lit);
    std::vector<LightSpec> specs;
    // Light i gets red i, x 0.1 * i and radius i + 1, so a light in the wrong place shows up in
    // the values.
    for (int i = 0; i < 5; ++i)
        specs.push_back({rpLIGHTPOINT, Atomics, float(i), {0.1f * float(i), 0, 0}, float(i + 1), 1, false});
    AddLights(specs);
    // No expected value is -7, so a float that still holds it was not written.
    std::fill(std::begin(image), std::end(image), -7.0f);
    RwD3D9ShaderLightConstants(&atomic, 1, image, &features);
    // c5 radii of the first group, c6-c13 its lights, c14 the second group's radii, c15-c16 its light.
    const float* first = image + 4;
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(first[k], 1.0f / float(k + 1));
    EXPECT_FLOAT_EQ(image[4 * 2], 0.0f);      // light 0's position x
    EXPECT_FLOAT_EQ(image[4 * 3], 0.0f);      // light 0's colour red
    EXPECT_FLOAT_EQ(image[4 * 3 + 3], 0.0f);  // its w
    // Ten registers after c4: one of radii, eight of lights, then the second group's radii at c14.
    const float* second = image + 4 * 10;
    EXPECT_FLOAT_EQ(second[0], 1.0f / 5.0f);
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(second[k], -7.0f) << k;
    EXPECT_FLOAT_EQ(image[4 * 12], 4.0f);  // light 4's colour red
}

// The cone register holds a scale in x and an offset in y so that x * cos + y is 0 at the cone's
// edge. For a soft spot of cosine 0.5 that is 2 and -1, which gives 1 on the axis.
TEST_F(ShaderConstants, ConeFactorsOfHardAndSoftSpots) {
    MakeGeometry(Lit);
    AddLights({{rpLIGHTSPOTSOFT, Atomics, 1, Near, 2, 0.9995f, false},
               {rpLIGHTSPOTSOFT, Atomics, 1, Near, 2, 0.5f, false},
               {rpLIGHTSPOT, Atomics, 1, Near, 2, 0.5f, false}});
    RwD3D9ShaderLightConstants(&atomic, 1, image, &features);
    ASSERT_EQ(features.SpotLights(), 3u);
    // c5 radii, then per spot position, direction, cone, colour.
    const float c = std::cos(std::acos(0.9995f));
    // Skips c4, the radii, and the first spot's position and direction, which leads to c8.
    const float* cone = image + 4 * (1 + 1 + 2);
    EXPECT_EQ(cone[0], HardCone);
    EXPECT_FLOAT_EQ(cone[1], -c * HardCone);
    EXPECT_EQ(cone[2], 0.5f);
    EXPECT_EQ(cone[3], 0.0f);
    const float half = std::cos(std::acos(0.5f));
    // Sixteen floats are the four registers of one spot.
    cone += 16;
    EXPECT_FLOAT_EQ(cone[0], 1.0f / (1.0f - half));
    EXPECT_FLOAT_EQ(cone[1], -half / (1.0f - half));
    cone += 16;
    EXPECT_EQ(cone[0], HardCone);
    EXPECT_FLOAT_EQ(cone[1], -half * HardCone);
}

// A sector lists its lights without a reach test: this one has radius 1 and sits 1000 units away,
// yet it is counted. The light's flags still decide, so the one meant for atomics only is left
// out.
TEST_F(ShaderConstants, SectorLightsNeedNoDistance) {
    // There is no geometry here; the lighting flags come from the world.
    CurrentWorld().flags = Lit;
    FakeSector sector;
    SceneLight far;
    far.info = {rpLIGHTPOINT, rpLIGHTLIGHTWORLD, 1, 1, 1, 1.0f, 0, RwFrameCreate()};
    const RwV3d away{1000, 0, 0};
    RwFrameTranslate(far.info.frame, &away, RwCombineReplace);
    SceneLight atomicsOnly = far;
    // The copy shares the first light's frame pointer. It needs its own frame, or the two destroys
    // at the end would hit the same one.
    atomicsOnly.info.frame = RwFrameCreate();
    atomicsOnly.info.flags = rpLIGHTLIGHTATOMICS;
    sector.lights = {&far, &atomicsOnly};
    float* end = RwD3D9ShaderLightConstants(&sector, 255, image, &features);
    EXPECT_EQ(features.PointLights(), 1u);
    // c4, one radius register, the position and the colour.
    EXPECT_EQ(end - image, 4 * 4);
    EXPECT_FLOAT_EQ(image[4 * 2], 1000.0f);  // identity object space
    // These lights are locals outside the fixture's list, so TearDown does not destroy their
    // frames.
    RwFrameDestroy(far.info.frame);
    RwFrameDestroy(atomicsOnly.info.frame);
}

TEST_F(ShaderConstants, SurfaceFactorsScaleAmbientAndLightColoursAndLoadThem) {
    MakeGeometry(Lit);
    AddLights({{rpLIGHTAMBIENT, Atomics, 0.5f, {}, 0, 1, true},
               {rpLIGHTDIRECTIONAL, Atomics, 0.8f, {}, 0, 1, true},
               {rpLIGHTPOINT, Atomics, 0.6f, Near, 2, 1, false},
               {rpLIGHTSPOT, Atomics, 0.4f, Near, 2, 0.5f, false}});
    float* end = RwD3D9ShaderLightConstants(&atomic, 1, image, &features);
    // The surface factors are applied to image in place, so the unscaled values are kept for
    // comparison.
    const std::vector<float> before(image, end);
    Log().Clear();
    EXPECT_EQ(RwD3D9ShaderApplySurface(image, &features, 0.5f, 0.25f), D3D9::D3D_OK);
    // All registers must go to the device in a single call.
    ASSERT_EQ(Log().CountOf(D3D9::Call::SetVertexShaderConstantF), 1u);
    const int registers = int(end - image) / 4;
    // c4, then 2 for the directional light, 3 for the point light with its radii, and 5 for the
    // spot with its radii.
    ASSERT_EQ(registers, 1 + 2 + 3 + 5);
    // c4 by the ambient factor; colours by the diffuse one; the rest unchanged.
    const int colours[] = {2, 5, 10};
    for (int r = 0; r < registers; ++r) {
        const bool colour = std::find(std::begin(colours), std::end(colours), r) != std::end(colours);
        const float factor = r == 0 ? 0.5f : colour ? 0.25f : 1.0f;
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(image[4 * r + k], before[size_t(4 * r + k)] * factor) << "register " << r;
        EXPECT_EQ(image[4 * r + 3], before[size_t(4 * r + 3)]);
    }
    const std::vector<float>& loaded = Recording().State().vertexShaderConstants;
    // The device's constants start at c0, so c4 begins at float 16.
    for (int i = 0; i < 4 * registers; ++i)
        EXPECT_EQ(loaded[size_t(16 + i)], image[i]) << i;
}

struct FogRow {
    const char* name;
    uint8_t mode;
    float density;
    std::vector<float> expected;  // empty: nothing loaded
};

class ShaderFog : public ShaderConstants, public testing::WithParamInterface<FogRow> {};

TEST_P(ShaderFog, LoadsTheRegisterOfItsMode) {
    const FogRow& row = GetParam();
    RwCamera camera{};
    camera.farPlane = 10.0f;
    camera.fogPlane = 5.0f;
    // The linear mode takes its distances from the current camera. This one is a local, so the
    // pointer is cleared again before the test can return.
    g_rwEngineInstance->currentCamera = &camera;
    float density = row.density;
    uint32_t bits = 0;
    // Direct3D render states are 32-bit integers; the density travels as the float's bit pattern,
    // not as a converted number.
    std::memcpy(&bits, &density, 4);
    RwD3D9SetRenderStateCached(D3D9::D3DRS_FOGDENSITY, bits);
    // The fog slot is 30, so the values are read back from float 120 on.
    const RwD3D9ShaderSlots slots{0xFF, 30, 0xFF, 0xFF, 0xFF, {0xFF, 0xFF, 0xFF}};
    const RwD3D9ShaderFeatures fog{{0, 0, 0, row.mode}};
    // Drops the setup's calls, so a count of zero shows that the Off mode itself loaded nothing.
    Log().Clear();
    EXPECT_EQ(RwD3D9SetVertexShaderFog(&fog, &slots), D3D9::D3D_OK);
    g_rwEngineInstance->currentCamera = nullptr;
    if (row.expected.empty()) {
        EXPECT_EQ(Log().CountOf(D3D9::Call::SetVertexShaderConstantF), 0u);
        return;
    }
    const std::vector<float>& loaded = Recording().State().vertexShaderConstants;
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(loaded[size_t(30 * 4 + k)], row.expected[size_t(k)]) << k;
}

INSTANTIATE_TEST_SUITE_P(Rows, ShaderFog,
                         testing::Values(FogRow{"Off", 0, 0.5f, {}},
                                         FogRow{"LinearFar10Plane5", 1, 0.5f, {-0.2f, 2.0f, 0.0f, 1.0f}},
                                         FogRow{"Exponential", 2, 0.5f, {0.5f * 1.442695f, 0.0f, 0.0f, 1.0f}},
                                         FogRow{"ExponentialSquared", 3, 0.25f, {0.25f * 1.442695f, 0, 0, 1}}),
                         [](const testing::TestParamInfo<FogRow>& info) { return std::string(info.param.name); });

// Slot 12 is register c12, floats 48 to 51. Each byte is multiplied by 0.003921569: 255 gives
// about 1, 51 about 0.2 and 128 about 0.502.
TEST_F(ShaderConstants, MaterialColourIsScaledToOne) {
    const RwD3D9ShaderSlots slots{12, 0xFF, 0xFF, 0xFF, 0xFF, {0xFF, 0xFF, 0xFF}};
    const RwRGBA colour{255, 0, 51, 128};
    EXPECT_EQ(RwD3D9SetVertexShaderColor(&colour, &slots), D3D9::D3D_OK);
    const std::vector<float>& loaded = Recording().State().vertexShaderConstants;
    EXPECT_FLOAT_EQ(loaded[48], 255 * 0.003921569f);
    EXPECT_EQ(loaded[49], 0.0f);
    EXPECT_FLOAT_EQ(loaded[50], 51 * 0.003921569f);
    EXPECT_FLOAT_EQ(loaded[51], 128 * 0.003921569f);
}

struct DrawRow {
    const char* name;
    bool textured;
    bool indexed;
    uint32_t colourOp;
};

class ShaderDrawMesh : public ShaderConstants, public testing::WithParamInterface<DrawRow> {};

TEST_P(ShaderDrawMesh, SetsStageZeroFromTheMaterialAndDraws) {
    const DrawRow& row = GetParam();
    CountedMaterial material;
    if (row.textured) {
        RwRaster* raster = RwRasterCreate(4, 4, 32, int32_t(rwRASTERTYPETEXTURE | rwRASTERFORMAT8888));
        material.texture = RwTextureCreate(raster);
    }
    // Keeps the mesh entry right behind its header. The zeroed start leaves indexBuffer null,
    // which the cleanup tests for in the unindexed row.
    struct {
        RwD3D9InstanceData data;
        RwD3D9MeshInstance mesh;
    } instance{};
    instance.data.numMeshes = 1;
    instance.data.primitiveType = D3D9::D3DPT_TRIANGLELIST;
    // Base vertex 7, vertex count 4 and primitive count 2 all differ, so swapped draw arguments
    // would fail the checks below.
    instance.mesh = {6, 0, AsMaterial(material), 0, nullptr, 7, 4, 3, 2};
    if (row.indexed) {
        ASSERT_TRUE(RwD3D9CreateIndexBuffer(9, &instance.data.indexBuffer));
        RwD3D9SetIndicesCached(instance.data.indexBuffer);
    }
    Log().Clear();
    RwD3D9ShaderDrawMesh(&instance.data, &instance.mesh);
    uint32_t colourOp = 0;
    // Starts at a value that is not expected, so a getter that wrote nothing would be noticed.
    uint32_t alphaArg2 = 99;
    RwD3D9GetTextureStageStateCached(0, D3D9::D3DTSS_COLOROP, &colourOp);
    RwD3D9GetTextureStageStateCached(0, D3D9::D3DTSS_ALPHAARG2, &alphaArg2);
    EXPECT_EQ(colourOp, row.colourOp);
    EXPECT_EQ(alphaArg2, uint32_t(D3D9::D3DTA_DIFFUSE));
    const D3D9::Call draw = row.indexed ? D3D9::Call::DrawIndexedPrimitive : D3D9::Call::DrawPrimitive;
    ASSERT_EQ(Log().CountOf(draw), 1u);
    const D3D9::CallEntry* entry = nullptr;
    for (const D3D9::CallEntry& logged : Log().Entries())
        if (logged.call == draw)
            entry = &logged;
    ASSERT_NE(entry, nullptr);
    // Holds for both calls: the indexed draw takes 7 as its base vertex, the plain one as its
    // start vertex.
    EXPECT_EQ(entry->args[1], 7u);  // the base vertex
    if (row.indexed) {
        EXPECT_EQ(entry->args[2], 4u);  // vertex count
        EXPECT_EQ(entry->args[3], 2u);  // primitives
    } else {
        // The unindexed draw has no vertex count, so the primitive count moves up one place.
        EXPECT_EQ(entry->args[2], 2u);
    }
    // Unbinds the buffer before its release, so the state cache does not keep a pointer to a
    // buffer that is gone.
    RwD3D9SetIndicesCached(nullptr);
    if (instance.data.indexBuffer)
        instance.data.indexBuffer->Release();
    if (material.texture)
        RwTextureDestroy(material.texture);
}

// With a texture, stage 0 multiplies its two colour arguments; without one it passes the second
// through, so no texture is needed. The alpha argument is the diffuse colour in both rows.
INSTANTIATE_TEST_SUITE_P(Rows, ShaderDrawMesh,
                         testing::Values(DrawRow{"TexturedIndexed", true, true, D3D9::D3DTOP_MODULATE},
                                         DrawRow{"UntexturedUnindexed", false, false, D3D9::D3DTOP_SELECTARG2}),
                         [](const testing::TestParamInfo<DrawRow>& info) { return std::string(info.param.name); });

}  // namespace
