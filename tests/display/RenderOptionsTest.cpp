/*
 * Checks how the render options settle on the values in effect. Device capabilities, a forced
 * fixed function and the colour depth give a minimum and a maximum set; the user's and the
 * program's sets are each cut to the options' own ranges, and the effective set follows from both
 * within the machine's limits. Each change recomputes the effective set and fires the change
 * signal. The last test covers the list of display effect names and how its entries get their IDs.
 */
#include "display/NamedEffects.h"
#include "display/RenderOptions.h"

#include "core/IDList.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "platform/devices/d3d9/Types.h"
#include "render/ext/Effects.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ED::CRenderOptions;
using Set = CRenderOptions::SSet;

// Capabilities that just suffice for shaders: 192 constants pass where 191 do not, and pixel
// shader 1.1 passes where 1.0 does not. The helpers below each lower one value to cross that line.
D3D9::D3DCAPS9 ShaderCaps() {
    D3D9::D3DCAPS9 caps;
    caps.VertexShaderVersion = 0xFFFE0101;
    caps.PixelShaderVersion = 0xFFFF0101;
    caps.MaxVertexShaderConst = 192;
    return caps;
}

TEST(RenderOptions, SetDefaultsLowGivesZerosElseTheDefaults) {
    Set set{};
    // The second argument picks the set: 1 gives the low one, all zeros, and 0 gives the full
    // defaults, which are also the highest value of each option.
    CRenderOptions::SetDefaults(set, 1);
    EXPECT_EQ(set, (Set{0, 0, 0, 0, 0, 0}));
    CRenderOptions::SetDefaults(set, 0);
    EXPECT_EQ(set, (Set{2, 1, 1, 4, 1, 2}));
}

// One machine and the limits expected of it. With nullCaps the test passes a null pointer in place
// of caps, which stands for having no device.
struct CLimitsCase {
    const char* name;
    D3D9::D3DCAPS9 caps;
    bool nullCaps;
    bool fixedFunction;
    uint32_t depth;
    Set minimum;
    Set maximum;
};

class RenderOptionsLimits : public testing::TestWithParam<CLimitsCase> {};

TEST_P(RenderOptionsLimits, ReadGivesTheMachinesLimits) {
    const CLimitsCase& c = GetParam();
    // The minimum starts at 9, above any value an option can take, so an entry that Read failed to
    // write would show.
    Set minimum{9, 9, 9, 9, 9, 9}, maximum{};
    CRenderOptions::Read(minimum, maximum, c.nullCaps ? nullptr : &c.caps, c.fixedFunction, c.depth);
    EXPECT_EQ(minimum, c.minimum);
    EXPECT_EQ(maximum, c.maximum);
}

D3D9::D3DCAPS9 WithoutConstants() {
    D3D9::D3DCAPS9 caps = ShaderCaps();
    caps.MaxVertexShaderConst = 191;
    return caps;
}

D3D9::D3DCAPS9 PixelShader10() {
    D3D9::D3DCAPS9 caps = ShaderCaps();
    caps.PixelShaderVersion = 0xFFFF0100;
    return caps;
}

// A 16-bit depth takes away only the third option, the occlusion effect. Each of the other
// shortfalls leads to the same fixed-function limits, where the last option's minimum also drops
// from 1 to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderOptionsLimits,
    testing::Values(
        CLimitsCase{"Shaders32Bit", ShaderCaps(), false, false, 32, {0, 0, 0, 0, 0, 1}, {2, 1, 1, 4, 1, 2}},
        CLimitsCase{"Shaders16Bit", ShaderCaps(), false, false, 16, {0, 0, 0, 0, 0, 1}, {2, 1, 0, 4, 1, 2}},
        CLimitsCase{"ForcedFixedFunction", ShaderCaps(), false, true, 32, {0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 1}},
        CLimitsCase{"TooFewConstants", WithoutConstants(), false, false, 32, {0, 0, 0, 0, 0, 0},
                    {0, 1, 0, 0, 0, 1}},
        CLimitsCase{"PixelShader10", PixelShader10(), false, false, 32, {0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 1}},
        CLimitsCase{"NoDevice", {}, true, false, 32, {0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 1}}),
    [](const testing::TestParamInfo<CLimitsCase>& info) { return std::string(info.param.name); });

struct CSetterCase {
    const char* name;
    int32_t before;
    int32_t n;
    int32_t after;
};

class RenderOptionsShadowMapSetter : public testing::TestWithParam<CSetterCase> {};

TEST_P(RenderOptionsShadowMapSetter, SwitchesAndClamps) {
    const CSetterCase& c = GetParam();
    CRenderOptions options;
    // The starting value goes in through the same setter, replacing the 2 that a new object holds.
    options.SetUserOption(CRenderOptions::ShadowMapSize, c.before);
    options.SetUserOption(CRenderOptions::ShadowMapSize, c.n);
    EXPECT_EQ(options.GetUser()[CRenderOptions::ShadowMapSize], c.after);
}

// A value of -1 switches: from 0 to the option's top, 4, and from any other value, such as 2, to
// 0. Other values are set directly and cut at the top, so 7 becomes 4 and 3 stays.
INSTANTIATE_TEST_SUITE_P(Cases, RenderOptionsShadowMapSetter,
                         testing::Values(CSetterCase{"MinusOneFromZero", 0, -1, 4},
                                         CSetterCase{"MinusOneFromTwo", 2, -1, 0},
                                         CSetterCase{"SevenIsFour", 0, 7, 4},
                                         CSetterCase{"ThreeKept", 0, 3, 3}),
                         [](const testing::TestParamInfo<CSetterCase>& info) { return std::string(info.param.name); });

