// The script table "Display" over a game display: the gfx-set weather rows.
#include "DisplayTestFolder.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "display/GameDisplay.h"
#include "display/GlobalEffects.h"
#include "display/scripting/DisplayLuaFunctions.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using GD::SGfxSetEffectStatus;

// A game display over empty configuration files and a script state with the table.
class DisplayTable : public DisplayTest::ConfigFolder {
protected:
    void SetUp() override {
        ConfigFolder::SetUp();
        m_init.modelIds = m_models.get();
        m_init.animationIds = m_animations.get();
        L = EScr::CreateLuaState(nullptr, false);
        ED::RegisterDisplayLuaFunctions(L);
    }
    void TearDown() override {
        EScr::CloseLuaState(L);
        m_display.reset();
        ConfigFolder::TearDown();
    }

    GD::CDDisplay& MakeDisplay() {
        Mount();
        m_display.reset(static_cast<GD::CDDisplay*>(GD::CreateDisplay(m_init)));
        return *m_display;
    }

    void Run(const char* script) { ASSERT_EQ(luaL_dostring(L, script), 0) << lua_tostring(L, -1); }

    QN::TReleasePtr<QN::CIDManagerEx> m_models{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_animations{QN::CIDManagerEx::Create()};
    GD::SDisplayInitData m_init;
    std::unique_ptr<GD::CDDisplay> m_display;
    EScr::CLuaState* L = nullptr;
};

struct SWeatherRows {
    const char* name;
    const char* set;
    const char* clone;
    GD::CGlobalEffect* (GD::CGlobalEffects::*effect)() const;
    GD::CGlobalEffect* (GD::CGlobalEffects::*other)() const;
};

class WeatherRows : public DisplayTable, public testing::WithParamInterface<SWeatherRows> {};

TEST_P(WeatherRows, SetAndCloneReachTheirEffectOnlyAndIgnoreNegativeSets) {
    const SWeatherRows& rows = GetParam();
    GD::CDDisplay& display = MakeDisplay();
    const GD::CGlobalEffect& effect = *(display.GetGlobalEffects()->*rows.effect)();
    const GD::CGlobalEffect& other = *(display.GetGlobalEffects()->*rows.other)();
    const std::string set = std::string("Display.") + rows.set;
    const std::string clone = std::string("Display.") + rows.clone;
    Run((set + "(2, 0.25, 0.75, 1)\n" + set + "(-1, 9, 9, 9)\n" + clone + "(5, 2)\n" + clone + "(-1, 2)\n" + clone +
         "(1, -1)\n")
            .c_str());
    ASSERT_EQ(effect.GetStatusCount(), 6u);
    EXPECT_EQ(effect.GetStatus(2), (SGfxSetEffectStatus{{0.25f, 0.75f, 1.0f}}));
    EXPECT_EQ(effect.GetStatus(5), effect.GetStatus(2));
    EXPECT_EQ(effect.GetStatus(1), SGfxSetEffectStatus{});
    EXPECT_EQ(effect.GetStatus(0), SGfxSetEffectStatus{});
    EXPECT_EQ(other.GetStatusCount(), 0u);

    // A source beyond the table copies entry 0.
    Run((set + "(0, 0.5, 0.5, 0.5)\n" + clone + "(3, 40)\n").c_str());
    EXPECT_EQ(effect.GetStatus(3), (SGfxSetEffectStatus{{0.5f, 0.5f, 0.5f}}));
}

TEST_P(WeatherRows, WithoutAGameDisplayTheyDoNothingAndRaiseNoError) {
    const SWeatherRows& rows = GetParam();
    Run((std::string("Display.") + rows.set + "(2, 0.25, 0.75, 1)\nDisplay." + rows.clone + "(5, 2)\n").c_str());
    GD::CDDisplay& display = MakeDisplay();
    EXPECT_EQ((display.GetGlobalEffects()->*rows.effect)()->GetStatusCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    DisplayTable, WeatherRows,
    testing::Values(SWeatherRows{"Rain", "GfxSetSetRainEffectStatus", "GfxSetCloneRainEffectStatus",
                                 &GD::CGlobalEffects::GetRain, &GD::CGlobalEffects::GetSnow},
                    SWeatherRows{"Snow", "GfxSetSetSnowEffectStatus", "GfxSetCloneSnowEffectStatus",
                                 &GD::CGlobalEffects::GetSnow, &GD::CGlobalEffects::GetRain}),
    [](const testing::TestParamInfo<SWeatherRows>& info) { return std::string(info.param.name); });

}  // namespace
