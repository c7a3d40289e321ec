#pragma once

#include "logic/entities/EvadeBehaviorBase.h"

#include <cstdint>

namespace GGL {

// The evasion requests of a leader: it never asks its own soldiers, nor the
// units chained to it by evasion, to step aside.
class CLeaderEvadeBehavior : public CEvadeBehaviorBase {
public:
    static constexpr uint32_t ClassId = 0x3A76E3E3;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void RequestEvasionOfUnit() override;
};

}  // namespace GGL
