#pragma once

#include "logic/engine/FlyingEffect.h"

#include <cstdint>

namespace GGL {

// An arrow: flies to where its target stood when it was fired and hurts that
// target wherever it stands by then, unless it misses or the target is gone.
class CArrowEffect : public EGL::CFlyingEffect {
public:
    static constexpr uint32_t ClassId = 0x2320F01D;
    uint32_t GetClassIdentifier() const override { return ClassId; }

    // The flight, then the shooter, target, damage override and miss of a CProjectileEffectCreator.
    void InitFromCreator(const EGL::CGLEEffectCreator& creator) override;
    // Hurts the target and shows the impact effect (unless it missed or the target is gone); deletes the arrow.
    void OnArrived() override;

    // The flying effect's fields, then "FiringEntityID", "TargetEntityID", "OverrideDamage", "Misses".
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t firingEntityId = 0;
    uint32_t targetEntityId = 0;
    int32_t overrideDamage = -1;  // -1: the props' damage
    bool misses = false;
};

}  // namespace GGL
