// The sample "Effects.xml": the rain and the snow read as the weather's display props.
#include "../logic/glue/GlueTestFiles.h"

#include "display/props/WeatherEffectProps.h"
#include "display/weather/DisplayEffectLightning.h"
#include "display/weather/DisplayEffectRain.h"
#include "display/weather/EffectSnow.h"
#include "logic/glue/EffectsPropsMgr.h"
#include "logic/glue/GluePropsMgr.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

namespace {

// Puts configuration text into a test folder and reads it through the real property managers.
class WeatherEffectsData : public GlueTest::ConfigFolder {
protected:
    // An unknown name gives id 0, which is answered with null instead of slot 0. The managers must
    // have been created, and the result stays owned by their table.
    const ED::CEffectProps* Display(const char* effect) const {
        const GGlue::CEffectsPropsMgr& effects = *m_props.GetEffects();
        const uint32_t id = effects.GetIDManager()->GetIDByName(effect);
        return id ? effects.GetDisplayProps()->props[id].get() : nullptr;
    }

    GGlue::CGluePropsMgr m_props;
};

TEST_F(WeatherEffectsData, TheSampleRainAndSnowNameTheirEffectsAndValues) {
    const auto sources = QNTest::TestDataDir().parent_path().parent_path();
    // The order counts: the file is placed, the folder mounted, and only then do the managers read
    // it.
    Set("Effects.xml", QNTest::ReadFile(sources / "data" / "config" / "Effects.xml"));
    Mount();
    m_props.CreateManagers();

    // The cast gives null both for a missing effect and for props of another class, so one check
    // covers the two.
    const auto* rain = dynamic_cast<const GD::CDisplayEffectRainProps*>(Display("FXRain"));
    ASSERT_NE(rain, nullptr);
    EXPECT_EQ(rain->effectClass, GD::CDisplayEffectRain::ClassId);
    EXPECT_EQ(rain->maxParticles, 3000);
    EXPECT_EQ(rain->headColor, (GD::SRainColor{172, 172, 220, 96}));
    EXPECT_EQ(rain->tailColor, (GD::SRainColor{170, 170, 218, 32}));
    EXPECT_FLOAT_EQ(rain->cylinderHeightDown, 570.0f);

    const auto* snow = dynamic_cast<const GD::CEffectSnowProps*>(Display("FXSnow"));
    ASSERT_NE(snow, nullptr);
    EXPECT_EQ(snow->effectClass, GD::CEffectSnow::ClassId);
    EXPECT_EQ(snow->textures.size(), 1u);
    EXPECT_FLOAT_EQ(snow->zSpeedMin, -200.0f);
    EXPECT_FLOAT_EQ(snow->forceTimeMax, 12.0f);

    const ED::CEffectProps* lightning = Display("FXLightning");
    ASSERT_NE(lightning, nullptr);
    EXPECT_EQ(lightning->effectClass, GD::CDisplayEffectLightning::ClassId);
    // A lower bound, so the sample may gain further textures without breaking the test.
    EXPECT_GE(lightning->textures.size(), 5u) << "at least one piece of each kind";
}

// Made without any file, so these are the values that hold when the data leaves a field out.
TEST(WeatherEffectProps, DefaultsAreTheDocumentedOnes) {
    const GD::CEffectSnowProps snow;
    EXPECT_EQ(snow.maxParticles, 3000);
    EXPECT_EQ(snow.newParticlesPerSecond, 100);
    EXPECT_EQ(snow.deletedParticlesPerSecond, 50);
    EXPECT_FLOAT_EQ(snow.windViscosity, 0.15f);
    const GD::CDisplayEffectRainProps rain;
    EXPECT_FLOAT_EQ(rain.newParticlesPerSecond, 200.0f);
    EXPECT_FLOAT_EQ(rain.directionRandomRatio, 0.05f);
}

}  // namespace
