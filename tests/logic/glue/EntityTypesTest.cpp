/*
 * Loads small XML configurations from a temporary folder through the glue property managers and
 * checks the entity types that come out: defaults, behaviours, models, categories, failures and
 * reloading. The fixture keeps the files in memory; Set changes them, and Load or Mount writes
 * them to disk and mounts the folder before the managers read them. Set must therefore come before
 * Load. Tests that expect loading to fail call Mount and CreateManagers themselves, so that they
 * can catch the exception. Small display behaviour classes are registered here because the XML
 * refers to behaviours by class name.
 */
#include "GlueTestFiles.h"

#include "core/ClassFactory.h"
#include "core/Exception.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/EntityProps.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/GluePropsMgr.h"
#include "logic/interfaces/StaticCategoryIDs.h"

#include <ostream>
#include <string>

namespace {

// Display behaviours of three order keys, as the display would register them.
template <uint32_t Id, int32_t Priority>
class TestBehavior final : public ED::IBehavior {
public:
    static constexpr uint32_t ClassId = Id;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetPriority() const override { return Priority; }
};
using TestBuildingAnimation = TestBehavior<0x7E570001, 100>;
using TestMovement = TestBehavior<0x7E570002, 25>;
using TestAnimation = TestBehavior<0x7E570003, 50>;
// Registered under the alias, which is the same text the tests write into the Class element.
QN_REGISTER_CLASS(TestBuildingAnimation);
QN_REGISTER_CLASS(TestMovement);
QN_REGISTER_CLASS(TestAnimation);

// Builds one Behavior entry. A null pointer leaves that side out altogether, while "0" writes the
// side with a class of 0; both cases still use up a slot.
std::string Behavior(const char* logicClass, const char* displayClass) {
    std::string text = "<Behavior>";
    if (logicClass)
        text += std::string("<Logic classname=\"EGL::CGLEBehaviorProps\"><Class>") + logicClass + "</Class></Logic>";
    if (displayClass)
        text += std::string("<Display classname=\"ED::CBehaviorProps\"><Class>") + displayClass + "</Class></Display>";
    return text + "</Behavior>";
}

class EntityTypes : public GlueTest::ConfigFolder {
protected:
    // Writes and mounts the files, then loads them. The result belongs to m_props and is valid as
    // long as the fixture.
    GGlue::CEntitiesPropsMgr& Load() {
        Mount();
        m_props.CreateManagers();
        return *m_props.GetEntities();
    }

    GGlue::CGluePropsMgr m_props;
};

TEST_F(EntityTypes, EmptyRootGivesTheDefaults) {
    GGlue::CEntitiesPropsMgr& db = Load();
    const uint32_t type = db.GetTypeIDManager()->GetIDByName("XD_Plain");
    // Type ids start at 1 in list order, so the only listed entity is type 1, a number the other
    // tests use directly.
    ASSERT_EQ(type, 1u);
    const EGL::CGLEEntityProps* logic = db.GetEntityProps(type);
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(logic->GetClassIdentifier(), EGL::CGLEEntityProps::ClassId);
    EXPECT_EQ(logic->behaviorSlotCount, 0u);
    EXPECT_TRUE(logic->GetBehaviorProps().empty());
    const ED::CDisplayEntityProps* display = db.GetDisplayProps()->props[type];
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->model, 0u);
    EXPECT_TRUE(display->castShadow);
    EXPECT_TRUE(display->mapEditorRotatable);
    EXPECT_TRUE(display->mapEditorPlaceable);
    EXPECT_FALSE(display->drawPlayerColor);
    EXPECT_FALSE(display->renderInFoW);
    EXPECT_FALSE(display->highQualityOnly);
    EXPECT_TRUE(display->behaviors.empty());
    EXPECT_EQ(db.GetLogicProps()->defaultWalkSpeed, 0.0f);
    // Id 0 names no listed type, yet both tables hold an entry there, so an index by type id needs
    // no offset.
    EXPECT_NE(db.GetEntityProps(0), nullptr);
    EXPECT_NE(db.GetDisplayProps()->props[0], nullptr);
}

