/*
 * Checks the animated water bump frames and the per-type flag bytes of entities. The texture set
 * is given a water table with a base name, a frame count and a period; it loads its frames on
 * construction, and Update() then picks one from the time. A second set of fallback frames is
 * loaded when first asked for, or at once when the device lacks the V8U8 format. Frame names come
 * from data, so building their paths is tested apart, including the names that are refused. A
 * started engine is needed before a texture set is made.
 */
#include "DisplayEngine.h"
#include "display/AnimatedWaterTextures.h"
#include "display/EntitiesTypeFlags.h"
#include "logic/interfaces/DisplayEntityProps.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/TerrainWaterPropsMgr.h"
#include "render/ext/EffectOptions.h"
#include "render/ext/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using ED::CAnimatedWaterTextures;

// Bit 0x1 follows renderInFoW, 0x4 marks a type for high quality only, and 0x2 the others. So fog
// plus high quality gives 0x5, and a plain type 0x2.
TEST(EntitiesTypeFlags, RenderInFoWAndTheQualityMarkGiveEachTypesByte) {
    ED::CDisplayEntityProps inFoW, highQuality, plain;
    inFoW.renderInFoW = true;
    highQuality.highQualityOnly = true;
    highQuality.renderInFoW = true;
    GGlue::CEntitiesDisplayTable table;
    // An empty slot, an index past the end and a missing table are all answered with zero rather
    // than read.
    table.props = {nullptr, &inFoW, &highQuality, &plain};
    ED::CEntitiesTypeFlags flags(&table);
    EXPECT_EQ(flags.GetCount(), 4u);
    EXPECT_EQ(flags.Get(0), 0);
    EXPECT_EQ(flags.Get(1), 0x3);
    EXPECT_EQ(flags.Get(2), 0x5);
    EXPECT_EQ(flags.Get(3), 0x2);
    EXPECT_EQ(flags.Get(99), 0);
    EXPECT_EQ(ED::CEntitiesTypeFlags(nullptr).GetCount(), 0u);
}

// An empty path means that the name is refused.
struct SPathCase {
    const char* name;
    const char* prefix;
    std::string frame;
    uint32_t number;
    std::string path;
};

class WaterFramePath : public testing::TestWithParam<SPathCase> {};

TEST_P(WaterFramePath, IsOneFileOfTheTexturesFolderOrNone) {
    const SPathCase& c = GetParam();
    EXPECT_EQ(CAnimatedWaterTextures::FramePath(c.prefix, c.frame, c.number), c.path);
}

// The prefix goes before the name and the number is padded to four digits, so 3 becomes 0003.
// Separators, a drive colon, "..", an empty name and one of 400 characters give no path.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaterFramePath,
    testing::Values(SPathCase{"Plain", "", "Water", 3, "graphics\\textures\\Water0003.dds"},
                    SPathCase{"Fallback", "Fallback", "Water", 12, "graphics\\textures\\FallbackWater0012.dds"},
                    SPathCase{"Backslash", "", "..\\..\\x", 0, ""},
                    SPathCase{"Slash", "", "a/b", 0, ""},
                    SPathCase{"Drive", "", "c:x", 0, ""},
                    SPathCase{"Parent", "", "..", 0, ""},
                    SPathCase{"Empty", "", "", 0, ""},
                    SPathCase{"TooLong", "", std::string(400, 'w'), 0, ""}),
    [](const testing::TestParamInfo<SPathCase>& info) { return std::string(info.param.name); });

// Sets only the bump fields. The tests keep the result in a named variable because the texture set
// is given its address.
GGlue::CWaterDisplayTable Water(const std::string& name, int32_t count, float period) {
    GGlue::CWaterDisplayTable water;
    water.bumpTexName = name;
    water.bumpTexNum = count;
    water.animDuration = period;
    return water;
}

class WaterTextures : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_engine.Start()); }
    // Reads the global engine's effect options, so it is usable only after SetUp() has started the
    // engine.
    bool WaterBump() { return QNRw::GetEngine()->effects->GetOptions()->IsOptionSet("WaterBump") != 0; }

    DisplayTest::CDisplayEngine m_engine{D3D9::BackEnd::Recording, 64, 48};
};

