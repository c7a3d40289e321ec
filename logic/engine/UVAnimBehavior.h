#pragma once

#include "logic/engine/Behavior.h"
#include "logic/interfaces/slots/UVAnimsSlot.h"

#include <cstdint>
#include <memory>

namespace QN {
class CEvent;
}

namespace EGL {

// Keeps the entity's texture-animation flags for the display; event 0x20026
// switches one (indices from 4 on change nothing).
class CUVAnimBehavior : public CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x2503860D;

    class CSlotUVAnims final : public IUVAnimsSlot {
    public:
        explicit CSlotUVAnims(const CUVAnimBehavior& owner) : m_owner(owner) {}
        void GetArgs(SSlotArgsUVAnims* args) override;

    private:
        const CUVAnimBehavior& m_owner;
    };

    CUVAnimBehavior();
    ~CUVAnimBehavior() override;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;

    bool IsActive(int32_t index) const;

    // The base's table, then "m_SlotUVAnims" {"SlotArgsUVAnims" {"Active0".."Active3"}}.
    static const QN::CFieldInfo* GetFieldTable();

private:
    void OnUVAnim(QN::CEvent* event);

    SSlotArgsUVAnims m_state;
    std::unique_ptr<CSlotUVAnims> m_slot;
};

}  // namespace EGL
