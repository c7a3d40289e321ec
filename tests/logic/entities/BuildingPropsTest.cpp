/*
 * Feeds small XML texts to the reader of building type properties and checks the values that
 * arrive in the struct. The fixture first fills the global name tables, because elements such as
 * Worker, BuildOn and DamageClass hold names that come out as numeric ids. The tests wrap their
 * fields in a Logic element, read them into a freshly constructed object and compare. One test
 * also goes the other way, writing an object and reading that text back. The tables are global, so
 * they are installed before and cleared after each test.
 */
#include "EntitiesTestSupport.h"

#include "logic/entities/BuildingProps.h"
#include "logic/game/Goods.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/interfaces/StaticCategoryIDs.h"

#include <cmath>
#include <numbers>

// The building type properties as read from a building type's "Logic" element.
namespace EntitiesTest {

namespace {

using GGL::CGLBuildingProps;

class BuildingProps : public testing::Test {
protected:
    void SetUp() override {
        m_types = QN::CIDManagerEx::Create();
        // These are the entity type names used in the XML below; a name must be in the table
        // before the text that mentions it is read.
        for (const char* name : {"PU_Serf", "PU_Farmer", "PB_Farm2", "ZB_ConstructionSite1", "XD_ClayPit1"})
            m_types->AddID(name, 0);
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types);
        m_armor = GGL::CreateArmorClassIDManager();
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::ArmorClasses, m_armor);
        // Stays empty on purpose of the category check: "Farm" is not entered here, yet reading it
        // must give an id other than 0.
        m_upgrades = QN::CIDManagerEx::Create();
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::UpgradeCategories, m_upgrades);
        m_damage = QN::CIDManagerEx::Create();
        m_damage->AddID("DC_Pierce", 0);
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::DamageClasses, m_damage);
        GGlue::CreateGoodNamesIDManager();
    }
    // The global tables are emptied before the managers are released, so that no table is left
    // pointing at a released manager when the next test starts.
    void TearDown() override {
        GGlue::DestroyGoodNamesIDManager();
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::ArmorClasses, nullptr);
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::UpgradeCategories, nullptr);
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::DamageClasses, nullptr);
        for (QN::CIDManagerEx* manager : {m_types, m_armor, m_upgrades, m_damage})
            manager->Release();
    }

    static std::string Logic(const std::string& fields) {
        return "<Logic classname=\"GGL::CGLBuildingProps\">" + fields + "</Logic>";
    }
    // Expected ids are looked up by name, so the tests do not depend on which numbers the manager
    // hands out.
    uint32_t Type(const char* name) const { return m_types->GetIDByName(name); }

    QN::CIDManagerEx* m_types = nullptr;
    QN::CIDManagerEx* m_armor = nullptr;
    QN::CIDManagerEx* m_upgrades = nullptr;
    QN::CIDManagerEx* m_damage = nullptr;
};

// Only two fields are given, so everything else must keep the value set by construction. Several
// of these defaults are not zero, such as armor class 5, canBeSold true and the factors of 1.0, so
// clearing the struct would not be an equal replacement.
TEST_F(BuildingProps, AFileWithoutTheBuildingFieldsGivesTheirDefaults) {
    CGLBuildingProps props;
    ASSERT_TRUE(ReadXml(Logic("<MaxHealth>900</MaxHealth><MaxWorkers>4</MaxWorkers>"), props));
    EXPECT_EQ(props.maxHealth, 900);
    EXPECT_EQ(props.maxWorkers, 4);
    EXPECT_EQ(props.initialMaxWorkers, 0);
    EXPECT_EQ(props.armorClass, 5u);
    EXPECT_TRUE(props.canBeSold);
    EXPECT_TRUE(props.convertible);
    EXPECT_FALSE(props.hideBase);
    EXPECT_FALSE(props.isWall);
    EXPECT_FLOAT_EQ(props.collapseTime, 1.0f);
    EXPECT_FLOAT_EQ(props.kegEffectFactor, 1.0f);
    EXPECT_EQ(props.modifyExploration.kind, 1);
    EXPECT_EQ(props.modifyArmor.kind, 4);
    // No TerrainPos1 or TerrainPos2 was read, and such a type reports no build block.
    EXPECT_FALSE(props.HasBuildBlock());
    EXPECT_FLOAT_EQ(props.leavePos.x, 0.0f);
    EXPECT_FLOAT_EQ(props.leavePos.y, 0.0f);
}

