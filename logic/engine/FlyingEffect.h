#pragma once

#include "logic/interfaces/slots/FlyingEffectSlot.h"
#include "logic/engine/Effect.h"

#include <cstdint>

namespace EGL {

class CFlyingEffectProps;

class CFlyingEffect;

class CFlyingEffectSlot final : public IFlyingEffectSlot, public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0xD1E5044D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    explicit CFlyingEffectSlot(const CFlyingEffect* effect = nullptr) : m_effect(effect) {}
    void GetArgs(SSlotArgsFlyingEffect* args) override;

private:
    const CFlyingEffect* m_effect;
};

// An effect that flies on an arc from a start to a target at its type's
// speed, one step a turn, and acts on arrival (the engine's own deletes itself).
// Without length or speed the flight data stay 0 and it arrives in its first
// tick. The props are looked up from the effect type (never saved).
class CFlyingEffect : public CEffect {
public:
    static constexpr uint32_t ClassId = 0x8B5120CD;

    // The height curve: c + b t - a t^2 after t seconds.
    struct CFlight {
        float gravity = 0.0f;        // a
        float verticalSpeed = 0.0f;  // b
        float startHeight = 0.0f;    // c
    };

    // The saved flight ("FlyingEffectSlot").
    struct CFlightRecord {
        uint32_t startTurn = 0;
        CFlight flight;
        C2DVector position;  // the current flight position
        C2DVector startPosition;
        float orientation = 0.0f;
        float speed = 0.0f;
    };

    CFlyingEffect();
    uint32_t GetClassIdentifier() const override { return ClassId; }

    // Only a CFlyingEffectCreator places and launches the effect.
    void InitFromCreator(const CGLEEffectCreator& creator) override;
    void Tick() override;
    // The impact; deletes the effect (nothing may use it afterwards).
    virtual void OnArrived();
    // The arc from the terrain heights at start and target and the type's offsets.
    virtual void ComputeFlight();

    const CFlight& GetFlight() const { return m_record.flight; }
    const C2DVector& GetStartPosition() const { return m_record.startPosition; }
    const C2DVector& GetTargetPosition() const { return m_targetPosition; }
    const C2DVector& GetFlightPosition() const { return m_record.position; }
    const C2DVector& GetPreviousFlightPosition() const { return m_previousFlightPosition; }
    float GetOrientation() const { return m_record.orientation; }
    float GetSpeed() const { return m_record.speed; }
    CFlyingEffectSlot& GetSlot() { return m_slot; }
    ISlot* GetDisplaySlot() override { return &m_slot; }

    // The effect's fields, then "FlyingEffectSlot" and "TargetPosition".
    static const QN::CFieldInfo* GetFieldTable();

protected:
    // The type's flying props; null when the type has none.
    const CFlyingEffectProps* GetFlyingProps();

private:
    CFlightRecord m_record;
    C2DVector m_previousFlightPosition;
    C2DVector m_targetPosition;
    const CFlyingEffectProps* m_props = nullptr;
    CFlyingEffectSlot m_slot;
};

}  // namespace EGL
