#pragma once

#include "logic/engine/Behavior.h"
#include "logic/interfaces/slots/AnimationSlot.h"

#include <cstdint>
#include <memory>

namespace QN {
class CEvent;
}

namespace EGL {

class CAnimationBehaviorProps;
class CGLETaskArgs;

// The entity's main animation: which one plays, since which turn and for how
// many turns, so that task lists can wait for it alike on every machine.
// Tasks 3 (TASK_SET_ANIM), 5 (TASK_WAIT_FOR_ANIM) and 6
// (TASK_RANDOM_WAIT_FOR_ANIM); task state 2 waits for the end turn. While
// the entity is suspended the props' suspension animation plays, and a
// running wait moves on by the turns suspended. An animation's length comes
// from the world's animation props (10 turns when below 1 or unknown).
class CBehaviorAnimation : public CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x2B272BC0;
    static constexpr int WaitingState = 2;

    class CSlotAnimation final : public IAnimationSlot {
    public:
        explicit CSlotAnimation(const CBehaviorAnimation& owner) : m_owner(owner) {}
        void GetArgs(SSlotArgsAnimation* args) override;

    private:
        const CBehaviorAnimation& m_owner;
    };

    CBehaviorAnimation();
    ~CBehaviorAnimation() override;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const CGLEBehaviorProps* props) override;

    // Starts the animation in the current turn (task 3).
    void StartAnimation(uint32_t animationId, bool playBackwards);

    uint32_t GetAnimation() const { return m_animation; }
    uint32_t GetSuspendedAnimation() const { return m_suspendedAnimation; }
    uint32_t GetStartTurn() const { return m_startTurn; }
    int32_t GetLength() const { return m_length; }
    bool IsPlayingBackwards() const { return m_playBackwards; }
    uint32_t GetEndTurn() const { return m_endTurn; }
    float GetSpeedFactor() const { return m_speedFactor; }

    // The base's table, then "Animation", "AnimCategory", "SuspendedAnimation",
    // "StartTurn", "Duration", "PlayBackwards", "TurnToWaitFor", "SpeedModifier".
    static const QN::CFieldInfo* GetFieldTable();

protected:
    uint32_t m_animation = 0;
    uint32_t m_category = 0;  // 0 when an animation starts; the game's behaviour sets it
    uint32_t m_suspendedAnimation = 0;
    uint32_t m_startTurn = 0;
    int32_t m_length = 0;
    bool m_playBackwards = false;
    uint32_t m_endTurn = 0;
    float m_speedFactor = 1.0f;

private:
    int OnSetAnimation(CGLETaskArgs* task);
    int OnWaitForAnimation(CGLETaskArgs* task);
    int OnRandomWaitForAnimation(CGLETaskArgs* task);
    int OnWaiting(int thousandths);
    void OnGetAnimation(QN::CEvent* event);
    void OnSuspending(QN::CEvent* event);
    void OnResumed(QN::CEvent* event);
    void OnShowSuspensionAnimation(QN::CEvent* event);

    // Waits `thousandths` of the animation's length from its start: task state 2.
    void WaitFor(int64_t thousandths);
    uint32_t SuspensionAnimation() const;

    const CGLEBehaviorProps* m_props = nullptr;
    std::unique_ptr<CSlotAnimation> m_slot;
    const CAnimationBehaviorProps* m_animationProps = nullptr;
};

}  // namespace EGL
