/*
 * Keeps a small array of sub-animation records for an entity and lets a task or an event change
 * them. Both handlers unpack their arguments and end in SetSubAnimation, which alone edits the
 * records. The slot given to the entity copies the whole state out on request. Times are kept as
 * turn numbers: a running record has its start turn, a stopped one also the turns it had played.
 */
#include "logic/engine/GLEBehaviorMultiSubAnims.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/TaskArgs.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/events/EngineEventIds.h"

namespace EGL {

namespace {

constexpr int SetSubAnimTask = 4;

uint32_t CurrentTurn() {
    const CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    // Without a world the turn counts as 0.
    return world ? world->GetCurrentTurn() : 0;
}

}  // namespace

void GLEBehaviorMultiSubAnims::CGLESlotMultiSubAnims::GetArgs(SSlotArgsMultiSubAnims* args) {
    if (args)
        *args = m_owner.m_state;
}

GLEBehaviorMultiSubAnims::GLEBehaviorMultiSubAnims() : m_slot(std::make_unique<CGLESlotMultiSubAnims>(*this)) {}

GLEBehaviorMultiSubAnims::~GLEBehaviorMultiSubAnims() = default;

void GLEBehaviorMultiSubAnims::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    CGLEEntity* entity = GetEntity();
    // Without an entity there is nothing to register with, so neither handlers nor slot are set.
    if (!entity)
        return;
    entity->AddTaskHandler(SetSubAnimTask, new TTaskHandler<SetSubAnimTask, CGLETaskArgs, GLEBehaviorMultiSubAnims>(
                                               this, &GLEBehaviorMultiSubAnims::OnSetSubAnimTask));
    entity->AddEventHandler(EventId::SubAnim, new TEventHandler<EventId::SubAnim, QN::CEvent, GLEBehaviorMultiSubAnims>(
                                                  this, &GLEBehaviorMultiSubAnims::OnSubAnimEvent));
    // The entity gets a plain pointer; the slot itself stays owned by this behaviour and refers
    // back to its state.
    entity->SetBehaviorSlot(m_slot.get(), slotIndex);
}

void GLEBehaviorMultiSubAnims::SetSubAnimation(int32_t index, uint32_t animation, bool playBackwards, bool isLooped) {
    // A bad index changes nothing, not even the last update turn.
    if (index < 0 || index >= static_cast<int32_t>(SSlotArgsMultiSubAnims::Count))
        return;
    const uint32_t turn = CurrentTurn();
    m_state.lastUpdateTurn = turn;
    SSubAnimRecord& record = m_state.animationSlot[static_cast<size_t>(index)];
    if (animation == 0) {
        // Only a running record is stopped. A second stop would otherwise count the idle turns
        // into the duration and spoil a later resume.
        if (record.active) {
            record.duration = turn - record.startTurn;
            record.active = false;
        }
        return;
    }
    // The stored loop flag is the one tested, so a sub-animation last set without looping starts
    // over when set again. A change of animation or direction starts over too.
    const bool sameLoop = record.animation == animation && record.playBackwards == playBackwards && record.isLooped;
    if (sameLoop) {
        // Moves the start back by the turns already played. Started at turn 100 and stopped at
        // 130, the duration is 30; set again at turn 200, the start becomes 170, so 30 turns have
        // passed, as at the stop. A record still running keeps its start.
        if (!record.active)
            record.startTurn = turn - record.duration;
    } else {
        record.playBackwards = playBackwards;
        record.startTurn = turn;
    }
    record.active = true;
    record.speedModifier = 1.0f;
    record.animation = animation;
    // Cleared only here, after the resume above has used it; a running record has duration 0.
    record.duration = 0;
    record.isLooped = isLooped;
}

int GLEBehaviorMultiSubAnims::OnSetSubAnimTask(CGLETaskArgs* task) {
    // A null task or one of another class fails the cast and leaves the state alone; the result is
    // 0 either way.
    if (const auto* arguments = dynamic_cast<const CGLETaskArgsSubAnim*>(task))
        SetSubAnimation(arguments->subAnimIdx, arguments->animId, arguments->playBackwards, arguments->isLooped);
    return 0;
}

// The event carries the task's values: the animation, the index, "PlayBackwards", "IsLooped".
void GLEBehaviorMultiSubAnims::OnSubAnimEvent(QN::CEvent* event) {
    if (const auto* subAnim = dynamic_cast<const CEventSubAnim*>(event)) {
        const uint32_t slot = subAnim->GetSlot();
        // The event's index is unsigned. Values too large for int32_t become -1, which
        // SetSubAnimation ignores, instead of relying on the conversion.
        SetSubAnimation(slot > INT32_MAX ? -1 : static_cast<int32_t>(slot), subAnim->GetAnimationID(),
                        subAnim->GetFlag1(), subAnim->GetFlag2());
    }
}

const QN::CFieldInfo* GLEBehaviorMultiSubAnims::GetFieldTable() {
    using QN::CFieldInfo;
    // The tables nest from the inside out: one record, then the state holding the array of
    // records, then the behaviour holding the state. The size given for "AnimationSlot" is that of
    // a single record, and the array type supplies the list handler.
    static const CFieldInfo record[] = {
        CFieldInfo::Member("Active", QN_FIELD_OFFSET(SSubAnimRecord, active), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("PlayBackwards", QN_FIELD_OFFSET(SSubAnimRecord, playBackwards), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("IsLooped", QN_FIELD_OFFSET(SSubAnimRecord, isLooped), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("Animation", QN_FIELD_OFFSET(SSubAnimRecord, animation), 4, &AnimationFieldHandler),
        CFieldInfo::Member("StartTurn", QN_FIELD_OFFSET(SSubAnimRecord, startTurn), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("Duration", QN_FIELD_OFFSET(SSubAnimRecord, duration), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("SpeedModifier", QN_FIELD_OFFSET(SSubAnimRecord, speedModifier), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo slot[] = {
        CFieldInfo::Embedded("AnimationSlot", QN_FIELD_OFFSET(SSlotArgsMultiSubAnims, animationSlot),
                             sizeof(SSubAnimRecord), record, decltype(SSlotArgsMultiSubAnims::animationSlot)::ListHandler()),
        CFieldInfo::Member("LastUpdateTurn", QN_FIELD_OFFSET(SSlotArgsMultiSubAnims, lastUpdateTurn), 4,
                           &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CGLEBehavior), CGLEBehavior::GetFieldTable()),
        CFieldInfo::Embedded("SlotMultiSubAnims", QN_FIELD_OFFSET(GLEBehaviorMultiSubAnims, m_state),
                             sizeof(SSlotArgsMultiSubAnims), slot),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::GLEBehaviorMultiSubAnims);
