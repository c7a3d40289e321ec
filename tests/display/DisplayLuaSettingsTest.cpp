// The script table "Display" over the display globals: render options, the
// synchroniser, player colours, render switches and settings, the daylight,
// the model tint, the debug switches and the effect system's rows.
#include "DisplayEngine.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "display/DisplayLogic.h"
#include "display/DisplayProps.h"
#include "display/GlobalsBase.h"
#include "display/LandscapeRegions.h"
#include "display/Light.h"
#include "display/Model.h"
#include "display/PlayerColors.h"
#include "display/RenderOptions.h"
#include "display/RenderSettings.h"
#include "display/ResourceManager.h"
#include "display/Synchronizer.h"
#include "display/scripting/DisplayLuaFunctions.h"
#include "render/ext/EffectOptions.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace {

using ED::CRenderOptions;

// The display globals without an engine and a script state with the table.
class DisplayTableGlobals : public testing::Test {
protected:
    // The member initialisers have run by now, so the id manager and the properties exist before
    // the globals take raw pointers to them. The globals are made before the script state because
    // the rows under test act on them. No engine is passed in.
    DisplayTableGlobals() {
        ED::CGlobalsBase values;
        values.modelIds = m_models.get();
        values.displayProps = &m_props;
        m_globals = std::make_unique<ED::CGlobalsBaseEx>(values);
        L = EScr::CreateLuaState(nullptr, false);
        ED::RegisterDisplayLuaFunctions(L);
    }
    // The state is closed in the destructor body, before the members are destroyed, so the globals
    // still exist while Lua shuts down.
    ~DisplayTableGlobals() override { EScr::CloseLuaState(L); }

    // luaL_dostring returns 0 on success and otherwise leaves the error message on top of the
    // stack, which is what the failure text prints. A failed ASSERT returns from Run alone; the
    // calling test goes on with its next line.
    void Run(const std::string& script) {
        ASSERT_EQ(luaL_dostring(L, script.c_str()), 0) << script << ": " << lua_tostring(L, -1);
    }
    ED::CRenderSettingsEx& Settings() { return *m_globals->renderSettings; }

    // Members are destroyed in reverse order, so m_globals goes before the id manager and the
    // properties it was given pointers to. Keep it declared after both.
    QN::TReleasePtr<QN::CIDManagerEx> m_models{QN::CIDManagerEx::Create()};
    ED::CDisplayProps m_props;
    std::unique_ptr<ED::CGlobalsBaseEx> m_globals;
    EScr::CLuaState* L = nullptr;
};

// The bit means "off", so 0 sets it and a positive number clears it. Each call goes through a
// different row than the one before it, which shows that they share one bit rather than keeping a
// state of their own.
TEST_F(DisplayTableGlobals, TheThreeShadowRowsActOnOneSwitch) {
    const uint32_t bit = ED::SwitchDecalsShadowsOff;
    ASSERT_FALSE(Settings().IsSet(bit));
    Run("Display.SetRenderShadows(0)");
    EXPECT_TRUE(Settings().IsSet(bit));
    Run("Display.SetRenderDecalsShadows(1)");
    EXPECT_FALSE(Settings().IsSet(bit));
    Run("Display.ShadowsSetMethod(0)");
    EXPECT_TRUE(Settings().IsSet(bit));
    // A negative argument flips the current state: the bit is set here and gets cleared, and two
    // lines on the same argument through another row sets it again.
    Run("Display.SetRenderShadows(-1)");
    EXPECT_FALSE(Settings().IsSet(bit));
    Run("Display.ShadowsSetMethod(-1)");
    EXPECT_TRUE(Settings().IsSet(bit));
    Run("Display.ShadowsSetMethod(2)");
    EXPECT_FALSE(Settings().IsSet(bit));
    // The whole mask is compared, so a row that also touched some other bit would fail here.
    EXPECT_EQ(Settings().GetSwitches(), ED::CRenderSettings::DefaultSwitches);
}

class SwitchRow : public DisplayTableGlobals, public testing::WithParamInterface<ED::SRenderSwitchFunction> {};