// The flags, factors and armor values in this text differ from the defaults checked in the test
// above, so an element that is skipped shows up as a wrong value. CanBeSold, for instance, is
// false here but true by default.
TEST_F(BuildingProps, EveryElementIsRead) {
    CGLBuildingProps props;
    ASSERT_TRUE(ReadXml(Logic(R"(
        <ApproachPos><X>0</X><Y>-500</Y></ApproachPos>
        <TerrainPos1><X>-400</X><Y>-300</Y></TerrainPos1>
        <TerrainPos2><X>400</X><Y>300</Y></TerrainPos2>
        <MaxWorkers>6</MaxWorkers>
        <InitialMaxWorkers>2</InitialMaxWorkers>
        <NumberOfAttractableDorvains>5</NumberOfAttractableDorvains>
        <DoorPos><X>100</X><Y>-300</Y></DoorPos>
        <LeavePos><X>200</X><Y>-500</Y></LeavePos>
        <Worker>PU_Farmer</Worker>
        <ConstructionInfo>
            <BuilderSlot><Position><X>-500</X><Y>0</Y></Position><Orientation>90</Orientation></BuilderSlot>
            <BuilderSlot><Position><X>500</X><Y>0</Y></Position><Orientation>270</Orientation></BuilderSlot>
            <Time>45</Time>
            <Cost><Gold>100</Gold><Wood>200</Wood></Cost>
            <ConstructionSite>ZB_ConstructionSite1</ConstructionSite>
        </ConstructionInfo>
        <BuildOn>XD_ClayPit1</BuildOn>
        <HideBase>true</HideBase>
        <CanBeSold>false</CanBeSold>
        <IsWall>true</IsWall>
        <Upgrade><Time>30</Time><Cost><Stone>50</Stone></Cost><Type>PB_Farm2</Type><Category>Farm</Category></Upgrade>
        <UpgradeSite>PU_Serf</UpgradeSite>
        <ArmorClass>ArmorClassIron</ArmorClass>
        <ArmorAmount>3</ArmorAmount>
        <MilitaryInfo><LeaderLimit>4</LeaderLimit><SoldierLimit>16</SoldierLimit><DamageClass>DC_Pierce</DamageClass></MilitaryInfo>
        <CollapseTime>2.5</CollapseTime>
        <Convertible>false</Convertible>
        <KegEffectFactor>0.5</KegEffectFactor>)"),
                        props));
    EXPECT_FLOAT_EQ(props.terrainPos1.x, -400.0f);
    EXPECT_FLOAT_EQ(props.terrainPos2.y, 300.0f);
    EXPECT_EQ(props.maxWorkers, 6);
    EXPECT_EQ(props.initialMaxWorkers, 2);
    EXPECT_EQ(props.numberOfAttractableDorvains, 5);
    EXPECT_FLOAT_EQ(props.doorPos.x, 100.0f);
    EXPECT_FLOAT_EQ(props.leavePos.x, 200.0f);
    EXPECT_EQ(props.worker, Type("PU_Farmer"));
    ASSERT_EQ(props.constructionInfo.builderSlots.size(), 2u);
    EXPECT_FLOAT_EQ(props.constructionInfo.builderSlots[1].position.x, 500.0f);
    // The file gives degrees and the struct holds radians: 90 becomes pi / 2, about 1.5708. The
    // comparison has a tolerance because the conversion rounds.
    EXPECT_NEAR(props.constructionInfo.builderSlots[0].orientation, std::numbers::pi / 2, 1e-5);
    EXPECT_EQ(props.constructionInfo.time, 45);
    // Entry 1 of the cost is the Gold amount, 100 in the text; Wood was given as 200, so a mix-up
    // of the two would show.
    EXPECT_FLOAT_EQ(props.constructionInfo.cost.Get(1), 100.0f);
    EXPECT_EQ(props.constructionInfo.constructionSite, Type("ZB_ConstructionSite1"));
    ASSERT_EQ(props.buildOn.size(), 1u);
    EXPECT_TRUE(props.IsBuildOnType(Type("XD_ClayPit1")));
    EXPECT_TRUE(props.hideBase);
    EXPECT_FALSE(props.canBeSold);
    EXPECT_TRUE(props.isWall);
    EXPECT_FLOAT_EQ(props.upgrade.time, 30.0f);
    EXPECT_EQ(props.upgrade.type, Type("PB_Farm2"));
    EXPECT_NE(props.upgrade.category, 0u);
    EXPECT_EQ(props.upgradeSite, Type("PU_Serf"));
    // ArmorClassIron resolves to 4 through the armor class table; 5 would mean the default was
    // left in place.
    EXPECT_EQ(props.armorClass, 4u);
    EXPECT_EQ(props.armorAmount, 3);
    EXPECT_EQ(props.militaryInfo.leaderLimit, 4);
    EXPECT_EQ(props.militaryInfo.soldierLimit, 16);
    EXPECT_EQ(props.militaryInfo.damageClass, m_damage->GetIDByName("DC_Pierce"));
    EXPECT_FLOAT_EQ(props.collapseTime, 2.5f);
    EXPECT_FALSE(props.convertible);
    EXPECT_FLOAT_EQ(props.kegEffectFactor, 0.5f);
}

