#pragma once

#include "logic/interfaces/BehaviorSlot.h"
#include "logic/engine/Effect.h"

#include <cstdint>

namespace GGL {

// The world-wide precipitation ("FXRain" or "FXSnow" as its type says) that
// the game keeps as its one weather effect (WeatherEffects.h). It stands at
// (0, 0) for player 0; its "Duration" is -1 while it is endless. The display
// reads the turn it started through the slot. After loading it is the
// weather effect again.
class CEffectRain : public EGL::CEffect {
public:
    static constexpr uint32_t ClassId = 0x817186ED;

    class CSlotStartTurn : public EGL::ISlot {
    public:
        uint32_t GetStartTurn() const { return m_startTurn; }
        void SetStartTurn(uint32_t turn) { m_startTurn = turn; }

    private:
        uint32_t m_startTurn = 0;
    };

    CEffectRain();
    // No longer the weather effect.
    ~CEffectRain() override;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Takes the weather effect's place again; the slot shows the loaded start turn.
    void OnLoaded() override;

    // Endless again from the turn.
    void Restart(uint32_t turn);
    // Its duration ends at the turn, when it was endless.
    void Stop(uint32_t turn);
    const CSlotStartTurn& GetStartTurnSlot() const { return m_slot; }

    static const QN::CFieldInfo* GetFieldTable() { return EGL::CEffect::GetFieldTable(); }

private:
    CSlotStartTurn m_slot;
};

}  // namespace GGL
