/*
 * Tests the table that gives a model id for a banner kind and a building state, read from
 * "BuildingBanners.xml". The helpers build the XML text, and Load writes it, mounts the folder and
 * keeps the table, whose kinds are then looked up by name and whose values by kind and state
 * number. Reading also adds new model names to m_models, so the tests check that id manager too.
 * The last test follows the table through the properties manager to the display's record.
 */
#include "core/IDManager.h"
#include "core/IDManagerGroups.h"
#include "core/ReleasePtr.h"
#include "display/props/BuildingBanners.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "../logic/glue/GlueTestFiles.h"
#include "logic/glue/GluePropsMgr.h"
#include "logic/interfaces/DisplayServices.h"

#include <string>

namespace {

using IdsPtr = QN::TReleasePtr<QN::CIDManagerEx>;
using BannersPtr = QN::TReleasePtr<QN::IIDGroupsEx>;

// These must equal the ids that CreateBuildingBannerStatusIDs gives; the first test below holds
// them together.
constexpr uint32_t Empty = 1, Occupied = 2, Full = 3;

std::string Kind(const std::string& name, const std::string& states) {
    return "<Banner id=\"" + name + "\">" + states + "</Banner>";
}

std::string State(const std::string& state, const std::string& model) {
    return "<Status id=\"BuildingBannerStatus" + state + "\" value=\"" + model + "\"/>";
}

TEST(BuildingBannerStatusIDs, AreEmptyOccupiedAndFullOnly) {
    IdsPtr ids(GD::CreateBuildingBannerStatusIDs());
    EXPECT_EQ(ids->GetCount(), 4u);  // entry 0 reserved
    EXPECT_EQ(ids->GetIDByName("BuildingBannerStatusEmpty"), Empty);
    EXPECT_EQ(ids->GetIDByName("BuildingBannerStatusOccupied"), Occupied);
    EXPECT_EQ(ids->GetIDByName("BuildingBannerStatusFull"), Full);
}

class BuildingBanners : public GlueTest::ConfigFolder {
protected:
    // "Known" gets its id before any file is read, so the tests can tell a name that was found
    // from one that the reading added.
    void SetUp() override {
        ConfigFolder::SetUp();
        m_models->AddID("Known", 0);
    }

    // Writes "BuildingBanners.xml" with the kinds given and reads it.
    const QN::IIDGroups& Load(const std::string& kinds) {
        Set("BuildingBanners.xml", "<root>" + kinds + "</root>");
        Mount();
        m_banners.reset(GD::LoadBuildingBanners(m_status.get(), m_models.get()));
        return *m_banners;
    }

    // This hides the free function of the same name inside the fixture, so the tests write ::Kind
    // for the XML text and Kind for the id. It needs a loaded table, so call Load first.
    uint32_t Kind(const char* name) const { return m_banners->GetGroupManager()->GetIDByName(name); }
    uint32_t Model(const char* name) const { return m_models->GetIDByName(name); }

