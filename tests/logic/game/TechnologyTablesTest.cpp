/*
 * Checks how technologies and their categories are read from XML, and how names in the files turn
 * into ids. A test registers names, writes the files, mounts the folder and loads; the names
 * decide which technology files are opened. Id 0 stands for nothing in these tables, so counts are
 * one higher than the number of names. Small value tests cover the modifier arithmetic and the
 * conversion of seconds. The last tests run the same loading on the sample data and inside the
 * game logic, which publishes the id managers while it lives.
 */
#include "logic/game/TechnologyTables.h"

#include "TechnologyTestFiles.h"
#include "core/Exception.h"
#include "core/IDListReader.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/Goods.h"
#include "logic/interfaces/GameLogicAccessors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using GGL::STechnology;
using GGL::STechnologyModifier;

// Holds the loaded tables by pointer, so a test can destroy them early and see what disappears
// with them.
class TechnologyTables : public TechnologyTest::TechnologyFiles {
protected:
    // Loads the categories and technologies of the mounted folder.
    void Load() {
        // Load reads through the mounted folder, so the mount has to come first.
        Mount();
        m_tables = std::make_unique<GGL::CTechnologies>();
        m_tables->Load();
    }
    // An EXPECT does not leave the function, so a missing technology is reported and then replaced
    // by a default one. The test goes on without a null dereference.
    const STechnology& At(uint32_t id) {
        const STechnology* technology = m_tables->GetTable().Get(id);
        EXPECT_NE(technology, nullptr) << id;
        static const STechnology none;
        return technology ? *technology : none;
    }

    std::unique_ptr<GGL::CTechnologies> m_tables;
};

// An element that is absent keeps the default of its field. Research is automatic unless the file
// says otherwise, and a modifier starts with "#", which leaves a number as it is.
TEST_F(TechnologyTables, FileWithoutElementsGivesTheDefaults) {
    Name({"T_Empty"});
    Write("Technologies/T_Empty.xml", "<root/>");
    Load();
    const STechnology& t = At(1);
    EXPECT_EQ(t.tecCategoryType, 0u);
    EXPECT_EQ(t.timeToResearch, 0.0f);
    EXPECT_TRUE(t.automaticResearch);
    for (int32_t good = GGL::FirstGood; good <= GGL::LastGood; ++good)
        EXPECT_EQ(t.resourceCosts.Get(good), 0.0f);
    EXPECT_EQ(t.conditions.requiredTecConditions, 0);
    EXPECT_TRUE(t.conditions.tecConditions.empty());
    EXPECT_TRUE(t.conditions.entityConditions.empty());
    EXPECT_TRUE(t.conditions.entityCategoryConditions.empty());
    EXPECT_TRUE(t.conditions.upgradeCategoryConditions.empty());
    EXPECT_TRUE(t.effects.script.empty());
    for (const STechnologyModifier& modifier : t.modifiers) {
        EXPECT_EQ(modifier.value, 0.0f);
        EXPECT_EQ(modifier.operation, "#");
    }
    EXPECT_FALSE(t.useForStatisticsFlag);
}

