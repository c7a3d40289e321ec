/*
 * Reads unit type properties from small XML texts and checks the values, the defaults, the writing
 * back and the data check of a type. Names in the XML become numbers through ID tables shared by
 * the whole program, so the fixture fills and registers these tables before a test and unsets them
 * after it. Fields not named in the XML keep their defaults, and unknown names come out as 0 or
 * leave the field alone. A second fixture uses a world instead, to look up properties and costs by
 * type number.
 */
#include "EntitiesTestSupport.h"

#include "core/DataCheck.h"
#include "logic/entities/DorvainProps.h"
#include "logic/game/Goods.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/interfaces/StaticCategoryIDs.h"

// The person-unit type properties as read from a unit type's "Logic" element.
namespace EntitiesTest {

namespace {

using GGL::CGLDorvainProps;

// Works only between SetUp and TearDown, since the table of good names exists only there.
int32_t Good(const char* name) {
    return static_cast<int32_t>(GGlue::GetGlueIDTable(GGlue::EGlueIDTable::GoodNames)->GetIDByName(name));
}

class DorvainProps : public testing::Test {
protected:
    void SetUp() override {
        m_categories = GGL::CreateEntityCategoryIDManager();
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories);
        m_armor = GGL::CreateArmorClassIDManager();
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::ArmorClasses, m_armor);
        m_upgrades = QN::CIDManagerEx::Create();
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::UpgradeCategories, m_upgrades);
        m_technologies = QN::CIDManagerEx::Create();
        // ID 0 asks the manager to choose a number, and the numbers follow the order of adding:
        // T_Alchemy gets 1 and T_Masonry 2. Tests below rely on both, so a new technology belongs
        // at the end.
        m_technologies->AddID("T_Alchemy", 0);
        m_technologies->AddID("T_Masonry", 0);
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::Technologies, m_technologies);
        GGlue::CreateGoodNamesIDManager();
    }
    // The tables are unset before the managers are released, so that no table is left pointing at
    // a released manager.
    void TearDown() override {
        GGlue::DestroyGoodNamesIDManager();
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::ArmorClasses, nullptr);
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::UpgradeCategories, nullptr);
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::Technologies, nullptr);
        for (QN::CIDManagerEx* manager : {m_categories, m_armor, m_upgrades, m_technologies})
            manager->Release();
    }

    static std::string Logic(const std::string& fields) {
        return "<Logic classname=\"GGL::CGLDorvainProps\">" + fields + "</Logic>";
    }

    QN::CIDManagerEx* m_categories = nullptr;
    QN::CIDManagerEx* m_armor = nullptr;
    QN::CIDManagerEx* m_upgrades = nullptr;
    QN::CIDManagerEx* m_technologies = nullptr;
};

TEST_F(DorvainProps, AFileWithoutTheUnitFieldsGivesTheirDefaults) {
    CGLDorvainProps props;
    ASSERT_TRUE(ReadXml(Logic("<MaxHealth>150</MaxHealth>"), props));
    EXPECT_EQ(props.armorClass, 1u);
    EXPECT_EQ(props.attractionSlots, 1);
    EXPECT_TRUE(props.convertible);
    EXPECT_FALSE(props.fearless);
    EXPECT_EQ(props.buildFactor, 1.0f);
    EXPECT_EQ(props.repairFactor, 1.0f);
    EXPECT_EQ(props.maxHealth, 150);
    // The engine part's defaults of a type file.
    EXPECT_TRUE(props.canDrown);
    EXPECT_TRUE(props.visible);
    EXPECT_TRUE(props.deleteWhenBuiltOn);
    EXPECT_EQ(props.models, std::vector<uint32_t>{0});
    // The place in this array is the expected kind, from 0 for speed to 9 for the group limit. The
    // loop runs over exactly ten entries, so a new modifier needs a change in both.
    const int32_t kinds[] = {props.modifySpeed.kind,        props.modifyExploration.kind, props.modifyHitpoints.kind,
                             props.modifyDamage.kind,       props.modifyArmor.kind,       props.modifyDodge.kind,
                             props.modifyMaxRange.kind,     props.modifyMinRange.kind,    props.modifyDamageBonus.kind,
                             props.modifyGroupLimit.kind};
    for (int32_t kind = 0; kind <= 9; ++kind)
        EXPECT_EQ(kinds[kind], kind);
}

