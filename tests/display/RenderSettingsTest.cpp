/*
 * Checks CRenderSettingsEx through its setters and getters. Single values are covered first:
 * switch bits reached by function name, and clip, fog and ice values that are clamped or derived
 * when set. After that come the numbered sets of fog and snow values, which UpdateGfxSets blends
 * from an old set to a new one and writes over the single values. The last tests cover the growth
 * limit of the set tables and the reset signal, whose connection lasts as long as the settings
 * object.
 */
#include "display/RenderSettings.h"

#include "DisplayTestFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ED::CRenderSettingsEx;

// The single bit set at the start is the one that SetRenderUseOrnamentalItemsSystem clears when
// given a value above zero, so that system starts off. Both tables start with two sets.
TEST(RenderSettings, StartsWithEveryDefault) {
    CRenderSettingsEx settings;
    EXPECT_EQ(settings.GetSwitches(), 0x10000000u);
    EXPECT_EQ(settings.GetViewingPlayer(), 1);
    EXPECT_EQ(settings.GetFarClipMinimum(), 0.0f);
    EXPECT_EQ(settings.GetFarClipMaximum(), 1000000.0f);
    EXPECT_EQ(settings.GetFogColor(), 0u);
    EXPECT_EQ(settings.GetFogStart(), 5000.0f);
    EXPECT_EQ(settings.GetFogEnd(), 10000.0f);
    EXPECT_EQ(settings.GetIceStatus(), 0.0f);
    EXPECT_EQ(settings.GetIceFactor(), 1.0f);
    EXPECT_EQ(settings.GetIceOffset(), 0.0f);
    EXPECT_TRUE(settings.IceFollowsSnow());
    EXPECT_EQ(settings.GetSnowStatus(), 0.0f);
    EXPECT_EQ(settings.GetSkyBoxHeight(), 2000.0f);
    EXPECT_EQ(settings.GetSnowThreshold(), 0.5f);
    EXPECT_EQ(settings.GetFogCount(), 2u);
    EXPECT_EQ(settings.GetSnowCount(), 2u);
    const ED::SGfxSetFog& fog = settings.GetFog(0);
    EXPECT_TRUE(fog.on);
    EXPECT_EQ(fog.color[3], 1.0f);
    EXPECT_EQ(fog.start, 5000.0f);
    EXPECT_EQ(fog.end, 10000.0f);
    EXPECT_EQ(ED::CRenderSettings::StartRecordSwitches, 0x80000040u);
}

// before and after are the whole switch word, so a case also fails if a bit other than the
// expected one changes.
struct SSwitchCase {
    const char* name;
    const char* function;
    int32_t value;
    uint32_t before;
    uint32_t after;
};

class RenderSwitch : public testing::TestWithParam<SSwitchCase> {};

TEST_P(RenderSwitch, AValueAboveZeroDrawsZeroStopsBelowZeroToggles) {
    const SSwitchCase& c = GetParam();
    CRenderSettingsEx settings;
    // The defaults have a bit set, which would otherwise turn up in every expected word.
    settings.ClearSwitchBits(0xFFFFFFFF);
    settings.SetSwitchBits(c.before);
    ASSERT_TRUE(settings.SetSwitch(c.function, c.value));
    EXPECT_EQ(settings.GetSwitches(), c.after);
}

// The bits have two senses. Fog and the debug info set their bit when on, while sky, shadows,
// terrain and the ornamental system set theirs when off. The value 5 shows that anything above
// zero means on, and the lower case "setrenderterrain" shows that the case of the name does not
// matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderSwitch,
    testing::Values(SSwitchCase{"FogOnSetsItsBit", "SetRenderFog", 1, 0, 0x01000000},
                    SSwitchCase{"FogZeroClearsItsBit", "SetRenderFog", 0, 0x01000000, 0},
                    SSwitchCase{"SkyOnClearsItsBit", "SetRenderSky", 1, 0x00800000, 0},
                    SSwitchCase{"SkyZeroSetsItsBit", "SetRenderSky", 0, 0, 0x00800000},
                    SSwitchCase{"SkyMinusOneToggles", "SetRenderSky", -1, 0x00800000, 0},
                    SSwitchCase{"SkyMinusOneTogglesBack", "SetRenderSky", -1, 0, 0x00800000},
                    SSwitchCase{"ShadowsIsTheDecalShadowBit", "SetRenderShadows", 0, 0, 0x8},
                    SSwitchCase{"TerrainIsTheLandscapeTerrainBit", "setrenderterrain", 0, 0, 0x200},
                    SSwitchCase{"DebugInfoIsAnOnSwitch", "SetRenderLandscapeDebugInfo", 5, 0, 0x04000000},
                    SSwitchCase{"OrnamentalSystemOn", "SetRenderUseOrnamentalItemsSystem", 1, 0x10000000, 0}),
    [](const testing::TestParamInfo<SSwitchCase>& info) { return std::string(info.param.name); });

