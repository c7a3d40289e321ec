/*
 * Checks how names from the XML lists become ids, variant groups and ambient type properties.
 * Names enter an id table, Initialize() runs, and the results are read back through the field
 * handlers, GetVariants() and GetAmbientTypes(). Tests that load Sounds.xml create the object
 * directly, since Make() would enter the fixture's own five names ahead of the listed ones. The
 * grouping tests need no sound object and build CSoundVariants from a bare id manager.
 */
#include "tests/media/SoundFixture.h"

#include "core/FieldTable.h"
#include "core/SoundIDField.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "support/Paths.h"

#include <string>
#include <vector>

namespace MediaTest {
namespace {

class SoundIDs : public SoundFixture {
protected:
    static uint32_t FromText(const QN::CFieldTypeHandler& handler, const char* text) {
        // Starts at a value that is neither 0 nor an id used here, so a handler that leaves the
        // output alone cannot pass for one that writes 0.
        uint32_t value = 12345;
        handler.FromText(&value, text);
        return value;
    }
    static std::string ToText(const QN::CFieldTypeHandler& handler, uint32_t value) {
        char buffer[64] = {};
        handler.ToText(buffer, sizeof buffer, &value);
        return buffer;
    }
};

// The third entry repeats the first in another case. Looking up interface/CLICK still gives 1, the
// first entry's id, and WORLD/bell gives 2, so lookup ignores case and takes either slash.
TEST_F(SoundIDs, TheListIsReadInOrderAndNamedThroughTheSoundField) {
    m_root.WriteFile("data/config/Sounds.xml",
                     "<root><ID>Interface\\Click</ID><ID>World\\Bell</ID><ID>interface\\click</ID></root>");
    m_sound = ESnd::CreateSoundManager({});
    ESnd::CSoESound& sound = *ESnd::GetSoundManager();
    sound.LoadSoundIDs("Data\\Config\\Sounds.xml");
    sound.Initialize();
    EXPECT_EQ(sound.GetSoundIDManager()->GetCount(), 3u);
    const QN::CFieldTypeHandler& field = ESnd::GetSoundIDFieldHandler();
    EXPECT_EQ(FromText(field, "World\\Bell"), 2u);
    EXPECT_EQ(FromText(field, "WORLD/bell"), 2u);
    EXPECT_EQ(FromText(field, "World\\Anvil"), 0u);
    EXPECT_EQ(ToText(field, 1), "Interface\\Click");
    EXPECT_EQ(ToText(field, 9), "");
    // The logic's sound field reads the same table.
    EXPECT_EQ(EGL::GetIDTable(EGL::EIDTable::Sounds), sound.GetSoundIDManager());
    EXPECT_EQ(FromText(EGL::SoundFieldHandler, "interface/CLICK"), 1u);

    // The field handler outlives the sound object: after the release both tables are unregistered,
    // and a name that gave 2 before must read as 0. Clearing m_sound keeps the fixture's
    // destructor from releasing it again.
    m_sound->Release();
    m_sound = nullptr;
    EXPECT_EQ(EGL::GetIDTable(EGL::EIDTable::Sounds), nullptr);
    EXPECT_EQ(EGL::GetIDTable(EGL::EIDTable::AmbientSounds), nullptr);
    EXPECT_EQ(FromText(field, "World\\Bell"), 0u);
}

TEST_F(SoundIDs, AMissingListLeavesTheTableEmptyAndIsLogged) {
    m_sound = ESnd::CreateSoundManager({});
    ESnd::CSoESound& sound = *ESnd::GetSoundManager();
    sound.LoadSoundIDs("Data\\Config\\Sounds.xml");
    sound.Initialize();
    EXPECT_LE(sound.GetSoundIDManager()->GetCount(), 1u);
    EXPECT_EQ(QNTest::CountOf(Log(), "Data\\Config\\Sounds.xml"), 1u);
    EXPECT_EQ(sound.Play2DSample(1, 127, false, 0, 0, 0), 0u);
}

// Names take ids from 1 in the order given. The expected groups are pairs of first and last id,
// both inclusive, so {1, 1} is a sound without variants.
struct GroupCase {
    // Becomes the suffix of the test's name, where gtest accepts only letters, digits and
    // underscores and wants no duplicates.
    const char* label;
    std::vector<std::string> names;
    std::vector<std::pair<uint32_t, uint32_t>> groups;
};

class VariantGroups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(VariantGroups, NamesListedTogetherFormOneGroup) {
    QN::TReleasePtr<QN::CIDManagerEx> ids(QN::CIDManagerEx::Create());
    for (const std::string& name : GetParam().names) {
        ids->AddID(name.c_str(), 0);
    }
    ESnd::CSoundVariants variants;
    variants.Build(*ids);
    std::vector<std::pair<uint32_t, uint32_t>> groups;
    for (const ESnd::CSoundVariants::CGroup& group : variants.GetGroups()) {
        groups.emplace_back(group.first, group.last);
    }
    EXPECT_EQ(groups, GetParam().groups);
}

// With one more letter added, two names differ only at their 100th character, which lies beyond
// the part that grouping compares.
const std::string Long99(99, 'a');

// A name is cut at its first _rnd_, and neighbours with the same remainder join. A_rnd_b_rnd_1 and
// A_rnd_c both leave A and form {1, 2}; cutting at the last _rnd_ would split them. Bell between
// two Hit variants breaks the run. Hit and hit stay apart, although id lookup ignores case.
INSTANTIATE_TEST_SUITE_P(
    Names, VariantGroups,
    ::testing::Values(
        GroupCase{"ThreeInARow", {"Hit_rnd_1", "Hit_rnd_2", "Hit_rnd_3"}, {{1, 3}}},
        GroupCase{"Separated", {"Hit_rnd_1", "Bell", "Hit_rnd_2"}, {{1, 1}, {2, 2}, {3, 3}}},
        GroupCase{"PlainNames", {"Bell", "Click"}, {{1, 1}, {2, 2}}},
        GroupCase{"BaseNameThenVariant", {"Hit", "Hit_rnd_a", "Bell"}, {{1, 2}, {3, 3}}},
        GroupCase{"CaseCounts", {"Hit_rnd_1", "hit_rnd_2"}, {{1, 1}, {2, 2}}},
        GroupCase{"FirstRndCuts", {"A_rnd_b_rnd_1", "A_rnd_c"}, {{1, 2}}},
        GroupCase{"CutAt99", {Long99 + "x", Long99 + "y", "b"}, {{1, 2}, {3, 3}}},
        GroupCase{"Empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

class AmbientTypes : public SoundFixture {
protected:
    // Call this before Make(), because the types are read while the object is being set up.
    void WriteTypes(const std::string& elements) {
        m_root.WriteFile("data/config/AmbientSounds.xml", "<root>" + elements + "</root>");
    }
};

TEST_F(AmbientTypes, ElementsGiveTheirTypesPropsWithDefaults) {
    WriteTypes(
        "<AmbientSound><AmbientSoundType>River</AmbientSoundType><PropertyData>"
        "<SoundNormalName>long</SoundNormalName><SoundRainName>SHORT</SoundRainName>"
        "<SoundSnowName>no_such_sound</SoundSnowName>"
        "<Looped>true</Looped><MaxVolume>100</MaxVolume><FallOffDistance>2000</FallOffDistance>"
        "</PropertyData></AmbientSound>"
        "<AmbientSound><AmbientSoundType>Forest</AmbientSoundType><PropertyData>"
        "<SoundNormalName>short</SoundNormalName><Probability>200</Probability><MaxVolume>80</MaxVolume>"
        "</PropertyData></AmbientSound>");
    ESnd::CSoESound& sound = Make();
    QN::IIDManager& types = *EGL::GetIDTable(EGL::EIDTable::AmbientSounds);
    EXPECT_EQ(types.GetIDByName("River"), 1u);
    EXPECT_EQ(types.GetIDByName("forest"), 2u);

    // Sound names are resolved to ids of the fixture's table, again ignoring case: SHORT becomes
    // 3. A name the table lacks gives 0, the same value as an element left out, like the rain
    // sound of Forest below.
    const ESnd::CAmbientSoundTypeProps* river = sound.GetAmbientTypes().Find(1);
    ASSERT_NE(river, nullptr);
    EXPECT_EQ(river->soundNormal, static_cast<uint32_t>(Long));
    EXPECT_EQ(river->soundRain, static_cast<uint32_t>(Short));
    EXPECT_EQ(river->soundSnow, 0u);
    EXPECT_TRUE(river->looped);
    EXPECT_EQ(river->maxVolume, 100);
    EXPECT_FLOAT_EQ(river->fallOffDistance, 2000.0f);

    const ESnd::CAmbientSoundTypeProps* forest = sound.GetAmbientTypes().Find(2);
    ASSERT_NE(forest, nullptr);
    EXPECT_FALSE(forest->looped);
    EXPECT_EQ(forest->probability, 200);
    EXPECT_EQ(forest->soundRain, 0u);
    EXPECT_FLOAT_EQ(forest->fallOffDistance, 10.0f);
    EXPECT_EQ(sound.GetAmbientTypes().Find(0), nullptr);
    EXPECT_EQ(sound.GetAmbientTypes().Find(3), nullptr);

    // Entities name their types through the same table; a new name takes the next id.
    uint32_t value = 0;
    EGL::AmbientSoundTypeFieldHandler.FromText(&value, "FOREST");
    EXPECT_EQ(value, 2u);
    // Unlike the sound field, which answers 0 for an unknown name, this one enters it: ids 1 and 2
    // are taken, so Swamp becomes 3.
    ESnd::GetAmbientSoundTypeFieldHandler().FromText(&value, "Swamp");
    EXPECT_EQ(value, 3u);
    char text[32] = {};
    ESnd::GetAmbientSoundTypeFieldHandler().ToText(text, sizeof text, &value);
    EXPECT_STREQ(text, "Swamp");
}

// What counts is whether MaxVolume is present, not its value: Loud states 0 and is accepted. The
// refused Quiet still uses up id 1, so Loud is found under 2.
TEST_F(AmbientTypes, AnElementWithoutMaxVolumeIsRefusedWithTheFileNamed) {
    WriteTypes(
        "<AmbientSound><AmbientSoundType>Quiet</AmbientSoundType><PropertyData>"
        "<SoundNormalName>long</SoundNormalName></PropertyData></AmbientSound>"
        "<AmbientSound><AmbientSoundType>Loud</AmbientSoundType><PropertyData>"
        "<MaxVolume>0</MaxVolume></PropertyData></AmbientSound>");
    ESnd::CSoESound& sound = Make();
    EXPECT_EQ(sound.GetAmbientTypes().Find(1), nullptr);
    ASSERT_NE(sound.GetAmbientTypes().Find(2), nullptr);
    EXPECT_EQ(sound.GetAmbientTypes().Find(2)->maxVolume, 0);
    const std::string log = Log();
    EXPECT_NE(log.find("Data\\Config\\AmbientSounds.xml: the ambient sound type \"Quiet\" has no MaxVolume"),
              std::string::npos)
        << log;
}

// The text ends inside the second element's tag. River is complete by then and stays usable, while
// the log reports the incomplete read once.
TEST_F(AmbientTypes, ABrokenFileKeepsTheElementsBeforeTheError) {
    m_root.WriteFile("data/config/AmbientSounds.xml",
                     "<root><AmbientSound><AmbientSoundType>River</AmbientSoundType><PropertyData>"
                     "<MaxVolume>90</MaxVolume></PropertyData></AmbientSound><AmbientSound><Ambient");
    ESnd::CSoESound& sound = Make();
    ASSERT_NE(sound.GetAmbientTypes().Find(1), nullptr);
    EXPECT_EQ(sound.GetAmbientTypes().Find(1)->maxVolume, 90);
    EXPECT_EQ(QNTest::CountOf(Log(), "were not read whole"), 1u);
}

TEST_F(AmbientTypes, WithoutTheFileThereAreNoTypes) {
    ESnd::CSoESound& sound = Make();
    EXPECT_EQ(sound.GetAmbientTypes().Find(1), nullptr);
    EXPECT_EQ(QNTest::CountOf(Log(), "The ambient sound types \"Data\\Config\\AmbientSounds.xml\" cannot be read."), 1u);
}

// The game's own lists: every ambient type names sounds of the sound list,
// and the bird calls form one group.
TEST_F(AmbientTypes, TheGamesListsNameEachOther) {
    const std::filesystem::path config = QNTest::TestDataDir().parent_path().parent_path() / "data" / "config";
    for (const char* file : {"Sounds.xml", "AmbientSounds.xml"}) {
        m_root.WriteFile(std::string("data/config/") + file, QNTest::ReadFile(config / file));
    }
    m_sound = ESnd::CreateSoundManager({});
    ESnd::CSoESound& sound = *ESnd::GetSoundManager();
    sound.LoadSoundIDs("Data\\Config\\Sounds.xml");
    sound.Initialize();
    const QN::IIDManager& ids = *sound.GetSoundIDManager();
    const QN::IIDManager& types = *EGL::GetIDTable(EGL::EIDTable::AmbientSounds);
    // The loop below takes the count as one past the highest id: with 3 it visits types 1 and 2.
    ASSERT_EQ(types.GetCount(), 3u);
    for (uint32_t type = 1; type < types.GetCount(); ++type) {
        const ESnd::CAmbientSoundTypeProps* props = sound.GetAmbientTypes().Find(type);
        ASSERT_NE(props, nullptr) << types.GetNameByID(type);
        EXPECT_NE(props->soundNormal, 0u) << types.GetNameByID(type);
        EXPECT_NE(props->soundSnow, 0u) << types.GetNameByID(type);
    }
    EXPECT_EQ(sound.GetAmbientTypes().Find(types.GetIDByName("AmbientRiver"))->soundRain,
              ids.GetIDByName("Ambient\\Rain"));
    // Variants must be listed one after another to share a group, so three bird calls span the ids
    // bird to bird + 2.
    const uint32_t bird = ids.GetIDByName("Ambient\\Bird_rnd_1");
    ASSERT_NE(bird, 0u);
    bool grouped = false;
    for (const ESnd::CSoundVariants::CGroup& group : sound.GetVariants().GetGroups()) {
        grouped = grouped || (group.first == bird && group.last == bird + 2);
    }
    EXPECT_TRUE(grouped);
    EXPECT_EQ(QNTest::CountOf(Log(), "AmbientSounds.xml"), 0u) << Log();
}

}  // namespace
}  // namespace MediaTest
