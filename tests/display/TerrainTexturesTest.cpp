/*
 * Tests how CTerrainTextures derives a record for each terrain type from a type table and a
 * terrain quality, and which texture reads and destroys that causes. The terrain tests hand a type
 * view, optional render options and a counting fake reader to the constructor, then compare
 * records, draw order, the change counter or the reader's counts. Whatever the textures object
 * uses is declared before it and so outlives it, which its destructor needs. CTextureSetByNameId
 * gets the same read and destroy checks for single name ids. The last test takes its view from the
 * parsed Terrain.xml instead of a hand-written list.
 */
#include "TerrainFixture.h"
#include "core/FileSystemMgr.h"
#include "support/Paths.h"
#include "display/RenderOptions.h"
#include "display/terrain/TerrainTextures.h"
#include "display/terrain/TextureSetAndRegionGrid.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ED::CRenderOptions;
using ED::CTerrainTextures;
using TerrainTest::CFakeReader;
using TerrainTest::CTerrainTable;
using TerrainTest::SType;

// Grass and Meadow show the same ground with their own transitions; Meadow
// falls back to Sand, which takes the standard transitions.
std::vector<SType> Types() {
    // A type's id is its place in this list plus 1, since slot 0 stands for no type: Grass is 1,
    // Sand 2, Meadow 3 and the black type 4. Inserting or reordering entries shifts these ids and
    // with them the expectations of the tests below.
    return {
        {"Grass", 10, "t_grass", "t_grass_tr", "t_snow", 4, "", true},
        {"Sand", 20, "t_sand", "Transitions01", "t_snow", 2, "", false},
        {"Meadow", 30, "t_grass", "t_meadow_tr", "t_snow", 0, "Sand", true},
        {"BlackInternalUseOnly", 1, "t_black", "Transitions01", "", 4, "", false},
    };
}

struct SQualityCase {
    const char* name;
    int32_t quality;
    // Per type 1-4: texture 1 and 2 names, flag, uses-transition byte, shared type.
    struct SExpected {
        const char* texture1;
        const char* texture2;
        // In the cases below the flag is the opposite of usesTransition: 1 when texture 2 is the
        // type's own atlas, 0 when it is Transitions01.
        uint8_t flag;
        uint8_t usesTransition;
        // The lowest type id with the same pair of textures, which is the type's own id when no
        // earlier type matches.
        uint32_t shared;
    } types[4];
};

class TerrainTexturesQuality : public testing::TestWithParam<SQualityCase> {};

TEST_P(TerrainTexturesQuality, ReducesTexturesAndSharesLayers) {
    const SQualityCase& c = GetParam();
    CTerrainTable table(Types());
    CRenderOptions options;
    // Set before the textures object is made, so the constructor itself has to pick the quality
    // up, not a later change of the options.
    options.SetUserOption(CRenderOptions::TerrainQuality, c.quality);
    CFakeReader reader;
    CTerrainTextures textures(&table.table, &options, reader);
    ASSERT_EQ(textures.GetQuality(), c.quality);
    // Slot 0 is counted along with the four types, hence 5 here and a loop that starts at 1.
    ASSERT_EQ(textures.GetTypeCount(), 5u);
    for (uint32_t type = 1; type <= 4; ++type) {
        SCOPED_TRACE(type);
        const auto& expected = c.types[type - 1];
        const ED::STerrainTypeRecord& record = textures.GetRecord(type);
        EXPECT_STREQ(textures.GetTextureName(record.texture1), expected.texture1);
        EXPECT_STREQ(textures.GetTextureName(record.texture2), expected.texture2);
        EXPECT_EQ(record.flag, expected.flag);
        EXPECT_EQ(record.usesTransition, expected.usesTransition);
        EXPECT_EQ(textures.GetSharedType(type), expected.shared);
        // The base records keep the type's own textures at every quality.
        EXPECT_EQ(textures.GetBaseRecord(type).texture2, table.table.records[type].transitionsTexture);
    }
}