// Null is answered like an unknown name, with false and no change.
TEST(RenderSettings, AnUnknownSwitchNameChangesNothing) {
    CRenderSettingsEx settings;
    EXPECT_FALSE(settings.SetSwitch("SetRenderEverything", 0));
    EXPECT_FALSE(settings.SetSwitch(nullptr, 0));
    EXPECT_EQ(settings.GetSwitches(), 0x10000000u);
    EXPECT_EQ(ED::RenderSwitchFunctionCount, 30u);
}

// Used by two suites: a and b go in, first and second are the values expected back.
struct SPairCase {
    const char* name;
    float a, b;
    float first, second;
};

class FarClip : public testing::TestWithParam<SPairCase> {};

TEST_P(FarClip, MinimumAndMaximumAreKeptInOrder) {
    const SPairCase& c = GetParam();
    CRenderSettingsEx settings;
    settings.SetFarClipPlaneMinAndMax(c.a, c.b);
    EXPECT_EQ(settings.GetFarClipMinimum(), c.first);
    EXPECT_EQ(settings.GetFarClipMaximum(), c.second);
}

// A minimum below 0 becomes 0, and a maximum of 0 becomes the default of 1000000. A maximum below
// the minimum is raised to it, so 500 and 100 give 500 and 500.
INSTANTIATE_TEST_SUITE_P(Cases, FarClip,
                         testing::Values(SPairCase{"NegativeAndZero", -5, 0, 0, 1000000},
                                         SPairCase{"MaximumBelowMinimum", 500, 100, 500, 500},
                                         SPairCase{"InOrder", 100, 20000, 100, 20000}),
                         [](const testing::TestParamInfo<SPairCase>& info) { return std::string(info.param.name); });

class FogStartAndEnd : public testing::TestWithParam<SPairCase> {};

TEST_P(FogStartAndEnd, StartStaysBelowEnd) {
    const SPairCase& c = GetParam();
    CRenderSettingsEx settings;
    settings.SetFogStartAndEnd(c.a, c.b);
    EXPECT_EQ(settings.GetFogStart(), c.first);
    EXPECT_EQ(settings.GetFogEnd(), c.second);
}

// An end that is not above the start becomes the start plus 1, so 3000 and 2000 give 3001. For -1
// and -2 the start is first raised to 0, which makes the end 1. The gap keeps the fog range from
// being empty.
INSTANTIATE_TEST_SUITE_P(Cases, FogStartAndEnd,
                         testing::Values(SPairCase{"StartAfterEnd", 3000, 2000, 3000, 3001},
                                         SPairCase{"BothNegative", -1, -2, 0, 1},
                                         SPairCase{"InOrder", 100, 200, 100, 200}),
                         [](const testing::TestParamInfo<SPairCase>& info) { return std::string(info.param.name); });

TEST(RenderSettings, FogColorClampsEachComponentAndIsOpaque) {
    CRenderSettingsEx settings;
    // 300 is cut to 255 and -4 to 0. Red sits in bits 16 to 23 and the top byte is full alpha,
    // which gives FF, FF, 00, 12.
    settings.SetFogColor(300, -4, 0x12);
    EXPECT_EQ(settings.GetFogColor(), 0xFFFF0012u);
}

// The ice status is snow times factor plus offset: 0.8 * 2.0 - 0.5 = 1.1. It is stored unclamped,
// and the clamped getter cuts it to 1.
TEST(RenderSettings, IceFollowsSnowThroughTheCoefficients) {
    CRenderSettingsEx settings;
    settings.SetIceStatusCalculationCoefficients(2.0f, -0.5f);
    settings.SetSnowStatus(0.8f);
    EXPECT_FLOAT_EQ(settings.GetIceStatus(), 1.1f);
    EXPECT_EQ(settings.GetIceStatusClamped(), 1.0f);
    EXPECT_FLOAT_EQ(settings.GetSnowStatusClamped(), 0.8f);
    settings.SetIceStatus(0.3f);
    EXPECT_FLOAT_EQ(settings.GetIceStatus(), 1.1f) << "ignored while the ice follows the snow";
    // Until the link is switched off, a status set directly has no effect. Afterwards it holds.
    settings.SetIceStatusIsCalculateFromSnowStatus(0);
    settings.SetIceStatus(0.3f);
    EXPECT_FLOAT_EQ(settings.GetIceStatus(), 0.3f);
    // Were the link still on, the ice would go to -2 * 2 - 0.5 = -4.5. Its staying at 0.3 proves
    // the link is gone.
    settings.SetSnowStatus(-2.0f);
    EXPECT_EQ(settings.GetSnowStatusClamped(), 0.0f);
    EXPECT_FLOAT_EQ(settings.GetIceStatus(), 0.3f);
}

