// The effect pipelines' set-up, the render callback's black mode and plain
// pass, the UV transform and the environment-map stage set-up, and tangents
// asked for bump maps, on the recording back end.
#include "MatFXD3D9Scene.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9AtomicAllInOne.h"
#include "render/core/d3d9/RwD3D9InstanceFlags.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/core/d3d9/RwD3D9WorldSectorAllInOne.h"
#include "render/world/matfx/MatFXD3D9.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"

#include <gtest/gtest.h>

namespace {

using namespace D3D9;
using namespace MatFXD3D9Test;

// No test here adds a light, so the pre-lit colours decide the path: Prelit geometry gets the
// normal passes, while Unlit geometry falls into the black mode.
constexpr uint32_t Prelit = rpGEOMETRYTEXTURED | rpGEOMETRYNORMALS | rpGEOMETRYPRELIT;
constexpr uint32_t Unlit = rpGEOMETRYTEXTURED | rpGEOMETRYNORMALS;

// The fields up to pixelShader are fed to Caps; the remaining ones are what the effect state must
// report for such an adapter.
struct CapsRow {
    const char* name;
    uint32_t blendStages;
    uint32_t simultaneous;
    bool multiplyAdd;
    bool modulate2x;
    uint32_t pixelShader;
    // Expected.
    bool multiTexture;
    bool pending;
    int shaders;
};

class MatFXD3D9Caps : public testing::TestWithParam<CapsRow> {};

// Starting the engine is enough to fill the effect state, so nothing is drawn here. The flags are
// compared with the row, and the shaders are counted by their device numbers.
TEST_P(MatFXD3D9Caps, FlagsAndShadersFollowTheDevice) {
    const CapsRow& row = GetParam();
    Scene scene;
    ASSERT_TRUE(scene.Start(Caps(row.blendStages, row.multiplyAdd, row.modulate2x, row.pixelShader, row.simultaneous)));
    const RpMatFXD3D9State& state = RpMatFXD3D9GetState();
    EXPECT_EQ(state.blendStages, row.blendStages);
    EXPECT_EQ(state.multiTexture, row.multiTexture);
    // An operation counts only with at least two blend stages. The OneStage row offers both
    // operations and still expects both flags to be false.
    EXPECT_EQ(state.multiplyAdd, row.multiplyAdd && row.blendStages >= 2);
    EXPECT_EQ(state.modulate2x, row.modulate2x && row.blendStages >= 2);
    // One expectation covers both pending flags. They say that a pass has yet to be validated, and
    // as nothing has been drawn, the environment pass cannot be marked as validated either.
    EXPECT_EQ(state.envValidationPending, row.pending);
    EXPECT_EQ(state.dualValidationPending, row.pending);
    EXPECT_FALSE(state.envSinglePassValidated);
    // Absent shaders have number 0, so this counts the ones the device really created.
    int shaders = 0;
    for (int i = 0; i < RpMatFXD3D9ShaderCount; ++i)
        shaders += ShaderId(i) != 0;
    EXPECT_EQ(shaders, row.shaders);
    // The flag stands for the complete set of six, not for some of them.
    EXPECT_EQ(state.pixelShaders, row.shaders == 6);
}

// OneStage lacks multitexturing but still gets its shaders. OneTextureAtATime has four stages and
// one texture, so multitexturing is off while validation stays pending. PixelShader10 has
// multitexturing, but version 1.0 is below the 1.1 the shaders need, so it gets none. The last
// argument names the tests after their rows.
INSTANTIATE_TEST_SUITE_P(Rows, MatFXD3D9Caps,
                         testing::Values(CapsRow{"OneStage", 1, 8, true, true, 0x0101, false, false, 6},
                                         CapsRow{"Full", 8, 8, true, true, 0x0101, true, true, 6},
                                         CapsRow{"OneTextureAtATime", 4, 1, false, true, 0, false, true, 0},
                                         CapsRow{"PixelShader10", 3, 2, true, false, 0x0100, true, true, 0}),
                         [](const testing::TestParamInfo<CapsRow>& info) { return info.param.name; });

// Checks both pipelines down to the callbacks in their nodes, then tears the effects down by hand
// while the scene is still alive to see that pipelines and shaders are gone.
TEST(MatFXD3D9Setup, PipelinesCarryTheEffectCallbacksAndGoAtTeardown) {
    Scene scene;
    ASSERT_TRUE(scene.Start(Caps(8, true, true, 0x0101)));
    RwPipeline* atomicPipeline = RpMatFXD3D9AtomicPipeline();
    RwPipeline* sectorPipeline = RpMatFXD3D9WorldSectorPipeline();
    ASSERT_NE(atomicPipeline, nullptr);
    ASSERT_NE(sectorPipeline, nullptr);
    EXPECT_EQ(atomicPipeline->pluginId, RpPluginIdMatFX);
    EXPECT_EQ(sectorPipeline->pluginId, RpPluginIdMatFX);
    // The pipeline has its own node, so it is looked up by the name of the all-in-one node
    // definition.
    RwPipelineNode* node =
        RwPipelineFindNodeByName(atomicPipeline, RwD3D9GetAtomicAllInOneNode()->name, nullptr, nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(RwD3D9AllInOneNodeGetInstanceCallBack(node), RpMatFXD3D9AtomicInstanceCallBack);
    EXPECT_EQ(static_cast<RwD3D9AllInOnePrivateData*>(node->privateData)->render, RpMatFXD3D9RenderCallBack);
    // The node now carries the effect callback, so the state has to keep the default one it took
    // the place of. The same holds for the sector pipeline below.
    EXPECT_EQ(RpMatFXD3D9GetState().defaultAtomicInstance, RwD3D9AtomicDefaultInstanceCallBack);
    RwPipelineNode* sectorNode =
        RwPipelineFindNodeByName(sectorPipeline, RwD3D9GetWorldSectorAllInOneNode()->name, nullptr, nullptr);
    ASSERT_NE(sectorNode, nullptr);
    EXPECT_EQ(RwD3D9AllInOneNodeGetInstanceCallBack(sectorNode), RpMatFXD3D9WorldSectorInstanceCallBack);
    EXPECT_EQ(static_cast<RwD3D9AllInOnePrivateData*>(sectorNode->privateData)->render, RpMatFXD3D9RenderCallBack);
    EXPECT_EQ(RpMatFXD3D9GetState().defaultSectorInstance, RwD3D9WorldSectorDefaultInstanceCallBack);

    // Cube enables effects on the atomic, and that is what assigns the effect pipeline.
    RpAtomic* atomic = scene.Cube(scene.Material(nullptr), Prelit);
    EXPECT_EQ(atomic->pipeline, atomicPipeline);
    // Six creations since the device started: each shader was made once, and making the cube added
    // none.
    EXPECT_EQ(scene.Device().Log().CountOf(Call::CreatePixelShader), 6u);
    RpMatFXD3D9Teardown();
    EXPECT_EQ(RpMatFXD3D9AtomicPipeline(), nullptr);
    EXPECT_EQ(RpMatFXD3D9WorldSectorPipeline(), nullptr);
    EXPECT_EQ(ShaderId(0), 0u);
    // The atomic still points at the pipeline that was just torn down. Clearing the pointer keeps
    // the scene's destructor from destroying an atomic with a dangling pipeline.
    atomic->pipeline = nullptr;
}

// Gives each test a fresh scene on an adapter that has all the capabilities, so results depend on
// material and geometry alone.
class MatFXD3D9Render : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scene.Start(Caps(8, true, true, 0x0101))); }

    // The kind is set before a test supplies textures or matrices, since those settings belong to
    // the chosen effect.
    RpMaterial* WithKind(uint32_t kind, RwTexture* texture) {
        RpMaterial* material = scene.Material(texture);
        RpMatFXMaterialSetEffectKind(material, kind);
        return material;
    }

    Scene scene;
};