// At High each type keeps its own pair. At Medium the own atlases give way to Transitions01, so
// Grass and Meadow both end as t_grass with Transitions01 and Meadow shares layer 1. At Low a type
// with a fallback also takes that type's ground: Meadow becomes t_sand and shares layer 2, while
// Grass names no fallback and keeps t_grass.
INSTANTIATE_TEST_SUITE_P(
    Qualities, TerrainTexturesQuality,
    testing::Values(
        SQualityCase{"High", 2,
                     {{"t_grass", "t_grass_tr", 1, 0, 1},
                      {"t_sand", "Transitions01", 0, 1, 2},
                      {"t_grass", "t_meadow_tr", 1, 0, 3},
                      {"t_black", "Transitions01", 0, 1, 4}}},
        SQualityCase{"Medium", 1,
                     {{"t_grass", "Transitions01", 0, 1, 1},
                      {"t_sand", "Transitions01", 0, 1, 2},
                      {"t_grass", "Transitions01", 0, 1, 1},
                      {"t_black", "Transitions01", 0, 1, 4}}},
        SQualityCase{"Low", 0,
                     {{"t_grass", "Transitions01", 0, 1, 1},
                      {"t_sand", "Transitions01", 0, 1, 2},
                      {"t_sand", "Transitions01", 0, 1, 2},
                      {"t_black", "Transitions01", 0, 1, 4}}}),
    [](const testing::TestParamInfo<SQualityCase>& info) { return std::string(info.param.name); });