// With equal sets there is nothing to blend, so the start of 30 and the duration of 50 are dropped
// to 0. UpdateGfxSets still writes the set's entries into the single values and still raises the
// signal, with progress 0.
TEST(RenderSettings, ATransitionBetweenEqualSetsKeepsProgressZeroAndTheSetsEntries) {
    CRenderSettingsEx settings;
    settings.GfxSetSetSnowStatus(1, 0.0f, 1.0f, 0.6f);
    settings.GfxSetSetFogParams(1, 0.0f, 1.0f, 1, 255, 0, 0, 1000.0f, 4000.0f);
    settings.SetGfxSetTransition(1, 1, 30, 50);
    EXPECT_EQ(settings.GetTransition().startTurn, 0);
    EXPECT_EQ(settings.GetTransition().duration, 0);
    ED::CGfxSetTransitionStatus fired;
    // A local struct cannot use the variables of the function around it, so it carries a pointer
    // to the status it fills.
    struct CListener {
        ED::CGfxSetTransitionStatus* out;
        void On(const ED::CGfxSetTransitionStatus& status) { *out = status; }
    } listener{&fired};
    settings.GetTransitionSignal().Connect(&listener, &CListener::On);
    // No progress is negative, so a value still at -1 would mean that the signal was never raised.
    fired.progress = -1.0f;
    settings.UpdateGfxSets(4.0f, 0.1f);
    EXPECT_EQ(fired.progress, 0.0f);
    EXPECT_EQ(fired.newSet, 1);
    EXPECT_FLOAT_EQ(settings.GetSnowStatus(), 0.6f);
    EXPECT_EQ(settings.GetFogColor(), 0xFFFF0000u);
    EXPECT_EQ(settings.GetFogStart(), 1000.0f);
    EXPECT_EQ(settings.GetFogEnd(), 4000.0f);
    EXPECT_TRUE(settings.IsSet(ED::SwitchFogOn));
}

// The new set comes first in the call, then the old one. Set 1 never gets a snow status of its
// own, so snow blends from the default 0 to 1.
TEST(RenderSettings, ATransitionBlendsFromTheOldSetToTheNew) {
    CRenderSettingsEx settings;
    settings.GfxSetSetSnowStatus(2, 0.0f, 1.0f, 1.0f);
    settings.GfxSetSetFogParams(2, 0.0f, 1.0f, 0, 0, 0, 255, 2000.0f, 6000.0f);
    settings.GfxSetSetFogParams(1, 0.0f, 1.0f, 0, 0, 0, 0, 4000.0f, 8000.0f);
    settings.SetGfxSetTransition(2, 1, 10, 20);  // from 1.0 s for 2.0 s
    settings.UpdateGfxSets(0.5f, 0.0f);
    EXPECT_EQ(settings.GetSnowStatus(), 0.0f) << "before the start: the old set";
    // 1.5 s is 0.5 s into a blend of 2.0 s, so progress is 0.25. Fog start is 4000 - 0.25 * 2000 =
    // 3500, and blue is 0.25 * 255 = 63.75, cut to 63.
    settings.UpdateGfxSets(1.5f, 0.0f);
    EXPECT_FLOAT_EQ(settings.GetSnowStatus(), 0.25f);
    EXPECT_FLOAT_EQ(settings.GetFogStart(), 3500.0f);
    EXPECT_EQ(settings.GetFogColor() & 0xFF, 63u);
    EXPECT_FALSE(settings.IsSet(ED::SwitchFogOn));
    // The blend ends at 1.0 + 2.0 = 3.0 s. Later times must hold the new set and not run on past
    // it.
    settings.UpdateGfxSets(3.5f, 0.0f);
    EXPECT_EQ(settings.GetSnowStatus(), 1.0f) << "after the end: the new set";
    EXPECT_EQ(settings.GetSnowStatusClamped(), 1.0f);
}

// With the switch on, the update would overwrite both values with those of the current set.
// Switched off, it leaves what was set directly.
TEST(RenderSettings, WithGfxSetsOffTheScriptValuesStay) {
    CRenderSettingsEx settings;
    settings.SetSwitch("SetRenderUseGfxSets", 0);
    settings.SetSnowStatus(0.4f);
    settings.SetFogStartAndEnd(10.0f, 20.0f);
    settings.UpdateGfxSets(5.0f, 0.1f);
    EXPECT_FLOAT_EQ(settings.GetSnowStatus(), 0.4f);
    EXPECT_EQ(settings.GetFogStart(), 10.0f);
}