// Fills each kind of element once and checks the ids the names turn into. Every name has to be
// registered before loading; the first in each table gets id 1.
TEST_F(TechnologyTables, EveryElementIsRead) {
    Name({"T_A", "T_B"});
    m_entityTypes->AddID("PB_Tower", 0);
    m_categories->AddID("Residence", 0);
    m_upgrades->AddID("Tower", 0);
    // The category points at T_B, the second name, so its first technology has to come out as 2.
    Write("TechnologyCategories.xml",
          "<root><TechnologyCategory><TechnologyCategoryType>TC_X</TechnologyCategoryType>"
          "<FirstTechnologyType>T_B</FirstTechnologyType></TechnologyCategory></root>");
    Write("Technologies/T_A.xml", "<root/>");
    Write("Technologies/T_B.xml",
          "<root><TecCategoryType>TC_X</TecCategoryType><TimeToResearch>1.5</TimeToResearch>"
          "<AutomaticResearch>false</AutomaticResearch><ResourceCosts><Gold>10</Gold><Iron>4</Iron></ResourceCosts>"
          "<Conditions><RequiredTecConditions>1</RequiredTecConditions>"
          "<TecCondition><TecType>T_A</TecType></TecCondition>"
          "<TecCondition><TecCategoryType>TC_X</TecCategoryType></TecCondition>"
          "<RequiredEntityConditions>2</RequiredEntityConditions>"
          "<EntityCondition><EntityType>PB_Tower</EntityType><Amount>3</Amount></EntityCondition>"
          "<EntityCategoryCondition><EntityCategoryType>Residence</EntityCategoryType><Amount>2</Amount>"
          "</EntityCategoryCondition>"
          "<UpgradeCategoryCondition><UpgradeCategory>Tower</UpgradeCategory><Amount>1</Amount>"
          "</UpgradeCategoryCondition></Conditions>"
          "<Effects><Script>x = 1</Script></Effects>"
          "<ArmorModifier><Value>2</Value><Operation>+</Operation></ArmorModifier>"
          "<GroupLimitModifier><Value>3</Value></GroupLimitModifier>"
          "<UseForStatisticsFlag>true</UseForStatisticsFlag></root>");
    Load();
    const STechnology& t = At(2);
    EXPECT_EQ(t.tecCategoryType, 1u);
    EXPECT_EQ(t.timeToResearch, 1.5f);
    EXPECT_EQ(t.GetResearchMilliseconds(), 1500);
    EXPECT_FALSE(t.automaticResearch);
    EXPECT_EQ(t.resourceCosts.Get(GGL::GoodGold), 10.0f);
    EXPECT_EQ(t.resourceCosts.Get(GGL::GoodIron), 4.0f);
    const GGL::STechnologyConditions& c = t.conditions;
    EXPECT_EQ(c.requiredTecConditions, 1);
    ASSERT_EQ(c.tecConditions.size(), 2u);
    EXPECT_EQ(c.tecConditions[0].tecType, 1u);
    // This condition gives a category and no technology, so its technology stays 0, which marks it
    // as a wish for the category.
    EXPECT_EQ(c.tecConditions[1].tecType, 0u);
    EXPECT_EQ(c.tecConditions[1].tecCategoryType, 1u);
    EXPECT_EQ(c.requiredEntityConditions, 2);
    ASSERT_EQ(c.entityConditions.size(), 1u);
    EXPECT_EQ(c.entityConditions[0].type, 1u);
    EXPECT_EQ(c.entityConditions[0].amount, 3);
    ASSERT_EQ(c.entityCategoryConditions.size(), 1u);
    EXPECT_EQ(c.entityCategoryConditions[0].type, 1u);
    ASSERT_EQ(c.upgradeCategoryConditions.size(), 1u);
    EXPECT_EQ(c.upgradeCategoryConditions[0].type, 1u);
    EXPECT_EQ(t.effects.script, "x = 1");
    // "+" with a value of 2 turns 5 into 7.
    EXPECT_EQ(t.modifiers[STechnology::Armor].Apply(5.0f), 7.0f);
    EXPECT_EQ(t.modifiers[STechnology::GroupLimit].value, 3.0f);
    EXPECT_EQ(t.modifiers[STechnology::GroupLimit].Apply(5.0f), 5.0f);  // no "Operation": "#"
    EXPECT_TRUE(t.useForStatisticsFlag);
    ASSERT_EQ(m_tables->GetCategories().GetRecords().size(), 1u);
    EXPECT_EQ(m_tables->GetCategories().GetRecords()[0].firstTechnology, 2u);
}

// One operation applied to 10. The values are chosen so that the results, such as 10 / 4 = 2.5,
// are exact in float and can be compared with EXPECT_EQ.
struct ModifierCase {
    const char* operation;
    float value;
    float expected;
};

class ModifierOperations : public testing::TestWithParam<ModifierCase> {};

// Only the first character counts, so "+more" adds like "+". An empty or unknown operation acts
// like "#" and gives the 10 back despite the value of 99.
TEST_P(ModifierOperations, FirstCharacterChoosesTheOperation) {
    STechnologyModifier modifier;
    modifier.operation = GetParam().operation;
    modifier.value = GetParam().value;
    EXPECT_EQ(modifier.Apply(10.0f), GetParam().expected) << GetParam().operation;
}

