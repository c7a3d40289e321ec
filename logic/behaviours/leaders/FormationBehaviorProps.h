#pragma once

#include "core/FieldTable.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>
#include <vector>

namespace GGL {

// A soldier type's idle animations while it stands in formation, each with
// its weight ("Frequency") in the random choice.
class CFormationBehaviorProperties : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0xB55A9DE7;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The base's table, then "IdleAnim" (records of "AnimID" and "Frequency").
    static const QN::CFieldInfo* GetFieldTable();

    struct SIdleAnim {
        uint32_t animId = 0;
        int32_t frequency = 0;
    };
    std::vector<SIdleAnim> idleAnims;
};

}  // namespace GGL