TEST_F(DorvainProps, UnitFieldsAreReadByName) {
    CGLDorvainProps props;
    // Two names are unknown on purpose. They do not make the read fail and are not dropped: each
    // leaves a 0 in its place, so the categories become {Serf, 0} and the technologies {2, 0}. The
    // Category inside Upgrade must end up in the upgrade and not among the unit's own categories.
    ASSERT_TRUE(ReadXml(Logic("<Category>Serf</Category><Category>NoSuchCategory</Category>"
                              "<Exploration>17.5</Exploration><ArmorClass>ArmorClassIron</ArmorClass>"
                              "<Cost><Gold>30</Gold><Wood>12.5</Wood></Cost><ArmorAmount>3</ArmorAmount>"
                              "<Upgrade><Time>20</Time><Cost><Iron>8</Iron></Cost><Category>UC_NewSword</Category>"
                              "</Upgrade><ModifyDamage><Technology>T_Masonry</Technology>"
                              "<Technology>T_Unknown</Technology></ModifyDamage>"
                              "<AttractionSlots>2</AttractionSlots><Fearless>true</Fearless>"
                              "<Convertible>false</Convertible>"),
                        props));
    EXPECT_EQ(props.categories, (std::vector<uint32_t>{GGL::CategorySerf.GetID(), 0u}));
    // Fractions such as 17.5 and 12.5 are exact in binary, so plain equality is enough.
    EXPECT_EQ(props.exploration, 17.5f);
    EXPECT_EQ(props.armorClass, 4u);
    EXPECT_EQ(props.cost.Get(Good("Gold")), 30.0f);
    EXPECT_EQ(props.cost.Get(Good("Wood")), 12.5f);
    EXPECT_EQ(props.armorAmount, 3);
    EXPECT_EQ(props.upgrade.time, 20.0f);
    EXPECT_EQ(props.upgrade.cost.Get(Good("Iron")), 8.0f);
    // A new upgrade category name is added to the upgrade categories.
    EXPECT_NE(props.upgrade.category, 0u);
    EXPECT_EQ(m_upgrades->GetIDByName("UC_NewSword"), props.upgrade.category);
    EXPECT_EQ(props.modifyDamage.technologies, (std::vector<uint32_t>{2u, 0u}));
    EXPECT_EQ(props.attractionSlots, 2);
    EXPECT_TRUE(props.fearless);
    EXPECT_FALSE(props.convertible);
}

struct AccessCase {
    const char* name;
    int32_t value;
};

TEST_F(DorvainProps, AccessCategoriesAreTheSevenNamesAndAnotherLeavesTheValue) {
    const AccessCase cases[] = {{"AccessCategoryNone", 0},         {"AccessCategoryDorvain", 1},
                                {"AccessCategoryAnimal", 2},       {"AccessCategoryBuilding", 3},
                                {"AccessCategoryResourceDoodad", 4}, {"AccessCategoryStatic", 5},
                                {"AccessCategoryOrnamental", 6},   {"AccessCategoryUnderground", 0}};
    for (const AccessCase& c : cases) {
        // New props for each row keep a value from the row before from hiding a failure. The last
        // name is not known; reading still succeeds and the field keeps its starting value 0.
        CGLDorvainProps props;
        ASSERT_TRUE(ReadXml(Logic(std::string("<AccessCategory>") + c.name + "</AccessCategory>"), props));
        EXPECT_EQ(props.accessCategory, c.value) << c.name;
    }
}

