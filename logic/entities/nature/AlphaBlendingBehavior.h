#pragma once

#include "logic/engine/Behavior.h"
#include "logic/interfaces/slots/AlphaBlendingSlot.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace GGL {

// Records fades of its entity for the display, which computes the opacity
// from the published values each frame; the logic never does. A new fade
// starts from the last fade's target, stamped with the turn's game time.
// Fades start with GGL::CEventStartAlphaBlending (0x1D003, logic/game/AlphaBlendingEvent.h).
class CAlphaBlendingBehavior : public EGL::CGLEBehavior, public IAlphaBlendingSlot {
public:
    static constexpr uint32_t ClassId = 0x5251FC33;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Also hands the slot to the entity at "SlotIndex".
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override { m_props = props; }
    void GetArgs(SSlotArgsAlphaBlending* args) override;

    // The base's fields, then "StartAlpha", "TargetAlpha", "BlendingTime", "StartTimeStamp".
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t startAlpha = 0;
    uint32_t targetAlpha = 254;
    float blendingTime = -1.0f;  // negative: no fade started yet
    float startTimeStamp = 0.0f;

private:
    void OnStart(QN::CEvent* event);

    const EGL::CGLEBehaviorProps* m_props = nullptr;
};

}  // namespace GGL
