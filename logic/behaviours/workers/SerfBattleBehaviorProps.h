#pragma once

#include "logic/behaviours/battle/BattleBehaviorProps.h"

namespace GGL {

// The battle props of a serf; nothing added to the battle props.
class CSerfBattleBehaviorProps : public CBattleBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x86A8AADD;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable() { return CBattleBehaviorProps::GetFieldTable(); }
};

}  // namespace GGL
