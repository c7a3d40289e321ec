/*
 * Checks how the display settings, model properties, building effects and global weather effects
 * behave when read from small XML texts or changed directly. The display tests parse from a memory
 * stream, while the model and building fixtures write a config file, mount the folder and then
 * load it. Names in the XML become numbers through an ID manager that hands out 1 first, with 0
 * standing for an unknown name, so the order of AddID calls fixes the numbers the tests expect.
 * The remaining tests cover defaults, range limits, seeded picks and the rebuilding of effects on
 * a reset signal.
 */
#include "display/BuildingEffectsProps.h"
#include "display/DisplayIds.h"
#include "display/DisplayProps.h"
#include "display/GlobalEffects.h"
#include "display/ModelsProps.h"

#include "DisplayTestFolder.h"
#include "core/Exception.h"
#include "core/IDManager.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ED::SColor;

// Runs the reader on text held in memory. The size leaves out the string's terminating zero, and
// the stream is rewound after writing because reading would otherwise start at the end. The models
// manager may stay null when the XML names no model.
std::unique_ptr<ED::CDisplayProps> ReadDisplay(const std::string& xml, QN::IIDManager* models = nullptr) {
    QN::CMemoryStream stream;
    stream.Write(xml.data(), static_cast<uint32_t>(xml.size()));
    stream.Seek(0, 0);
    return ED::CDisplayProps::Read(stream, "Display.xml", models);
}

// Red counts up from 10 so that each entry can be told apart: Colors(3) yields reds 10, 11 and 12.
// No alpha is written, and the tests expect 255 for it.
std::string Colors(int count) {
    std::string xml;
    for (int i = 0; i < count; ++i)
        xml += "<PlayerColor><R>" + std::to_string(10 + i) + "</R><G>1</G><B>2</B></PlayerColor>";
    return xml;
}

TEST(DisplayProps, AnEmptyPlayerColorListGivesTheEightDefaultsThenWhiteToSixteen) {
    auto props = ReadDisplay("<root/>");
    const SColor expected[] = {{0, 0, 0, 255},     {255, 0, 0, 255},   {0, 255, 0, 255},
                               {0, 0, 255, 255},   {255, 255, 0, 255}, {255, 0, 255, 255},
                               {0, 255, 255, 255}, {255, 255, 255, 255}};
    ASSERT_EQ(props->playerColors.size(), 16u);
    // The expected table has eight entries, so indexes 7 to 15 all compare with its last one,
    // white.
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(props->GetPlayerColor(i), expected[i < 7 ? i : 7]) << i;
}

TEST(DisplayProps, ThreeColorsAreKeptAndTheDefaultsGoOnFromThree) {
    auto props = ReadDisplay("<root>" + Colors(3) + "</root>");
    ASSERT_EQ(props->playerColors.size(), 16u);
    EXPECT_EQ(props->GetPlayerColor(0), (SColor{10, 1, 2, 255}));
    EXPECT_EQ(props->GetPlayerColor(2), (SColor{12, 1, 2, 255}));
    // Defaults are taken by position, not from their start: with three colors read, entry 3 is the
    // fourth default, blue, and not black.
    EXPECT_EQ(props->GetPlayerColor(3), (SColor{0, 0, 255, 255}));
    EXPECT_EQ(props->GetPlayerColor(6), (SColor{0, 255, 255, 255}));
    EXPECT_EQ(props->GetPlayerColor(15), (SColor{255, 255, 255, 255}));
    // An index past the sixteen entries answers opaque black. The minimap color is black too,
    // although player color 0 was read as 10, 1, 2, so the two tables are filled separately.
    EXPECT_EQ(props->GetPlayerColor(16), (SColor{0, 0, 0, 255}));
    EXPECT_EQ(props->GetMiniMapColor(0), (SColor{0, 0, 0, 255}));
}

struct CShadowCase {
    const char* name;
    const char* text;
    float strength;
    uint32_t color;
};

class DisplayPropsShadow : public testing::TestWithParam<CShadowCase> {};

TEST_P(DisplayPropsShadow, StrengthIsClampedAndGivesTheShadowColor) {
    const CShadowCase& c = GetParam();
    auto props = ReadDisplay(std::string("<root><ShadowStrength>") + c.text + "</ShadowStrength></root>");
    EXPECT_FLOAT_EQ(props->shadowStrength, c.strength);
    EXPECT_EQ(props->GetShadowColor(), c.color);
}

