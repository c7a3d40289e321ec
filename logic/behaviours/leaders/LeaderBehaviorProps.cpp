/*
 * Describes the leader settings as data: a table ties a text name to a member's offset, width and
 * type handler, so generic field code can reach the members without knowing the class.
 */
#include "logic/behaviours/leaders/LeaderBehaviorProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/GlueIDManagers.h"

namespace GGL {

const QN::CFieldInfo* CLeaderBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CLeaderBehaviorProps;
    // Built once, on the first call, which also fetches the battle props' table for the base
    // entry. Every width is 4 because the members are all 32-bit; a member of another size needs
    // its own width, and new entries belong before End().
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CBattleBehaviorProps), CBattleBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("SoldierType", QN_FIELD_OFFSET(P, soldierType), 4, &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("BarrackUpgradeCategory", QN_FIELD_OFFSET(P, barrackUpgradeCategory), 4,
                           &GetUpgradeCategoryIdFieldHandler()),
        CFieldInfo::Member("HomeRadius", QN_FIELD_OFFSET(P, homeRadius), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("HealingPoints", QN_FIELD_OFFSET(P, healingPoints), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("HealingSeconds", QN_FIELD_OFFSET(P, healingSeconds), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("AutoAttackRange", QN_FIELD_OFFSET(P, autoAttackRange), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("UpkeepCost", QN_FIELD_OFFSET(P, upkeepCost), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CLeaderBehaviorProps);
