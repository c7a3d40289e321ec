#pragma once

#include "logic/behaviours/battle/BattleBehaviorProps.h"

namespace GGL {

// The battle props of a civilian that defends itself; nothing added.
class CWorkerBattleBehaviorProps : public CBattleBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0xA49D7A4D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable() { return CBattleBehaviorProps::GetFieldTable(); }
};

}  // namespace GGL