    // Members are destroyed in reverse order, so the table is released before the two id managers
    // it was loaded with.
    IdsPtr m_status{GD::CreateBuildingBannerStatusIDs()};
    IdsPtr m_models{QN::CIDManagerEx::Create()};
    BannersPtr m_banners;
};

TEST_F(BuildingBanners, KindsAreNumberedInFileOrderAndStatesWithoutModelGiveZero) {
    const QN::IIDGroups& banners =
        Load(::Kind("Tower", State("Full", "TowerFull")) + ::Kind("Farm", State("Empty", "Known")));
    EXPECT_EQ(Kind("Tower"), 1u);
    // Written as "Farm" in the file: names are found in any case.
    EXPECT_EQ(Kind("farm"), 2u);
    EXPECT_EQ(banners.GetValue(1, Full), Model("TowerFull"));
    EXPECT_EQ(banners.GetValue(1, Empty), 0u);
    EXPECT_EQ(banners.GetValue(2, Empty), Model("Known"));
    EXPECT_EQ(banners.GetValue(3, Empty), 0u);  // no such kind
    EXPECT_EQ(banners.GetValue(1, 4), 0u);      // no such state
}

TEST_F(BuildingBanners, AKindListedTwiceKeepsItsFirstElement) {
    const QN::IIDGroups& banners = Load(::Kind("Tower", State("Empty", "First")) +
                                        ::Kind("Tower", State("Empty", "Second") + State("Full", "Second")));
    // The reserved entry 0 and one "Tower" make 2. The second element is dropped whole: even its
    // Full state, which the first one lacks, stays 0.
    EXPECT_EQ(banners.GetGroupManager()->GetCount(), 2u);
    EXPECT_EQ(banners.GetValue(1, Empty), Model("First"));
    EXPECT_EQ(banners.GetValue(1, Full), 0u);
}

TEST_F(BuildingBanners, UnknownStatesMissingValuesAndLaterRepeatsChangeNothing) {
    // Three lines that must leave no trace: a state without an id, a status without a value and
    // one with an empty value. After them Full is given twice, and the first one counts.
    const QN::IIDGroups& banners =
        Load(::Kind("Tower", "<Status id=\"BuildingBannerStatusBurning\" value=\"Odd\"/>"
                             "<Status id=\"BuildingBannerStatusEmpty\"/>"
                             "<Status id=\"BuildingBannerStatusOccupied\" value=\"\"/>" +
                                 State("Full", "Known") + State("Full", "Later")));
    for (uint32_t state : {Empty, Occupied})
        EXPECT_EQ(banners.GetValue(1, state), 0u) << state;
    EXPECT_EQ(banners.GetValue(1, Full), Model("Known"));
    // A refused line must not add its model name either; an unknown name answers 0.
    EXPECT_EQ(Model("Odd"), 0u);
    EXPECT_EQ(Model("Later"), 0u);
}

TEST_F(BuildingBanners, ANewModelNameEntersTheModelIdsAndAKnownOneKeepsItsId) {
    const uint32_t known = Model("Known");
    Load(::Kind("Tower", State("Empty", "Known") + State("Full", "Fresh")));
    EXPECT_EQ(Model("Known"), known);
    // Ids are handed out in sequence, so the one new name takes the number after "Known", which
    // shows that nothing else was added.
    EXPECT_EQ(Model("Fresh"), known + 1);
}

TEST_F(BuildingBanners, AMalformedFileIsLoggedAndGivesAnEmptyTable) {
    // The text breaks off inside the Banner element. The loader still returns a table, whose count
    // of 1 is the reserved entry alone.
    Set("BuildingBanners.xml", "<root><Banner id=\"Tower\">");
    Mount();
    m_banners.reset(GD::LoadBuildingBanners(m_status.get(), m_models.get()));
    ASSERT_NE(m_banners, nullptr);
    EXPECT_EQ(m_banners->GetGroupManager()->GetCount(), 1u);
    EXPECT_NE(LogText().find("BuildingBanners.xml was not read whole"), std::string::npos);
}

// The databases hand the table on to the display, its models among the entity types' models.
TEST_F(BuildingBanners, TheDatabasesHandTheTableToTheDisplayRecord) {
    Set("BuildingBanners.xml", "<root>" + ::Kind("Tower", State("Occupied", "TowerFlag")) + "</root>");
    // The entity names the same model as the banner, so both must come to one id in the shared
    // model id manager.
    Set("Entities/XD_Plain.xml",
        "<root><Display classname=\"ED::CDisplayEntityProps\"><Model>TowerFlag</Model></Display></root>");
    Mount();
    GGlue::CGluePropsMgr props;
    props.CreateManagers();
    const GGlue::CEntitiesPropsMgr& entities = *props.GetEntities();
    const QN::IIDGroups* banners = entities.GetBuildingBannersProps();
    ASSERT_NE(banners, nullptr);
    const uint32_t model = entities.GetModelIDManager()->GetIDByName("TowerFlag");
    EXPECT_NE(model, 0u);
    EXPECT_EQ(banners->GetValue(1, Occupied), model);
    EXPECT_EQ(entities.GetBuildingBannerStatusIDManager()->GetIDByName("BuildingBannerStatusOccupied"), Occupied);
    GD::SDisplayInitData display;
    props.FillDisplayInitData(display);
    // The same pointer, not a copy: the record refers to the table that the entities' properties
    // hand out.
    EXPECT_EQ(display.buildingBannersProps, banners);
}

}  // namespace
