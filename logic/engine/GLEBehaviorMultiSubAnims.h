#pragma once

#include "logic/engine/Behavior.h"
#include "logic/interfaces/slots/MultiSubAnimsSlot.h"
#include "logic/interfaces/FixedListArray.h"

#include <cstdint>
#include <memory>

namespace QN {
class CEvent;
}

namespace EGL {

class CGLETaskArgs;

// Up to four sub-animations that play on top of an entity's main animation
// (buildings use them), set by task 4 (TASK_SET_SUB_ANIM) and event 0x20004.
// A looped sub-animation set again while it runs keeps its start; set again
// after a stop it goes on where it stopped. Indices outside 0-3 are ignored.
class GLEBehaviorMultiSubAnims : public CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x00FCFC0D;

    class CGLESlotMultiSubAnims final : public IMultiSubAnimsSlot {
    public:
        explicit CGLESlotMultiSubAnims(const GLEBehaviorMultiSubAnims& owner) : m_owner(owner) {}
        void GetArgs(SSlotArgsMultiSubAnims* args) override;

    private:
        const GLEBehaviorMultiSubAnims& m_owner;
    };

    GLEBehaviorMultiSubAnims();
    ~GLEBehaviorMultiSubAnims() override;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;

    // Sets (animation not 0) or stops (animation 0) the sub-animation of the index.
    void SetSubAnimation(int32_t index, uint32_t animation, bool playBackwards, bool isLooped);

    const SSlotArgsMultiSubAnims& GetState() const { return m_state; }

    // The base's table, then "SlotMultiSubAnims" {"AnimationSlot" (4), "LastUpdateTurn"}.
    static const QN::CFieldInfo* GetFieldTable();

private:
    int OnSetSubAnimTask(CGLETaskArgs* task);
    void OnSubAnimEvent(QN::CEvent* event);

    SSlotArgsMultiSubAnims m_state;
    std::unique_ptr<CGLESlotMultiSubAnims> m_slot;
};

}  // namespace EGL