// Without pre-lit colours or lights there is nothing to light the surface, so each kind must
// collapse to one opaque black draw with no effect pass.
TEST_F(MatFXD3D9Render, UnlitGeometryWithoutLightingDrawsBlackWhateverTheKind) {
    RwTexture* texture = SolidTexture("base", 0xFF808080, false);
    RwTexture* env = SolidTexture("env", 0xFF00FF00, false);
    for (uint32_t kind : {0u, 1u, 2u, 4u, 5u}) {
        RpMaterial* material = WithKind(kind, texture);
        // A green map at full strength would add a visible pass if the effect still ran; the
        // single draw expected below rules that out.
        if (kind == rpMATFXEFFECTENVMAP) {
            RpMatFXMaterialSetEnvTexture(material, env);
            RpMatFXMaterialSetEnvCoefficient(material, 1.0f);
        }
        if (kind == rpMATFXEFFECTDUAL)
            RpMatFXMaterialSetDualTexture(material, env);
        RpAtomic* atomic = scene.Cube(material, Unlit);
        const std::vector<DrawState> draws = scene.Render(atomic);
        ASSERT_EQ(draws.size(), 1u) << "kind " << kind;
        const DrawState& draw = draws[0];
        EXPECT_EQ(draw.Render(D3DRS_LIGHTING), 0u);
        // The texture factor is opaque black, and SELECTARG2 with TFACTOR as second argument makes
        // it the whole result for both colour and alpha. Vertex colour and base texture no longer
        // matter.
        EXPECT_EQ(draw.Render(D3DRS_TEXTUREFACTOR), 0xFF000000u) << "kind " << kind;
        EXPECT_EQ(draw.Stage(0, D3DTSS_COLOROP), uint32_t(D3DTOP_SELECTARG2));
        EXPECT_EQ(draw.Stage(0, D3DTSS_COLORARG2), uint32_t(D3DTA_TFACTOR));
        EXPECT_EQ(draw.Stage(0, D3DTSS_ALPHAOP), uint32_t(D3DTOP_SELECTARG2));
        EXPECT_EQ(draw.Stage(0, D3DTSS_ALPHAARG2), uint32_t(D3DTA_TFACTOR));
        // Number 0 means that the base texture is really unbound, not merely ignored by the stage
        // operation.
        EXPECT_EQ(draw.textures[0], 0u);
        EXPECT_EQ(draw.pixelShader, 0u);
    }
    RwTextureDestroy(texture);
    RwTextureDestroy(env);
}

