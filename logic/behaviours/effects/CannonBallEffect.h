#pragma once

#include "logic/engine/FlyingEffect.h"

#include <cstdint>

namespace GGL {

// A cannon ball: deals area damage where it lands, for its shooter while the
// shooter lives and else for its player alone.
class CCannonBallEffect : public EGL::CFlyingEffect {
public:
    static constexpr uint32_t ClassId = 0xDF09D9FD;
    uint32_t GetClassIdentifier() const override { return ClassId; }

    // The flight, then the shooter, player, overrides and damage class of a CProjectileEffectCreator.
    void InitFromCreator(const EGL::CGLEEffectCreator& creator) override;
    // Hurts the entities around and shows the impact effect; deletes the ball.
    void OnArrived() override;

    // The flying effect's fields, then "FiringEntityID", "ShooterPlayerID", "OverrideDamage",
    // "OverrideDamageRange", "DamageClass".
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t firingEntityId = 0;
    int32_t playerId = 0;
    int32_t overrideDamage = -1;         // only >= 1 overrides the props' damage
    float overrideDamageRange = -1.0f;   // only > 0 overrides the props' radius
    uint32_t damageClass = 0;
};

}  // namespace GGL