// The rows fix how forgiving the parser is. Leading spaces are skipped but a tab is not, letter
// case does not matter, and text after the word is ignored, so "TrUe and more" is true. Anything
// else, including "1" and the cut-off "tru", reads as false without making the read fail.
TEST_F(BuildingProps, BoolTextsReadTrueOnlyAfterSpaces) {
    struct Row {
        const char* text;
        bool expected;
    };
    const Row rows[] = {{"true", true},   {" TRUE", true},  {"TrUe and more", true}, {"1", false},
                        {"\ttrue", false}, {"false", false}, {"tru", false}};
    for (const Row& row : rows) {
        // A new object for each row, so that a true from the row before cannot carry over.
        CGLBuildingProps props;
        ASSERT_TRUE(ReadXml(Logic(std::string("<HideBase>") + row.text + "</HideBase>"), props)) << row.text;
        EXPECT_EQ(props.hideBase, row.expected) << '"' << row.text << '"';
    }
}

// Sets fields to values other than their defaults, so one that the writer drops or the reader
// misses comes back changed. The slot and buildOn lists must also return with the same number of
// entries, neither lost nor doubled.
TEST_F(BuildingProps, WrittenAndReadAgainTheFieldsStay) {
    CGLBuildingProps props;
    props.maxWorkers = 3;
    props.canBeSold = false;
    props.terrainPos1 = {-200.0f, -100.0f};
    props.constructionInfo.builderSlots.push_back({{300.0f, 0.0f}, 0.0f});
    props.constructionInfo.time = 12;
    props.buildOn.push_back(Type("XD_ClayPit1"));
    CGLBuildingProps again;
    ASSERT_TRUE(ReadXml(WriteXml(props), again));
    EXPECT_EQ(again.maxWorkers, 3);
    EXPECT_FALSE(again.canBeSold);
    EXPECT_FLOAT_EQ(again.terrainPos1.x, -200.0f);
    ASSERT_EQ(again.constructionInfo.builderSlots.size(), 1u);
    EXPECT_FLOAT_EQ(again.constructionInfo.builderSlots[0].position.x, 300.0f);
    EXPECT_EQ(again.constructionInfo.time, 12);
    EXPECT_EQ(again.buildOn, props.buildOn);
}

}  // namespace

}  // namespace EntitiesTest