TEST(TerrainTextures, ScaleRepeatsEveryFourTimesQuadsCellsAndTheFixedNamesAreFound) {
    CTerrainTable table(Types());
    CFakeReader reader;
    // Null options are allowed and give quality 2, the High case above.
    CTerrainTextures textures(&table.table, nullptr, reader);
    EXPECT_EQ(textures.GetQuality(), 2);
    // The scale is 1 / (4 * repeat): Grass repeats 4 and gets 1/16, Sand repeats 2 and gets 1/8.
    EXPECT_FLOAT_EQ(textures.GetRecord(1).scale, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(textures.GetRecord(2).scale, 1.0f / 8.0f);
    EXPECT_FLOAT_EQ(textures.GetRecord(3).scale, 1.0f / 16.0f);  // a repeat below 1 counts as 4
    EXPECT_EQ(textures.GetRecord(3).fallback, 2u);
    EXPECT_EQ(textures.GetBlackType(), 4u);
    EXPECT_STREQ(textures.GetTextureName(textures.GetTransitionsTexture()), "Transitions01");
    // Construction loads the black type's textures and the standard atlas, once each.
    std::vector<std::string> names = reader.names;
    // Sorting makes the check independent of the load order; upper case sorts before lower case,
    // so Transitions01 comes first. Comparing the whole list also catches a texture read twice.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Transitions01", "t_black"}));
    // Beyond the table: type 0's record, no sharing, no texture.
    EXPECT_EQ(textures.GetRecord(99).type, 0u);
    EXPECT_EQ(textures.GetSharedType(99), 0u);
    EXPECT_EQ(textures.GetTexture(999), nullptr);
}

TEST(TerrainTextures, EqualPrioritiesBothEnterTheLaterRightAfterTheEarlier) {
    // The ground texture is named after the type and there is no atlas, snow or fallback, so the
    // priority is what decides the result.
    const auto type = [](const char* name, int32_t priority) {
        return SType{name, priority, name, "", "", 4, "", false};
    };
    CTerrainTable table({type("A", 5), type("B", 5), type("C", 6), type("D", 1), type("E", 7)});
    CFakeReader reader;
    CTerrainTextures textures(&table.table, nullptr, reader);
    // B moves to 6, which pushes C to 7 and E to 8.
    EXPECT_EQ(textures.GetDrawOrder(), (std::vector<uint32_t>{4, 1, 2, 3, 5}));
    // The order in a record is the type's index in the draw list, not its priority: D has priority
    // 1 and order 0, E ends at priority 8 and order 4.
    for (uint32_t i = 0; i < textures.GetDrawOrder().size(); ++i)
        EXPECT_EQ(textures.GetRecord(textures.GetDrawOrder()[i]).order, i);
}

TEST(TerrainTextures, RebuildsOnlyWhenTheTerrainQualityChanges) {
    CTerrainTable table(Types());
    CRenderOptions options;
    CFakeReader reader;
    CTerrainTextures textures(&table.table, &options, reader);
    const uint32_t start = textures.GetChangeCounter();
    options.SetUserOption(CRenderOptions::Shadows, 0);
    options.SetUserOption(CRenderOptions::IceReflections, 1);
    // Quality 2 is already in force by default, so setting it again counts as no change, just like
    // the two unrelated options.
    options.SetUserOption(CRenderOptions::TerrainQuality, 2);
    EXPECT_EQ(textures.GetChangeCounter(), start);
    options.SetUserOption(CRenderOptions::TerrainQuality, 1);
    EXPECT_EQ(textures.GetChangeCounter(), start + 1);
    EXPECT_EQ(textures.GetQuality(), 1);
    // A program limit that leaves the effective quality alone rebuilds nothing.
    options.SetProgramOption(CRenderOptions::TerrainQuality, 2);
    EXPECT_EQ(textures.GetChangeCounter(), start + 1);
    // The lower of the user's and the program's value takes effect: user 1 with limit 2 stayed at
    // 1, and limit 0 now brings it down to 0.
    options.SetProgramOption(CRenderOptions::TerrainQuality, 0);
    EXPECT_EQ(textures.GetChangeCounter(), start + 2);
    // Quality 0 sends Meadow to Sand's layer, as in the Low case, which shows that the records
    // were rebuilt and not just the counter raised.
    EXPECT_EQ(textures.GetSharedType(3), 2u);
}

TEST(TerrainTextures, IdZeroAnUnnamedIdOrALoadedTextureReadNothing) {
    CTerrainTable table(Types());
    // Asking for id 40 leaves unused ids between the table's own textures and this one, so the id
    // just below has no name and the id just above lies past the end.
    const uint32_t far = table.table.textureIds->AddID("t_far", 40);
    CFakeReader reader;
    CTerrainTextures textures(&table.table, nullptr, reader);
    // Construction has already read two textures, so the reads are counted from here.
    const int32_t start = reader.reads;
    textures.LoadTexture(0);
    textures.LoadTexture(far - 1);  // a gap in the name list: no name
    textures.LoadTexture(far + 1);  // beyond the table
    textures.LoadTexture(textures.GetTransitionsTexture());  // loaded already
    textures.LoadTypeTextures(0);
    textures.LoadTypeTextures(99);
    EXPECT_EQ(reader.reads, start);
    textures.LoadTexture(far);
    EXPECT_EQ(reader.reads, start + 1);
    EXPECT_NE(textures.GetTexture(far), nullptr);
}

TEST(TerrainTextures, ATextureThatCannotBeReadIsTriedOnceUntilReleased) {
    CTerrainTable table(Types());
    CFakeReader reader;
    reader.missing = "t_sand";
    CTerrainTextures textures(&table.table, nullptr, reader);
    const int32_t start = reader.reads;
    textures.LoadTypeTextures(2);
    textures.LoadTypeTextures(2);
    // The failed read counts as a read. Transitions01 is missing from the sum because construction
    // loaded it, and the second call adds nothing.
    EXPECT_EQ(reader.reads, start + 2);  // t_sand and t_snow
    EXPECT_EQ(textures.GetTexture(textures.GetRecord(2).texture1), nullptr);
    // Releasing drops the memory of the failed read as well as the loaded textures, so all three
    // textures of Sand are read anew: 2 + 3 = 5.
    textures.ReleaseAll();
    textures.LoadTypeTextures(2);
    EXPECT_EQ(reader.reads, start + 5);  // t_sand, Transitions01 and t_snow again
}

TEST(TerrainTextures, LoadsTypeTexturesReloadsAndReleasesEveryLoadedOne) {
    CTerrainTable table(Types());
    CFakeReader reader;
    {
        CTerrainTextures textures(&table.table, nullptr, reader);
        textures.LoadTypeTextures(1);  // t_grass, t_grass_tr, t_snow
        // Two reads come from construction, t_black and Transitions01, and three from Grass.
        EXPECT_EQ(reader.reads, 5);
        RwTexture* before = textures.GetTexture(textures.GetRecord(1).texture1);
        textures.ReloadAll();
        EXPECT_EQ(reader.destroys, 5);
        EXPECT_EQ(reader.reads, 10);
        EXPECT_NE(textures.GetTexture(textures.GetRecord(1).texture1), before);
        textures.ReleaseAll();
        EXPECT_EQ(reader.destroys, 10);
        EXPECT_EQ(textures.GetTexture(textures.GetRecord(1).texture1), nullptr);
        // Leaves t_sand, Transitions01 and t_snow loaded for the destructor, so reads and destroys
        // both end at 13.
        textures.LoadTypeTextures(2);
    }
    // The destructor destroys what is still loaded.
    EXPECT_EQ(reader.destroys, reader.reads);
}

TEST(TerrainTextures, ANullViewHasNoTypes) {
    CFakeReader reader;
    CTerrainTextures textures(nullptr, nullptr, reader);
    EXPECT_EQ(textures.GetTypeCount(), 0u);
    // With no types at all, a lookup still returns a usable record, that of type 0, so callers
    // need no null check.
    EXPECT_EQ(textures.GetRecord(1).type, 0u);
    EXPECT_TRUE(textures.GetDrawOrder().empty());
    EXPECT_EQ(reader.reads, 0);
}

TEST(TextureSetByNameId, AddsByNameGrowsAndLoadsOnRequest) {
    QN::CIDManagerEx* names = QN::CIDManagerEx::Create();
    CFakeReader reader;
    {
        // The inner block destroys the set before the counts are compared and before the name
        // table it was given is released.
        ED::CTextureSetByNameId set(names, reader);
        EXPECT_EQ(set.AddByName(""), 0u);
        EXPECT_EQ(set.AddByName(nullptr), 0u);
        const uint32_t ice = set.AddByName("t_ice");
        EXPECT_EQ(set.AddByName("t_ice"), ice);
        EXPECT_EQ(set.Get(ice), nullptr);
        set.Load(ice);
        set.Load(ice);
        EXPECT_EQ(reader.reads, 1);
        EXPECT_NE(set.Get(ice), nullptr);
        set.Unload(ice);
        EXPECT_EQ(set.Get(ice), nullptr);
        set.Load(ice);
        set.Load(0);
        set.Load(77);
    }
    EXPECT_EQ(reader.reads, 2);
    // One destroy comes from Unload and one from the set's destructor; the ids 0 and 77 cause
    // neither a read nor a destroy.
    EXPECT_EQ(reader.destroys, 2);
    names->Release();
}

// The game's own "Terrain.xml": the black type, the standard atlas, an own
// atlas, a fallback and a type without snow.
TEST(TerrainTextures, TheGamesTerrainTypesGiveEveryPartItsData) {
    QN::CFileSystemMgr files;
    // The directory added next is the data folder itself, while the path loaded below still starts
    // with Data, so the prefix has to be stripped for the file to be found.
    files.EnableDataPrefixStripping();
    files.AddDirectory((QNTest::TestDataDir().parent_path().parent_path() / "data").c_str(), false, {});
    GGlue::CTerrainPropsMgr* props = new GGlue::CTerrainPropsMgr();
    props->Load("Data\\Config\\Terrain.xml");
    CFakeReader reader;
    {
        // The view belongs to props, so the textures object must be gone before props is released
        // after this block.
        CTerrainTextures textures(props->GetDisplayProps(), nullptr, reader);
        const auto type = [&](const char* name) { return props->GetIDManager()->GetIDByName(name); };
        ASSERT_NE(textures.GetBlackType(), 0u);
        ASSERT_NE(textures.GetTransitionsTexture(), 0u);
        EXPECT_EQ(textures.GetDrawOrder().front(), textures.GetBlackType());
        EXPECT_EQ(textures.GetRecord(type("Grass")).usesTransition, 1);
        EXPECT_EQ(textures.GetRecord(type("Cliff")).usesTransition, 0);
        // Cliff brings its own atlas, so it has the flag and does not use the standard
        // transitions; Grass, unlike the one in Types(), uses them in the game's data.
        EXPECT_EQ(textures.GetRecord(type("Cliff")).flag, 1);
        EXPECT_EQ(textures.GetRecord(type("Cliff")).fallback, type("Sand"));
        EXPECT_STREQ(textures.GetTextureName(textures.GetRecord(type("Sand")).texture3), "SnowNone");
    }
    props->Release();
}

}  // namespace
