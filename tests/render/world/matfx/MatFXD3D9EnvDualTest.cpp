// The environment-map and dual-texture passes: their routes by coefficient,
// translucency, capabilities and validation, on the recording back end with
// the capabilities switched per row.
#include "MatFXD3D9Scene.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/world/matfx/MatFXD3D9.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpMaterial.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace D3D9;
using namespace MatFXD3D9Test;

// Renders one cube with an environment-map or dual-texture material through a recording device and
// checks the recorded draws against a table row or a fixture's expectations. A test starts the
// scene with chosen capabilities first, then makes textures and material, renders, and reads both
// the state captured with a draw and the state cache left afterwards. The parameterised tests
// cover the choice between one and two passes. The validation tests set the pass count the device
// reports and render the same atomic twice, so that what the first frame learned shows in the
// second.
constexpr uint32_t Prelit = rpGEOMETRYTEXTURED | rpGEOMETRYNORMALS | rpGEOMETRYPRELIT;

// One environment-map case: the inputs configure device and material, and the rest is compared
// with the recording. `draws` must be at least 1, because the test reads draws[0] once the count
// matches.
struct EnvRow {
    const char* name;
    AdapterProfile caps;
    // Judged as a byte, round(coefficient * 255) & 0xFF, which wraps: 1.0 gives 255, but 256 / 255
    // gives 256 and so 0, and that row expects the same single plain draw as a coefficient of
    // zero.
    float coefficient;
    bool base;         // the material has a texture
    bool envAlpha;     // the environment texture has alpha
    uint8_t alpha;     // the material colour's alpha
    // Decides the route of a translucent material: with alpha 128 and full coefficient the rows
    // expect two passes when this is false and one when it is true.
    bool frameBufferAlpha;
    // Expected.
    size_t draws;
    int shader;  // 0 none, else 2 or 3
    uint32_t validations;
};

class MatFXD3D9EnvMap : public testing::TestWithParam<EnvRow> {};

TEST_P(MatFXD3D9EnvMap, TakesItsRoute) {
    const EnvRow& row = GetParam();
    Scene scene;
    ASSERT_TRUE(scene.Start(row.caps));
    RwTexture* base = row.base ? SolidTexture("base", 0xFF806040, false) : nullptr;
    RwTexture* env = SolidTexture("env", 0x80C0C0FF, row.envAlpha);
    RpMaterial* material = scene.Material(base);
    material->color.alpha = row.alpha;
    RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTENVMAP);
    RpMatFXMaterialSetEnvTexture(material, env);
    RpMatFXMaterialSetEnvCoefficient(material, row.coefficient);
    RpMatFXMaterialSetEnvFrameBufferAlpha(material, row.frameBufferAlpha);
    const std::vector<DrawState> draws = scene.Render(scene.Cube(material, Prelit));
    ASSERT_EQ(draws.size(), row.draws);
    EXPECT_EQ(scene.Device().Log().CountOf(Call::ValidateDevice), row.validations);
    const DrawState& first = draws[0];
    // Rows number the shaders from 1 while ShaderId takes an index from 0, so shader 2 is looked
    // up as index 1.
    EXPECT_EQ(first.pixelShader, row.shader ? ShaderId(row.shader - 1) : 0u);
    if (row.shader) {
        const std::vector<float>& constants = scene.Device().State().pixelShaderConstants;
        ASSERT_GE(constants.size(), 4u);
        // The coefficient travels in the fourth component of the first constant register, hence
        // the size check before it.
        EXPECT_FLOAT_EQ(constants[3], row.coefficient);
        // With a base texture the environment moves up to stage 1; without one it takes stage 0.
        EXPECT_EQ(first.textures[row.base ? 1 : 0], TextureId(env));
    }
    if (row.draws == 2) {
        // The additive pass: the environment on stage 0, source alpha onto one, no lighting or z writes.
        const DrawState& second = draws[1];
        EXPECT_EQ(second.textures[0], TextureId(env));
        EXPECT_EQ(second.Render(D3DRS_SRCBLEND), uint32_t(D3DBLEND_SRCALPHA));
        EXPECT_EQ(second.Render(D3DRS_DESTBLEND), uint32_t(D3DBLEND_ONE));
        EXPECT_EQ(second.Render(D3DRS_ZWRITEENABLE), 0u);
        EXPECT_EQ(second.Render(D3DRS_LIGHTING), 0u);
        EXPECT_EQ(second.Stage(0, D3DTSS_TEXCOORDINDEX), uint32_t(D3DTSS_TCI_CAMERASPACENORMAL));
        // Repeats the byte conversion: 0.5 * 255 is 127.5, which lround takes away from zero to
        // 128, so the texture factor expected below is 0x80808080.
        const uint32_t k = uint32_t(std::lround(row.coefficient * 255)) & 0xFF;
        if (k < 255) {
            EXPECT_EQ(second.Render(D3DRS_TEXTUREFACTOR), k * 0x01010101u);
            EXPECT_EQ(second.Stage(0, D3DTSS_COLOROP), uint32_t(D3DTOP_MODULATE));
            EXPECT_EQ(second.Stage(0, D3DTSS_COLORARG2), uint32_t(D3DTA_TFACTOR));
        } else {
            // Full strength needs no scaling, so the factor drops out; the translucent row, with k
            // = 255, comes here.
            EXPECT_EQ(second.Stage(0, D3DTSS_COLOROP), uint32_t(D3DTOP_SELECTARG1));
        }
        // Starts at 9, which is not the expected value, so a getter that wrote nothing would fail
        // the check.
        uint32_t index = 9;
        RwD3D9GetTextureStageStateCached(0, D3DTSS_TEXCOORDINDEX, &index);
        EXPECT_EQ(index, 0u) << "stage 0 reads its own coordinates again";
    }
    if (base)
        RwTextureDestroy(base);
    RwTextureDestroy(env);
}

