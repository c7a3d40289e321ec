#pragma once

#include "logic/entities/EvadeBehaviorBase.h"

#include <cstdint>

namespace GGL {

// The evasion requests of a soldier: it never asks its own group (its
// leader and the leader's soldiers), nor the units chained to it by
// evasion, to step aside.
class CSoldierEvadeBehavior : public CEvadeBehaviorBase {
public:
    static constexpr uint32_t ClassId = 0x2A8DF753;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void RequestEvasionOfUnit() override;
};

}  // namespace GGL
