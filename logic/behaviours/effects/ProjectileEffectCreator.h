#pragma once

#include "logic/engine/Effect.h"

#include <cstdint>

// What the firing code fills to launch an arrow or a cannon ball through the
// world's CreateEffect: the effect type and position, the flight from
// `startPosition` to `targetPosition` (the base's `extra` is the start
// height, which the flights do not use), and what the impact needs.
class CProjectileEffectCreator : public EGL::CFlyingEffectCreator {
public:
    static constexpr uint32_t ClassId = 0x9E562D7D;
    uint32_t GetClassIdentifier() const override { return ClassId; }

    uint32_t firingEntityId = 0;
    uint32_t targetEntityId = 0;
    int32_t overrideDamage = -1;         // arrow: -1 takes the props' damage; ball: only >= 1 overrides
    float overrideDamageRange = -1.0f;   // ball: only > 0 overrides the props' radius
    uint32_t damageClass = 0;
    int32_t shooterPlayerId = 0;         // ball: the player the area hit counts for
    bool misses = false;                 // arrow: flies but hurts nobody
};