// The first two profiles differ only in the multiply-add flag, and the last two only in the final
// argument, so rows that share the other inputs show the effect of a single capability.
const AdapterProfile NoMultiplyAdd = Caps(8, false, true, 0);
const AdapterProfile MultiplyAdd = Caps(8, true, true, 0);
const AdapterProfile Shaders = Caps(8, true, true, 0x0101);

// Validation is expected only at k = 255 with a base texture and a single pass. Row names become
// test names, so they must stay unique and free of spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Rows, MatFXD3D9EnvMap,
    testing::Values(EnvRow{"ZeroCoefficientIsPlain", NoMultiplyAdd, 0.0f, true, false, 255, false, 1, 0, 0},
                    EnvRow{"KOf256IsPlain", NoMultiplyAdd, 256.0f / 255.0f, true, false, 255, false, 1, 0, 0},
                    EnvRow{"KOf512IsPlain", MultiplyAdd, 512.0f / 255.0f, true, false, 255, false, 1, 0, 0},
                    EnvRow{"FullAddsOnStage1AfterOneValidation", NoMultiplyAdd, 1.0f, true, false, 255, false, 1, 0, 1},
                    EnvRow{"HalfWithoutMultiplyAddTakesTwoPasses", NoMultiplyAdd, 0.5f, true, false, 255, false, 2, 0,
                           0},
                    EnvRow{"HalfWithMultiplyAddIsOnePass", MultiplyAdd, 0.5f, true, false, 255, false, 1, 0, 0},
                    EnvRow{"FullWithoutBaseIsOnePass", NoMultiplyAdd, 1.0f, false, false, 255, false, 1, 0, 0},
                    EnvRow{"TranslucentTakesTwoPasses", MultiplyAdd, 1.0f, true, false, 128, false, 2, 0, 0},
                    EnvRow{"FrameBufferAlphaKeepsOnePass", MultiplyAdd, 1.0f, true, false, 128, true, 1, 0, 1},
                    EnvRow{"EnvAlphaWithBaseTakesShader2", Shaders, 0.75f, true, true, 255, false, 1, 2, 0},
                    EnvRow{"EnvAlphaWithoutBaseTakesShader3", Shaders, 0.75f, false, true, 255, false, 1, 3, 0},
                    EnvRow{"EnvAlphaWithoutShadersTakesTwoPasses", MultiplyAdd, 0.75f, true, true, 255, false, 2, 0,
                           0}),
    [](const testing::TestParamInfo<EnvRow>& info) { return info.param.name; });

