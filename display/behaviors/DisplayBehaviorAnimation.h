#pragma once

#include "display/EntityBehavior.h"
#include "display/behaviors/AnimationTime.h"
#include "logic/interfaces/slots/AnimationSlot.h"

struct RpHAnimHierarchy;
struct RwFrame;
struct RtAnimAnimation;

namespace ED {

class IResourceManager;

// Plays the logic entity's main animation on the model's hierarchy, looped,
// from its start turn (turn x 0.1 s) at its speed, forwards or backwards.
// Each turn it reads the animation slot; a new id sets the animation up. An
// id the resource manager does not have, or whose node count differs from
// the hierarchy's, never plays (its start is pushed past any game time).
// Without a hierarchy or a slot the behaviour does nothing. Owns a working
// copy of the hierarchy whose interpolator carries the animation too.
class CDisplayBehaviorAnimationNoBlending : public IDisplayBehavior {
public:
    static constexpr uint32_t ClassId = 0x1304C08D;
    using Slot = EGL::IAnimationSlot;

    CDisplayBehaviorAnimationNoBlending() = default;
    ~CDisplayBehaviorAnimationNoBlending() override;
    CDisplayBehaviorAnimationNoBlending(const CDisplayBehaviorAnimationNoBlending&) = delete;
    CDisplayBehaviorAnimationNoBlending& operator=(const CDisplayBehaviorAnimationNoBlending&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetPriority() const override { return 50; }
    void Init(CEntity& entity, const CBehaviorProps& props) override;
    void UpdateFrame(int32_t turn, float time) override;
    void UpdateTurn(int32_t turn, float time) override;
    void Resync(int32_t turn, float time) override;

    const SAnimationState& GetCurrent() const { return m_current; }

protected:
    // Reads the slot; sets a changed animation up (OnChange first).
    void ReadSlot();
    virtual void OnChange() {}
    // A working copy of the entity's hierarchy for an interpolator of our own; null without one.
    RpHAnimHierarchy* CreateWorkingCopy() const;

    RpHAnimHierarchy* m_hierarchy = nullptr;  // the entity's
    RwFrame* m_placed = nullptr;              // the model's own frame
    RpHAnimHierarchy* m_working = nullptr;    // owned
    RtAnimAnimation* m_animation = nullptr;   // the resource manager's; null when missing
    SAnimationState m_current;

private:
    void SetUp(const EGL::SSlotArgsAnimation& args);

    Slot* m_slot = nullptr;
    IResourceManager* m_resources = nullptr;
};

// The same, blending: for 0.3 seconds after a change the model goes over
// from the animation that played before (on a second working copy) to the
// new one, the new one's weight rising from 0 to 1. A change during a blend
// starts a new blend from the animation that was then current.
class CDisplayBehaviorAnimation final : public CDisplayBehaviorAnimationNoBlending {
public:
    static constexpr uint32_t ClassId = 0xB79FC943;
    static constexpr float BlendSeconds = 0.3f;

    ~CDisplayBehaviorAnimation() override;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void Init(CEntity& entity, const CBehaviorProps& props) override;
    void UpdateFrame(int32_t turn, float time) override;
    void Resync(int32_t turn, float time) override;

    // The previous animation's state; its id is 0 when no blend is under way.
    const SAnimationState& GetPrevious() const { return m_previous; }

private:
    void OnChange() override;

    RpHAnimHierarchy* m_previousWorking = nullptr;  // owned
    RtAnimAnimation* m_previousAnimation = nullptr;
    SAnimationState m_previous;
};

// The new animation's weight in a blend t seconds into it (t below 0.3): t /
// 0.3, or 1 when the new animation is shorter than the blend.
float AnimationBlendWeight(float t, float newDuration);

}  // namespace ED