TEST(RenderSettings, AZeroDurationMakesTheNewSetTheOldOne) {
    CRenderSettingsEx settings;
    // A duration below 0 counts as 0. The change is then immediate: set 3 becomes the old set too,
    // and the start turn of 40 is dropped.
    settings.SetGfxSetTransition(3, 1, 40, -5);
    EXPECT_EQ(settings.GetTransition().oldSet, 3);
    EXPECT_EQ(settings.GetTransition().startTurn, 0);
    EXPECT_EQ(settings.GetTransition().duration, 0);
}

// Reading never grows a table, while writing grows it to the set number plus one. Negative set
// numbers are ignored, both as target and as source.
TEST(RenderSettings, WritingASetPastTheEndGrowsTheTableAndReadingItAnswersSetZero) {
    CRenderSettingsEx settings;
    EXPECT_EQ(settings.GetFog(9).start, 5000.0f);
    // Writing set 5 makes six entries. The skipped ones, such as set 4, read the default start of
    // 5000.
    settings.GfxSetSetFogParams(5, 0.1f, 0.9f, 1, 1, 2, 3, 100.0f, 200.0f);
    EXPECT_EQ(settings.GetFogCount(), 6u);
    EXPECT_EQ(settings.GetFog(5).start, 100.0f);
    EXPECT_EQ(settings.GetFog(4).start, 5000.0f);
    settings.GfxSetSetFogParams(-1, 0, 0, 0, 0, 0, 0, 1, 2);
    EXPECT_EQ(settings.GetFogCount(), 6u);
    // The source 40 lies past the end, but the target is still made, which brings the snow table
    // to four entries.
    settings.GfxSetCloneSnowStatus(3, 40);
    EXPECT_EQ(settings.GetSnowCount(), 4u);
    // Set 7 grows the very table that set 5 is read from, so the source values have to survive the
    // growth.
    settings.GfxSetCloneFogParams(7, 5);
    EXPECT_EQ(settings.GetFog(7).end, 200.0f);
    settings.GfxSetCloneFogParams(-1, 5);
    settings.GfxSetCloneFogParams(8, -1);
    EXPECT_EQ(settings.GetFogCount(), 8u);
}

class RenderSettingsLog : public DisplayTest::ConfigFolder {};

// 256 is the first number refused. The limit keeps a script from growing the tables without bound,
// as a write to set 100000 otherwise would.
TEST_F(RenderSettingsLog, ASetAbove255IsRefusedWithALogLine) {
    CRenderSettingsEx settings;
    settings.GfxSetSetFogParams(256, 0, 0, 1, 0, 0, 0, 1, 2);
    settings.GfxSetSetSnowStatus(100000, 0, 0, 1);
    settings.GfxSetCloneFogParams(256, 0);
    EXPECT_EQ(settings.GetFogCount(), 2u);
    EXPECT_EQ(settings.GetSnowCount(), 2u);
    const std::string log = LogText();
    EXPECT_NE(log.find("GfxSetSetFogParams: gfx set 256 is above 255"), std::string::npos) << log;
    EXPECT_NE(log.find("GfxSetSetSnowStatus: gfx set 100000 is above 255"), std::string::npos) << log;
}

// Setting the same player twice counts as one change. The snow, fog and switch calls that follow
// raise nothing, so the second change comes from the reset, which raises the signal once however
// many values it restores.
TEST(RenderSettings, TheResetSignalRestoresTheDefaultsAndFiresTheChangedSignal) {
    QN::TSignal<bool> reset;
    int changes = 0;
    struct CListener {
        int* count;
        void On() { ++*count; }
    } listener{&changes};
    {
        // The inner scope ends the life of the settings while the reset signal lives on. The
        // destructor must disconnect, or a later raise would call into a dead object.
        CRenderSettingsEx settings(&reset);
        settings.GetChangedSignal().Connect(&listener, &CListener::On);
        settings.SetViewingPlayer(3);
        settings.SetViewingPlayer(3);
        EXPECT_EQ(changes, 1);
        settings.GfxSetSetSnowStatus(6, 0, 0, 1);
        settings.SetFogStartAndEnd(1, 2);
        settings.SetSwitchBits(0x1);
        reset.Raise(true);
        EXPECT_EQ(changes, 2);
        EXPECT_EQ(settings.GetViewingPlayer(), 1);
        EXPECT_EQ(settings.GetSnowCount(), 2u);
        EXPECT_EQ(settings.GetFogStart(), 5000.0f);
        EXPECT_EQ(settings.GetSwitches(), 0x10000000u);
        EXPECT_EQ(reset.GetSlotCount(), 1u);
    }
    EXPECT_EQ(reset.GetSlotCount(), 0u);
}

}  // namespace
