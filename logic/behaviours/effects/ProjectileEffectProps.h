#pragma once

#include "logic/engine/EffectProps.h"

#include <cstdint>

namespace GGL {

// An arrow type: the damage of a hit and the effect shown on it.
class CArrowEffectProps : public EGL::CFlyingEffectProps {
public:
    static constexpr uint32_t ClassId = 0x696E8EED;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The flying effect's fields, then "Damage", "ImpactEffectID".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t damage = 0;
    uint32_t impactEffectId = 0;  // 0: none
};

// A cannon-ball type: area damage within a radius (world units) and the effect shown where it lands.
class CCannonBallEffectProps : public EGL::CFlyingEffectProps {
public:
    static constexpr uint32_t ClassId = 0xC46E396D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The flying effect's fields, then "Damage", "Radius", "ImpactEffectID".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t damage = 0;
    float radius = 1.0f;
    uint32_t impactEffectId = 0;  // 0: none
};

}  // namespace GGL
