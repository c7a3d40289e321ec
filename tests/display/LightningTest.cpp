// Lightning strikes: the bolt is built from whatever pieces its list holds
// and never past it, reaches its top or its quad limit, and a strike's end
// gives the light back the colours it has of itself, also when strikes overlap.
#include "display/Light.h"
#include "display/RenderSettings.h"
#include "display/effects/DisplayOnlyEffect.h"
#include "display/weather/DisplayEffectLightning.h"
#include "display/weather/LightningBolt.h"
#include "display/weather/LightningLight.h"
#include "display/weather/WeatherRandom.h"
#include "logic/interfaces/DisplayEntityProps.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using GD::CDisplayEffectLightning;
using GD::CLightningBolt;
using Pieces = std::vector<CLightningBolt::SPiece>;

// A light whose own colours are those of the gfx set in force.
class CFakeLight final : public GD::ILightningLight {
public:
    void GetColors(float ambient[4], float directional[4]) const override {
        for (int i = 0; i < 4; ++i) {
            ambient[i] = m_ambient[i];
            directional[i] = m_directional[i];
        }
    }
    void SetDirectionalColor(const float color[4]) override {
        for (int i = 0; i < 4; ++i)
            m_directional[i] = color[i];
    }
    // Puts the colours of the moment back, not a saved copy, so a change to `own` during a strike
    // shows once the strike ends.
    void ApplyOwnColors() override { m_directional = own; }

    std::array<float, 4> own{0.6f, 0.55f, 0.5f, 1.0f};
    std::array<float, 4> m_ambient{0.3f, 0.3f, 0.3f, 1.0f};
    // Initialised from `own`, which has to be declared above it because members are set up in
    // declaration order.
    std::array<float, 4> m_directional = own;
};

// Pieces four times as high as they are wide, so their height is the longer side that sets the
// scale.
Pieces Tall(size_t count) {
    return Pieces(count, CLightningBolt::SPiece{64.0f, 256.0f});
}

struct SListCase {
    const char* name;
    size_t count;
};

class LightningBoltList : public testing::TestWithParam<SListCase> {};

TEST_P(LightningBoltList, PicksOnlyPiecesOfTheListAndReachesTheTop) {
    const Pieces pieces = Tall(GetParam().count);
    // Which pieces are picked depends on the random seed, so twenty fixed seeds give varied bolts
    // while each failure can still be repeated.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        GD::SeedWeatherRandom(seed);
        CLightningBolt bolt;
        bolt.Build(pieces);
        ASSERT_FALSE(bolt.GetQuads().empty());
        ASSERT_LE(bolt.GetQuads().size(), CLightningBolt::MaxQuads);
        float top = 0.0f;
        for (const CLightningBolt::SQuad& quad : bolt.GetQuads()) {
            ASSERT_LT(quad.piece, pieces.size());
            EXPECT_LT(quad.bottom, quad.top);
            EXPECT_LT(quad.left, quad.right);
            top = std::max(top, quad.top);
        }
        EXPECT_GE(top, CLightningBolt::Top) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, LightningBoltList,
                         testing::Values(SListCase{"One", 1}, SListCase{"Three", 3}, SListCase{"Five", 5},
                                         SListCase{"Eight", 8}),
                         [](const testing::TestParamInfo<SListCase>& info) { return std::string(info.param.name); });

TEST(LightningBolt, AnEmptyListBuildsNoBolt) {
    CLightningBolt bolt;
    bolt.Build({});
    EXPECT_TRUE(bolt.GetQuads().empty());
}

// At the scale of the first trunk piece in the next test, 500 for the longer side, a piece of 4096
// by 1 rises only about 0.12. The quads therefore run out long before the top is reached, and the
// limit is what ends the build.
TEST(LightningBolt, FlatPiecesStopAtTheQuadLimit) {
    GD::SeedWeatherRandom(3);
    CLightningBolt bolt;
    bolt.Build(Pieces(5, CLightningBolt::SPiece{4096.0f, 1.0f}));
    EXPECT_EQ(bolt.GetQuads().size(), CLightningBolt::MaxQuads);
}

