#pragma once

#include "core/FieldTable.h"
#include "logic/behaviours/battle/BattleBehaviorProps.h"

#include <cstdint>

namespace GGL {

// A leader type's settings beside its battle settings: the one soldier type
// it accepts, the upgrade category of its barracks and how far it looks for
// one, its healing, the base range of its own target search (negative: the
// rules' "MilitaryLeaderAutoAttackRange") and its upkeep.
class CLeaderBehaviorProps : public CBattleBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0xFA0AC28D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The battle props' table, then "SoldierType" ... "UpkeepCost".
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t soldierType = 0;
    uint32_t barrackUpgradeCategory = 0;
    float homeRadius = 3000.0f;
    int32_t healingPoints = 0;
    int32_t healingSeconds = 0;
    float autoAttackRange = -1.0f;
    float upkeepCost = 0.0f;
};

}  // namespace GGL
