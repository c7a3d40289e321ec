#pragma once
// The display props of the effect classes: read with the effect types
// wherever "Effects.xml" is read, used by the display's effects.
#include "logic/interfaces/DisplayEntityProps.h"

#include <cstdint>

namespace ED {

// The display props of an effect that plays a hierarchy animation on a model.
class CHAnimEffectProps : public CEffectProps {
public:
    static constexpr uint32_t ClassId = 0x8D2B3BE7;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t model = 0;        // "Model"
    uint32_t animation = 0;    // "Anim"
    bool usePlayerId = false;  // "UsePlayerID": the atomics take the effect's player colour
};

// The display props of an effect that flies a model along its logic flight.
class CFlyingEffectProps : public CEffectProps {
public:
    static constexpr uint32_t ClassId = 0xFEB81B27;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t model = 0;  // "Model"
};

// The display props of an effect shown by a whole model, whose own
// particles and animations play once it is in the world.
class CEffectParticleSystemProps : public CEffectProps {
public:
    static constexpr uint32_t ClassId = 0x124ACAED;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t model = 0;  // "Model"
};

}  // namespace ED