// The color repeats one byte four times, the strength scaled to 255 with the fraction dropped:
// 0.75 * 255 = 191.25 gives 191, or 0xBF. Not-a-number has its own case because it fails ordinary
// comparisons, and it must end as 0. The case names become part of the test names, so they must be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Cases, DisplayPropsShadow,
                         testing::Values(CShadowCase{"Above", "1.5", 1.0f, 0xFFFFFFFF},
                                         CShadowCase{"Default", "0.75", 0.75f, 0xBFBFBFBF},
                                         CShadowCase{"Below", "-1", 0.0f, 0},
                                         CShadowCase{"NotANumber", "nan", 0.0f, 0}),
                         [](const testing::TestParamInfo<CShadowCase>& info) { return std::string(info.param.name); });

TEST(DisplayProps, TheDefaultsStandWhereTheFileSaysNothing) {
    QN::TReleasePtr<QN::CIDManagerEx> models(QN::CIDManagerEx::Create());
    models->AddID("XD_Flag", 0);
    // The leading blanks and capitals in TRUE are deliberate input: the flag must still read as
    // true.
    auto props = ReadDisplay("<root><ShadowBlur>  TRUE</ShadowBlur><AuraTexture>Ring</AuraTexture>"
                             "<CommandAcknowledgementModel>XD_Flag</CommandAcknowledgementModel></root>",
                             models.get());
    EXPECT_TRUE(props->shadowBlur);
    EXPECT_EQ(props->shadowRasterSize, 64u);
    EXPECT_EQ(props->invalidPositionColorModulate, (SColor{255, 0, 0, 255}));
    EXPECT_EQ(props->invalidPositionColorEmissive, (SColor{127, 0, 0, 255}));
    EXPECT_EQ(props->fogOfWarNeverSeenLuminance, 32);
    EXPECT_EQ(props->fogOfWarSeenLuminance, 128);
    EXPECT_EQ(props->auraTexture, "Ring");
    EXPECT_EQ(props->commandAcknowledgementModel, 1u);
    EXPECT_FLOAT_EQ(props->commandAcknowledgementDuration, 2.0f);
}

TEST(DisplayProps, AMalformedDocumentThrowsNamingIt) {
    try {
        ReadDisplay("<root><ShadowBlur>true</root>");
        // Without this line the test would pass silently if the reader accepted the mismatched
        // tags.
        FAIL() << "no exception";
    } catch (const QN::CMessageException& e) {
        EXPECT_NE(std::string(e.Message()).find("Display.xml"), std::string::npos);
    }
}

// Each test gets a fresh fixture, so numbering restarts: PB_Tower1 is 1, PB_Farm1 is 2 and the
// next new name takes 3. Adding a name in SetUp shifts the numbers the tests expect.
class ModelsProps : public DisplayTest::ConfigFolder {
protected:
    void SetUp() override {
        ConfigFolder::SetUp();
        m_models->AddID("PB_Tower1", 0);
        m_models->AddID("PB_Farm1", 0);
        m_animations->AddID("PB_Farm1_Idle", 0);
    }

    std::unique_ptr<ED::CModelsProps> Load(const std::string& xml) {
        Set("Models.xml", xml);
        Mount();
        return ED::CModelsProps::Load(m_models.get(), m_animations.get());
    }