// The transform has to be on for the draw and off afterwards, because a flag left enabled would
// shift the coordinates of whatever is drawn next.
TEST_F(MatFXD3D9Render, UVTransformOnTexturedGeometryOnlyAndNotForIdentity) {
    RwTexture* texture = SolidTexture("base", 0xFF808080, false);
    RwMatrix* base = RwMatrixCreate();
    const RwV3d shift{0.25f, 0.5f, 0};
    // Replacing the matrix leaves a pure shift of 0.25 in u and 0.5 in v, with no rotation or
    // scale.
    RwMatrixTranslate(base, &shift, RwCombineReplace);
    RwMatrix* identity = RwMatrixCreate();

    // Textured: the matrix on stage 0 for the draw, disabled after.
    RpMaterial* material = WithKind(rpMATFXEFFECTUVTRANSFORM, texture);
    RpMatFXMaterialSetUVTransformMatrices(material, base, nullptr);
    std::vector<DrawState> draws = scene.Render(scene.Cube(material, Prelit));
    ASSERT_EQ(draws.size(), 1u);
    // This value comes from the snapshot taken at the draw; the cached flag read further down
    // shows the state after the callback.
    EXPECT_EQ(draws[0].Stage(0, D3DTSS_TEXTURETRANSFORMFLAGS), uint32_t(D3DTTFF_COUNT2));
    EXPECT_EQ(draws[0].textures[0], TextureId(texture));
    EXPECT_EQ(draws[0].Stage(0, D3DTSS_COLOROP), uint32_t(D3DTOP_MODULATE));
    D3DMATRIX transform;
    // The matrix can still be read after the draw, since switching the transform off changes the
    // stage flag and leaves the matrix in the cache.
    RwD3D9GetTransformCached(D3DTS_TEXTURE0, &transform);
    EXPECT_FLOAT_EQ(transform.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(transform.m[1][1], 1.0f);
    // Direct3D extends a two-part coordinate to (u, v, 1, 0), so the shift has to sit in the third
    // row and not the fourth. For example, (0.5, 0.25) becomes (0.5 + 0.25, 0.25 + 0.5) = (0.75,
    // 0.75).
    EXPECT_FLOAT_EQ(transform.m[2][0], 0.25f);
    EXPECT_FLOAT_EQ(transform.m[2][1], 0.5f);
    EXPECT_FLOAT_EQ(transform.m[2][2], 1.0f);
    EXPECT_FLOAT_EQ(transform.m[3][3], 0.0f);
    // The start value 99 differs from D3DTTFF_DISABLE, so a read that left it untouched would fail
    // the check.
    uint32_t flags = 99;
    RwD3D9GetTextureStageStateCached(0, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
    EXPECT_EQ(flags, uint32_t(D3DTTFF_DISABLE));

    // Untextured and identity: no texture transform at all.
    RpMaterial* untextured = WithKind(rpMATFXEFFECTUVTRANSFORM, texture);
    RpMatFXMaterialSetUVTransformMatrices(untextured, base, nullptr);
    RpMaterial* same = WithKind(rpMATFXEFFECTUVTRANSFORM, texture);
    RpMatFXMaterialSetUVTransformMatrices(same, identity, nullptr);
    // The first cube has a shifting matrix but no texture flag, the second a texture flag but an
    // identity matrix. Either is reason enough to skip the transform.
    for (RpAtomic* atomic : {scene.Cube(untextured, rpGEOMETRYNORMALS | rpGEOMETRYPRELIT), scene.Cube(same, Prelit)}) {
        draws = scene.Render(atomic);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].Stage(0, D3DTSS_TEXTURETRANSFORMFLAGS), uint32_t(D3DTTFF_DISABLE));
        // The flag alone would not reveal a matrix that was set and then left unused, so the
        // recorded calls are searched as well.
        for (const CallEntry& call : scene.Calls())
            EXPECT_FALSE(call.call == Call::SetTransform && call.args[0] == D3DTS_TEXTURE0);
    }
    EXPECT_EQ(RpMatFXD3D9SetUVTransform(0, nullptr), 0);
    RwMatrixDestroy(base);
    RwMatrixDestroy(identity);
    RwTextureDestroy(texture);
}