TEST(RenderOptions, AOneLevelOptionTogglesAndTopsAtOne) {
    CRenderOptions options;
    // The program's set starts at the top values, so the first -1 turns the shadows off and the
    // second turns them on again.
    options.SetProgramOption(CRenderOptions::Shadows, -1);
    EXPECT_EQ(options.GetProgram()[CRenderOptions::Shadows], 0);
    options.SetProgramOption(CRenderOptions::Shadows, -1);
    EXPECT_EQ(options.GetProgram()[CRenderOptions::Shadows], 1);
    options.SetProgramOption(CRenderOptions::OcclusionEffect, 5);
    EXPECT_EQ(options.GetProgram()[CRenderOptions::OcclusionEffect], 1);
}

TEST(RenderOptions, AUserSetAboveTheMaximumGivesTheMaximum) {
    CRenderOptions options;
    options.SetLimits({0, 0, 0, 0, 0, 1}, {2, 1, 0, 4, 1, 2});
    options.SetUserOptions({9, 9, 9, 9, 9, 9});
    // The user's set is cut to the options' own ranges and not to the machine's, so the third
    // entry stays 1 while the effective one is held to 0. The user's wish is thus kept apart from
    // what the machine can do.
    EXPECT_EQ(options.GetUser(), (Set{2, 1, 1, 4, 1, 2}));
    EXPECT_EQ(options.GetEffective(), (Set{2, 1, 0, 4, 1, 2}));
}

TEST(RenderOptions, AProgramSetOfZerosGivesTheMinimumWhateverTheUserChose) {
    CRenderOptions options;
    options.SetLimits({0, 0, 0, 0, 0, 1}, {2, 1, 1, 4, 1, 2});
    options.SetUserOptions({2, 1, 1, 4, 1, 2});
    // With every program value at 0 the last option would end at 0 too, but its minimum of 1 lifts
    // it.
    for (uint32_t i = 0; i < CRenderOptions::OptionCount; ++i)
        options.SetProgramOption(static_cast<CRenderOptions::EOption>(i), 0);
    EXPECT_EQ(options.GetEffective(), options.GetMinimum());
}

TEST(RenderOptions, NegativeUserValuesAreRaisedToZero) {
    CRenderOptions options;
    // Setting a whole set does not treat -1 as a switch, unlike the single setter: each negative
    // value simply becomes 0.
    options.SetUserOptions({-3, -1, -1, -7, -1, -2});
    EXPECT_EQ(options.GetUser(), (Set{0, 0, 0, 0, 0, 0}));
}

TEST(RenderOptions, StartsWithTheUsersOcclusionOffAndShadowMapTwo) {
    CRenderOptions options;
    EXPECT_EQ(options.GetUser(), (Set{2, 1, 0, 2, 1, 2}));
    // The program's set starts at full, so it holds nothing back and the effective set equals the
    // user's.
    EXPECT_EQ(options.GetProgram(), (Set{2, 1, 1, 4, 1, 2}));
    EXPECT_EQ(options.GetEffective(), (Set{2, 1, 0, 2, 1, 2}));
}

struct CCounter {
    int count = 0;
    void Changed() { ++count; }
};

TEST(RenderOptions, EveryRecomputeFiresTheChangeSignal) {
    CRenderOptions options;
    CCounter counter;
    options.GetChangeSignal().Connect(&counter, &CCounter::Changed);
    // Replacing all six values counts as one change, so the three calls give three signals,
    // whether they touch the user's or the program's set.
    options.SetUserOptions({0, 0, 0, 0, 0, 0});
    options.SetProgramOption(CRenderOptions::IceReflections, 1);
    options.SetUserOption(CRenderOptions::TerrainQuality, 1);
    EXPECT_EQ(counter.count, 3);
}

TEST(DisplayNamedEffects, TheEighteenNamesAreInTheEffectListBeforeMain) {
    // The order has to match EDisplayEffect, whose values index this array. A new effect needs its
    // name here at the same place, or the loop compares wrong names or reads past the end.
    const char* names[] = {"LandscapeIce", "LandscapeWater", "LandscapeWaterFoW", "LandscapeTerrain",
                           "Synchronizer", "Aura", "TwoPassBlur", "OcclusionEffect", "LandscapeWaterShoreWave",
                           "ShadowMapPlanarGenerate", "LandscapeShadowPlanar", "LandscapeFogOfWar", "Default",
                           "SimpleObject", "SimpleObjectUVAnim", "SkinnedObject", "Fallback",
                           "SimpleObjectEmissive"};
    for (uint32_t i = 0; i < static_cast<uint32_t>(ED::EDisplayEffect::Count); ++i)
        EXPECT_STREQ(ED::GetDisplayEffect(static_cast<ED::EDisplayEffect>(i)).GetName(), names[i]);
    // Only two names are registered, and they get the IDs 1 and 2 in that order. An effect whose
    // name the manager does not know, such as Fallback, resolves to 0.
    QN::TReleasePtr<QN::CIDManagerEx> ids(QN::CIDManagerEx::Create());
    ids->AddID("Aura", 0);
    ids->AddID("Default", 0);
    QN::ResolveStaticIDList(QNRw::GetEffectIDList(), ids.get());
    EXPECT_EQ(ED::GetDisplayEffect(ED::EDisplayEffect::Aura).GetID(), 1u);
    EXPECT_EQ(ED::GetDisplayEffect(ED::EDisplayEffect::Default).GetID(), 2u);
    EXPECT_EQ(ED::GetDisplayEffect(ED::EDisplayEffect::Fallback).GetID(), 0u);
}

}  // namespace
