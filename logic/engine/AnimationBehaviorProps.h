#pragma once

#include "logic/engine/BehaviorProps.h"

namespace EGL {

// The props of an animation behaviour: the animation shown while the entity
// is suspended ("SuspensionAnimation", 0 for none).
class CAnimationBehaviorProps : public CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x7B4A2BED;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t suspensionAnimation = 0;
};

}  // namespace EGL