    QN::TReleasePtr<QN::CIDManagerEx> m_models{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_animations{QN::CIDManagerEx::Create()};
};

TEST_F(ModelsProps, AnUnknownNameTakesTheNextIdAndAMissingModelCastsShadows) {
    auto props = Load("<root><Model id=\"XD_New\"><CastShadow>false</CastShadow><Effect>Water</Effect></Model>"
                      "<Model id=\"PB_Farm1\"><HasUVAnim>true</HasUVAnim>"
                      "<DefaultAnimID>PB_Farm1_Idle</DefaultAnimID></Model></root>");
    EXPECT_EQ(m_models->GetIDByName("XD_New"), 3u);
    // The count is the highest id plus one, since slot 0 exists as well: ids 1 to 3 make four
    // entries.
    EXPECT_EQ(props->GetCount(), 4u);
    EXPECT_FALSE(props->Get(3).castShadow);
    EXPECT_EQ(props->Get(3).effect, "Water");
    EXPECT_TRUE(props->Get(2).hasUVAnim);
    EXPECT_EQ(props->Get(2).defaultAnimID, 1u);
    EXPECT_TRUE(props->Get(1).castShadow);
    EXPECT_FALSE(props->Get(1).hasUVAnim);
    // An id beyond the table answers default properties, in which shadows are on.
    EXPECT_TRUE(props->Get(99).castShadow);
}

TEST_F(ModelsProps, AKnownNameKeepsItsNumberAndAWishedNumberGrowsTheTable) {
    auto props = Load("<root><Model id=\"PB_Tower1\" value=\"7\"><UseAlphaBlending>true</UseAlphaBlending></Model>"
                      "<Model id=\"XD_Far\" value=\"300\"><OrnamentalItem>true</OrnamentalItem></Model></root>");
    // The wished value 7 is ignored because the name already has number 1; only a new name such as
    // XD_Far gets the number it asks for.
    EXPECT_EQ(m_models->GetIDByName("PB_Tower1"), 1u);
    EXPECT_TRUE(props->Get(1).useAlphaBlending);
    EXPECT_EQ(m_models->GetIDByName("XD_Far"), 300u);
    EXPECT_EQ(props->GetCount(), 301u);
    EXPECT_TRUE(props->Get(300).ornamentalItem);
}

TEST_F(ModelsProps, ANumberAbove65535IsRefusedWithALogLine) {
    // 65535 is the highest number accepted and makes 65536 entries. The last element has no id,
    // and it neither stops the load nor changes the count.
    auto props = Load("<root><Model id=\"XD_Huge\" value=\"65536\"><HasUVAnim>true</HasUVAnim></Model>"
                      "<Model id=\"XD_Top\" value=\"65535\"/><Model value=\"4\"/></root>");
    EXPECT_EQ(m_models->GetIDByName("XD_Huge"), 0u);
    EXPECT_EQ(props->GetCount(), 65536u);
    EXPECT_NE(LogText().find("XD_Huge"), std::string::npos);
}

TEST_F(ModelsProps, AMissingFileThrowsTheFileError) {
    // The fixture's own Load is avoided here, as it would write the file first.
    Remove("Models.xml");
    Mount();
    EXPECT_THROW(ED::CModelsProps::Load(m_models.get(), m_animations.get()), QN::CFileException);
}

class BuildingEffects : public DisplayTest::ConfigFolder {
protected:
    std::unique_ptr<GD::CBuildingEffectsProps> Load(const std::string& xml) {
        Set("BuildingEffects.xml", xml);
        Mount();
        // Load receives only a path, so the model names reach their manager through this object.
        // It must be a named local that lives until the load is done.
        ED::CReadingIds ids(m_models.get(), nullptr);
        auto props = std::make_unique<GD::CBuildingEffectsProps>();
        props->Load("Data\\Config\\BuildingEffects.xml");
        return props;
    }

