// The water's display services and the occlusion effect: the ice
// reflections' target follows its render option, the shore waves' texture
// offsets follow the shore-wave key frames only when the time changes, and
// the fixed-function pipeline draws no occlusion.
#include "DisplayEngine.h"
#include "display/OcclusionEffect.h"
#include "display/RenderOptions.h"
#include "display/water/WaterIceReflections.h"
#include "display/water/WaterShoreWaves.h"
#include "logic/glue/TerrainWaterPropsMgr.h"
#include "platform/devices/d3d9/recording/CallLog.h"
#include "render/core/RwCamera.h"
#include "render/core/RwRaster.h"
#include "render/ext/Effect.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using ED::CWaterShoreWaves;
using Offsets = CWaterShoreWaves::Offsets;

// The starting profile raised to vertex and pixel shader 1.1 with 256 vertex constants, enough for
// the effects to leave the fixed-function pipeline.
D3D9::AdapterProfile ShaderProfile() {
    D3D9::AdapterProfile profile = D3D9::StartingProfile();
    profile.caps.VertexShaderVersion = 0xFFFE0101;
    profile.caps.PixelShaderVersion = 0xFFFF0101;
    profile.caps.MaxVertexShaderConst = 256;
    return profile;
}

// Water settings whose shore wave 1 has the keys {pos, alpha, scale}.
GGlue::CWaterDisplayTable Water(std::vector<GGlue::CShoreWaveKeyFrame> keys, float period) {
    GGlue::CWaterDisplayTable water;
    // Entry 0 keeps its defaults; the shore waves read entry 1, so two entries are the least that
    // works.
    water.shoreWaves.resize(2);
    water.shoreWaves[1].animDuration = period;
    water.shoreWaves[1].keyFrames = std::move(keys);
    return water;
}

// Compares with a small tolerance because the offsets contain blended values and reciprocals such
// as 1 / 1.5.
void ExpectOffsets(const Offsets& actual, const Offsets& expected) {
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "offset " << i;
}

// The expected offsets are two sets of four: 0, position, alpha and the reciprocal of the scale.
struct SOffsetCase {
    const char* name;
    std::vector<GGlue::CShoreWaveKeyFrame> keys;
    float period;
    float time;
    Offsets expected;
};

class ShoreWaveOffsets : public testing::TestWithParam<SOffsetCase> {};

TEST_P(ShoreWaveOffsets, BlendTheKeysOfTheTime) {
    const SOffsetCase& c = GetParam();
    Offsets offsets{};
    ASSERT_TRUE(CWaterShoreWaves::ComputeOffsets(Water(c.keys, c.period), c.time, offsets));
    ExpectOffsets(offsets, c.expected);
}

// The key position is time / period * number of keys. With four keys over 4 s, 1 s lands on key 1,
// and the second set, half the keys further on, lands on key 3. With two keys it lands halfway
// between them: scale 1.5 gives 1 / 1.5, and the second set wraps round to the first key and
// blends to the same values.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShoreWaveOffsets,
    testing::Values(
        // One key: both sets are that key whatever the time.
        SOffsetCase{"OneKeyGivesBothSetsThatKey", {{0.3f, 0.7f, 2.0f}}, 4.0f, 1.7f,
                    {0.0f, 0.3f, 0.7f, 0.5f, 0.0f, 0.3f, 0.7f, 0.5f}},
        // Two keys over 4 s: at 1 s t = 0.5, the second set starts one key later.
        SOffsetCase{"TwoKeysHalfWay", {{0.0f, 0.0f, 1.0f}, {1.0f, 0.5f, 2.0f}}, 4.0f, 1.0f,
                    {0.0f, 0.5f, 0.25f, 1.0f / 1.5f, 0.0f, 0.5f, 0.25f, 1.0f / 1.5f}},
        SOffsetCase{"FourKeysSecondSetHalfTheKeysOn",
                    {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {2.0f, 0.0f, 1.0f}, {3.0f, 0.0f, 1.0f}}, 4.0f, 1.0f,
                    {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 3.0f, 0.0f, 1.0f}},
        // A period of 0 counts as 1; a blended scale below 0.1 becomes 0.1.
        SOffsetCase{"PeriodZeroAndTinyScale", {{0.0f, 0.0f, 0.01f}, {1.0f, 1.0f, 0.01f}}, 0.0f, 0.25f,
                    {0.0f, 0.5f, 0.5f, 10.0f, 0.0f, 0.5f, 0.5f, 10.0f}}),
    [](const testing::TestParamInfo<SOffsetCase>& info) { return std::string(info.param.name); });