class MatFXD3D9EnvValidation : public testing::Test {
protected:
    // Two frames of a fully reflective cube with a base on a device without multiply-add.
    std::vector<size_t> TwoFrames(DWORD passes) {
        // EXPECT is used because the ASSERT macros return without a value and cannot be used in a
        // function that returns a vector.
        EXPECT_TRUE(scene.Start(Caps(8, false, true, 0)));
        // The call itself succeeds in both tests; only the reported number of passes differs.
        scene.Device().SetValidation(D3D_OK, passes);
        RwTexture* base = SolidTexture("base", 0xFF806040, false);
        RwTexture* env = SolidTexture("env", 0xFFC0C0FF, false);
        RpMaterial* material = scene.Material(base);
        RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTENVMAP);
        RpMatFXMaterialSetEnvTexture(material, env);
        RpMatFXMaterialSetEnvCoefficient(material, 1.0f);
        RpAtomic* atomic = scene.Cube(material, Prelit);
        std::vector<size_t> counts;
        std::vector<DrawState> draws = scene.Render(atomic);
        counts.push_back(draws.size());
        // A failed EXPECT does not stop the function, so an empty recording has to be kept away
        // from draws[0].
        if (!draws.empty()) {
            EXPECT_EQ(draws[0].textures[1], TextureId(env));
            EXPECT_EQ(draws[0].Stage(1, D3DTSS_COLOROP), uint32_t(D3DTOP_ADD));
            EXPECT_EQ(draws[0].Stage(1, D3DTSS_COLORARG1), uint32_t(D3DTA_TEXTURE));
            EXPECT_EQ(draws[0].Stage(1, D3DTSS_COLORARG2), uint32_t(D3DTA_CURRENT));
        }
        // Nothing is set up again, so a different count here can come only from state kept since
        // the first frame.
        counts.push_back(scene.Render(atomic).size());
        validations = scene.Device().Log().CountOf(Call::ValidateDevice);
        RwTextureDestroy(base);
        RwTextureDestroy(env);
        return counts;
    }

    Scene scene;
    uint64_t validations = 0;
};

TEST_F(MatFXD3D9EnvValidation, OnePassKeepsTheSinglePass) {
    EXPECT_EQ(TwoFrames(1), (std::vector<size_t>{1, 1}));
    EXPECT_EQ(validations, 0u) << "only the first frame asked";
    EXPECT_TRUE(RpMatFXD3D9GetState().envSinglePassValidated);
    EXPECT_FALSE(RpMatFXD3D9GetState().envValidationPending);
}

// The first frame is still drawn in one pass although the device reports two; the answer takes
// effect from the next frame.
TEST_F(MatFXD3D9EnvValidation, TwoPassesDrawOnceThenTurnToTwoPasses) {
    EXPECT_EQ(TwoFrames(2), (std::vector<size_t>{1, 2}));
    EXPECT_FALSE(RpMatFXD3D9GetState().envSinglePassValidated);
}

// One dual-texture case. The blend modes are compared unconverted with the device's render states,
// so they are D3DBLEND numbers: 9 and 1 give source * destination, 2 and 2 add, 5 and 6 blend by
// source alpha.
struct DualRow {
    const char* name;
    AdapterProfile caps;
    uint32_t source;
    uint32_t destination;
    bool base;
    bool secondSet;
    // Expected.
    size_t draws;
};