    QN::TReleasePtr<QN::CIDManagerEx> m_models{QN::CIDManagerEx::Create()};
};

TEST_F(BuildingEffects, TwoPicksFromOneModelAnswerItAndStepTheSeedTwice) {
    m_models->AddID("XD_Smoke", 0);
    m_models->AddID("XD_Fire", 0);
    auto owned = Load(
        "<GD::CBuildingEffectsProps><HealthNoDamageEffects>0.6</HealthNoDamageEffects>"
        "<DamageEffect>XD_Fire</DamageEffect><DestroyEffect>XD_Unknown</DestroyEffect></GD::CBuildingEffectsProps>");
    GD::CBuildingEffectsProps& props = *owned;
    EXPECT_FLOAT_EQ(props.GetHealthNoDamage(), 0.6f);
    EXPECT_FLOAT_EQ(props.GetHealthAllDamage(), 0.1f);
    // The seed steps before the pick: 0 * 1812433253 + 1 = 1, then 1 * 1812433253 + 1 =
    // 1812433254. With one entry the index is always 0, so both picks answer XD_Fire, id 2.
    EXPECT_EQ(props.PickDamageModel(), 2u);
    EXPECT_EQ(props.GetSeed(), 1u);
    EXPECT_EQ(props.PickDamageModel(), 2u);
    EXPECT_EQ(props.GetSeed(), 1812433254u);
    // An unknown model name stays in the list as 0 instead of being dropped.
    EXPECT_EQ(props.destroyEffects, (std::vector<uint32_t>{0}));
}

// The suite has its own name because GoogleTest does not allow TEST and TEST_F to share one.
TEST(BuildingEffectsPick, AnEmptyListAnswersZeroAndKeepsTheSeed) {
    GD::CBuildingEffectsProps props;
    props.seed = 5;
    EXPECT_EQ(props.PickDestroyModel(), 0u);
    EXPECT_EQ(props.GetSeed(), 5u);
}

TEST(BuildingEffectsPick, TheIndexIsTheSeedsHighHalfModuloTheLength) {
    GD::CBuildingEffectsProps props;
    props.destroyEffects = {11, 12, 13};
    props.seed = 0x12345678;
    // The unsigned product wraps at 32 bits, and the pick relies on the same wrapping.
    const uint32_t seed = 0x12345678u * 1812433253u + 1u;
    EXPECT_EQ(props.PickDestroyModel(), 11u + (seed >> 16) % 3);
}

struct CCloneCase {
    const char* name;
    int32_t to;
    int32_t from;
    size_t count;
};

class GlobalEffectClone : public testing::TestWithParam<CCloneCase> {};

TEST_P(GlobalEffectClone, CopiesTheEntryAndGrowsTheTable) {
    const CCloneCase& c = GetParam();
    GD::CGlobalEffect rain("FXRain");
    // The first component differs per set, so a copy from the wrong entry shows.
    for (int32_t set = 0; set < 3; ++set)
        rain.SetStatus(set, {{float(set), 1.0f, 2.0f}});
    rain.CloneStatus(c.to, c.from);
    EXPECT_EQ(rain.GetStatusCount(), c.count);
    // Refused clones leave the count at 3 and are skipped. For target 256, GetStatus would fall
    // back to entry 0, which differs from entry 2, so the comparison would fail.
    if (c.to >= 0 && c.from >= 0 && c.count > 3)
        EXPECT_EQ(rain.GetStatus(c.to), rain.GetStatus(c.from));
}

INSTANTIATE_TEST_SUITE_P(Cases, GlobalEffectClone,
                         testing::Values(CCloneCase{"FiveFromTwo", 5, 2, 6}, CCloneCase{"NegativeTo", -1, 2, 3},
                                         CCloneCase{"NegativeFrom", 5, -1, 3}, CCloneCase{"Above255", 256, 2, 3}),
                         [](const testing::TestParamInfo<CCloneCase>& info) { return std::string(info.param.name); });

TEST(GlobalEffect, ASetBeyondTheTableReadsEntryZero) {
    GD::CGlobalEffect snow("FXSnow");
    EXPECT_EQ(snow.GetStatus(4), GD::SGfxSetEffectStatus{});
    snow.SetStatus(0, {{0.5f, 0.25f, 1.0f}});
    EXPECT_EQ(snow.GetStatus(4), snow.GetStatus(0));
    // A negative set is ignored, leaving the single entry in place.
    snow.SetStatus(-2, {{9.0f, 9.0f, 9.0f}});
    EXPECT_EQ(snow.GetStatusCount(), 1u);
}

class GlobalEffectsLog : public DisplayTest::ConfigFolder {};

TEST_F(GlobalEffectsLog, AGfxSetAbove255IsRefusedWithALogLine) {
    GD::CGlobalEffect rain("FXRain");
    rain.SetStatus(1000000, {{1.0f, 1.0f, 1.0f}});
    EXPECT_EQ(rain.GetStatusCount(), 0u);
    EXPECT_NE(LogText().find("gfx set 1000000"), std::string::npos);
}

TEST(GlobalEffects, TheResetSignalMakesBothAnewWithEmptyTables) {
    // The signal is declared outside the block so that it outlives the effects, whose destructor
    // must disconnect their slot.
    QN::TSignal<bool> reset;
    {
        GD::CGlobalEffects effects(&reset);
        EXPECT_EQ(effects.GetRain()->GetName(), "FXRain");
        EXPECT_EQ(effects.GetSnow()->GetName(), "FXSnow");
        effects.GetRain()->SetStatus(2, {{1.0f, 1.0f, 1.0f}});
        reset.Raise(true);
        // The effects are fetched again after the reset, since pointers taken earlier may refer to
        // the replaced objects.
        ASSERT_NE(effects.GetRain(), nullptr);
        ASSERT_NE(effects.GetSnow(), nullptr);
        EXPECT_EQ(effects.GetRain()->GetStatusCount(), 0u);
        EXPECT_EQ(reset.GetSlotCount(), 1u);
    }
    EXPECT_EQ(reset.GetSlotCount(), 0u);
}

}  // namespace
