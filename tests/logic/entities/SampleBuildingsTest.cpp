/*
 * Loads the entity properties of the sample data through the glue managers and checks a table of
 * building types against them. Each row is compared with its own record and with the records it
 * refers to by id: construction site, worker and next upgrade. The log is captured from before
 * loading until after teardown, so complaints about types outside the table also fail the test.
 */
#include "EntitiesTestSupport.h"

#include "core/DataCheck.h"
#include "core/FileSystemMgr.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/GluePropsMgr.h"

#include <string>

// The building types of the game's sample data.
namespace EntitiesTest {

namespace {

TEST(SampleBuildings, AreBuildingsWithBlocksSlotsCostsAndUpgrades) {
    CLogCapture log;
    // The file system has to know the source directory before CreateManagers reads the property
    // data.
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(QN_SOURCE_DIR, false, {});
    {
        ECore::CDataCheckMgr::CreateInstance();
        GGlue::CGluePropsMgr props;
        props.CreateManagers();
        const GGlue::CEntitiesPropsMgr& entities = *props.GetEntities();
        auto type = [&](const char* name) { return entities.GetTypeIDManager()->GetIDByName(name); };
        auto building = [&](const char* name) {
            // The cast gives null when a type's properties are of another class, so a null result
            // also reveals a wrongly classed type.
            return dynamic_cast<const GGL::CGLBuildingProps*>(entities.GetEntityProps(type(name)));
        };
        struct Row {
            const char* name;
            const char* worker;  // null: none
            const char* next;    // the upgrade's type; null: none
            bool buildOn;
        };
        const Row rows[] = {{"PB_Headquarters", nullptr, nullptr, false},
                            {"PB_Residence1", nullptr, "PB_Residence2", false},
                            {"PB_Residence2", nullptr, "PB_Residence3", false},
                            {"PB_Farm1", nullptr, "PB_Farm2", false},
                            {"PB_Farm2", nullptr, "PB_Farm3", false},
                            {"PB_StoneMason1", "PU_Farmer", "PB_StoneMason2", false},
                            {"PB_StoneMason2", "PU_Farmer", nullptr, false},
                            {"PB_ClayMine1", "PU_Farmer", "PB_ClayMine2", true},
                            {"PB_Market1", "PU_Trader", "PB_Market2", false},
                            {"PB_WeatherTower1", "PU_Scholar", nullptr, false}};
        for (const Row& row : rows) {
            // This name hides the manager called props outside the loop. The lambdas are
            // unaffected, as they refer to entities.
            const GGL::CGLBuildingProps* props = building(row.name);
            ASSERT_NE(props, nullptr) << row.name;
            EXPECT_EQ(props->entityClass, GGL::CBuilding::ClassId) << row.name;
            EXPECT_TRUE(props->HasBuildBlock()) << row.name;
            EXPECT_EQ(props->constructionInfo.builderSlots.size(), 4u) << row.name;
            EXPECT_GT(props->constructionInfo.time, 0) << row.name;
            // A cost in either of the two goods is enough, since the amounts are added before the
            // comparison.
            EXPECT_GT(props->constructionInfo.cost.GetAmount(13, false) + props->constructionInfo.cost.GetAmount(1, false),
                      0.0f)
                << row.name;
            // Skipping three characters drops the "PB_" prefix: "PB_Farm1" leads to
            // "ZB_ConstructionSite_Farm1".
            const std::string site = std::string("ZB_ConstructionSite_") + (row.name + 3);
            EXPECT_EQ(props->constructionInfo.constructionSite, type(site.c_str())) << row.name;
            if (const GGL::CGLBuildingProps* siteProps = building(site.c_str())) {
                EXPECT_EQ(siteProps->entityClass, GGL::CConstructionSite::ClassId) << site;
                EXPECT_FALSE(siteProps->HasBuildBlock()) << site;
            } else {
                // A missing site is recorded without leaving the test, so the rest of the row is
                // still checked.
                ADD_FAILURE() << site;
            }
            EXPECT_EQ(props->upgradeSite, row.next ? type("ZB_UpgradeSite1") : 0u) << row.name;
            // A work task list must be present exactly when the row names a worker.
            EXPECT_EQ(props->workTaskList.empty(), row.worker == nullptr) << row.name;
            EXPECT_EQ(props->worker, row.worker ? type(row.worker) : 0u) << row.name;
            EXPECT_EQ(props->upgrade.type, row.next ? type(row.next) : 0u) << row.name;
            EXPECT_EQ(!props->buildOn.empty(), row.buildOn) << row.name;
            // The squared length is above 0 unless both coordinates are 0, so this asks for an
            // approach point away from the origin.
            EXPECT_GT(props->approachPos.x * props->approachPos.x + props->approachPos.y * props->approachPos.y, 0.0f);
            // Both steps of an upgrade must share one category, and it must not be 0. Types such
            // as "PB_Farm3" have no row of their own and are looked up just here.
            if (row.next) {
                const GGL::CGLBuildingProps* next = building(row.next);
                ASSERT_NE(next, nullptr) << row.next;
                EXPECT_NE(props->upgrade.category, 0u) << row.name;
                EXPECT_EQ(next->upgrade.category, props->upgrade.category) << row.next;
                EXPECT_GT(props->upgrade.time, 0.0f) << row.name;
            }
        }
        EXPECT_EQ(building("PB_StoneMason1")->initialMaxWorkers, 2);
        EXPECT_FALSE(building("PB_Headquarters")->canBeSold);
        EXPECT_NE(building("ZB_ConstructionSite1"), nullptr);
        ECore::CDataCheckMgr::DestroyInstance();
    }
    // The inner scope has ended, so the property managers are gone before the file system they
    // loaded from.
    QN::CFileSystemMgr::DestroyInstance();
    // Read last, so that messages from teardown are included.
    const std::string text = log.Text();
    EXPECT_EQ(text.find("Wrong property class"), std::string::npos) << text;
    EXPECT_EQ(text.find("no props registered"), std::string::npos) << text;
}

}  // namespace

}  // namespace EntitiesTest