class MatFXD3D9Dual : public testing::TestWithParam<DualRow> {
protected:
    // Hands the dual texture back through `dual`, which the caller must destroy after taking its
    // id; the base stays in the fixture for TearDown. Checks use EXPECT because the function
    // returns a value.
    std::vector<DrawState> Draw(const DualRow& row, RwTexture*& dual, bool fog) {
        EXPECT_TRUE(scene.Start(row.caps));
        base = row.base ? SolidTexture("base", 0xFF806040, false) : nullptr;
        dual = SolidTexture("dual", 0x80FFFFFF, true);
        RpMaterial* material = scene.Material(base);
        RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTDUAL);
        RpMatFXMaterialSetDualTexture(material, dual);
        RpMatFXMaterialSetDualBlendModes(material, row.source, row.destination);
        RpAtomic* atomic = scene.Cube(material, Prelit | (row.secondSet ? uint32_t(rpGEOMETRYTEXTURED2) : 0u));
        // These go through the cache after Start and before the render, giving the second pass
        // known values to change and put back. The fog colour is a distinctive one, so black,
        // white and untouched can be told apart.
        RwD3D9SetRenderStateCached(D3DRS_ALPHATESTENABLE, 1);
        RwD3D9SetRenderStateCached(D3DRS_FOGENABLE, fog ? 1 : 0);
        RwD3D9SetRenderStateCached(D3DRS_FOGCOLOR, 0xFF123456);
        return scene.Render(atomic);
    }
    void TearDown() override {
        if (base)
            RwTextureDestroy(base);
    }

    Scene scene;
    RwTexture* base = nullptr;
};

TEST_P(MatFXD3D9Dual, TakesItsRoute) {
    const DualRow& row = GetParam();
    RwTexture* dual = nullptr;
    const std::vector<DrawState> draws = Draw(row, dual, true);
    ASSERT_EQ(draws.size(), row.draws);
    const uint32_t dualId = TextureId(dual);
    if (row.draws == 1) {
        const uint32_t stage = row.base ? 1 : 0;
        EXPECT_EQ(draws[0].textures[stage], dualId);
        if (stage == 1) {
            EXPECT_EQ(draws[0].Stage(1, D3DTSS_TEXCOORDINDEX), row.secondSet ? 1u : 0u);
        }
        // Stage 1 must read set 1 again even when the draw itself used set 0; the starting 9
        // exposes a getter that wrote nothing.
        uint32_t index = 9;
        RwD3D9GetTextureStageStateCached(1, D3DTSS_TEXCOORDINDEX, &index);
        EXPECT_EQ(index, 1u);
    } else {
        const DrawState& second = draws[1];
        EXPECT_EQ(draws[0].textures[0], row.base ? TextureId(base) : 0u);
        EXPECT_EQ(second.textures[0], dualId);
        EXPECT_EQ(second.Render(D3DRS_SRCBLEND), row.source);
        EXPECT_EQ(second.Render(D3DRS_DESTBLEND), row.destination);
        EXPECT_EQ(second.Render(D3DRS_ZWRITEENABLE), 0u);
        EXPECT_EQ(second.Stage(0, D3DTSS_TEXCOORDINDEX), row.secondSet ? 1u : 0u);
        // The pairs whose result is a product with the frame: 9/1 is s * d, 1/3 is d * s, and 9/3
        // is the sum of both, so 0.5 over 0.5 gives 0.25 + 0.25 = 0.5.
        const bool multiplies = (row.source == 9 && row.destination == 1) ||
                                (row.source == 1 && row.destination == 3) ||
                                (row.source == 9 && row.destination == 3);
        EXPECT_EQ(second.Render(D3DRS_ALPHATESTENABLE), multiplies ? 0u : 1u);
        // Fog pulls the second pass towards a colour, which must suit the blend: black adds
        // nothing when the destination factor is one, white leaves the frame as it is under 9/1,
        // and other pairs such as 5/6 keep the scene's colour.
        uint32_t fogColour = row.destination == 2 ? 0 : 0xFF123456;
        if (row.destination != 2 && (row.source == 9 || row.destination == 3))
            fogColour = 0xFFFFFFFF;
        EXPECT_EQ(second.Render(D3DRS_FOGCOLOR), fogColour);
        uint32_t value = 0;
        RwD3D9GetRenderStateCached(D3DRS_FOGCOLOR, &value);
        EXPECT_EQ(value, 0xFF123456u) << "restored";
        RwD3D9GetRenderStateCached(D3DRS_ALPHATESTENABLE, &value);
        EXPECT_EQ(value, multiplies ? 0u : 1u) << "alpha testing stays off after the multiplying pairs";
    }
    RwTextureDestroy(dual);
}

