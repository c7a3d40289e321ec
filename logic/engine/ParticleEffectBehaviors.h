#pragma once

#include "logic/engine/Behavior.h"
#include "logic/interfaces/slots/ParticleEffectAttachmentSlot.h"
#include "logic/interfaces/slots/ParticleEffectSwitchSlot.h"
#include "logic/interfaces/FixedListArray.h"

#include <cstdint>
#include <memory>

namespace QN {
class CEvent;
}

namespace EGL {

class CGLETaskArgs;

// Switches the particle effects of the entity's model on (event 0x2001A) and
// off (0x2001B); the index counts modulo 32.
class CParticleEffectSwitchBehavior : public CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x3EC808D7;

    class CSlotParticleEffectSwitch final : public IParticleEffectSwitchSlot {
    public:
        explicit CSlotParticleEffectSwitch(const CParticleEffectSwitchBehavior& owner) : m_owner(owner) {}
        void GetArgs(SSlotArgsParticleEffectSwitch* args) override;

    private:
        const CParticleEffectSwitchBehavior& m_owner;
    };

    CParticleEffectSwitchBehavior();
    ~CParticleEffectSwitchBehavior() override;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;

    uint32_t GetOnOffBits() const { return m_state.onOffBits; }

    // The base's table, then "Slot" {"ParticleEffectSwitchArgs" {"OnOffBits"}}.
    static const QN::CFieldInfo* GetFieldTable();

private:
    void OnSwitchOn(QN::CEvent* event);
    void OnSwitchOff(QN::CEvent* event);

    SSlotArgsParticleEffectSwitch m_state;
    std::unique_ptr<CSlotParticleEffectSwitch> m_slot;
};

// Three records of particle effects attached to the entity, set by event
// 0x2001C and task 18 (TASK_SPAWN_PARTICLE_EFFECT): nothing is spawned in the
// logic; the duration is the effect type's "Duration" in turns. An index
// outside 0-2 is ignored.
class CParticleEffectAttachmentBehavior : public CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0xAAC20EB7;

    class CSlotParticleEffectAttachment final
        : public IParticleEffectAttachmentSlot {
    public:
        explicit CSlotParticleEffectAttachment(const CParticleEffectAttachmentBehavior& owner) : m_owner(owner) {}
        void GetArgs(SSlotArgsParticleEffectAttachment* args) override;

    private:
        const CParticleEffectAttachmentBehavior& m_owner;
    };

    CParticleEffectAttachmentBehavior();
    ~CParticleEffectAttachmentBehavior() override;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;

    // Fills the record of the index for the effect type, from the current turn.
    void Attach(int32_t index, uint32_t effectType);
    const SSlotArgsParticleEffectAttachment& GetState() const { return m_state; }

    // The base's table, then "Slot" {"ParticleEffectAttachmentArgs" {"AttachedEffect" (3)}}.
    static const QN::CFieldInfo* GetFieldTable();

private:
    void OnAttach(QN::CEvent* event);
    int OnSpawnTask(CGLETaskArgs* task);

    SSlotArgsParticleEffectAttachment m_state;
    std::unique_ptr<CSlotParticleEffectAttachment> m_slot;
};

}  // namespace EGL