TEST_F(EntityTypes, DisplayBehavioursRunByKeyAndKeepTheirSlots) {
    Set("Entities/XD_Plain.xml",
        "<root>" + Behavior("0", "TestBuildingAnimation") + Behavior(nullptr, "TestMovement") +
            Behavior("0", "TestAnimation") + Behavior(nullptr, "TestBuildingAnimation") +
            Behavior(nullptr, "0") + "</root>");
    GGlue::CEntitiesPropsMgr& db = Load();
    const auto& list = db.GetDisplayProps()->props[1]->behaviors;
    ASSERT_EQ(list.size(), 5u);
    // The list is sorted by key while each behaviour keeps its slot from the file. Movement (25)
    // is second in the file and comes first with slot 1, then Animation (50) with slot 2. The
    // three with key 100 stay in file order, slots 0, 3 and 4; the last of them is the class "0",
    // which gets 100 as well.
    const int32_t keys[] = {25, 50, 100, 100, 100};
    const int32_t slots[] = {1, 2, 0, 3, 4};
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->orderKey, keys[i]) << i;
        EXPECT_EQ(list[i]->slotIndex, slots[i]) << i;
    }
    const EGL::CGLEEntityProps& logic = *db.GetEntityProps(1);
    // Just the first and third entries have a logic side, so the logic list is shorter, but the
    // slot count covers all five entries.
    ASSERT_EQ(logic.GetBehaviorProps().size(), 2u);
    EXPECT_EQ(logic.GetBehaviorProps()[0]->slotIndex, 0);
    EXPECT_EQ(logic.GetBehaviorProps()[1]->slotIndex, 2);
    EXPECT_EQ(logic.behaviorSlotCount, 5u);
}

TEST_F(EntityTypes, ModelsAnimationsAndWalkSpeedAreRead) {
    // The walk speed belongs to the list file, not to a type's own file. Set replaces the whole
    // file, so the entity has to be listed again.
    Set("Entities.xml", "<root><Logic><DefaultWalkSpeed>320</DefaultWalkSpeed></Logic>"
                        "<Entity>XD_Plain</Entity></root>");
    Set("Entities/XD_Plain.xml",
        "<root><Logic classname=\"EGL::CGLEEntityProps\"><MaxHealth>40</MaxHealth></Logic>"
        "<Display classname=\"ED::CDisplayEntityProps\"><Model>XD_Plain</Model><CastShadow>  FALSE</CastShadow>"
        "<DrawPlayerColor>True</DrawPlayerColor><Anim>A1</Anim><Anim>A2</Anim><Anim>A1x</Anim></Display></root>");
    GGlue::CEntitiesPropsMgr& db = Load();
    EXPECT_EQ(db.GetLogicProps()->defaultWalkSpeed, 320.0f);
    EXPECT_EQ(db.GetEntityProps(1)->maxHealth, 40);
    const ED::CDisplayEntityProps& display = *db.GetDisplayProps()->props[1];
    EXPECT_EQ(display.model, db.GetModelIDManager()->GetIDByName("XD_Plain"));
    EXPECT_NE(display.model, 0u);
    // The XML has leading blanks and capitals in "  FALSE", so this covers trimming and case as
    // well as the value. The default is true, so an ignored element would fail here.
    EXPECT_FALSE(display.castShadow);
    EXPECT_TRUE(display.drawPlayerColor);
    ASSERT_EQ(display.animations.size(), 3u);
    EXPECT_EQ(display.animations[0], db.GetAnimationIDManager()->GetIDByName("A1"));
    // A1x begins with A1 but must keep its own place and id.
    EXPECT_EQ(display.animations[2], db.GetAnimationIDManager()->GetIDByName("A1x"));
}

TEST_F(EntityTypes, EntityPropsAreBoundChecked) {
    GGlue::CEntitiesPropsMgr& db = Load();
    // With one type loaded, ids 0 and 1 exist and 2 is the first past the end. The largest u32
    // catches a check that adds to the id and overflows.
    EXPECT_EQ(db.GetEntityProps(2), nullptr);
    EXPECT_EQ(db.GetEntityProps(0xFFFFFFFFu), nullptr);
}

TEST_F(EntityTypes, MissingTypeFileStopsLoadingNamingThePath) {
    // XD_Gone is listed but has no file of its own, while XD_Plain is complete, so the error must
    // name the second type.
    Set("Entities.xml", "<root><Entity>XD_Plain</Entity><Entity>XD_Gone</Entity></root>");
    Mount();
    try {
        m_props.CreateManagers();
        FAIL() << "no exception";
    } catch (const QN::CFileException& error) {
        // GetMessage fills a buffer of the caller, which starts zeroed so that it is a valid
        // string whatever is written.
        char text[1100] = {};
        error.GetMessage(text, sizeof text);
        EXPECT_NE(std::string(text).find("XD_Gone.xml"), std::string::npos) << text;
    }
}

