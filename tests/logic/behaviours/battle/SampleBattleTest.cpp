/*
 * Loads the game's own entity definitions and checks that a handful of fighters carry usable
 * battle properties. Types are looked up by name, and their battle props are found by behaviour
 * class and compared with one another. The whole load is logged to a temporary file, which is
 * searched at the end for messages about wrong, unregistered or unknown entries. That search also
 * catches trouble in types that the test does not look up.
 */
#include "core/DataCheck.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/battle/BattleBehaviorProps.h"
#include "logic/behaviours/nature/BattleSerfBehavior.h"
#include "logic/behaviours/workers/WorkerBattleBehavior.h"
#include "logic/behaviours/workers/WorkerBattleBehaviorProps.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/EntityProps.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/GluePropsMgr.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

// The fighters of the game's sample data.
namespace BattleTest {
namespace {

// The class id picks the behaviour, and the cast then checks that its props are really battle
// props. The result is null for a missing type, a missing behaviour or props of another class, and
// the callers assert on it before they read a field.
const GGL::CBattleBehaviorProps* FindBattle(const EGL::CGLEEntityProps* type, uint32_t behaviorClass) {
    if (!type)
        return nullptr;
    for (const auto& behavior : type->GetBehaviorProps())
        if (behavior->behaviorClass == behaviorClass)
            return dynamic_cast<const GGL::CBattleBehaviorProps*>(behavior.get());
    return nullptr;
}

TEST(SampleBattle, SwordSpearBowTheBattleSerfAndTheFarmerCarryTheirBattleProps) {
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
        // Keeps the first fighter of the loop, the swordsman, as the yardstick. The bowman must
        // use a different battle task list, while the battle serf and the farmer must share the
        // swordsman's.
        const GGL::CBattleBehaviorProps* melee = nullptr;
        for (const char* name : {"PU_Swordsman1", "PU_Spearman1", "PU_Bowman1"}) {
            const GGL::CBattleBehaviorProps* battle = FindBattle(type(name), GGL::CBattleBehavior::ClassId);
            ASSERT_NE(battle, nullptr) << name;
            EXPECT_NE(battle->battleTaskList, 0u) << name;
            EXPECT_NE(battle->damageClass, 0u) << name;
            EXPECT_GT(battle->damageAmount, 0) << name;
            EXPECT_GT(battle->battleWaitUntil, 0) << name;
            if (!melee)
                melee = battle;
        }
        const GGL::CBattleBehaviorProps* bow = FindBattle(type("PU_Bowman1"), GGL::CBattleBehavior::ClassId);
        ASSERT_NE(bow, nullptr);
        EXPECT_NE(bow->projectileEffectId, 0u);
        EXPECT_NE(bow->battleTaskList, melee->battleTaskList);
        const auto* serf = FindBattle(type("PU_BattleSerf"), GGL::CBattleSerfBehavior::ClassId);
        ASSERT_NE(serf, nullptr);
        EXPECT_NE(dynamic_cast<const GGL::CBattleSerfBehaviorProps*>(serf), nullptr);
        EXPECT_EQ(serf->battleTaskList, melee->battleTaskList);
        const auto* farmer = FindBattle(type("PU_Farmer"), GGL::CWorkerBattleBehavior::ClassId);
        ASSERT_NE(farmer, nullptr);
        EXPECT_NE(farmer->battleWalkAnim, 0u);
        EXPECT_EQ(farmer->battleTaskList, melee->battleTaskList);
        ECore::CDataCheckMgr::DestroyInstance();
    }
    QN::CFileSystemMgr::DestroyInstance();
    QN::CloseLogFile();
    // The log is read only after it was closed, so that its last lines are in the file. Each check
    // prints the whole log if it fails.
    std::ifstream file(logDir.Path() / "test.log");
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str().find("Wrong property class"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("no props registered"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("unknown"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace BattleTest
