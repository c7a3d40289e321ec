/*
 * Keeps two kinds of particle effect state on an entity: a 32-bit on/off mask and a small table of
 * attached effects. Handlers registered in AddHandlers change a behavior's m_state, and the slot
 * object it owns copies that state out through GetArgs. The field tables describe the same m_state
 * by name and offset, so a change to its layout touches them too. Both behaviors need an entity
 * when AddHandlers runs; without one they register nothing.
 */
#include "logic/engine/ParticleEffectBehaviors.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/TaskArgs.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <cmath>

namespace EGL {

namespace {

constexpr int SpawnParticleEffectTask = 18;
constexpr float TurnSeconds = 0.1f;

// The effect type's "Duration" in turns, truncated; 0 for no props and for no limit.
int32_t DurationTurns(uint32_t effectType) {
    const CGLEEffectProps* props = GetEffectTypeProps(effectType);
    // The negated test also catches a NaN duration, which a plain `<= 0` test would let through to
    // the integer cast.
    if (!props || !(props->duration > 0.0f))
        return 0;
    // 0.25 s is about 2.5 turns and gives 2. A positive duration below one turn, such as 0.05 s,
    // gives 0 and so reads the same as no limit.
    const float turns = std::trunc(props->duration / TurnSeconds);
    // The cap keeps the value within int32_t, since casting a larger float is undefined.
    return turns < 2.0e9f ? static_cast<int32_t>(turns) : 2000000000;
}

// The mask for the event's index, or 0 when the event carries no integer, which leaves the
// caller's bits unchanged. Going through unsigned first keeps the shift within 0-31 for negative
// values too: 33 gives bit 1 and -1 gives bit 31.
uint32_t Bit(QN::CEvent* event) {
    const auto* index = dynamic_cast<const CEventValueInt*>(event);
    return index ? 1u << (static_cast<uint32_t>(index->GetValue()) % 32u) : 0u;
}

}  // namespace

// Copies the owner's whole state as it is at the time of the call; a null target is ignored.
void CParticleEffectSwitchBehavior::CSlotParticleEffectSwitch::GetArgs(SSlotArgsParticleEffectSwitch* args) {
    if (args)
        *args = m_owner.m_state;
}

// The slot only binds a reference to this object here and reads nothing from it, so handing out
// *this during construction is fine.
CParticleEffectSwitchBehavior::CParticleEffectSwitchBehavior()
    : m_slot(std::make_unique<CSlotParticleEffectSwitch>(*this)) {}

CParticleEffectSwitchBehavior::~CParticleEffectSwitchBehavior() = default;

void CParticleEffectSwitchBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using THandlerOf = TEventHandler<0, QN::CEvent, CParticleEffectSwitchBehavior>;
    // The handlers hold a plain `this` pointer, so they may be called only while this behavior is
    // alive.
    entity->AddEventHandler(EventId::ParticleSlotOn, new THandlerOf(this, &CParticleEffectSwitchBehavior::OnSwitchOn));
    entity->AddEventHandler(EventId::ParticleSlotOff,
                            new THandlerOf(this, &CParticleEffectSwitchBehavior::OnSwitchOff));
    // The entity gets a plain pointer while m_slot keeps the ownership: the slot goes away
    // together with this behavior.
    entity->SetBehaviorSlot(m_slot.get(), slotIndex);
}

// Switching on an index that is already on changes nothing. Index 3 sets 0x8.
void CParticleEffectSwitchBehavior::OnSwitchOn(QN::CEvent* event) {
    m_state.onOffBits |= Bit(event);
}

// An event without an integer gives ~0 here, so every bit is kept.
void CParticleEffectSwitchBehavior::OnSwitchOff(QN::CEvent* event) {
    m_state.onOffBits &= ~Bit(event);
}

const QN::CFieldInfo* CParticleEffectSwitchBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    // The tables are static because the outer ones point to the inner ones and the caller keeps
    // using the returned pointer.
    static const CFieldInfo args[] = {
        CFieldInfo::Member("OnOffBits", QN_FIELD_OFFSET(SSlotArgsParticleEffectSwitch, onOffBits), 4,
                           &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    // The arguments sit at offset 0 of the slot level, so both levels describe the same bytes of
    // m_state and only add a name each.
    static const CFieldInfo slot[] = {
        CFieldInfo::Embedded("ParticleEffectSwitchArgs", 0, sizeof(SSlotArgsParticleEffectSwitch), args),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CGLEBehavior), CGLEBehavior::GetFieldTable()),
        CFieldInfo::Embedded("Slot", QN_FIELD_OFFSET(CParticleEffectSwitchBehavior, m_state),
                             sizeof(SSlotArgsParticleEffectSwitch), slot),
        CFieldInfo::End(),
    };
    return table;
}

