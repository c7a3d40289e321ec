#pragma once

#include "core/FieldTable.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace GGL {

// A fighting unit type's battle settings: its battle task list, the
// animations of the fight, its damage (class, amount, random bonus), its
// projectile and its ranges. Task lists, animations, damage classes and
// effect types are ids read from and written as names. Ranges and offsets
// are world units, "BattleWaitUntil" milliseconds, "MissChance" percent.
class CBattleBehaviorProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x866ADB5D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The base's table, then "BattleTaskList" ... "MinRange".
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t battleTaskList = 0;
    uint32_t normalAttackAnim1 = 0;
    uint32_t normalAttackAnim2 = 0;
    uint32_t counterAttackAnim = 0;
    uint32_t finishingMoveAnim = 0;
    uint32_t missAttackAnim = 0;
    uint32_t battleIdleAnim = 0;
    uint32_t battleWalkAnim = 0;
    uint32_t hitAnim = 0;
    uint32_t damageClass = 0;
    int32_t damageAmount = 0;
    int32_t maxRandomDamageBonus = 0;  // exclusive bound of the bonus per hit
    float damageRange = -1.0f;         // area radius of a projectile; only > 0 counts
    uint32_t projectileEffectId = 0;
    float projectileOffsetFront = 0.0f;
    float projectileOffsetRight = 0.0f;
    float projectileOffsetHeight = 0.0f;
    int32_t battleWaitUntil = 0;
    int32_t missChance = 0;
    float maxRange = 1.5f;
    float minRange = 0.0f;
};

}  // namespace GGL