// The longer side, 256, becomes 500, so the width of 64 becomes 64 * 500 / 256 = 125.
TEST(LightningBolt, TheTrunkStartsAtTheGroundAndPiecesAreScaledByTheirLongerSide) {
    GD::SeedWeatherRandom(5);
    CLightningBolt bolt;
    bolt.Build(Tall(5));
    const CLightningBolt::SQuad& first = bolt.GetQuads().front();
    EXPECT_FLOAT_EQ(first.bottom, 0.0f);
    EXPECT_FLOAT_EQ(first.top, 500.0f);
    EXPECT_FLOAT_EQ(first.right - first.left, 125.0f);
}

class Lightning : public testing::Test {
protected:
    // Makes a strike that is ready to use. The view, the light and the pieces are set before Init,
    // because the bolt's quads and the saved directional colour can be read as soon as Init
    // returns, without an Update.
    std::unique_ptr<CDisplayEffectLightning> Strike(uint32_t startTurn, const Pieces& pieces) {
        m_sources.push_back(std::make_unique<ED::CEffectDisplay>(3));
        m_sources.back()->SetTime(startTurn, 50);
        m_sources.back()->SetPosition(4200.0f, 6000.0f);
        auto strike = std::make_unique<CDisplayEffectLightning>();
        // The view looks along +y and down, from 3000 in y towards the strike at 6000, with the
        // same x. A bolt facing it has its width along x and a constant y.
        strike->SetViewSource([](GD::SWeatherView& view) {
            view.position = {4200.0f, 3000.0f, 2000.0f};
            view.at = {0.0f, 0.8f, -0.6f};
            return true;
        });
        strike->SetLight(&m_light);
        strike->SetPieces(pieces);
        strike->Init(m_sources.back().get(), m_props);
        return strike;
    }

    ED::CEffectProps m_props;
    CFakeLight m_light;
    // Owns the effect sources given to Init. They are fixture members, so they outlive the
    // strikes, which are locals of the test bodies, and each stays at its address when the vector
    // grows.
    std::vector<std::unique_ptr<ED::CEffectDisplay>> m_sources;
};

TEST_F(Lightning, ThreeTexturesOrNoneBuildWithinTheirList) {
    std::unique_ptr<CDisplayEffectLightning> three = Strike(100, Tall(3));
    EXPECT_GT(three->GetQuadCount(), 0u);
    EXPECT_EQ(three->GetVertices().size(), 4u * three->GetQuadCount());
    std::unique_ptr<CDisplayEffectLightning> none = Strike(100, {});
    EXPECT_EQ(none->GetQuadCount(), 0u);
    none->Update(1, 10.0f);
    none->Render(10.0f);  // nothing to draw
}

TEST_F(Lightning, TheBoltStandsOnTheStrikeFacingTheCamera) {
    std::unique_ptr<CDisplayEffectLightning> strike = Strike(100, Tall(5));
    const RwIm3DVertex& first = strike->GetVertices().front();
    // Across the view (the view runs along +y): the bolt lies in the plane y = 6000.
    for (const RwIm3DVertex& vertex : strike->GetVertices())
        EXPECT_FLOAT_EQ(vertex.objVertex.y, 6000.0f);
    EXPECT_FLOAT_EQ(first.objVertex.z, 0.0f) << "no landscape: the ground is at 0";
}

// At turn 100 and time 10 the expected brightness is sin(60 degrees) * 0.5 + 0.5, about 0.933. As
// a byte that is 237, cut off and not rounded, and it fills all four channels of the vertex
// colour, alpha included.
TEST_F(Lightning, TheFlashDrivesTheDirectionalLightAndTheVertices) {
    std::unique_ptr<CDisplayEffectLightning> strike = Strike(100, Tall(5));
    strike->Update(100, 10.0f);
    const float b = std::sin(3.14159265f / 3.0f) * 0.5f + 0.5f;
    EXPECT_NEAR(m_light.m_directional[0], b, 1e-5f);
    const uint32_t byte = static_cast<uint32_t>(b * 255.0f);
    EXPECT_EQ(strike->GetVertices().front().color, byte << 24 | byte << 16 | byte << 8 | byte);
    for (float t = 10.0f; t < 12.0f; t += 0.01f) {
        const float value = CDisplayEffectLightning::Brightness(t, 100);
        EXPECT_GE(value, 0.1f);
        EXPECT_LE(value, 1.0f);
    }
}