INSTANTIATE_TEST_SUITE_P(Technology, ModifierOperations,
                         testing::Values(ModifierCase{"*", 1.5f, 15.0f}, ModifierCase{"+", 2.0f, 12.0f},
                                         ModifierCase{"-", 2.0f, 8.0f}, ModifierCase{"/", 4.0f, 2.5f},
                                         ModifierCase{"#", 99.0f, 10.0f}, ModifierCase{"", 99.0f, 10.0f},
                                         ModifierCase{"x", 99.0f, 10.0f}, ModifierCase{"+more", 1.0f, 11.0f}));

// The fraction is cut off, not rounded: 0.0009 s is 0.9 ms and becomes 0.
TEST(TechnologyTime, SecondsBecomeWholeMillisecondsWithinInt32) {
    EXPECT_EQ(GGL::SecondsToMilliseconds(1.5f), 1500);
    EXPECT_EQ(GGL::SecondsToMilliseconds(0.0009f), 0);
    EXPECT_EQ(GGL::SecondsToMilliseconds(-0.5f), -500);
    // Converting a float outside the range of int32_t is undefined in C++, so large values stop at
    // the limits and a NaN becomes 0.
    EXPECT_EQ(GGL::SecondsToMilliseconds(1e30f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(GGL::SecondsToMilliseconds(-1e30f), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(GGL::SecondsToMilliseconds(std::nanf("")), 0);
}

// Ids belong to names and records to elements. The third element repeats the first name in lower
// case and gets id 1 again, so there are three records but two names, and the id count is 3 with
// id 0 included.
TEST_F(TechnologyTables, FirstCategoryHasIdOneAndARepeatedNameKeepsItsIdAndAddsARecord) {
    Name({"T_A", "T_B"});
    Write("TechnologyCategories.xml",
          "<root><TechnologyCategory><TechnologyCategoryType>TC_One</TechnologyCategoryType>"
          "<FirstTechnologyType>T_A</FirstTechnologyType></TechnologyCategory>"
          "<TechnologyCategory><TechnologyCategoryType>TC_Two</TechnologyCategoryType></TechnologyCategory>"
          "<TechnologyCategory><TechnologyCategoryType>tc_one</TechnologyCategoryType>"
          "<FirstTechnologyType>T_B</FirstTechnologyType></TechnologyCategory></root>");
    Write("Technologies/T_A.xml", "<root><TecCategoryType>TC_Two</TecCategoryType></root>");
    // Naming an unlisted category in a technology must not create it; the id count below stays at
    // 3.
    Write("Technologies/T_B.xml", "<root><TecCategoryType>TC_Unlisted</TecCategoryType></root>");
    Load();
    const QN::IIDManager& ids = m_tables->GetCategories().GetIDManager();
    // The global accessor answers the very manager of these tables, not a copy.
    EXPECT_EQ(&ids, GGL::GetTechnologyCategoryIDManager());
    EXPECT_EQ(ids.GetIDByName("TC_One"), 1u);
    EXPECT_EQ(ids.GetIDByName("TC_Two"), 2u);
    EXPECT_EQ(ids.GetCount(), 3u);
    const auto& records = m_tables->GetCategories().GetRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].category, 1u);
    EXPECT_EQ(records[0].firstTechnology, 1u);
    EXPECT_EQ(records[1].category, 2u);
    EXPECT_EQ(records[2].category, 1u);
    EXPECT_EQ(records[2].firstTechnology, 2u);
    EXPECT_EQ(At(1).tecCategoryType, 2u);
    EXPECT_EQ(At(2).tecCategoryType, 0u);  // not listed: no category
    // Destroying the tables withdraws the published manager. `ids` and `records` refer into them
    // and must not be used from here on.
    m_tables.reset();
    EXPECT_EQ(GGL::GetTechnologyCategoryIDManager(), nullptr);
}

// Two technologies give a count of 3, and the valid ids are 1 and 2. Both ends are probed: 0, the
// count itself and the largest uint32_t.
TEST_F(TechnologyTables, OnlyIdsOneToCountMinusOneAnswer) {
    Name({"T_A", "T_B"});
    Write("Technologies/T_A.xml", "<root/>");
    Write("Technologies/T_B.xml", "<root/>");
    Load();
    const GGL::CTechnologyTable& table = m_tables->GetTable();
    EXPECT_EQ(table.GetCount(), 3u);
    EXPECT_EQ(table.Get(0), nullptr);
    EXPECT_NE(table.Get(1), nullptr);
    EXPECT_NE(table.Get(2), nullptr);
    EXPECT_EQ(table.Get(3), nullptr);
    EXPECT_EQ(table.Get(0xFFFFFFFFu), nullptr);
}

// The category file may be absent, unlike the file of a registered technology, which must exist.
TEST_F(TechnologyTables, WithoutCategoryFileTheTableIsEmptyAndTechnologiesStillLoad) {
    Name({"T_A"});
    Write("Technologies/T_A.xml", "<root><TimeToResearch>2</TimeToResearch></root>");
    Load();
    EXPECT_TRUE(m_tables->GetCategories().GetRecords().empty());
    EXPECT_EQ(At(1).timeToResearch, 2.0f);
}

// T_A is there, so the exception comes from T_Missing, which has a name but no file.
TEST_F(TechnologyTables, MissingTechnologyFileThrowsTheFileError) {
    Name({"T_A", "T_Missing"});
    Write("Technologies/T_A.xml", "<root/>");
    Mount();
    GGL::CTechnologies tables;
    EXPECT_THROW(tables.Load(), QN::CFileException);
}

// The file to spoil and its broken content.
struct BadFile {
    const char* file;
    const char* text;
};

class TechnologyBadFiles : public TechnologyTables, public testing::WithParamInterface<BadFile> {};

TEST_P(TechnologyBadFiles, MalformedFileThrowsNamingIt) {
    Name({"T_A"});
    Write("Technologies/T_A.xml", "<root/>");
    // In the first case this overwrites the valid T_A.xml; in the second that file stays valid, so
    // the category file alone is at fault.
    Write(GetParam().file, GetParam().text);
    Mount();
    GGL::CTechnologies tables;
    // EXPECT_THROW would not show the message, so the exception is caught by hand. ADD_FAILURE
    // covers the case that loading succeeds.
    try {
        tables.Load();
        ADD_FAILURE() << "no exception";
    } catch (const QN::CMessageException& error) {
        EXPECT_NE(std::string(error.Message()).find(".xml"), std::string::npos) << error.Message();
    }
}

// Both texts end before their elements are closed.
INSTANTIATE_TEST_SUITE_P(Technology, TechnologyBadFiles,
                         testing::Values(BadFile{"Technologies/T_A.xml", "<root><TimeToResearch>1"},
                                         BadFile{"TechnologyCategories.xml", "<root><TechnologyCategory>"}));

// A technology's name becomes part of its file's path, so a name with a separator or a drive
// colon, or the parent folder "..", must be refused before it can lead out of the folder.
TEST_F(TechnologyTables, NameThatIsNoPathComponentIsRefused) {
    for (const char* name : {"..", "T\\x", "T/x", "C:x"}) {
        // Each name gets a table of its own; in a shared one the first bad name would go on
        // causing the exception for the later ones.
        QN::TReleasePtr<QN::CIDManagerEx> ids(QN::CIDManagerEx::Create());
        ids->AddID(name, 0);
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::Technologies, ids.get());
        Mount();
        GGL::CTechnologyTable table;
        EXPECT_THROW(table.Load(), QN::CMessageException) << name;
        // A failed load leaves the table empty, without a partial result.
        EXPECT_EQ(table.GetCount(), 0u);
    }
}

