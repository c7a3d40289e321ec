/*
 * Checks how the game rules are loaded from an XML file and how the loaded object answers queries.
 * A test passes XML text to the fixture, which writes it to a temporary folder, mounts that folder
 * alone and loads the rules from it. Names in the XML turn into numbers through id tables that the
 * fixture owns and publishes, so the tests can compare the loaded ids with those tables
 * afterwards. The cases cover defaults, omitted elements, duplicates, unknown names, positions out
 * of range, a missing file and the sample data file.
 */
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "logic/game/Goods.h"
#include "logic/game/LogicProperties.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using GGL::CLogicProperties;

// "Data\Config\Logic.xml" in a mounted temporary folder, with the entity
// types "PB_Farm" and "PU_Serf", the goods names and empty upgrade and bless
// category ids published.
class LogicProperties : public testing::Test {
protected:
    // The id tables have to be published before a test loads anything, because loading looks names
    // up in them and adds new ones.
    void SetUp() override {
        QN::InitLog((m_dir.Path() / "test.log").c_str(), 0);
        m_entityTypes->AddID("PB_Farm", 0);
        m_entityTypes->AddID("PU_Serf", 0);
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_entityTypes.get());
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::UpgradeCategories, m_upgrades.get());
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::BlessCategories, m_bless.get());
        GGlue::CreateGoodNamesIDManager();
    }

    // The tables are withdrawn here because the smart pointers that own them release them only
    // after this method. The log is likewise closed while the folder that holds it still exists.
    void TearDown() override {
        GGlue::DestroyGoodNamesIDManager();
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::BlessCategories, nullptr);
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::UpgradeCategories, nullptr);
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        QN::CFileSystemMgr::DestroyInstance();
        QN::CloseLogFile();
    }

    std::unique_ptr<CLogicProperties> Load(const std::string& xml) {
        m_dir.WriteFile("Data/Config/Logic.xml", xml);
        return LoadMounted(m_dir.Path());
    }

    // An earlier file system instance is dropped first, so the rules can come only from the given
    // root. It is static and takes the root as a parameter, which lets the sample data test mount
    // the source tree instead of the temporary folder.
    static std::unique_ptr<CLogicProperties> LoadMounted(const std::filesystem::path& root) {
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(root.string().c_str(), false, {});
        return CLogicProperties::LoadFromFile();
    }

    QNTest::TempDir m_dir;
    QN::TReleasePtr<QN::CIDManagerEx> m_entityTypes{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_upgrades{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_bless{QN::CIDManagerEx::Create()};
};

// Every value is widened to double so that integers and floats fit one table; the conversion is
// exact for both. Several defaults are not 0, so an omitted element cannot be treated as zero.
TEST_F(LogicProperties, EmptyRootGivesTheDefaults) {
    const auto props = Load("<root/>");
    const CLogicProperties& p = *props;
    const struct {
        const char* name;
        double value;
        double expected;
    } rows[] = {
        {"CompensationOnBuildingSale", double(p.compensationOnBuildingSale), 100},
        {"BuildingPlacementSnapDistance", double(p.buildingPlacementSnapDistance), 100.0},
        {"FeedbackHandlerUpdateFrequency", double(p.feedbackHandlerUpdateFrequency), 15},
        {"FeedbackHandlerTimeStaysInSystem", double(p.feedbackHandlerTimeStaysInSystem), 60},
        {"MilitaryLeaderAutoAttackRange", double(p.militaryLeaderAutoAttackRange), -1.0},
        {"CivilianDefenseRadius", double(p.civilianDefenseRadius), 1.0},
        {"WeatherExplorationBuildingRainFactor", double(p.weatherExplorationBuildingRainFactor), 1.0},
        {"WeatherExplorationDorvainRainFactor", double(p.weatherExplorationDorvainRainFactor), 1.0},
        {"WeatherMoveSpeedRainFactor", double(p.weatherMoveSpeedRainFactor), 1.0},
        {"WeatherExplorationBuildingSnowFactor", double(p.weatherExplorationBuildingSnowFactor), 1.0},
        {"WeatherExplorationDorvainSnowFactor", double(p.weatherExplorationDorvainSnowFactor), 1.0},
        {"WeatherMoveSpeedSnowFactor", double(p.weatherMoveSpeedSnowFactor), 1.0},
        {"AttackMoveRange", double(p.attackMoveRange), 1.0},
        {"BuildingUnderConstructionExplorationFactor", double(p.buildingUnderConstructionExplorationFactor), 1.0},
        {"ConstructionSiteHealthFactor", double(p.constructionSiteHealthFactor), 1.0},
        {"HeroResurrectionTime", double(p.heroResurrectionTime), 1},
        {"NPCInteractionDistance", double(p.npcInteractionDistance), 300.0},
        {"LeaderNudgeCount", double(p.leaderNudgeCount), 3},
        {"LeaderApproachRange", double(p.leaderApproachRange), 200.0},
        {"AlarmRechargeTime", double(p.alarmRechargeTime), 180000},
        {"OvertimeRechargeTimeInMs", double(p.overtimeRechargeTimeInMs), 60000},
        {"BuildingClosedHealthFactor", double(p.buildingClosedHealthFactor), 0.0},
        {"TaxAmount", double(p.taxAmount), 0},
        {"MaxExperiencePoints", double(p.maxExperiencePoints), 0},
        {"MotivationAbsoluteMaxMotivation", double(p.motivationAbsoluteMaxMotivation), 0.0},
        {"ExpelEffectID", double(p.expelEffectID), 0},
        {"WeatherTowerAnim", double(p.weatherTowerAnim), 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.value, row.expected) << row.name;
    EXPECT_TRUE(p.buildingUpgrades.empty());
    EXPECT_TRUE(p.dorvainUpgrades.empty());
    EXPECT_TRUE(p.taxationLevels.empty());
    EXPECT_TRUE(p.tradeResources.empty());
    EXPECT_TRUE(p.blessCategories.empty());
    EXPECT_EQ(p.blessingCost.Get(GGL::GoodGold), 0.0f);
}

// Each weather factor gets a different value, so a rain value that landed in a snow member would
// show. The fractions are exact in binary, which makes the equality checks on floats reliable.
TEST_F(LogicProperties, ScalarsAndRainSnowFactorsLandInTheirMembers) {
    const auto p = Load(
        "<root><CompensationOnBuildingSale>50</CompensationOnBuildingSale>"
        "<WeatherExplorationBuildingRainFactor>0.5</WeatherExplorationBuildingRainFactor>"
        "<WeatherMoveSpeedRainFactor>0.75</WeatherMoveSpeedRainFactor>"
        "<WeatherExplorationBuildingSnowFactor>0.25</WeatherExplorationBuildingSnowFactor>"
        "<WeatherMoveSpeedSnowFactor>0.125</WeatherMoveSpeedSnowFactor>"
        "<BlessingCost><Faith>500</Faith></BlessingCost>"
        "<AlarmRechargeTime>250</AlarmRechargeTime></root>");
    EXPECT_EQ(p->compensationOnBuildingSale, 50);
    EXPECT_EQ(p->weatherExplorationBuildingRainFactor, 0.5f);
    EXPECT_EQ(p->weatherMoveSpeedRainFactor, 0.75f);
    EXPECT_EQ(p->weatherExplorationBuildingSnowFactor, 0.25f);
    EXPECT_EQ(p->weatherMoveSpeedSnowFactor, 0.125f);
    // An omitted factor keeps its default of 1.0 even when the related ones are given.
    EXPECT_EQ(p->weatherExplorationDorvainRainFactor, 1.0f);
    EXPECT_EQ(p->blessingCost.Get(GGL::GoodFaith), 500.0f);
    EXPECT_EQ(p->alarmRechargeTime, 250);
    EXPECT_EQ(p->overtimeRechargeTimeInMs, 60000);
}

// The level is the zero-based position of the element in the file, not a stored number: level 2 is
// the third element, with tax 3 and change -0.5. An omitted MotivationChange reads 0, and so do
// levels 3 and -1, which have no element.
TEST_F(LogicProperties, TaxationLevelsAnswerByPosition) {
    const auto p = Load(
        "<root><TaxationLevel><RegularTax>1</RegularTax><MotivationChange>0.5</MotivationChange></TaxationLevel>"
        "<TaxationLevel><RegularTax>2</RegularTax></TaxationLevel>"
        "<TaxationLevel><RegularTax>3</RegularTax><MotivationChange>-0.5</MotivationChange></TaxationLevel></root>");
    const struct {
        int level;
        int32_t tax;
        float change;
    } rows[] = {{0, 1, 0.5f}, {1, 2, 0.0f}, {2, 3, -0.5f}, {3, 0, 0.0f}, {-1, 0, 0.0f}};
    for (const auto& row : rows) {
        EXPECT_EQ(p->GetRegularTax(row.level), row.tax) << row.level;
        EXPECT_EQ(p->GetMotivationChange(row.level), row.change) << row.level;
    }
}

// Farm, Tower, Sword and the two first types PB_Tower1 and PU_Sword1 are not in the tables
// beforehand; loading adds them. That is why the ids are looked up only after Load.
TEST_F(LogicProperties, UpgradeCategoriesRegisterAndDefaultNumScholars) {
    const auto p = Load(
        "<root><BuildingUpgrade><Category>Farm</Category><FirstBuilding>PB_Farm</FirstBuilding></BuildingUpgrade>"
        "<BuildingUpgrade><Category>Tower</Category><FirstBuilding>PB_Tower1</FirstBuilding>"
        "<NumScholars>4</NumScholars></BuildingUpgrade>"
        "<BuildingUpgrade><Category>Farm</Category><FirstBuilding>PU_Serf</FirstBuilding></BuildingUpgrade>"
        "<DorvainUpgrade><Category>Sword</Category><FirstDorvain>PU_Sword1</FirstDorvain></DorvainUpgrade>"
        "</root>");
    const uint32_t farm = m_upgrades->GetIDByName("Farm");
    const uint32_t tower = m_upgrades->GetIDByName("Tower");
    const uint32_t tower1 = m_entityTypes->GetIDByName("PB_Tower1");
    ASSERT_NE(farm, 0u);
    ASSERT_NE(tower1, 0u);
    // The position picks the record: the first one omits NumScholars and gets 1, the second states
    // 4. Position 3 is past the last record and gives 0, so 0 marks a missing record and not the
    // default.
    EXPECT_EQ(p->GetBuildingUpgradeNumScholars(0), 1);
    EXPECT_EQ(p->GetBuildingUpgradeNumScholars(1), 4);
    EXPECT_EQ(p->GetBuildingUpgradeNumScholars(3), 0);
    EXPECT_EQ(p->GetBuildingUpgradeCategory(1), tower);
    EXPECT_EQ(p->GetBuildingUpgradeFirstBuilding(-1), 0u);
    // Two records name Farm, and the one that comes first in the file decides, so PB_Farm is found
    // and not PU_Serf.
    EXPECT_EQ(p->GetFirstBuildingOfUpgradeCategory(farm), m_entityTypes->GetIDByName("PB_Farm"));
    EXPECT_EQ(p->GetFirstBuildingOfUpgradeCategory(tower), tower1);
    EXPECT_EQ(p->GetFirstBuildingOfUpgradeCategory(999), 0u);
    EXPECT_TRUE(p->HasBuildingUpgradeCategory(tower));
    EXPECT_FALSE(p->HasBuildingUpgradeCategory(999));
    EXPECT_EQ(p->GetDorvainUpgradeCategory(0), m_upgrades->GetIDByName("Sword"));
    EXPECT_EQ(p->GetDorvainUpgradeFirstDorvain(0), m_entityTypes->GetIDByName("PU_Sword1"));
    EXPECT_EQ(p->GetDorvainUpgradeFirstDorvain(1), 0u);
}

// Prices are looked up by good and not by position. The second Wood record stays in the list but
// is not reached, so its price of 9 does not show.
TEST_F(LogicProperties, FirstTradeResourceOfAGoodWins) {
    const auto p = Load(
        "<root><TradeResource><ResourceType>Wood</ResourceType><BasePrice>2</BasePrice><MinPrice>1</MinPrice>"
        "<MaxPrice>4</MaxPrice><Inflation>0.1</Inflation><Deflation>0.2</Deflation><WorkAmount>3</WorkAmount>"
        "</TradeResource><TradeResource><ResourceType>Wood</ResourceType><BasePrice>9</BasePrice></TradeResource>"
        "<TradeResource><ResourceType>Unobtainium</ResourceType><BasePrice>7</BasePrice></TradeResource></root>");
    EXPECT_EQ(p->GetBasePrice(GGL::GoodWood), 2.0f);
    EXPECT_EQ(p->GetMinPrice(GGL::GoodWood), 1.0f);
    EXPECT_EQ(p->GetMaxPrice(GGL::GoodWood), 4.0f);
    EXPECT_EQ(p->GetInflation(GGL::GoodWood), 0.1f);
    EXPECT_EQ(p->GetDeflation(GGL::GoodWood), 0.2f);
    EXPECT_EQ(p->GetWorkAmount(GGL::GoodWood), 3.0f);
    // A good without any record has a price of 0.
    EXPECT_EQ(p->GetBasePrice(GGL::GoodStone), 0.0f);
    // An unknown good reads 0, so its record answers for good 0 only.
    EXPECT_EQ(p->tradeResources[2].resourceType, 0u);
    EXPECT_EQ(p->GetBasePrice(GGL::GoodNone), 7.0f);
}

// Here an entity type that is not in the table is not added, unlike the first building of an
// upgrade. It reads 0 but keeps its place, so the list still has two elements. The category name
// itself is added to its table.
TEST_F(LogicProperties, BlessCategoryReadsUnknownTypesAsZero) {
    const auto p = Load(
        "<root><BlessCategory><Name>Construction</Name><RequiredFaith>500</RequiredFaith>"
        "<EntityType>PU_Serf</EntityType><EntityType>PU_Nobody</EntityType></BlessCategory>"
        "<BlessCategory><Name>Construction</Name><RequiredFaith>1</RequiredFaith></BlessCategory></root>");
    const uint32_t construction = m_bless->GetIDByName("Construction");
    ASSERT_NE(construction, 0u);
    const CLogicProperties::SBlessCategory* bless = p->FindBlessCategory(construction);
    ASSERT_NE(bless, nullptr);
    // Of the two records named Construction the first is found, with 500 faith and not 1.
    EXPECT_EQ(bless->requiredFaith, 500.0f);
    ASSERT_EQ(bless->entityTypes.size(), 2u);
    EXPECT_EQ(bless->entityTypes[0], m_entityTypes->GetIDByName("PU_Serf"));
    EXPECT_EQ(bless->entityTypes[1], 0u);
    EXPECT_EQ(m_entityTypes->GetIDByName("PU_Nobody"), 0u);
    // Construction is the only name in this table, so the next number belongs to no category and
    // the answer is null.
    EXPECT_EQ(p->FindBlessCategory(construction + 1), nullptr);
}

TEST_F(LogicProperties, MissingFileThrows) {
    // The folder is mounted directly because Load would write the very file that has to be absent.
    // Any exception type is accepted.
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});
    EXPECT_ANY_THROW(CLogicProperties::LoadFromFile());
}