TEST(ShoreWaveOffsets, WithoutShoreWaveOneOrItsKeysNothingIsComputed) {
    Offsets offsets{};
    // A marker value: still finding 7 at the end proves that a failed computation leaves the
    // caller's offsets untouched.
    offsets[1] = 7.0f;
    GGlue::CWaterDisplayTable onlyEntryZero;
    onlyEntryZero.shoreWaves.resize(1);
    EXPECT_FALSE(CWaterShoreWaves::ComputeOffsets(onlyEntryZero, 1.0f, offsets));
    EXPECT_FALSE(CWaterShoreWaves::ComputeOffsets(Water({}, 1.0f), 1.0f, offsets));
    EXPECT_EQ(offsets[1], 7.0f);
}

TEST(ShoreWaves, TheSameTimeTwiceLeavesTheOffsetsAndANewTimeRecomputesThem) {
    GGlue::CWaterDisplayTable water = Water({{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}}, 2.0f);
    // Without an engine there is no effect to begin, yet the offsets are still computed, so their
    // timing can be tested alone.
    CWaterShoreWaves waves(&water, nullptr);
    EXPECT_TRUE(waves.IsDirty());
    waves.SetTime(0.5f);
    EXPECT_FALSE(waves.Begin()) << "no effect without an engine";
    // SetTime only marks the offsets as outdated; Begin recomputes them and clears the mark, even
    // when it returns false.
    EXPECT_FALSE(waves.IsDirty());
    EXPECT_FLOAT_EQ(waves.GetOffsets()[1], 0.5f);
    // The waves keep a pointer to the settings, so this edit would show up at once if the offsets
    // were recomputed.
    water.shoreWaves[1].keyFrames[1].pos = 3.0f;
    waves.SetTime(0.5f);
    EXPECT_FALSE(waves.IsDirty());
    waves.Begin();
    EXPECT_FLOAT_EQ(waves.GetOffsets()[1], 0.5f) << "the same time keeps the offsets";
    waves.SetTime(0.75f);
    waves.Begin();
    // At 0.75 s of a 2 s period with two keys the blend is 0.75, and 0.75 * 3 = 2.25 shows that
    // the edited key is now used.
    EXPECT_FLOAT_EQ(waves.GetOffsets()[1], 2.25f);
}

// The engine started as the game starts it, on the recording back end.
class WaterEffectsEngine : public testing::Test {
protected:
    // The profile is chosen at construction because the engine is a member built with it; a
    // derived fixture passes its own.
    explicit WaterEffectsEngine(const D3D9::AdapterProfile& profile = D3D9::StartingProfile())
        : m_engine(D3D9::BackEnd::Recording, 64, 48, profile) {}
    void SetUp() override { ASSERT_TRUE(m_engine.Start()); }
    // Adds up all four kinds of draw call, so a comparison of before and after does not depend on
    // which one an effect uses.
    uint64_t Draws() {
        const D3D9::CCallLog& log = m_engine.Device().Log();
        return log.CountOf(D3D9::Call::DrawPrimitive) + log.CountOf(D3D9::Call::DrawPrimitiveUP) +
               log.CountOf(D3D9::Call::DrawIndexedPrimitive) + log.CountOf(D3D9::Call::DrawIndexedPrimitiveUP);
    }

    DisplayTest::CDisplayEngine m_engine;
};

TEST_F(WaterEffectsEngine, ShoreWavesBeginTheirEffectWithThePoolAndTheOffsets) {
    const GGlue::CWaterDisplayTable water = Water({{0.25f, 0.5f, 2.0f}}, 4.0f);
    CWaterShoreWaves waves(&water, m_engine.Engine());
    EXPECT_NE(waves.GetPool(), nullptr);
    waves.SetTime(1.0f);
    ASSERT_TRUE(waves.Begin()) << m_engine.LogText();
    waves.End();
    QNRw::CEffect* effect = m_engine.Engine()->effects->GetHandle("LandscapeWaterShoreWave").Get();
    ASSERT_NE(effect, nullptr);
    QNRw::CEffectParamHandle handle;
    const D3DX9::D3DXHANDLE parameter = handle.Resolve(effect, "g_TexOffsets");
    ASSERT_NE(parameter, nullptr);
    Offsets sent{};
    // Reads the parameter back from the effect itself, which shows that Begin passed the offsets
    // on and did not just compute them. A result of 0 or more is a success code.
    ASSERT_GE(effect->GetD3DXEffect()->GetFloatArray(parameter, sent.data(), 8), 0);
    ExpectOffsets(sent, {0.0f, 0.25f, 0.5f, 0.5f, 0.0f, 0.25f, 0.5f, 0.5f});
}