// Guards the sample files in the source tree. They are to contain every condition kind at least
// once, so each kind is exercised by real data.
TEST_F(TechnologyTables, SampleDataHasThreeTechnologiesInTwoCategoriesWithEachConditionKind) {
    Mount(std::filesystem::path(QN_SOURCE_DIR));
    ASSERT_TRUE(QN::LoadIDsFromXmlFile(m_technologies.get(), "Data\\Config\\Technologies.xml", "Technology"));
    // Entity types and entity categories are not loaded here, so the names the sample uses are
    // registered by hand. Each is the first in its table and gets id 1, which the last two checks
    // rely on.
    m_entityTypes->AddID("PB_Headquarters", 0);
    m_categories->AddID("Residence", 0);
    GGL::CTechnologies tables;
    tables.Load();
    const GGL::CTechnologyTable& table = tables.GetTable();
    ASSERT_EQ(table.GetCount(), 4u);
    EXPECT_EQ(tables.GetCategories().GetRecords().size(), 2u);
    size_t tec = 0, entity = 0, category = 0, upgrade = 0, categoryWish = 0;
    // Starts at 1 because Get(0) answers null, which the dereference below could not take.
    for (uint32_t id = 1; id < table.GetCount(); ++id) {
        const STechnology& t = *table.Get(id);
        EXPECT_NE(t.tecCategoryType, 0u) << id;
        EXPECT_GT(t.timeToResearch, 0.0f) << id;
        EXPECT_GT(t.resourceCosts.Get(GGL::GoodGold), 0.0f) << id;
        tec += t.conditions.tecConditions.size();
        entity += t.conditions.entityConditions.size();
        category += t.conditions.entityCategoryConditions.size();
        upgrade += t.conditions.upgradeCategoryConditions.size();
        for (const auto& condition : t.conditions.tecConditions)
            categoryWish += condition.tecType == 0 && condition.tecCategoryType != 0;
    }
    EXPECT_GT(tec, 0u);
    EXPECT_GT(categoryWish, 0u);
    EXPECT_GT(entity, 0u);
    EXPECT_GT(category, 0u);
    EXPECT_GT(upgrade, 0u);
    // Technologies 1 and 2 are meant by their order in Technologies.xml; reordering that file
    // breaks these two checks.
    EXPECT_EQ(table.Get(1)->conditions.entityConditions[0].type, 1u);
    EXPECT_EQ(table.Get(2)->conditions.entityCategoryConditions[0].type, 1u);
}

