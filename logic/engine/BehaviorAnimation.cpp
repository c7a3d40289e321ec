/*
 * Keeps an entity's animation and its timing in turns. AddHandlers hooks the object into its
 * entity: tasks start an animation or begin a wait, the waiting state compares the current turn
 * with the end turn, and events ask for the animation or handle suspension. StartAnimation sets
 * the start turn and length from which WaitFor works out the end turn, so a wait builds on the
 * animation started before it. SetProps supplies the suspension animation.
 */
#include "logic/engine/BehaviorAnimation.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/engine/AnimProps.h"
#include "logic/engine/AnimationBehaviorProps.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/TaskArgs.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <algorithm>

namespace EGL {

namespace {

constexpr int SetAnimTask = 3;
constexpr int WaitForAnimTask = 5;
constexpr int RandomWaitForAnimTask = 6;
constexpr int32_t DefaultLength = 10;

uint32_t CurrentTurn() {
    const CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    return world ? world->GetCurrentTurn() : 0;
}

// Answers 0 without a world or its entity props, which StartAnimation takes as "do not scale".
float DefaultWalkSpeed() {
    const CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    const CGLEEntitiesProps* props = world ? world->GetParams().entitiesProps : nullptr;
    return props ? props->defaultWalkSpeed : 0.0f;
}

// A turn number kept within the 32 bits of turns.
uint32_t ClampedTurn(int64_t turn) {
    // Sums are made in 64 bits and clamped here, so turn 5 moved by -10 gives 0 instead of
    // wrapping round to a huge turn.
    return static_cast<uint32_t>(std::clamp<int64_t>(turn, 0, UINT32_MAX));
}

template <uint32_t Id>
using TPlainHandler = TEventHandler<Id, QN::CEvent, CBehaviorAnimation>;
template <int Id>
using TTaskHandlerOf = TTaskHandler<Id, CGLETaskArgs, CBehaviorAnimation>;

}  // namespace

// Reads the owner's fields at the time of the call, so the slot has no state to keep in step.
void CBehaviorAnimation::CSlotAnimation::GetArgs(SSlotArgsAnimation* args) {
    if (args)
        *args = {m_owner.m_animation, m_owner.m_startTurn, m_owner.m_length, m_owner.m_playBackwards,
                 m_owner.m_speedFactor};
}

// The slot refers back to this object and the entity receives a plain pointer to it, so neither
// may use it after this behaviour is gone.
CBehaviorAnimation::CBehaviorAnimation() : m_slot(std::make_unique<CSlotAnimation>(*this)) {}

CBehaviorAnimation::~CBehaviorAnimation() = default;

void CBehaviorAnimation::AddHandlers(uint32_t id) {
    // Must come first: GetEntity finds the entity by the id stored here.
    CGLEBehavior::AddHandlers(id);
    CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    entity->AddTaskHandler(SetAnimTask,
                           new TTaskHandlerOf<SetAnimTask>(this, &CBehaviorAnimation::OnSetAnimation));
    entity->AddTaskHandler(WaitForAnimTask,
                           new TTaskHandlerOf<WaitForAnimTask>(this, &CBehaviorAnimation::OnWaitForAnimation));
    entity->AddTaskHandler(RandomWaitForAnimTask, new TTaskHandlerOf<RandomWaitForAnimTask>(
                                                      this, &CBehaviorAnimation::OnRandomWaitForAnimation));
    entity->AddStateHandler(WaitingState,
                            new TStateHandler<CBehaviorAnimation>(this, &CBehaviorAnimation::OnWaiting));
    const struct {
        uint32_t eventId;
        void (CBehaviorAnimation::*method)(QN::CEvent*);
    } events[] = {
        {EventId::GetAnimation, &CBehaviorAnimation::OnGetAnimation},
        {EventId::Suspending, &CBehaviorAnimation::OnSuspending},
        {EventId::Resumed, &CBehaviorAnimation::OnResumed},
        {EventId::ShowSuspensionAnimation, &CBehaviorAnimation::OnShowSuspensionAnimation},
    };
    // The event id is a run-time value in this loop, so the template argument is just 0 and the id
    // goes to AddEventHandler.
    for (const auto& entry : events)
        entity->AddEventHandler(entry.eventId, new TPlainHandler<0>(this, entry.method));
    // Uses slotIndex as it stands now, so it has to be set before AddHandlers runs.
    entity->SetBehaviorSlot(m_slot.get(), slotIndex);
}

void CBehaviorAnimation::SetProps(const CGLEBehaviorProps* props) {
    m_props = props;
    // Null for props of another class; SuspensionAnimation then answers 0 and suspending leaves
    // the animation alone.
    m_animationProps = dynamic_cast<const CAnimationBehaviorProps*>(props);
}

uint32_t CBehaviorAnimation::SuspensionAnimation() const {
    return m_animationProps ? m_animationProps->suspensionAnimation : 0;
}

// Leaves m_endTurn untouched: a wait already running keeps the end turn worked out from the
// earlier animation.
void CBehaviorAnimation::StartAnimation(uint32_t animationId, bool playBackwards) {
    m_speedFactor = 1.0f;
    m_animation = animationId;
    m_category = 0;
    m_startTurn = CurrentTurn();
    const CGLEAnimProps* props = GetAnimProps(animationId);
    m_length = props && props->length >= 1 ? props->length : DefaultLength;
    m_playBackwards = playBackwards;
    if (animationId > 0 && props && props->movement) {
        // Movement animations play in proportion to the entity's speed: speed 3 with a default
        // walk speed of 2 gives a factor of 1.5. If either is not above 0 the factor stays 1,
        // which also avoids a division by zero.
        CEventGetValueFloat speed(EventId::GetMovementSpeed);
        if (CGLEEntity* entity = GetEntity())
            entity->DispatchEvent(speed);
        const float walkSpeed = DefaultWalkSpeed();
        if (speed.GetValue() > 0.0f && walkSpeed > 0.0f)
            m_speedFactor = speed.GetValue() / walkSpeed;
    }
}

int CBehaviorAnimation::OnSetAnimation(CGLETaskArgs* task) {
    if (const auto* arguments = dynamic_cast<const CGLETaskArgsAnimation*>(task))
        StartAnimation(arguments->animId, arguments->playBackwards);
    return 0;
}

void CBehaviorAnimation::WaitFor(int64_t thousandths) {
    // Counts from the animation's start, not from the current turn, so turns already played
    // shorten the wait. Start 100, length 25 and 500 thousandths give 100 + 12 = 112, the half
    // turn being dropped.
    m_endTurn = ClampedTurn(static_cast<int64_t>(m_startTurn) + static_cast<int64_t>(m_length) * thousandths / 1000);
    if (CGLEEntity* entity = GetEntity())
        entity->SetTaskState(WaitingState);
}

int CBehaviorAnimation::OnWaitForAnimation(CGLETaskArgs* task) {
    const auto* arguments = dynamic_cast<const CGLETaskArgsThousandths*>(task);
    if (!arguments)
        return 0;
    WaitFor(arguments->thousandths);
    return 1;
}

// Waits a whole number of animation lengths, drawn between the two bounds with both included.
int CBehaviorAnimation::OnRandomWaitForAnimation(CGLETaskArgs* task) {
    const auto* arguments = dynamic_cast<const CTaskArgsRandomWaitForAnim*>(task);
    if (!arguments)
        return 0;
    const int64_t lower = arguments->lowerBound;
    const int64_t span = static_cast<int64_t>(arguments->upperBound) - lower;
    int64_t cycles = lower;
    // Bounds 2 and 4 give span 2; a draw whose upper 16 bits are 7 adds 7 % 3 = 1, making 3
    // cycles. When the upper bound is not above the lower one, the lower is used and no random
    // number is drawn.
    if (span >= 1) {
        CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
        const uint32_t seed = world ? world->RandomDraw() : 0;
        cycles += static_cast<int64_t>(seed >> 16) % (span + 1);
    }
    // Zero or negative cycles mean no wait: the task state is left as it is.
    if (cycles * 1000 < 1)
        return 0;
    WaitFor(cycles * 1000);
    return 1;
}

// With end turn 112, turn 111 still answers -1 and turn 112 answers -2.
int CBehaviorAnimation::OnWaiting(int /*thousandths*/) {
    return CurrentTurn() < m_endTurn ? -1 : -2;
}

void CBehaviorAnimation::OnGetAnimation(QN::CEvent* event) {
    if (auto* query = dynamic_cast<CEventGetValueInt*>(event))
        query->SetValue(static_cast<int>(m_animation));
}

// Swaps only the animation id; the start and end turns stay put until OnResumed moves them.
void CBehaviorAnimation::OnSuspending(QN::CEvent* /*event*/) {
    if (const uint32_t suspension = SuspensionAnimation()) {
        m_suspendedAnimation = m_animation;
        m_animation = suspension;
    }
}

void CBehaviorAnimation::OnResumed(QN::CEvent* event) {
    const auto* resumed = dynamic_cast<const CEventValueInt*>(event);
    const int64_t turns = resumed ? resumed->GetValue() : 0;
    // Both turns move by the same amount, so the rest of a wait is kept: start 100 and end 112
    // after 30 suspended turns become 130 and 142. An event of another class counts as 0 turns.
    m_startTurn = ClampedTurn(static_cast<int64_t>(m_startTurn) + turns);
    m_endTurn = ClampedTurn(static_cast<int64_t>(m_endTurn) + turns);
    // The same condition as in OnSuspending; without it, a behaviour that saved no animation would
    // have its current one replaced by 0.
    if (SuspensionAnimation() != 0) {
        m_animation = m_suspendedAnimation;
        m_suspendedAnimation = 0;
    }
}

// Unlike OnSuspending, does not save the current animation, so the one to return to is not
// overwritten.
void CBehaviorAnimation::OnShowSuspensionAnimation(QN::CEvent* /*event*/) {
    if (const uint32_t suspension = SuspensionAnimation())
        m_animation = suspension;
}

const QN::CFieldInfo* CBehaviorAnimation::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CBehaviorAnimation;
    // The props pointers and the slot are not in the table, so a loaded object needs SetProps and
    // AddHandlers again.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CGLEBehavior), CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("Animation", QN_FIELD_OFFSET(Self, m_animation), 4, &AnimationFieldHandler),
        CFieldInfo::Member("AnimCategory", QN_FIELD_OFFSET(Self, m_category), 4, &AnimCategoryFieldHandler),
        CFieldInfo::Member("SuspendedAnimation", QN_FIELD_OFFSET(Self, m_suspendedAnimation), 4,
                           &AnimationFieldHandler),
        CFieldInfo::Member("StartTurn", QN_FIELD_OFFSET(Self, m_startTurn), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("Duration", QN_FIELD_OFFSET(Self, m_length), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("PlayBackwards", QN_FIELD_OFFSET(Self, m_playBackwards), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("TurnToWaitFor", QN_FIELD_OFFSET(Self, m_endTurn), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("SpeedModifier", QN_FIELD_OFFSET(Self, m_speedFactor), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CBehaviorAnimation);