TEST_F(LogicProperties, SampleDataFileGivesItsValues) {
    const auto p = LoadMounted(std::filesystem::path(QN_SOURCE_DIR));
    // These counts are tied to the sample file, so adding or removing a record there means
    // changing them here.
    EXPECT_EQ(p->buildingUpgrades.size(), 21u);
    EXPECT_EQ(p->dorvainUpgrades.size(), 9u);
    EXPECT_EQ(p->taxationLevels.size(), 3u);
    EXPECT_EQ(p->tradeResources.size(), 6u);
    EXPECT_EQ(p->blessCategories.size(), 1u);
    // This factor, the tax amount and the maximum experience all default to 0, so a value above 0
    // proves that the file supplied it.
    EXPECT_GT(p->buildingClosedHealthFactor, 0.0f);
    EXPECT_GT(p->constructionSiteHealthFactor, 0.0f);
    EXPECT_GT(p->motivationAbsoluteMaxMotivation, p->motivationThresholdLeave);
    EXPECT_GT(p->workTimeBase, 0);
    EXPECT_GT(p->maxExperiencePoints, 0);
    EXPECT_GT(p->taxAmount, 0);
    // Six goods are checked against six trade records, so each good has exactly one record and a
    // price above 0.
    for (int32_t good : {GGL::GoodGold, GGL::GoodClay, GGL::GoodWood, GGL::GoodStone, GGL::GoodIron,
                         GGL::GoodSulfur})
        EXPECT_GT(p->GetBasePrice(good), 0.0f) << good;
}

}  // namespace