// row.on is the value the bit has after a positive argument. For a row with on == false the bit
// goes set, clear, set, clear through the calls 0, 1, -1, -1; for on == true it is the reverse.
// Two toggles in a row show that -1 depends on the current state and is not just another way to
// say 0.
TEST_P(SwitchRow, PositiveDrawsZeroStopsNegativeToggles) {
    const ED::SRenderSwitchFunction& row = GetParam();
    const std::string call = std::string("Display.") + row.name;
    // Taken before the first call, with the row's own bit masked out, so that the last check sees
    // only side effects.
    const uint32_t others = Settings().GetSwitches() & ~row.bit;
    Run(call + "(0)");
    EXPECT_EQ(Settings().IsSet(row.bit), !row.on);
    Run(call + "(1)");
    EXPECT_EQ(Settings().IsSet(row.bit), row.on);
    Run(call + "(-1)");
    EXPECT_EQ(Settings().IsSet(row.bit), !row.on);
    Run(call + "(-1)");
    EXPECT_EQ(Settings().IsSet(row.bit), row.on);
    EXPECT_EQ(Settings().GetSwitches() & ~row.bit, others) << "no other bit moves";
}

// The range is the function table itself, so a row added there is tested without a change here.
INSTANTIATE_TEST_SUITE_P(DisplayTable, SwitchRow,
                         testing::ValuesIn(ED::RenderSwitchFunctions,
                                           ED::RenderSwitchFunctions + ED::RenderSwitchFunctionCount),
                         [](const testing::TestParamInfo<ED::SRenderSwitchFunction>& info) {
                             // The row's name serves both as the Lua function and as the test's
                             // name; gtest needs the latter to be unique and made of letters,
                             // digits and underscores.
                             return std::string(info.param.name);
                         });

struct SDaylightCase {
    const char* name;
    // The angle in thousandths of a degree, so 90000 is a quarter turn. With angle a, the cases
    // below fit the direction (1024 cos a, -1024 sin a, 512 + 256 sin a) and the grey 173 - 81 sin
    // a: at 90 degrees z is 768 and the grey 92.
    int32_t thousandths;
    std::array<float, 3> direction;
    int32_t grey;
};

class Daylight : public DisplayTableGlobals, public testing::WithParamInterface<SDaylightCase> {};

TEST_P(Daylight, SetsTheDirectionAndTheGreyDiffuseFromTheSunAngle) {
    Run("Display.SetDaylightFP(" + std::to_string(GetParam().thousandths) + ")");
    const ED::CLight& light = *m_globals->light;
    // The tolerance is needed because a floating-point cosine of a right angle is not exactly
    // zero, and a factor of 1024 enlarges the remainder.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(light.GetRequestedDirection()[i], GetParam().direction[i], 1e-3f) << i;
    // The comparison below is exact, so the light has to hold a whole step of 255 as its grey, not
    // an unrounded shade. Alpha stays 1.
    const float grey = static_cast<float>(GetParam().grey) / 255.0f;
    EXPECT_EQ(light.GetDiffuse(), (std::array<float, 4>{grey, grey, grey, 1.0f}));
}

