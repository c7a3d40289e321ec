#pragma once

#include "logic/engine/BehaviorProps.h"

namespace EGL {

// The props of a movement behaviour: "Speed" in world units per second,
// "RotationSpeed" (degrees in files, radians per turn in memory), the task
// list used while moving and the animation shown while the movement is paused
// (0 for none).
class CMovementBehaviorProps : public CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x2FCFDA17;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    float speed = 0.0f;
    float rotationSpeed = 0.0f;
    uint32_t moveTaskList = 0;
    uint32_t moveIdleAnim = 0;
};

}  // namespace EGL