TEST_F(DorvainProps, WrittenAndReadBackTheUnitFieldsAreEqual) {
    CGLDorvainProps props;
    props.armorClass = 6;
    props.dodgeChance = 12;
    props.cost.Set(1, 5.0f);
    // ID 1 is T_Alchemy from SetUp, so the number has a name in the technologies table.
    props.modifySpeed.technologies = {1};
    props.attractionSlots = 3;
    props.exploration = 9.25f;
    // A file without models reads as {0}, so the list is given that content up front and both
    // texts can agree.
    props.models = {0};
    const std::string xml = WriteXml(props);
    CGLDorvainProps read;
    ASSERT_TRUE(ReadXml(xml, read)) << xml;
    EXPECT_EQ(read.armorClass, 6u);
    EXPECT_EQ(read.dodgeChance, 12);
    EXPECT_EQ(read.cost.Get(1), 5.0f);
    EXPECT_EQ(read.modifySpeed.technologies, std::vector<uint32_t>{1});
    EXPECT_EQ(read.attractionSlots, 3);
    EXPECT_EQ(read.exploration, 9.25f);
    // Comparing the two texts also covers written fields that have no check of their own above.
    EXPECT_EQ(WriteXml(read), xml);
}

TEST_F(DorvainProps, APropsClassThatDoesNotMatchTheEntityClassIsReported) {
    // One pairing of entity class and props class with the log line it must cause; a null line
    // means that the data check must stay silent.
    struct Row {
        uint32_t entityClass;
        bool dorvainProps;
        const char* line;
    };
    const Row rows[] = {
        {GGL::CEvadingEntity::ClassId, false,
         "Data check error: PU_Test GGL::CEvadingEntity - Wrong property class: EGL::CGLEEntityProps instead of "
         "GGL::CGLDorvainProps !"},
        {EGL::CMovingEntity::ClassId, true, "Data check warning: PU_Test EGL::CMovingEntity - no props registered !"},
        {GGL::CEvadingEntity::ClassId, true, nullptr},
    };
    for (const Row& row : rows) {
        std::unique_ptr<EGL::CGLEEntityProps> props =
            row.dorvainProps ? std::make_unique<CGLDorvainProps>() : std::make_unique<EGL::CGLEEntityProps>();
        props->entityClass = row.entityClass;
        CLogCapture log;
        // The check manager lives for one row only and is destroyed before the log is read, so
        // reports of one row cannot reach the next.
        ECore::CDataCheckMgr::CreateInstance();
        props->CheckData("PU_Test");
        ECore::CDataCheckMgr::DestroyInstance();
        const std::string text = log.Text();
        if (row.line) {
            EXPECT_NE(text.find(row.line), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("Data check"), std::string::npos) << text;
        }
    }
}

// Needs the world's table of type properties and none of the name tables above, hence a fixture of
// its own.
class DorvainTypes : public EntitiesWorld {};

TEST_F(DorvainTypes, ThePropsAndCostOfAUnitTypeAreFoundByType) {
    const uint32_t unit = UnitType();
    const uint32_t plain = m_nextType++;
    m_props.SetProps(plain, std::make_unique<EGL::CGLEEntityProps>());
    const CGLDorvainProps* props = GGL::GetDorvainPropsOfType(unit);
    ASSERT_NE(props, nullptr);
    // The cost is a pointer into the props and not a copy, so it lives only as long as they do. A
    // type with plain engine props and a number that was never registered both give null.
    EXPECT_EQ(GGL::GetDorvainCostOfType(unit), &props->cost);
    EXPECT_EQ(GGL::GetDorvainPropsOfType(plain), nullptr);
    EXPECT_EQ(GGL::GetDorvainCostOfType(plain), nullptr);
    EXPECT_EQ(GGL::GetDorvainPropsOfType(999), nullptr);
}

}  // namespace

}  // namespace EntitiesTest
