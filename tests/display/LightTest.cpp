// The light: its starting values, the apply steps (a direction that does not
// point down is taken as pointing down, the heading and the sun height
// factor), the lit colour of a surface, the gfx-set rows and the blending of
// a transition, which leaves the change counter alone when nothing changes,
// and its two engine lights in the display world.
#include "DisplayEngine.h"
#include "display/GlobalsBase.h"
#include "display/Light.h"
#include "display/RenderSettings.h"
#include "display/World.h"
#include "display/scripting/DisplayLuaFunctions.h"

#include "render/core/RwFrame.h"
#include "render/world/objects/RpLight.h"
#include "render/world/sectors/RpWorld.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using ED::CLight;
using ED::CGfxSetTransitionStatus;
constexpr float Pi = std::numbers::pi_v<float>;
// An absolute bound, wide enough for float rounding in unit directions and in headings of up to
// 1.5 * Pi.
constexpr float Tolerance = 1e-5f;

// Compares component by component and adds the index to the message, so a failure tells which axis
// is off.
void ExpectNear(const std::array<float, 3>& actual, const std::array<float, 3>& expected, const char* what) {
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], Tolerance) << what << " [" << i << "]";
}

// With null for the engine world, the reset signal and the settings, the light works on its own
// values alone. The change counter begins at 1, so the counts expected in later tests are 1 plus
// the number of changes. The ambient alpha begins at 0.3 and not 1, which the transition tests
// depend on.
TEST(Light, StartsShiningDownTheXAxisAtAnAngle) {
    CLight light(nullptr, nullptr, nullptr);
    EXPECT_EQ(light.GetChangeCounter(), 1);
    EXPECT_EQ(light.GetRequestedDirection(), (std::array<float, 3>{1.0f, 0.0f, -1.0f}));
    ExpectNear(light.GetEffectiveDirection(), {std::sqrt(0.5f), 0.0f, -std::sqrt(0.5f)}, "effective");
    EXPECT_EQ(light.GetAmbient(), (std::array<float, 4>{0.3f, 0.3f, 0.3f, 0.3f}));
    EXPECT_EQ(light.GetDiffuse(), (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_NEAR(light.GetSunHeightFactor(), std::sqrt(0.5f), Tolerance);
    EXPECT_NEAR(light.GetHeading(), 1.5f * Pi, Tolerance);
    EXPECT_EQ(light.GetEntryCount(), 2u);
}

struct SDirectionCase {
    const char* name;
    std::array<float, 3> requested;
    std::array<float, 3> effective;
    // Measured from +Y towards -X and kept non-negative: +Y is 0, -X is 0.5 * Pi, -Y is Pi and +X
    // is 1.5 * Pi. A direction without a horizontal part has heading 0.
    float heading;
    // The downward share of the effective direction, its z with the sign turned: 1 for straight
    // down, about 0.707 at 45 degrees.
    float sunFactor;
};

class LightDirection : public testing::TestWithParam<SDirectionCase> {};

// A z that is zero or positive is replaced by minus the length of the request, and the result is
// then normalised. For {1, 0, 3} the length is sqrt(10), giving {1, 0, -3.1623} and, divided by
// sqrt(11), {0.3015, 0, -0.9535}. Merely flipping the sign of z would give {0.3162, 0, -0.9487}. A
// zero request has no length to divide by and becomes straight down.
TEST_P(LightDirection, IsAppliedPointingDownWithItsHeading) {
    const SDirectionCase& c = GetParam();
    CLight light(nullptr, nullptr, nullptr);
    light.SetDirection(c.requested[0], c.requested[1], c.requested[2]);
    EXPECT_EQ(light.GetChangeCounter(), 2);
    EXPECT_EQ(light.GetRequestedDirection(), c.requested) << "the request is kept as given";
    ExpectNear(light.GetEffectiveDirection(), c.effective, c.name);
    EXPECT_NEAR(light.GetHeading(), c.heading, Tolerance);
    EXPECT_NEAR(light.GetSunHeightFactor(), c.sunFactor, Tolerance);
}

// Sine and cosine of 45 degrees, the size of both parts of a unit direction halfway between level
// and straight down.
const float H = std::sqrt(0.5f);

INSTANTIATE_TEST_SUITE_P(
    Directions, LightDirection,
    testing::Values(SDirectionCase{"StraightDown", {0, 0, -1}, {0, 0, -1}, 0.0f, 1.0f},
                    SDirectionCase{"LongStraightDown", {0, 0, -7}, {0, 0, -1}, 0.0f, 1.0f},
                    SDirectionCase{"Up", {0, 0, 1}, {0, 0, -1}, 0.0f, 1.0f},
                    SDirectionCase{"UpAndAlongX", {1, 0, 3}, {0.3015113f, 0, -0.9534626f}, 1.5f * Pi, 0.9534626f},
                    SDirectionCase{"Level", {0, 2, 0}, {0, H, -H}, 0.0f, H},
                    SDirectionCase{"Zero", {0, 0, 0}, {0, 0, -1}, 0.0f, 1.0f},
                    SDirectionCase{"AlongMinusX", {-1, 0, -1}, {-H, 0, -H}, 0.5f * Pi, H},
                    SDirectionCase{"AlongMinusY", {0, -1, -1}, {0, -H, -H}, Pi, H},
                    SDirectionCase{"AlongPlusY", {0, 1, -1}, {0, H, -H}, 0.0f, H},
                    SDirectionCase{"Diagonal", {-1, 1, -std::sqrt(2.0f)}, {-0.5f, 0.5f, -H}, 0.25f * Pi, H}),
    [](const testing::TestParamInfo<SDirectionCase>& info) { return std::string(info.param.name); });

// Bytes are scaled by 1 / 255, so 51 becomes 0.2 and 102 becomes 0.4. The comparison is exact, so
// the conversion has to round to the same floats as the literals. Each setter counts as one
// change, taking the counter from 1 to 3.
TEST(Light, TheColourSettersTakeBytesWithAlphaOne) {
    CLight light(nullptr, nullptr, nullptr);
    light.SetAmbientColor(51, 102, 255);
    light.SetDiffuseColor(255, 0, 0);
    EXPECT_EQ(light.GetChangeCounter(), 3);
    EXPECT_EQ(light.GetAmbient(), (std::array<float, 4>{0.2f, 0.4f, 1.0f, 1.0f}));
    EXPECT_EQ(light.GetDiffuse(), (std::array<float, 4>{1.0f, 0.0f, 0.0f, 1.0f}));
}

// The cosine is taken between the normal and the reverse of the light's direction. For a normal
// pointing up it is 1, so red is 0.2 + 1 = 1.2, which shows that the sum is not cut off at 1.
// Alpha stays 1 and is not added up.
TEST(Light, TheLitColourAddsTheDiffuseByTheCosineTowardsTheLight) {
    CLight light(nullptr, nullptr, nullptr);
    light.SetDirection(0.0f, 0.0f, -1.0f);
    light.SetAmbientColor(51, 51, 51);
    light.SetDiffuseColor(255, 128, 0);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    const std::array<float, 4> lit = light.GetLitColor(up);
    EXPECT_FLOAT_EQ(lit[0], 0.2f + 1.0f);
    EXPECT_FLOAT_EQ(lit[1], 0.2f + 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(lit[2], 0.2f);
    EXPECT_FLOAT_EQ(lit[3], 1.0f);
    // Tilted 45 degrees away from the light, so the cosine is H and red comes to about 0.907.
    const float slope[3] = {H, 0.0f, H};
    EXPECT_NEAR(light.GetLitColor(slope)[0], 0.2f + H, Tolerance);
    // The cosine is -1 here; it counts as 0, otherwise the diffuse part would darken the ambient
    // colour.
    const float down[3] = {0.0f, 0.0f, -1.0f};
    EXPECT_EQ(light.GetLitColor(down), light.GetAmbient()) << "facing away: the ambient colour";
}

TEST(Light, TheGfxSetRowsClampTheColoursAndRefuseBadSets) {
    ED::CGlobalsBase values;
    ED::CGlobalsBaseEx globals(values);
    ASSERT_NE(globals.light, nullptr);
    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, false);
    ED::RegisterDisplayLuaFunctions(L);
    // The arguments are the set, the begin and end of the blend, the direction, then three ambient
    // and three diffuse bytes. Sets -1, 256 and 300 are refused without a Lua error, so the script
    // as a whole still returns 0.
    ASSERT_EQ(luaL_dostring(L, "Display.GfxSetSetLightParams(3, 0.2, 0.8, 1, 2, -3, -5, 51, 300, 255, 102, 0)\n"
                               "Display.GfxSetCloneLightParams(4, 3)\n"
                               "Display.GfxSetCloneLightParams(5, 99)\n"
                               "Display.GfxSetSetLightParams(256, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0)\n"
                               "Display.GfxSetSetLightParams(-1, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0)\n"
                               "Display.GfxSetCloneLightParams(300, 3)\n"
                               "Display.GfxSetCloneLightParams(1, -1)\n"),
              0);
    EScr::CloseLuaState(L);
    const CLight& light = *globals.light;
    // The table starts with two sets and grows to hold the highest one written: set 3 makes four
    // entries, the clones into 4 and 5 make six. The refused calls add none.
    ASSERT_EQ(light.GetEntryCount(), 6u);
    const ED::SGfxSetLight& entry = light.GetEntry(3);
    EXPECT_FLOAT_EQ(entry.blendBegin, 0.2f);
    EXPECT_FLOAT_EQ(entry.blendEnd, 0.8f);
    EXPECT_EQ(entry.params.direction, (std::array<float, 3>{1.0f, 2.0f, -3.0f}));
    // From the bytes -5, 51 and 300: the first is clamped to 0 and the last to 255 before scaling.
    EXPECT_EQ(entry.params.ambient, (std::array<float, 4>{0.0f, 0.2f, 1.0f, 1.0f}));
    EXPECT_EQ(entry.params.diffuse, (std::array<float, 4>{1.0f, 0.4f, 0.0f, 1.0f}));
    EXPECT_EQ(light.GetEntry(4).params, entry.params);
    EXPECT_EQ(light.GetEntry(5).params, ED::SLightParams{}) << "a source past the end copies set 0";
    EXPECT_EQ(light.GetEntry(1).params, ED::SLightParams{});
    EXPECT_EQ(light.GetChangeCounter(), 1) << "the table alone changes no light";
}

// The script names no light, so the functions have to find the one belonging to the globals, which
// must exist while the script runs. Three setters take the counter from 1 to 4.
TEST(Light, TheLightSettersReachTheLightThroughTheTable) {
    ED::CGlobalsBase values;
    ED::CGlobalsBaseEx globals(values);
    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, false);
    ED::RegisterDisplayLuaFunctions(L);
    ASSERT_EQ(luaL_dostring(L, "Display.SetGlobalLightDirection(0, 0, 1)\n"
                               "Display.SetGlobalLightAmbient(255, 0, 0)\n"
                               "Display.SetGlobalLightDiffuse(0, 0, 255)\n"),
              0);
    EScr::CloseLuaState(L);
    EXPECT_EQ(globals.light->GetChangeCounter(), 4);
    ExpectNear(globals.light->GetEffectiveDirection(), {0.0f, 0.0f, -1.0f}, "up is taken as down");
    EXPECT_EQ(globals.light->GetAmbient(), (std::array<float, 4>{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(globals.light->GetDiffuse(), (std::array<float, 4>{0.0f, 0.0f, 1.0f, 1.0f}));
}

class LightTransition : public testing::Test {
protected:
    // Set 1 differs from the starting light in direction, ambient and diffuse, and blends over the
    // middle half of a transition. Writing it changes the table only, so the counter is still 1
    // when a test begins.
    LightTransition() : m_light(nullptr, &m_reset, &m_settings) {
        const float direction[3] = {0.0f, 0.0f, -1.0f};
        const int32_t ambient[3] = {0, 0, 255};
        const int32_t diffuse[3] = {255, 255, 0};
        m_light.SetSetParams(1, 0.25f, 0.75f, direction, ambient, diffuse);
    }
    // Goes through the settings' signal as a real transition would; the light has taken the new
    // values by the time Raise returns, so tests can check it at once.
    void Transit(int32_t newSet, int32_t oldSet, float progress) {
        m_settings.GetTransitionSignal().Raise(CGfxSetTransitionStatus{newSet, oldSet, 0, 10, progress});
    }

    // The signal and the settings are declared before the light because it connects to both and
    // disconnects in its destructor. Members are destroyed in reverse order, so both still exist
    // at that point.
    QN::TSignal<bool> m_reset;
    ED::CRenderSettingsEx m_settings;
    CLight m_light;
};

TEST_F(LightTransition, ATransitionYieldingTheCurrentLightLeavesTheCounter) {
    Transit(0, 0, 0.0f);
    EXPECT_EQ(m_light.GetChangeCounter(), 2) << "the starting ambient alpha 0.3 becomes 1";
    Transit(0, 0, 0.0f);
    EXPECT_EQ(m_light.GetChangeCounter(), 2);
    Transit(1, 0, 0.25f);
    EXPECT_EQ(m_light.GetChangeCounter(), 2) << "up to the blend's begin the old set holds";
    // At the blend's end set 1 holds in full, the one real change after the first call. The two
    // transitions that follow yield the same light again, so the counter stays at 3.
    Transit(1, 0, 0.75f);
    EXPECT_EQ(m_light.GetChangeCounter(), 3);
    Transit(1, 0, 1.0f);
    Transit(1, 1, 0.0f);
    EXPECT_EQ(m_light.GetChangeCounter(), 3);
    EXPECT_EQ(m_light.GetAmbient(), (std::array<float, 4>{0.0f, 0.0f, 1.0f, 1.0f}));
    ExpectNear(m_light.GetEffectiveDirection(), {0.0f, 0.0f, -1.0f}, "set 1");
}

// Progress 0.5 lies halfway through the blend: (0.5 - 0.25) / (0.75 - 0.25) = 0.5. Ambient red is
// then 0.5 * 0.3 + 0.5 * 0 = 0.15 and blue 0.5 * 0.3 + 0.5 * 1 = 0.65. The requested direction is
// blended as it stands, without normalising.
TEST_F(LightTransition, InBetweenEveryValueIsBlendedAndTheAlphasAreOne) {
    Transit(1, 0, 0.5f);
    const std::array<float, 3>& d = m_light.GetRequestedDirection();
    EXPECT_FLOAT_EQ(d[0], 0.5f);
    EXPECT_FLOAT_EQ(d[1], 0.0f);
    EXPECT_FLOAT_EQ(d[2], -1.0f);
    const std::array<float, 4>& a = m_light.GetAmbient();
    EXPECT_FLOAT_EQ(a[0], 0.15f);
    EXPECT_FLOAT_EQ(a[2], 0.65f);
    EXPECT_FLOAT_EQ(a[3], 1.0f);
    const std::array<float, 4>& l = m_light.GetDiffuse();
    EXPECT_FLOAT_EQ(l[1], 1.0f);
    EXPECT_FLOAT_EQ(l[2], 0.5f);
    EXPECT_FLOAT_EQ(l[3], 1.0f);
}

// Direction and ambient are both moved away from set 0 first, yet the reset counts as a single
// change. It also drops the values that the fixture gave to set 1.
TEST_F(LightTransition, AResetRestoresTheTableAndSetZerosLight) {
    m_light.SetDirection(0.0f, 1.0f, -1.0f);
    m_light.SetAmbientColor(10, 20, 30);
    const int32_t before = m_light.GetChangeCounter();
    m_reset.Raise(false);
    EXPECT_EQ(m_light.GetChangeCounter(), before + 1);
    EXPECT_EQ(m_light.GetEntryCount(), 2u);
    EXPECT_EQ(m_light.GetEntry(1).params, ED::SLightParams{});
    EXPECT_EQ(m_light.GetRequestedDirection(), (std::array<float, 3>{1.0f, 0.0f, -1.0f}));
    EXPECT_EQ(m_light.GetAmbient(), (std::array<float, 4>{0.3f, 0.3f, 0.3f, 1.0f})) << "alpha forced to 1";
}

// A slot left behind would let a later Raise call into a destroyed light. The inner block ends the
// light's life while both signals still exist to be counted.
TEST(LightSignals, AreLeftAtDestruction) {
    QN::TSignal<bool> reset;
    ED::CRenderSettingsEx settings;
    { CLight light(nullptr, &reset, &settings); }
    EXPECT_EQ(reset.GetSlotCount(), 0u);
    EXPECT_EQ(settings.GetTransitionSignal().GetSlotCount(), 0u);
}

// The engine has to be started before the world is made. The inner block then destroys the lights
// before the world that holds them, and the world goes before the engine.
TEST(LightEngine, BothLightsLiveInTheWorldAndTheFrameShinesAlongTheDirection) {
    DisplayTest::CDisplayEngine engine{D3D9::BackEnd::Recording, 64, 48};
    ASSERT_TRUE(engine.Start());
    ED::CWorld world;
    {
        CLight light(world.GetEngineWorld(), nullptr, nullptr);
        RpLight* ambient = light.GetAmbientLight();
        RpLight* directional = light.GetDirectionalLight();
        ASSERT_NE(ambient, nullptr);
        ASSERT_NE(directional, nullptr);
        EXPECT_EQ(RpLightGetWorld(ambient), world.GetEngineWorld());
        EXPECT_EQ(RpLightGetWorld(directional), world.GetEngineWorld());
        // Subtype 2 is the ambient light and subtype 1 the directional one.
        EXPECT_EQ(ambient->object.object.subType, 2);
        EXPECT_EQ(directional->object.object.subType, 1);
        // No setter has run yet, so the starting colour was passed on during construction.
        EXPECT_FLOAT_EQ(ambient->color.red, 0.3f);
        // The diffuse colour goes to the directional light: its green starts at 1 and must drop to
        // 0.
        light.SetDiffuseColor(255, 0, 0);
        EXPECT_FLOAT_EQ(directional->color.green, 0.0f);
        light.SetDirection(-1.0f, 1.0f, -std::sqrt(2.0f));
        auto* frame = static_cast<RwFrame*>(directional->object.object.parent);
        ASSERT_NE(frame, nullptr);
        // Read after SetDirection, so that it shows the orientation just set. The light shines
        // along the at axis, which must match the effective direction and not the unnormalised
        // request.
        const RwMatrix* matrix = RwFrameGetWorldMatrix(frame);
        ExpectNear({matrix->at.x, matrix->at.y, matrix->at.z}, light.GetEffectiveDirection(), "frame");
        ExpectNear(light.GetEffectiveDirection(), {-0.5f, 0.5f, -H}, "requested");
    }
}

}  // namespace
