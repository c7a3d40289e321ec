#pragma once

#include "logic/behaviours/leaders/LeaderWorld.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GGL {
class CFormationBehavior;
class CSoldierBehavior;
}  // namespace GGL

namespace LeadersTest {

// The leaders' world with groups whose soldiers have the soldier and
// formation behaviours:
// - "PU_TestGroupSoldier": a melee soldier (100 health, categories Soldier and
//   Sword) with soldier movement, the soldier behaviour ("MaxRange" 200,
//   damage 10, "BattleTaskList" "TL_TEST_BATTLE") and a formation behaviour
//   without idle animations;
// - "PU_TestGroupBowman": the same without the melee category;
// - "PU_TestGroupLeader" and "PU_TestBowLeader": leaders (soldier limit 8)
//   of those soldiers.
class CSoldierWorld : public CLeaderWorld {
public:
    explicit CSoldierWorld(const std::vector<std::string>& rows = DefaultRows());

    // A leader of the type with n soldiers beside it taken into its group.
    uint32_t GroupOf(uint32_t leaderType, EGL::C2DVector at, int soldiers, int player = 1);
    uint32_t MeleeGroup(EGL::C2DVector at, int soldiers, int player = 1) {
        return GroupOf(groupLeaderType, at, soldiers, player);
    }
    GGL::CSoldierBehavior& SoldierBehavior(uint32_t soldier);
    GGL::CFormationBehavior& Formation(uint32_t soldier);
    // The entity's attack target; 0 when none.
    uint32_t TargetOf(uint32_t unit);
    int TaskState(uint32_t unit);
    // The name of the entity's current task list; "" when none.
    std::string TaskListName(uint32_t unit);

    uint32_t groupSoldierType = 0;
    uint32_t bowmanType = 0;
    uint32_t groupLeaderType = 0;
    uint32_t bowLeaderType = 0;

private:
    uint32_t SoldierTypeOf(const char* name, bool melee);
    uint32_t GroupLeaderTypeOf(const char* name, uint32_t soldier);
};

}  // namespace LeadersTest