INSTANTIATE_TEST_SUITE_P(DisplayTable, Daylight,
                         testing::Values(SDaylightCase{"Noon", 0, {1024.0f, 0.0f, 512.0f}, 173},
                                         SDaylightCase{"Quarter", 90000, {0.0f, -1024.0f, 768.0f}, 92},
                                         SDaylightCase{"BackQuarter", -90000, {0.0f, 1024.0f, 256.0f}, 254}),
                         [](const testing::TestParamInfo<SDaylightCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DisplayTableGlobals, TheOptionRowsSetTheirUserOrProgramOption) {
    const CRenderOptions& options = *m_globals->renderOptions;
    Run("Display.SetUserOptionRenderOcclusionEffect(1)\n"
        "Display.SetUserOptionRenderShadowMapSize(7)\n"
        "Display.SetUserOptionRenderTerrainQuality(0)\n"
        "Display.SetProgramOptionRenderIceReflections(1)\n"
        "Display.SetProgramOptionRenderOcclusionEffect(0)\n"
        "Display.SetProgramOptionRenderShadows(0)\n");
    // The shadow map size of 7 is not stored as given: the largest number in the user's set is 4.
    EXPECT_EQ(options.GetUser(), (CRenderOptions::SSet{2, 1, 1, 4, 1, 0}));
    EXPECT_EQ(options.GetProgram(), (CRenderOptions::SSet{1, 1, 0, 4, 0, 2}));
    // Field by field the effective set is the smaller of the two: user {2, 1, 1, 4, 1, 0} and
    // program {1, 1, 0, 4, 0, 2} give {1, 1, 0, 4, 0, 0}. Neither side can raise an option above
    // the other's limit.
    EXPECT_EQ(options.GetEffective(), (CRenderOptions::SSet{1, 1, 0, 4, 0, 0}));
}

TEST_F(DisplayTableGlobals, ThePlayerColourRowsReachThePlayerColours) {
    ASSERT_NE(m_globals->playerColors, nullptr);
    const ED::CPlayerColors& colors = *m_globals->playerColors;
    // The initial mapping is read instead of written out as a number, so the final check holds
    // whatever colour player 2 starts with.
    const uint32_t before = colors.GetMapping(2);
    Run("Display.SetPlayerColorMapping(2, 5)");
    EXPECT_EQ(colors.GetMapping(2), 5u);
    Run("Display.SetPlayerColorMapping(2, 0)");
    EXPECT_EQ(colors.GetMapping(2), 5u) << "a colour below 1 is ignored";
    Run("Display.InitializePlayerColors()");
    EXPECT_EQ(colors.GetMapping(2), before);
}

TEST_F(DisplayTableGlobals, TheSettingRowsReachTheRenderSettings) {
    // Several arguments are out of range or in the wrong order on purpose; the checks below show
    // what each is turned into.
    Run("Display.SetFarClipPlaneMinAndMax(500, 100)\n"
        "Display.SetFogColor(300, 16, -1)\n"
        "Display.SetFogStartAndEnd(3000, 2000)\n"
        "Display.SetIceStatusCalculationCoefficients(2, -0.5)\n"
        "Display.SetSnowStatus(0.8)\n"
        "Display.SetIceStatus(0.2)\n"
        "Display.SetSkyBoxZOffset(-40)\n"
        "Display.GfxSetSetFogParams(5, 0.1, 0.9, 0, 255, 0, 51, 100, 200)\n"
        "Display.GfxSetCloneFogParams(6, 5)\n"
        "Display.GfxSetSetSnowStatus(3, 0.2, 0.4, 0.7)\n"
        "Display.GfxSetCloneSnowStatus(4, 3)\n"
        "Display.GfxSetCloneSnowStatus(-1, 3)\n");
    EXPECT_EQ(Settings().GetFarClipMinimum(), 500.0f);
    // A maximum of 100 below the minimum of 500 is raised to the minimum.
    EXPECT_EQ(Settings().GetFarClipMaximum(), 500.0f);
    // Components are clamped to 0..255 and the alpha is full: 300 becomes FF, 16 is 10 in
    // hexadecimal, and -1 becomes 00.
    EXPECT_EQ(Settings().GetFogColor(), 0xFFFF1000u);
    EXPECT_EQ(Settings().GetFogStart(), 3000.0f);
    // An end before the start is moved to one unit behind it: 3000 + 1.
    EXPECT_EQ(Settings().GetFogEnd(), 3001.0f);
    EXPECT_FLOAT_EQ(Settings().GetSnowStatus(), 0.8f);
    // The coefficients are a factor and an offset: 2 * 0.8 - 0.5 = 1.1. The result is not limited
    // to 1.
    EXPECT_FLOAT_EQ(Settings().GetIceStatus(), 1.1f) << "the ice follows the snow; SetIceStatus is ignored";
    EXPECT_EQ(Settings().GetSkyBoxHeight(), -40.0f);
    // Writing to an index beyond the end grows the table: the clone into set 6 makes the count 7.
    ASSERT_EQ(Settings().GetFogCount(), 7u);
    EXPECT_FALSE(Settings().GetFog(6).on);
    // Colour bytes are stored as fractions, 51 / 255 = 0.2. Reading set 6 checks the clone and,
    // through it, the values given to set 5.
    EXPECT_FLOAT_EQ(Settings().GetFog(6).color[2], 0.2f);
    EXPECT_EQ(Settings().GetFog(6).end, 200.0f);
    // Indices 0 to 4 exist after the clone into 4; the clone into -1 has added nothing.
    ASSERT_EQ(Settings().GetSnowCount(), 5u);
    EXPECT_FLOAT_EQ(Settings().GetSnow(4).status, 0.7f);

    // With the calculation switched off, the same row that was ignored above takes effect.
    Run("Display.SetIceStatusIsCalculateFromSnowStatus(0)\nDisplay.SetIceStatus(0.25)");
    EXPECT_FLOAT_EQ(Settings().GetIceStatus(), 0.25f);
}

TEST_F(DisplayTableGlobals, TheRowsThatOnlyReadTheirArgumentsChangeNothing) {
    Run("Display.SetSnowStatus(0.5)");
    const float snow = Settings().GetSnowStatus();
    const ED::CLight& light = *m_globals->light;
    const int32_t lightChanges = light.GetChangeCounter();
    Run("Display.SetSnowStatusVelocity(2.5)\nDisplay.SetGammaRamp(1, 2, 3, 4)\n");
    EXPECT_EQ(Settings().GetSnowStatus(), snow);
    EXPECT_EQ(light.GetChangeCounter(), lightChanges);
}

TEST_F(DisplayTableGlobals, TheModelTintRowSetsALoadedModelAndMovesTheLightCounter) {
    m_models->AddID("Tree", 1);
    m_models->AddID("Rock", 2);
    ED::CResourceManager& resources = *m_globals->resourceManager;
    // The cache is indexed by model id, so ids 1 and 2 need three slots. Slot 2 stays null and
    // makes "Rock" a known but unloaded model.
    resources.GetModelCache().resize(3);
    resources.GetModelCache()[1] = std::make_unique<ED::CModel>(nullptr);
    const ED::CModel& tree = *resources.GetModelCache()[1];
    const int32_t counter = m_globals->light->GetChangeCounter();

    Run("Display.DbgSetModelTerrainColorPortions('Tree', 1.5, 0.25)");
    EXPECT_TRUE(tree.flags & ED::CModel::FlagTerrainColor);
    // Portions are clamped to 0..1, so 1.5 is stored as 1.
    EXPECT_EQ(tree.terrainLightPortion, 1.0f);
    EXPECT_EQ(tree.terrainVertexPortion, 0.25f);
    EXPECT_EQ(m_globals->light->GetChangeCounter(), counter + 1);

    Run("Display.DbgSetModelTerrainColorPortions('Rock', 0.5, 0.5)");  // not loaded: only the counter
    EXPECT_EQ(resources.GetModelCache()[2], nullptr);
    EXPECT_EQ(m_globals->light->GetChangeCounter(), counter + 2);
    Run("Display.DbgSetModelTerrainColorPortions('Nothing', 0.5, 0.5)");
    EXPECT_EQ(m_globals->light->GetChangeCounter(), counter + 2) << "a name without an id changes nothing";

    // -1 is clamped to 0, and with both portions at 0 the flag is cleared.
    Run("Display.DbgSetModelTerrainColorPortions('Tree', 0, -1)");
    EXPECT_FALSE(tree.flags & ED::CModel::FlagTerrainColor);
    EXPECT_EQ(tree.terrainVertexPortion, 0.0f);
}

TEST_F(DisplayTableGlobals, TheDebugRowsSetTheirSwitches) {
    // These switches are reached through free functions, not through the fixture's globals, so
    // they outlive the test. The old values are saved here and put back at the end; the checks
    // between are EXPECTs so that a failure does not skip that.
    const bool bits = ED::GetCalcVisibilityBits();
    float bias[2];
    ED::GetDepthBias32(bias[0], bias[1]);
    Run("Display.DbgSetCalcVisibilityBits(1)");
    EXPECT_TRUE(ED::GetCalcVisibilityBits());
    Run("Display.DbgSetCalcVisibilityBits(-1)");
    EXPECT_FALSE(ED::GetCalcVisibilityBits());
    Run("Display.DbgSetDepthBias32(0.5, -2)\nDisplay.DbgShadowMapGetLightBBox()");
    float after[2];
    ED::GetDepthBias32(after[0], after[1]);
    EXPECT_EQ(after[0], 0.5f);
    EXPECT_EQ(after[1], -2.0f);
    ED::SetCalcVisibilityBits(bits ? 1 : 0);
    ED::SetDepthBias32(bias[0], bias[1]);
}

// The display globals over a started engine (recording back end): the synchroniser and the effect system.
class DisplayTableEngine : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_engine.Start());
        ED::CGlobalsBase values;
        values.engine = m_engine.Engine();
        m_globals = std::make_unique<ED::CGlobalsBaseEx>(values);
        L = EScr::CreateLuaState(nullptr, false);
        ED::RegisterDisplayLuaFunctions(L);
    }
    // TearDown also runs after a failed ASSERT in SetUp, when L may still be null. The globals are
    // released after the state and while m_engine, which they point into, is still alive.
    void TearDown() override {
        if (L)
            EScr::CloseLuaState(L);
        m_globals.reset();
    }
    void Run(const std::string& script) {
        ASSERT_EQ(luaL_dostring(L, script.c_str()), 0) << script << ": " << lua_tostring(L, -1);
    }
    QNRw::IEffectOptions& Options() { return *m_engine.Engine()->effects->GetOptions(); }

    DisplayTest::CDisplayEngine m_engine{D3D9::BackEnd::Recording, 64, 48};
    std::unique_ptr<ED::CGlobalsBaseEx> m_globals;
    EScr::CLuaState* L = nullptr;
};

