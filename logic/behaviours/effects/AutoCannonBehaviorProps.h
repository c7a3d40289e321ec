#pragma once

#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace GGL {

// An automatic cannon's type: how often and how it fires, how fast its barrel
// turns, its range and dead zone, and its two task lists. Durations are
// milliseconds, distances world units, "RotationSpeed" radians per turn
// (degrees in files).
class CAutoCannonBehaviorProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x5B6BD62D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The base's fields, then the fourteen below in this order.
    static const QN::CFieldInfo* GetFieldTable();

    int32_t numberOfShots = 0;           // 0: unlimited
    float rotationSpeed = 0.0f;          // 0 turns in one step
    uint32_t cannonBallEffectType = 0;   // 0: strike the area around the cannon
    uint32_t impactEffectType = 0;       // shown by an area strike
    int32_t reloadTime = 0;
    float maxAttackRange = 0.0f;
    float minRange = 0.0f;
    uint32_t damageClass = 0;
    int32_t damageAmount = 0;            // 0: the projectile's own
    float damageRange = -1.0f;           // <= 0: the projectile's own
    uint32_t battleTaskList = 0;
    uint32_t selfDestructTaskList = 0;   // 0: die at once after the last shot
    float projectileOffsetRight = 0.0f;
    float projectileOffsetFront = 0.0f;
};

}  // namespace GGL