void CParticleEffectAttachmentBehavior::CSlotParticleEffectAttachment::GetArgs(
    SSlotArgsParticleEffectAttachment* args) {
    if (args)
        *args = m_owner.m_state;
}

CParticleEffectAttachmentBehavior::CParticleEffectAttachmentBehavior()
    : m_slot(std::make_unique<CSlotParticleEffectAttachment>(*this)) {}

CParticleEffectAttachmentBehavior::~CParticleEffectAttachmentBehavior() = default;

// Registers two ways in, an event and a task, which both end in Attach.
void CParticleEffectAttachmentBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    entity->AddEventHandler(EventId::AttachParticleEffect,
                            new TEventHandler<0, QN::CEvent, CParticleEffectAttachmentBehavior>(
                                this, &CParticleEffectAttachmentBehavior::OnAttach));
    // The task number is given twice, as the argument and as the template parameter; both must
    // stay the same.
    entity->AddTaskHandler(SpawnParticleEffectTask,
                           new TTaskHandler<SpawnParticleEffectTask, CGLETaskArgs, CParticleEffectAttachmentBehavior>(
                               this, &CParticleEffectAttachmentBehavior::OnSpawnTask));
    entity->SetBehaviorSlot(m_slot.get(), slotIndex);
}

// An index past the three records would write beyond them: it is ignored.
void CParticleEffectAttachmentBehavior::Attach(int32_t index, uint32_t effectType) {
    // The test comes before the cast to size_t, which would turn a negative index into a huge one.
    if (index < 0 || index >= static_cast<int32_t>(SSlotArgsParticleEffectAttachment::Count))
        return;
    const CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    // The record is replaced as a whole, so attaching again at the same index restarts it with a
    // new start turn. At turn 500 an effect of 1.25 s gives start 500 and duration 12. Without a
    // current game logic the start turn is 0.
    m_state.attachedEffect[static_cast<size_t>(index)] = {world ? world->GetCurrentTurn() : 0, effectType,
                                                          DurationTurns(effectType)};
}

// Events of another type are ignored and leave the records as they are.
void CParticleEffectAttachmentBehavior::OnAttach(QN::CEvent* event) {
    if (const auto* attach = dynamic_cast<const CEventIndexAndEffectType*>(event))
        Attach(attach->GetIndex(), attach->GetEffectType());
}

// Wraps the task's arguments in a local event and calls OnAttach directly, so both ways share one
// path. The event is not sent through the entity, so other handlers do not get it. The answer is 0
// whether or not the arguments had the expected type.
int CParticleEffectAttachmentBehavior::OnSpawnTask(CGLETaskArgs* task) {
    if (const auto* arguments = dynamic_cast<const CTaskArgsParticleEffectIndexAndType*>(task)) {
        CEventIndexAndEffectType event(EventId::AttachParticleEffect, arguments->effectIndex, arguments->effectType);
        OnAttach(&event);
    }
    return 0;
}

const QN::CFieldInfo* CParticleEffectAttachmentBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo record[] = {
        CFieldInfo::Member("StartTurn", QN_FIELD_OFFSET(SAttachedParticleEffect, startTurn), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("EffectType", QN_FIELD_OFFSET(SAttachedParticleEffect, effectType), 4,
                           &EffectTypeFieldHandler),
        CFieldInfo::Member("Duration", QN_FIELD_OFFSET(SAttachedParticleEffect, duration), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    // The size given is that of one record; the array's list handler applies the record table to
    // its elements.
    static const CFieldInfo args[] = {
        CFieldInfo::Embedded("AttachedEffect", QN_FIELD_OFFSET(SSlotArgsParticleEffectAttachment, attachedEffect),
                             sizeof(SAttachedParticleEffect), record,
                             decltype(SSlotArgsParticleEffectAttachment::attachedEffect)::ListHandler()),
        CFieldInfo::End(),
    };
    static const CFieldInfo slot[] = {
        CFieldInfo::Embedded("ParticleEffectAttachmentArgs", 0, sizeof(SSlotArgsParticleEffectAttachment), args),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CGLEBehavior), CGLEBehavior::GetFieldTable()),
        CFieldInfo::Embedded("Slot", QN_FIELD_OFFSET(CParticleEffectAttachmentBehavior, m_state),
                             sizeof(SSlotArgsParticleEffectAttachment), slot),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CParticleEffectSwitchBehavior);
QN_REGISTER_CLASS(EGL::CParticleEffectAttachmentBehavior);
