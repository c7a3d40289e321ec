/*
 * Loads the entity types of the sample data through the props managers and checks which behaviours
 * the farmer, five buildings and their construction sites carry. The log goes to a temporary
 * directory, and once the managers are gone it is read back to make sure that loading reported
 * neither a wrong property class nor missing props. The file system and the data check manager are
 * singletons that have to exist before the props are created.
 */
#include "core/DataCheck.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "logic/behaviours/workers/WorkerBehavior.h"
#include "logic/behaviours/workers/WorkerBehaviorProps.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/EntityProps.h"
#include "logic/entities/buildings/AffectMotivationBehavior.h"
#include "logic/entities/buildings/BuildingBehavior.h"
#include "logic/entities/buildings/ConstructionSiteBehavior.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/GluePropsMgr.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

// The workers, buildings and sites of the game's sample data.
namespace WorkersTest {

namespace {

// Returns the first props with the given class id, or null if there are none. A null type gives
// null too, so a lookup can be passed in unchecked. The type keeps ownership of the result.
const EGL::CGLEBehaviorProps* FindBehavior(const EGL::CGLEEntityProps* type, uint32_t behaviorClass) {
    if (!type)
        return nullptr;
    for (const auto& behavior : type->GetBehaviorProps())
        if (behavior->behaviorClass == behaviorClass)
            return behavior.get();
    return nullptr;
}

TEST(SampleWorkers, WorkersBuildingsAndSitesCarryTheirBehaviours) {
    QNTest::TempDir logDir;
    QN::InitLog((logDir.Path() / "test.log").c_str(), 0);
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(QN_SOURCE_DIR, false, {});
    {
        ECore::CDataCheckMgr::CreateInstance();
        GGlue::CGluePropsMgr props;
        props.CreateManagers();
        const GGlue::CEntitiesPropsMgr& entities = *props.GetEntities();
        auto type = [&](const char* name) {
            return entities.GetEntityProps(entities.GetTypeIDManager()->GetIDByName(name));
        };
        // The class id alone does not prove the type of the props, so the cast is checked as well:
        // null means either no such behaviour or props of another class.
        const auto* worker = dynamic_cast<const GGL::CWorkerBehaviorProps*>(
            FindBehavior(type("PU_Farmer"), GGL::CWorkerBehavior::ClassId));
        ASSERT_NE(worker, nullptr);
        for (uint32_t list : {worker->workTaskList, worker->workIdleTaskList, worker->eatTaskList,
                              worker->eatIdleTaskList, worker->restTaskList, worker->restIdleTaskList,
                              worker->leaveTaskList})
            EXPECT_NE(list, 0u);
        for (const char* name : {"PB_Residence1", "PB_Farm1", "PB_StoneMason1", "PB_VillageCenter1", "PB_Monument1",
                                 "ZB_ConstructionSite_Residence1", "ZB_ConstructionSite_Farm1",
                                 "ZB_ConstructionSite_StoneMason1", "ZB_ConstructionSite_VillageCenter1",
                                 "ZB_ConstructionSite_Monument1"}) {
            EXPECT_NE(FindBehavior(type(name), GGL::CBuildingBehavior::ClassId), nullptr) << name;
            // With position 0, rfind can only match at the start: ZB_ConstructionSite_Farm1 gives
            // 0, PB_Farm1 gives npos. Sites must have the construction site behaviour and finished
            // buildings must not.
            const bool site = std::string(name).rfind("ZB_", 0) == 0;
            EXPECT_EQ(FindBehavior(type(name), GGL::CConstructionSiteBehavior::ClassId) != nullptr, site) << name;
        }
        const auto* affect = dynamic_cast<const GGL::CAffectMotivationBehaviorProps*>(
            FindBehavior(type("PB_Monument1"), GGL::CAffectMotivationBehavior::ClassId));
        ASSERT_NE(affect, nullptr);
        EXPECT_GT(affect->motivationEffect, 0.0f);
        ECore::CDataCheckMgr::DestroyInstance();
    }
    QN::CFileSystemMgr::DestroyInstance();
    QN::CloseLogFile();
    std::ifstream file(logDir.Path() / "test.log");
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str().find("Wrong property class"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("no props registered"), std::string::npos) << text.str();
}

}  // namespace

}  // namespace WorkersTest