// The first strike saves the light's own colour, but the second starts during the flash and saves
// that. Putting back saved colours at the end would leave the light stuck at a flash value, so the
// test expects the own colours instead, and the ones in force at the end.
TEST_F(Lightning, OverlappingStrikesEndWithTheLightOfTheGfxSet) {
    std::unique_ptr<CDisplayEffectLightning> first = Strike(100, Tall(5));
    EXPECT_FLOAT_EQ(first->GetSavedDirectional()[0], m_light.own[0]);
    first->Update(100, 10.05f);
    std::unique_ptr<CDisplayEffectLightning> second = Strike(101, Tall(5));
    EXPECT_NE(second->GetSavedDirectional()[0], m_light.own[0]) << "the second saved the first's flash";
    second->Update(101, 10.12f);
    first.reset();
    second->Update(102, 10.2f);
    m_light.own = {0.2f, 0.25f, 0.3f, 1.0f};  // meanwhile the gfx set changed
    second.reset();
    EXPECT_EQ(m_light.m_directional, m_light.own);
}

// With the display's light: the gfx set's light comes back when the last
// of two overlapping strikes ends, with gfx sets in use or not.
class LightningWithTheLight : public Lightning, public testing::WithParamInterface<bool> {};

TEST_P(LightningWithTheLight, OverlappingStrikesEndWithTheLightsOwnColours) {
    const bool gfxSets = GetParam();
    ED::CRenderSettingsEx settings;
    ED::CLight light(nullptr, nullptr, &settings);
    const float direction[3] = {1.0f, 0.0f, -1.0f};
    const int32_t ambient[3] = {51, 51, 51}, diffuse[3] = {204, 153, 102};
    // Both branches give the light the same diffuse colour, 204 / 255 = 0.8 in red, once through
    // gfx set 1 and once directly with the sets switched off.
    if (gfxSets) {
        light.SetSetParams(1, 0.0f, 1.0f, direction, ambient, diffuse);
        settings.SetGfxSetTransition(1, 1, 0, 0);
        settings.UpdateGfxSets(9.0f, 0.1f);
    } else {
        settings.SetSwitchBits(ED::SwitchGfxSetsOff);
        light.SetDiffuseColor(diffuse[0], diffuse[1], diffuse[2]);
    }
    const std::array<float, 4> own = light.GetDiffuse();
    ASSERT_NEAR(own[0], 0.8f, 1e-6f);
    // Each strike gets a hold on the light of its own. The effect is handed only a raw pointer to
    // it, so the caller keeps the hold and must let it go after the effect.
    auto strike = [&](uint32_t turn, std::unique_ptr<GD::ILightningLight>& hold) {
        hold = GD::HoldLight(light, &settings);
        m_sources.push_back(std::make_unique<ED::CEffectDisplay>(3));
        m_sources.back()->SetTime(turn, 50);
        auto effect = std::make_unique<CDisplayEffectLightning>();
        effect->SetViewSource({});
        effect->SetLight(hold.get());
        effect->SetPieces(Tall(5));
        effect->Init(m_sources.back().get(), m_props);
        return effect;
    };
    // Declared before the effects, so that if an assertion leaves the test early the effects are
    // still destroyed first.
    std::unique_ptr<GD::ILightningLight> firstHold, secondHold;
    std::unique_ptr<CDisplayEffectLightning> first = strike(100, firstHold);
    // In each step the gfx sets are updated before the strikes, so the flash is written after
    // them.
    settings.UpdateGfxSets(10.05f, 0.05f);
    first->Update(100, 10.05f);
    std::unique_ptr<CDisplayEffectLightning> second = strike(101, secondHold);
    settings.UpdateGfxSets(10.12f, 0.07f);
    first->Update(101, 10.12f);
    second->Update(101, 10.12f);
    // Without a visible flash here the comparison at the end would prove nothing.
    EXPECT_NE(light.GetDiffuse(), own) << "flashing";
    // The first strike and its hold end while the second still has the light. The own colours are
    // expected only after the second pair is gone too.
    first.reset();
    firstHold.reset();
    settings.UpdateGfxSets(10.2f, 0.08f);
    second->Update(102, 10.2f);
    second.reset();
    secondHold.reset();
    EXPECT_EQ(light.GetDiffuse(), own);
}

INSTANTIATE_TEST_SUITE_P(GfxSets, LightningWithTheLight, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "InUse" : "Off");
                         });

}  // namespace