TEST_F(TechnologyTables, GameLogicLoadsThemAtConstructionAndPublishesTheirIdManagers) {
    Name({"T_A"});
    Write("TechnologyCategories.xml",
          "<root><TechnologyCategory><TechnologyCategoryType>TC_A</TechnologyCategoryType></TechnologyCategory></root>");
    Write("Technologies/T_A.xml", "<root><TimeToResearch>3</TimeToResearch></root>");
    Write("Logic.xml", "<root/>");
    Mount();
    GGL::SGameLogicInitData init;
    GGL::CGLGameLogic* logic = GGL::CGLGameLogic::Create(init);
    ASSERT_NE(logic, nullptr);
    // The published technology manager is the fixture's own table, while the category manager is
    // made during loading.
    EXPECT_EQ(GGL::GetTechnologyIDManager(), m_technologies.get());
    ASSERT_NE(GGL::GetTechnologyCategoryIDManager(), nullptr);
    EXPECT_EQ(GGL::GetTechnologyCategoryIDManager()->GetIDByName("TC_A"), 1u);
    ASSERT_NE(logic->GetTechnologies(), nullptr);
    EXPECT_EQ(logic->GetTechnologies()->Get(1)->timeToResearch, 3.0f);
    // Gives up the game logic, after which neither accessor may answer a manager any more.
    logic->Release();
    EXPECT_EQ(GGL::GetTechnologyIDManager(), nullptr);
    EXPECT_EQ(GGL::GetTechnologyCategoryIDManager(), nullptr);
}

// An exception out of Create must also undo what was published before it, or the next game logic
// would start among leftovers.
TEST_F(TechnologyTables, GameLogicConstructionFailsOnAMissingTechnologyAndLeavesNothing) {
    Name({"T_Missing"});
    // Written so that T_Missing.xml is the file that is absent.
    Write("Logic.xml", "<root/>");
    Mount();
    GGL::SGameLogicInitData init;
    EXPECT_THROW(GGL::CGLGameLogic::Create(init), QN::CFileException);
    EXPECT_EQ(GGL::GetGameLogic(), nullptr);
    EXPECT_EQ(GGL::GetTechnologyCategoryIDManager(), nullptr);
    // Supplies the missing file in the folder already mounted, so a second Create can succeed in
    // the same process.
    Write("Technologies/T_Missing.xml", "<root/>");
    GGL::CGLGameLogic* logic = GGL::CGLGameLogic::Create(init);  // the failed one left nothing behind
    ASSERT_NE(logic, nullptr);
    logic->Release();
}

}  // namespace
