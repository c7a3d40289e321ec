#pragma once

#include "logic/behaviours/battle/BattleBehaviorProps.h"

namespace GGL {

// A soldier type's battle settings; it adds nothing to the battle props.
class CSoldierBehaviorProps : public CBattleBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x186DA78D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The battle props' table as the base part.
    static const QN::CFieldInfo* GetFieldTable();
};

}  // namespace GGL