struct BadName {
    const char* file;
    const char* contents;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadName.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const BadName& name, std::ostream* out) {
    *out << name.file << ": " << name.contents;
}

class EntityTypesBadNames : public EntityTypes, public testing::WithParamInterface<BadName> {};

// Names from the lists become parts of file paths, so separators, a drive colon and ".." must be
// refused. The exception stops the loading, and the log has to say which list held the name.
TEST_P(EntityTypesBadNames, NameThatIsNoPathComponentFailsNamingTheList) {
    Set(GetParam().file, GetParam().contents);
    Mount();
    EXPECT_THROW(m_props.CreateManagers(), QN::CMessageException);
    // LogText closes the log before reading it and then opens a second one, so it should be called
    // once, after the failure.
    EXPECT_NE(LogText().find(GetParam().file), std::string::npos);
}

// Covers both kinds of slash, a drive prefix, a bare ".." and a ".." in the middle, spread over
// three lists because each one is read from its own file.
INSTANTIATE_TEST_SUITE_P(
    Lists, EntityTypesBadNames,
    testing::Values(BadName{"Entities.xml", "<root><Entity>..\\..\\secret</Entity></root>"},
                    BadName{"Entities.xml", "<root><Entity>a/b</Entity></root>"},
                    BadName{"Entities.xml", "<root><Entity>C:x</Entity></root>"},
                    BadName{"TLList.xml", "<root><TaskList>..</TaskList></root>"},
                    BadName{"Technologies.xml", "<root><Technology>T/../x</Technology></root>"}));

TEST_F(EntityTypes, ReloadReplacesTheTypeAndKeepsTheOldProps) {
    GGlue::CEntitiesPropsMgr& db = Load();
    EGL::CGLEEntityProps* before = db.GetEntityProps(1);
    // An unknown name changes nothing: the type keeps the very same props object.
    db.ReloadType("XD_Unknown");
    EXPECT_EQ(db.GetEntityProps(1), before);
    // Written straight into the folder, because Set only changes the map, which has already been
    // written out by Mount.
    m_dir.WriteFile("Data/Config/Entities/XD_Plain.xml",
                    "<root><Logic classname=\"EGL::CGLEEntityProps\"><MaxHealth>7</MaxHealth></Logic></root>");
    // The lower-case spelling must find XD_Plain, so the lookup ignores case.
    db.ReloadType("xd_plain");
    // A reload puts a new object in the table instead of changing the old one, so pointers taken
    // earlier stay valid and keep their old values.
    ASSERT_NE(db.GetEntityProps(1), before);
    EXPECT_EQ(db.GetEntityProps(1)->maxHealth, 7);
    EXPECT_EQ(before->maxHealth, 100);  // the default, still alive for entities that hold it
}

TEST_F(EntityTypes, CategoriesOfTypesAreTheNamedIds) {
    Set("Entities/XD_Plain.xml",
        "<root><Logic classname=\"EGL::CGLEEntityProps\"><Category>Serf</Category><Category>Worker</Category>"
        "</Logic></root>");
    GGlue::CEntitiesPropsMgr& db = Load();
    EXPECT_TRUE(db.GetEntityProps(1)->IsInCategory(GGL::CategorySerf));
    EXPECT_TRUE(db.GetEntityProps(1)->IsInCategory(GGL::CategoryWorker));
    // A category that was not named in the file must stay unset, so the two checks above cannot
    // pass by accident.
    EXPECT_FALSE(db.GetEntityProps(1)->IsInCategory(GGL::CategoryHero));
    // These id tables are filled with fixed numbers although no file in the test folder mentions
    // the names.
    EXPECT_EQ(db.GetArmorClassIDManager()->GetIDByName("ArmorClassIron"), 4u);
    EXPECT_EQ(GGlue::GetGlueIDTable(GGlue::EGlueIDTable::BuildingBannerStatus)->GetIDByName("BuildingBannerStatusFull"),
              3u);
}

}  // namespace
