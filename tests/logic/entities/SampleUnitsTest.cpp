/*
 * Loads the sample data and checks its unit types in two ways. The first test compares seven named
 * types with a table of expected values and looks at their movement and evasion behaviours. The
 * second walks over all type ids, so that a type added later is checked without being named here,
 * and requires a dying task list of each unit found. Both set up the file system, data check and
 * props managers in the same order and take them down again.
 */
#include "EntitiesTestSupport.h"

#include "core/DataCheck.h"
#include "core/FileSystemMgr.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadeExecutionBehavior.h"
#include "logic/entities/nature/Animal.h"
#include "logic/entities/nature/BehaviorDying.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/GluePropsMgr.h"
#include "logic/interfaces/EngineIDManagers.h"

#include <algorithm>
#include <string>
#include <vector>

// The unit types of the game's sample data.
namespace EntitiesTest {

namespace {

TEST(SampleUnits, AreEvadingPersonUnitsWithTheEvasionBehaviour) {
    CLogCapture log;
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(QN_SOURCE_DIR, false, {});
    {
        ECore::CDataCheckMgr::CreateInstance();
        GGlue::CGluePropsMgr props;
        props.CreateManagers();
        const GGlue::CEntitiesPropsMgr& entities = *props.GetEntities();
        // One expected result for each unit type. The values differ between rows; what all seven
        // share, such as one attraction slot and access category 1, is checked as a constant in
        // the loop.
        struct Row {
            const char* name;
            uint32_t armorClass;
            int32_t basePriority;
            bool convertible;
            bool moveIdleAnim;
        };
        const Row rows[] = {{"PU_Serf", 1, 1, true, true},        {"PU_Farmer", 1, 1, true, true},
                            {"PU_Scholar", 1, 1, true, false},    {"PU_Walker", 1, 1, true, true},
                            {"PU_BattleSerf", 2, 2, true, false}, {"PU_Watchman", 3, 2, true, true},
                            {"PU_Hero1", 6, 3, false, false}};
        // The task lists are taken from the engine's global table here and not from the props
        // manager, so the table must have been set by the time the managers are created.
        const QN::IIDManager* lists = EGL::GetIDTable(EGL::EIDTable::TaskLists);
        ASSERT_NE(lists, nullptr);
        const uint32_t walkList = lists->GetIDByName("TL_DORVAIN_WALK");
        // Checked before the loop, as a missing walk list would otherwise be compared with the
        // list of each unit.
        ASSERT_NE(walkList, 0u);
        for (const Row& row : rows) {
            const uint32_t type = entities.GetTypeIDManager()->GetIDByName(row.name);
            const auto* unit = dynamic_cast<const GGL::CGLDorvainProps*>(entities.GetEntityProps(type));
            ASSERT_NE(unit, nullptr) << row.name;
            // Serfs, battle serfs, workers and heroes are made as person units, which evade as well.
            const bool person = std::string(row.name) == "PU_Serf" || std::string(row.name) == "PU_BattleSerf" ||
                                std::string(row.name) == "PU_Farmer" ||
                                std::string(row.name) == "PU_Scholar" || std::string(row.name) == "PU_Hero1";
            // PU_Walker and PU_Watchman are the two rows that aren't person units, so they must be
            // made as plain evading entities.
            EXPECT_EQ(unit->entityClass, person ? GGL::CDorvain::ClassId : GGL::CEvadingEntity::ClassId) << row.name;
            EXPECT_EQ(unit->armorClass, row.armorClass) << row.name;
            EXPECT_EQ(unit->attractionSlots, 1) << row.name;
            EXPECT_EQ(unit->convertible, row.convertible) << row.name;
            EXPECT_EQ(unit->accessCategory, 1) << row.name;
            const GGL::CEvadeExecutionBehaviorProps* evasion = nullptr;
            const EGL::CMovementBehaviorProps* movement = nullptr;
            // One pass finds both behaviours, wherever they stand in the list. If a class occurs
            // twice the last one counts.
            for (const auto& behavior : unit->GetBehaviorProps()) {
                if (auto* found = dynamic_cast<const GGL::CEvadeExecutionBehaviorProps*>(behavior.get()))
                    evasion = found;
                if (auto* found = dynamic_cast<const EGL::CMovementBehaviorProps*>(behavior.get()))
                    movement = found;
            }
            ASSERT_NE(movement, nullptr) << row.name;
            EXPECT_EQ(movement->moveTaskList, walkList) << row.name;
            // The props hold a number and the table a bool, so the field is compared with 0 first.
            EXPECT_EQ(movement->moveIdleAnim != 0, row.moveIdleAnim) << row.name;
            ASSERT_NE(evasion, nullptr) << row.name;
            EXPECT_EQ(evasion->behaviorClass, GGL::CEvadeExecutionBehavior::ClassId) << row.name;
            EXPECT_EQ(evasion->basePriority, row.basePriority) << row.name;
            EXPECT_TRUE(evasion->shouldEvade) << row.name;
        }
        ECore::CDataCheckMgr::DestroyInstance();
    }
    QN::CFileSystemMgr::DestroyInstance();
    const std::string text = log.Text();
    EXPECT_EQ(text.find("Wrong property class"), std::string::npos) << text;
    EXPECT_EQ(text.find("cannot be made"), std::string::npos) << text;
}

// A unit that falls must leave the world: each person unit type runs a dying
// task list at health 0 (walkers, watchmen and the hawk among them), and each
// animal is of the animal class, which removes it at once.
TEST(SampleUnits, EveryUnitThatCanFallLeavesTheWorld) {
    CLogCapture log;
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(QN_SOURCE_DIR, false, {});
    {
        ECore::CDataCheckMgr::CreateInstance();
        GGlue::CGluePropsMgr props;
        props.CreateManagers();
        const GGlue::CEntitiesPropsMgr& entities = *props.GetEntities();
        const QN::IIDManager& ids = *entities.GetTypeIDManager();
        std::vector<std::string> units;
        int animals = 0;
        for (uint32_t type = 1; type < ids.GetCount(); ++type) {
            const EGL::CGLEEntityProps* logic = entities.GetEntityProps(type);
            const char* named = ids.GetNameByID(type);
            // Building a std::string from a null pointer is undefined, so ids without a name are
            // skipped before the copy.
            if (!named)
                continue;
            const std::string name = named;
            // No continue follows for an animal: the cast below decides by itself whether the type
            // is also checked as a unit. Null props fail both casts.
            if (dynamic_cast<const GGL::CGLAnimalProps*>(logic)) {
                EXPECT_EQ(logic->entityClass, GGL::CAnimal::ClassId) << name;
                ++animals;
            }
            if (!dynamic_cast<const GGL::CGLDorvainProps*>(logic))
                continue;
            units.push_back(name);
            // Stays 0 if the type has no dying behaviour, so a missing behaviour and one without a
            // list fail the same check.
            uint32_t dyingList = 0;
            for (const auto& behavior : logic->GetBehaviorProps())
                if (auto* dying = dynamic_cast<const GGL::CGLBehaviorPropsDying*>(behavior.get()))
                    dyingList = dying->dyingTaskList;
            EXPECT_NE(dyingList, 0u) << name;
        }
        // Guards the walk itself: if it skipped these types, or found no units at all, the checks
        // inside it would pass without having tested anything.
        for (const char* name : {"PU_Walker", "PU_Watchman", "PU_Hero3_Hawk", "PU_Serf", "PU_LeaderSword1"})
            EXPECT_NE(std::find(units.begin(), units.end(), name), units.end()) << name;
        EXPECT_EQ(animals, 2);
        ECore::CDataCheckMgr::DestroyInstance();
    }
    QN::CFileSystemMgr::DestroyInstance();
}

}  // namespace

}  // namespace EntitiesTest
