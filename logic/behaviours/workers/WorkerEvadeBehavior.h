#pragma once

#include "logic/entities/EvadeBehaviorBase.h"

#include <cstdint>

namespace GGL {

class CEvasionIdSet;

// The worker's request to make way: the units around step aside, except the
// ones chained to the worker under attachment type 50, and nobody else is
// spared. No members of its own; its props are plain behaviour props.
class CWorkerEvadeBehavior : public CEvadeBehaviorBase {
public:
    static constexpr uint32_t ClassId = 0xEDD275F3;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void RequestEvasionOfUnit() override;
    // The entities this worker never steps aside for.
    void GetEntitiesNotToEvade(CEvasionIdSet& entities);

    static const QN::CFieldInfo* GetFieldTable() { return EGL::CGLEBehavior::GetFieldTable(); }
};

}  // namespace GGL