const AdapterProfile TwoStages = Caps(2, false, false, 0);
const AdapterProfile ThreeStages = Caps(3, true, true, 0);
// Differs from MultiplyAdd above only by the extra last argument, which sends the 9/1 rows to two
// passes despite eight stages.
const AdapterProfile SingleTexture = Caps(8, true, true, 0, 1);

// The same pair appears on weaker and stronger profiles to show what costs the second pass: 5/6
// takes two passes on TwoStages but one on ThreeStages, and one on TwoStages when there is no
// base. The pair 4/4 takes two even on ThreeStages.
INSTANTIATE_TEST_SUITE_P(
    Rows, MatFXD3D9Dual,
    testing::Values(DualRow{"MultiplyOnePass", TwoStages, 9, 1, true, false, 1},
                    DualRow{"MultiplyWithSecondSet", TwoStages, 9, 1, true, true, 1},
                    DualRow{"MultiplyWithoutMultiTexture", SingleTexture, 9, 1, true, false, 2},
                    DualRow{"MultiplyWithoutMultiTextureSecondSet", SingleTexture, 9, 1, true, true, 2},
                    DualRow{"BlendOnTwoStagesTakesTwoPasses", TwoStages, 5, 6, true, false, 2},
                    DualRow{"BlendOnThreeStages", ThreeStages, 5, 6, true, false, 1},
                    DualRow{"BlendWithoutBase", TwoStages, 5, 6, false, false, 1},
                    DualRow{"AddWithoutMultiplyAdd", TwoStages, 2, 2, true, false, 2},
                    DualRow{"AddWithMultiplyAdd", ThreeStages, 2, 2, true, false, 1},
                    DualRow{"MultiplyTwiceWithoutModulate2x", TwoStages, 9, 3, true, false, 2},
                    DualRow{"MultiplyTwice", ThreeStages, 9, 3, true, false, 1},
                    DualRow{"UnknownPair", ThreeStages, 4, 4, true, false, 2}),
    [](const testing::TestParamInfo<DualRow>& info) { return info.param.name; });

TEST(MatFXD3D9DualValidation, AFailedMultiplyTwiceGivesUpModulate2xForGood) {
    Scene scene;
    ASSERT_TRUE(scene.Start(Caps(3, true, true, 0)));
    // Two reported passes count as a refusal here. Unlike the environment map, the dual route
    // reacts within the same frame, so the first render already has two draws.
    scene.Device().SetValidation(D3D_OK, 2);
    RwTexture* base = SolidTexture("base", 0xFF806040, false);
    RwTexture* dual = SolidTexture("dual", 0xFF808080, false);
    RpMaterial* material = scene.Material(base);
    RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTDUAL);
    RpMatFXMaterialSetDualTexture(material, dual);
    RpMatFXMaterialSetDualBlendModes(material, 9, 3);
    RpAtomic* atomic = scene.Cube(material, Prelit);
    std::vector<DrawState> draws = scene.Render(atomic);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].textures[1], 0u) << "stage 1 unbound for the first pass";
    EXPECT_EQ(draws[0].Stage(1, D3DTSS_COLOROP), uint32_t(D3DTOP_DISABLE));
    EXPECT_FALSE(RpMatFXD3D9GetState().modulate2x);
    EXPECT_FALSE(RpMatFXD3D9GetState().dualValidationPending);
    // The second frame goes straight to two passes, and the count below shows that it did not
    // validate again.
    EXPECT_EQ(scene.Render(atomic).size(), 2u);
    EXPECT_EQ(scene.Device().Log().CountOf(Call::ValidateDevice), 0u);
    RwTextureDestroy(base);
    RwTextureDestroy(dual);
}

}  // namespace