TEST_F(WaterEffectsEngine, TheFixedFunctionPipelineDrawsNoOcclusion) {
    ASSERT_TRUE(m_engine.Engine()->effects->UsesFixedFunction());
    std::unique_ptr<ED::IOcclusionEffect> occlusion(ED::CreateOcclusionEffect(m_engine.Engine()));
    EXPECT_NE(dynamic_cast<ED::COcclusionEffectNop*>(occlusion.get()), nullptr);
    // Taken after the effect has been created, so that only the draws of Render are compared.
    const uint64_t before = Draws();
    occlusion->Render();
    EXPECT_EQ(Draws(), before);
}

TEST_F(WaterEffectsEngine, WithoutShadersIceReflectionsHaveNoTarget) {
    ED::CRenderOptions options;
    ED::CWaterIceReflections reflections(&options);
    // The options are left at their defaults here: without shaders the level is 0 whatever they
    // hold.
    EXPECT_EQ(reflections.GetLevel(), 0);
    EXPECT_EQ(reflections.GetRaster(), nullptr);
    EXPECT_EQ(reflections.GetCamera(), nullptr);
}

class ShaderWaterEffects : public WaterEffectsEngine {
protected:
    ShaderWaterEffects() : WaterEffectsEngine(ShaderProfile()) {}
};

TEST_F(ShaderWaterEffects, IceReflectionsFollowTheirOption) {
    ASSERT_FALSE(m_engine.Engine()->effects->UsesFixedFunction());
    ED::CRenderOptions options;
    // Set before the reflections are built, so they start switched off and have to create their
    // target later.
    options.SetUserOption(ED::CRenderOptions::IceReflections, 0);
    ED::CWaterIceReflections reflections(&options);
    EXPECT_EQ(reflections.GetLevel(), 0);
    EXPECT_EQ(reflections.GetRaster(), nullptr);
    EXPECT_EQ(reflections.GetCamera(), nullptr);
    // Going 2, 1, 2 makes the target shrink and grow again. No update is called in between:
    // setting the option is enough to replace the raster.
    for (const auto& [level, size] : {std::pair{2, 1024}, std::pair{1, 512}, std::pair{2, 1024}}) {
        options.SetUserOption(ED::CRenderOptions::IceReflections, level);
        EXPECT_EQ(reflections.GetLevel(), level);
        ASSERT_NE(reflections.GetRaster(), nullptr);
        EXPECT_EQ(reflections.GetRaster()->width, size);
        EXPECT_EQ(reflections.GetRaster()->height, size);
        ASSERT_NE(reflections.GetCamera(), nullptr);
        // The camera must draw into the current raster; after a change of size a stale frame
        // buffer would show up here.
        EXPECT_EQ(reflections.GetCamera()->frameBuffer, reflections.GetRaster());
    }
    // Back at 0 both camera and raster are given up, not just left unused.
    options.SetUserOption(ED::CRenderOptions::IceReflections, 0);
    EXPECT_EQ(reflections.GetRaster(), nullptr);
    EXPECT_EQ(reflections.GetCamera(), nullptr);
}

TEST_F(ShaderWaterEffects, TheOcclusionEffectDrawsOneScreenQuad) {
    std::unique_ptr<ED::IOcclusionEffect> occlusion(ED::CreateOcclusionEffect(m_engine.Engine()));
    ASSERT_NE(dynamic_cast<ED::COcclusionEffect*>(occlusion.get()), nullptr);
    const uint64_t before = Draws();
    occlusion->Render();
    // Exactly one more draw than before: the whole effect is a single call.
    EXPECT_EQ(Draws(), before + 1) << m_engine.LogText();
}

}  // namespace