TEST_F(WaterTextures, EightFramesWithPeriodTwoShowFrameThreeAtPointEight) {
    const GGlue::CWaterDisplayTable water = Water("WaterBump", 8, 2.0f);
    CAnimatedWaterTextures textures(&water);
    EXPECT_EQ(textures.GetBumpFrames().size(), 8u);
    EXPECT_TRUE(textures.GetFallbackFrames().empty());
    EXPECT_TRUE(WaterBump());
    textures.Update(0.8f, false);
    EXPECT_EQ(textures.GetCurrentIndex(), 3);
    textures.Update(2.3f, false);
    EXPECT_EQ(textures.GetCurrentIndex(), 1);
    textures.Update(-5.0f, false);
    EXPECT_EQ(textures.GetCurrentIndex(), 0);
    textures.Update(0.8f, true);
    EXPECT_EQ(textures.GetFallbackFrames().size(), 8u) << "loaded when first needed";
    EXPECT_EQ(textures.GetCurrentIndex(), 3);
}

// A zero period would divide by zero, so it is taken as 1: 0.5 x 4 gives frame 2. With no frames
// the index is -1 and the frame null.
TEST_F(WaterTextures, APeriodOfZeroCountsAsOneAndNoFramesShowNone) {
    const GGlue::CWaterDisplayTable water = Water("WaterBump", 4, 0.0f);
    CAnimatedWaterTextures textures(&water);
    textures.Update(0.5f, false);
    EXPECT_EQ(textures.GetCurrentIndex(), 2);
    const GGlue::CWaterDisplayTable none = Water("WaterBump", 0, 1.0f);
    CAnimatedWaterTextures empty(&none);
    empty.Update(0.5f, false);
    EXPECT_EQ(empty.GetCurrentIndex(), -1);
    EXPECT_EQ(empty.GetCurrentFrame(), nullptr);
}

TEST_F(WaterTextures, ANameOfMoreThanOneComponentLoadsNothingAndIsLogged) {
    const GGlue::CWaterDisplayTable water = Water("..\\..\\Secret", 3, 1.0f);
    CAnimatedWaterTextures textures(&water);
    EXPECT_TRUE(textures.GetBumpFrames().empty());
    EXPECT_NE(m_engine.LogText().find("is not one file name"), std::string::npos);
}

TEST_F(WaterTextures, AHugeFrameCountIsCut) {
    // The count comes from data, so it is limited before loading; otherwise this table would ask
    // for two billion textures.
    const GGlue::CWaterDisplayTable water = Water("W", 2000000000, 1.0f);
    CAnimatedWaterTextures textures(&water);
    EXPECT_EQ(textures.GetBumpFrames().size(), size_t(CAnimatedWaterTextures::MaxFrames));
}

// The starting profile with one texture format taken out, so that the engine finds it unsupported.
D3D9::AdapterProfile WithoutV8U8() {
    D3D9::AdapterProfile profile = D3D9::StartingProfile();
    std::erase(profile.textureFormats, D3D9::D3DFMT_V8U8);
    return profile;
}

TEST(WaterTexturesWithoutV8U8, ShowTheFallbackFramesAndLeaveWaterBumpOff) {
    DisplayTest::CDisplayEngine engine(D3D9::BackEnd::Recording, 64, 48, WithoutV8U8());
    ASSERT_TRUE(engine.Start());
    const GGlue::CWaterDisplayTable water = Water("WaterBump", 8, 2.0f);
    CAnimatedWaterTextures textures(&water);
    EXPECT_TRUE(textures.GetBumpFrames().empty());
    // Here the fallback frames are present without any Update(), unlike on a device with the
    // format, where they wait for the first request.
    EXPECT_EQ(textures.GetFallbackFrames().size(), 8u);
    EXPECT_EQ(QNRw::GetEngine()->effects->GetOptions()->IsOptionSet("WaterBump"), 0u);
}

}  // namespace
