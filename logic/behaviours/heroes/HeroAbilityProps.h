#pragma once

#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace GGL {

// The base of every hero ability's props: "RechargeTimeSeconds", the game
// seconds the charge needs to fill after a use.
class CHeroAbilityProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0xA7450C5D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t rechargeTimeSeconds = 0;
};

}  // namespace GGL