// Calls the stage set-up directly, without drawing, and reads the results from the state cache. A
// cube map and a sphere map use different generated coordinates and matrices.
TEST_F(MatFXD3D9Render, EnvironmentStageSetUps) {
    RwTexture* sphere = SolidTexture("sphere", 0xFF8080FF, false);
    RwTexture* cube = CubeTexture("cube", 0xFF80FF80);
    RwFrame* turned = scene.Frame(0, 0, 0);
    const RwV3d axis{0, 1, 0};
    RwFrameRotate(turned, &axis, 90.0f, RwCombineReplace);
    // The set-up works from the current camera, so the calls have to lie between the begin and the
    // end of a camera update.
    ASSERT_EQ(RwCameraBeginUpdate(scene.camera), scene.camera);

    auto transformOf = [](uint32_t stage) {
        D3DMATRIX m;
        RwD3D9GetTransformCached(D3DTS_TEXTURE0 + stage, &m);
        return m;
    };
    auto stageState = [](uint32_t stage, uint32_t type) {
        uint32_t value = 0;
        RwD3D9GetTextureStageStateCached(stage, type, &value);
        return value;
    };

    // A cube map: reflection vectors through the camera's rotation, right row negated; the frame plays no part.
    RpMatFXD3D9SetEnvMapTransform(1, cube, nullptr);
    const D3DMATRIX withoutFrame = transformOf(1);
    EXPECT_EQ(stageState(1, D3DTSS_TEXCOORDINDEX), uint32_t(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR));
    // A cube map is looked up by a direction, so three components are kept; the sphere map below
    // needs just u and v.
    EXPECT_EQ(stageState(1, D3DTSS_TEXTURETRANSFORMFLAGS), uint32_t(D3DTTFF_COUNT3));
    // The camera's rotation is the identity, so the negated right row is the one difference from a
    // unit matrix.
    EXPECT_FLOAT_EQ(withoutFrame.m[0][0], -1.0f);
    EXPECT_FLOAT_EQ(withoutFrame.m[1][1], 1.0f);
    EXPECT_FLOAT_EQ(withoutFrame.m[2][2], 1.0f);
    EXPECT_FLOAT_EQ(withoutFrame.m[3][3], 1.0f);
    RpMatFXD3D9SetEnvMapTransform(1, cube, turned);
    const D3DMATRIX withFrame = transformOf(1);
    // Compared exactly, without a tolerance: if the frame plays no part, both calls do the same
    // arithmetic.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(withFrame.m[r][c], withoutFrame.m[r][c]);

    // A sphere map: camera-space normals through S alone, or through the frame's rotation first.
    RpMatFXD3D9SetEnvMapTransform(0, sphere, nullptr);
    EXPECT_EQ(stageState(0, D3DTSS_TEXCOORDINDEX), uint32_t(D3DTSS_TCI_CAMERASPACENORMAL));
    EXPECT_EQ(stageState(0, D3DTSS_TEXTURETRANSFORMFLAGS), uint32_t(D3DTTFF_COUNT2));
    const D3DMATRIX s = transformOf(0);
    // S maps normals from -1..1 to 0..1 with v flipped: u = 0.5x + 0.5 and v = 0.5 - 0.5y. A
    // normal facing right, (1, 0, 0), lands at (1, 0.5), and one facing up, (0, 1, 0), at (0.5,
    // 0). Generated coordinates have 1 as their fourth part, so the offset sits in the last row.
    const float expectedS[4][4] = {{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.5f, 0, 0}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(s.m[r][c], expectedS[r][c]) << r << "," << c;
    RpMatFXD3D9SetEnvMapTransform(0, sphere, turned);
    const D3DMATRIX m = transformOf(0);
    // Camera identity, frame turned 90 degrees about y: the normal's z feeds u.
    EXPECT_NEAR(m.m[0][0], 0.0f, 1e-5f);
    // The absolute value leaves the direction of the turn open; the tolerance covers rounding in
    // the sine and cosine of 90 degrees.
    EXPECT_NEAR(std::abs(m.m[2][0]), 0.5f, 1e-5f);
    EXPECT_NEAR(m.m[1][1], -0.5f, 1e-5f);
    // The rotation comes before S, so it turns the normal and leaves the centre of the map where
    // it was.
    EXPECT_FLOAT_EQ(m.m[3][0], 0.5f) << "S keeps its offset";
    EXPECT_FLOAT_EQ(m.m[3][1], 0.5f);
    RwCameraEndUpdate(scene.camera);
    RwTextureDestroy(sphere);
    RwTextureDestroy(cube);
}

struct TangentRow {
    const char* name;
    uint32_t pixelShader;
    uint32_t kind;
    bool tangents;
};

class MatFXD3D9Tangents : public testing::TestWithParam<TangentRow> {};

// Tangents take extra room in each vertex, so they are requested only when a bump effect and the
// shaders that read them are both present.
TEST_P(MatFXD3D9Tangents, AskedOnlyForBumpMapsWithPixelShader11) {
    const TangentRow& row = GetParam();
    Scene scene;
    ASSERT_TRUE(scene.Start(Caps(8, true, true, row.pixelShader)));
    RwTexture* texture = SolidTexture("base", 0x80808080, true);
    RpMaterial* material = scene.Material(texture);
    RpMatFXMaterialSetEffectKind(material, row.kind);
    RpAtomic* atomic = scene.Cube(material, Prelit);
    // The instance flags are chosen while the geometry is instanced, which the first render brings
    // about, so the draws themselves are ignored.
    scene.Render(atomic);
    EXPECT_EQ((RpD3D9GeometryGetInstanceFlags(atomic->geometry) & RwD3D9InstanceFlagTangents) != 0, row.tangents);
    RwTextureDestroy(texture);
}

// Env11 shows that shader support alone does not ask for tangents, and Bump10 that a bump effect
// alone does not either.
INSTANTIATE_TEST_SUITE_P(Rows, MatFXD3D9Tangents,
                         testing::Values(TangentRow{"Bump11", 0x0101, rpMATFXEFFECTBUMPMAP, true},
                                         TangentRow{"BumpEnv11", 0x0101, rpMATFXEFFECTBUMPENVMAP, true},
                                         TangentRow{"Env11", 0x0101, rpMATFXEFFECTENVMAP, false},
                                         TangentRow{"Bump10", 0x0100, rpMATFXEFFECTBUMPMAP, false}),
                         [](const testing::TestParamInfo<TangentRow>& info) { return info.param.name; });

}  // namespace