TEST_F(DisplayTableEngine, SynchronizerSetNumberOfFramesKeepsZeroOrOne) {
    ASSERT_NE(m_globals->synchronizer, nullptr);
    Run("Display.SynchronizerSetNumberOfFrames(0)");
    EXPECT_EQ(m_globals->synchronizer->GetNumberOfFrames(), 0);
    // Numbers outside 0..1 are not stored as given: 5 reads back as 1, and -1 below as 0.
    Run("Display.SynchronizerSetNumberOfFrames(5)");
    EXPECT_EQ(m_globals->synchronizer->GetNumberOfFrames(), 1);
    Run("Display.SynchronizerSetNumberOfFrames(-1)");
    EXPECT_EQ(m_globals->synchronizer->GetNumberOfFrames(), 0);
}

TEST_F(DisplayTableEngine, SetEffectOptionSwitchesTheNamedOption) {
    Run("Display.SetEffectOption('UseShadowMapPlanar', 1)");
    EXPECT_EQ(Options().IsOptionSet("UseShadowMapPlanar"), 1u);
    // The nil name must neither raise a script error nor switch the option back on.
    Run("Display.SetEffectOption('UseShadowMapPlanar', 0)\nDisplay.SetEffectOption(nil, 1)");
    EXPECT_EQ(Options().IsOptionSet("UseShadowMapPlanar"), 0u);
    // Run's own check is the test here: an unknown parameter must not raise a script error.
    Run("Display.ModifySharedBoolEffectParameterByName('NoSuchParameter', 1)");
}

TEST_F(DisplayTableEngine, ReloadEffectTakesOnlyOneComponentNames) {
    Run("Display.ReloadEffect('Default')");
    // The backslash is escaped twice, once for C++ and once for Lua, so the row receives
    // sub\Default with a single one.
    for (const char* name : {"", "../Default", "..", "sub/Default", "sub\\\\Default", "C:Default"})
        Run(std::string("Display.ReloadEffect('") + name + "')");
    Run("Display.ReloadEffect()");
    const std::string log = m_engine.LogText();
    // The opening quote is part of the search text, so the rejected "../Default" and "sub/Default"
    // cannot match it.
    EXPECT_EQ(log.find("ReloadEffect: \"Default\""), std::string::npos) << log;
    for (const char* name : {"\"\"", "\"../Default\"", "\"..\"", "\"sub/Default\"", "\"sub\\Default\"",
                             "\"C:Default\""})
        EXPECT_NE(log.find(std::string("ReloadEffect: ") + name + " is not an effect name"), std::string::npos)
            << name << "\n"
            << log;
}

}  // namespace
