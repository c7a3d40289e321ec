/*
 * Plays the animation named by the logic's slot on the entity's hierarchy. UpdateTurn reads the
 * slot and sets up a new animation when the id changes; UpdateFrame sets the interpolator to the
 * right time and updates the pose. The blending class poses the old and the new animation on two
 * working copies and mixes them into the entity's hierarchy. Init must run before any update; the
 * copies are destroyed here, the entity's hierarchy is not.
 */
#include "display/behaviors/DisplayBehaviorAnimation.h"

#include "display/Entity.h"
#include "display/ResourceManager.h"
#include "display/behaviors/HierarchyPose.h"
#include "display/behaviors/LogicSlot.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/objects/RpClump.h"

namespace ED {

namespace {

// Far past any game time: a missing animation never starts.
constexpr float NeverSeconds = 0.1f * 2147483648.0f;
constexpr float TurnSeconds = 0.1f;

// Puts the animation on the interpolator unless it is there already.
void Bind(RpHAnimHierarchy* hierarchy, RtAnimAnimation* animation) {
    // Setting an animation puts the interpolator back to its start, so a needless call would lose
    // its position.
    if (hierarchy && animation && hierarchy->currentAnim && hierarchy->currentAnim->pCurrentAnim != animation)
        RtAnimInterpolatorSetCurrentAnim(hierarchy->currentAnim, animation);
}

// The interpolator of the hierarchy when it plays exactly this animation.
RtAnimInterpolator* Playing(RpHAnimHierarchy* hierarchy, const RtAnimAnimation* animation) {
    RtAnimInterpolator* interpolator = hierarchy ? hierarchy->currentAnim : nullptr;
    // A time worked out for one animation must not be set on another, so a mismatch yields null
    // and the callers skip the pose.
    return interpolator && animation && interpolator->pCurrentAnim == animation ? interpolator : nullptr;
}

void Destroy(RpHAnimHierarchy*& hierarchy) {
    if (hierarchy)
        RpHAnimHierarchyDestroy(hierarchy);
    hierarchy = nullptr;
}

}  // namespace

float AnimationBlendWeight(float t, float newDuration) {
    // The weight is 0.5 at 0.15 seconds and reaches 1 at 0.3. An animation shorter than the blend
    // would loop before the blend ended, so it gets full weight at once.
    return newDuration < CDisplayBehaviorAnimation::BlendSeconds ? 1.0f : t * 3.3333333f;
}

CDisplayBehaviorAnimationNoBlending::~CDisplayBehaviorAnimationNoBlending() {
    Destroy(m_working);
}

RpHAnimHierarchy* CDisplayBehaviorAnimationNoBlending::CreateWorkingCopy() const {
    if (!m_hierarchy || !m_hierarchy->currentAnim)
        return nullptr;
    // The copy only holds interpolated keys, so it needs no matrices; its key size must match the
    // source's so that it can take the same animations.
    return RpHAnimHierarchyCreateFromHierarchy(m_hierarchy, rpHANIMHIERARCHYNOMATRICES,
                                               m_hierarchy->currentAnim->maxInterpKeyFrameSize);
}

void CDisplayBehaviorAnimationNoBlending::Init(CEntity& entity, const CBehaviorProps& props) {
    m_slot = FindLogicSlotOf<Slot>(entity, props);
    m_resources = entity.GetContext().resources;
    m_hierarchy = entity.GetHierarchy();
    m_placed = entity.GetModelInstance() ? RpClumpGetFrame(entity.GetModelInstance()) : nullptr;
    m_working = CreateWorkingCopy();
    // A rigid model's bones move its frames: bind them once (a clone starts unbound).
    if (m_hierarchy && (m_hierarchy->flags & rpHANIMHIERARCHYUPDATEMODELLINGMATRICES) && m_hierarchy->numNodes > 0 &&
        !m_hierarchy->pNodeInfo[0].pFrame)
        RpHAnimHierarchyAttach(m_hierarchy);
}

void CDisplayBehaviorAnimationNoBlending::ReadSlot() {
    if (!m_slot || !m_hierarchy)
        return;
    EGL::SSlotArgsAnimation args;
    m_slot->GetArgs(&args);
    // Only a new id counts: for the same id, the start, speed and direction stay as first read
    // until a Resync.
    if (args.animationId == m_current.id)
        return;
    // Must come before SetUp, which overwrites the outgoing animation's state.
    OnChange();
    SetUp(args);
}

void CDisplayBehaviorAnimationNoBlending::SetUp(const EGL::SSlotArgsAnimation& args) {
    m_current = SAnimationState{};
    m_animation = nullptr;
    // The signed cast makes ids with the top bit set count as none, like 0.
    if (static_cast<int32_t>(args.animationId) < 1)
        return;
    RtAnimAnimation* animation = m_resources ? m_resources->GetAnimation(args.animationId) : nullptr;
    // Keys are stored per node, so an animation with another node count does not fit this
    // hierarchy.
    if (animation && RtAnimAnimationGetNumNodes(animation) != m_hierarchy->numNodes)
        animation = nullptr;
    // The id is kept even when the animation is missing, so that ReadSlot does not look it up
    // again each turn.
    m_current.id = args.animationId;
    // The fallback of 1 keeps a zero duration out of the wrap in AnimationPlayTime.
    m_current.duration = animation && animation->duration > 0.0f ? animation->duration : 1.0f;
    // Start turn 50 becomes 5 seconds of game time.
    m_current.start = animation ? static_cast<float>(args.startTurn) * TurnSeconds : NeverSeconds;
    m_current.speed = args.speedFactor;
    m_current.backwards = args.playBackwards;
    m_animation = animation;
    Bind(m_working, animation);
    Bind(m_hierarchy, animation);
}

void CDisplayBehaviorAnimationNoBlending::UpdateFrame(int32_t, float time) {
    if (!m_current.id || time < m_current.start)
        return;
    RtAnimInterpolator* interpolator = Playing(m_hierarchy, m_animation);
    if (!interpolator)
        return;
    RtAnimInterpolatorSetCurrentTime(interpolator, AnimationTime(m_current, time));
    UpdatePoseKeepingPlace(m_hierarchy, m_placed);
}

void CDisplayBehaviorAnimationNoBlending::UpdateTurn(int32_t turn, float time) {
    ReadSlot();
    if (m_current.id)
        UpdateFrame(turn, time);
}

void CDisplayBehaviorAnimationNoBlending::Resync(int32_t turn, float time) {
    // With the id cleared, ReadSlot takes the slot's animation as new and reads its start, speed
    // and direction again.
    m_current.id = 0;
    UpdateTurn(turn, time);
}

CDisplayBehaviorAnimation::~CDisplayBehaviorAnimation() {
    Destroy(m_previousWorking);
}

void CDisplayBehaviorAnimation::Init(CEntity& entity, const CBehaviorProps& props) {
    // The base must run first: CreateWorkingCopy reads the hierarchy it stores.
    CDisplayBehaviorAnimationNoBlending::Init(entity, props);
    m_previousWorking = CreateWorkingCopy();
}

// Keeps the outgoing animation for blending, while m_current and m_animation still describe it. If
// none was playing, the previous state stays empty and the new animation shows without a blend.
void CDisplayBehaviorAnimation::OnChange() {
    m_previous = SAnimationState{};
    m_previousAnimation = nullptr;
    if (!m_current.id || !m_animation || !m_previousWorking)
        return;
    m_previous = m_current;
    m_previousAnimation = m_animation;
    Bind(m_previousWorking, m_animation);
}

void CDisplayBehaviorAnimation::UpdateFrame(int32_t, float time) {
    if (!m_current.id || time < m_current.start)
        return;
    RtAnimInterpolator* interpolator = Playing(m_hierarchy, m_animation);
    if (!interpolator)
        return;
    // The forward time is used even for backwards play, because the blend is measured from the
    // animation's start.
    const float t = AnimationPlayTime(m_current, time);
    RtAnimInterpolator* previous = m_previous.id ? Playing(m_previousWorking, m_previousAnimation) : nullptr;
    RtAnimInterpolator* next = Playing(m_working, m_animation);
    // Keys of two layouts cannot be blended: the new animation then shows at once.
    const bool blendable = previous && next && m_previousAnimation->interpInfo == m_animation->interpInfo;
    if (blendable && t < BlendSeconds) {
        // The old animation runs on with its own start, speed and direction during the blend
        // instead of freezing.
        RtAnimInterpolatorSetCurrentTime(previous, AnimationTime(m_previous, time));
        RtAnimInterpolatorSetCurrentTime(next, AnimationTime(m_current, time));
        RtAnimInterpolatorBlend(interpolator, previous, next, AnimationBlendWeight(t, m_current.duration));
    } else {
        if (t >= BlendSeconds || !blendable) {
            // Forgetting the old animation makes the blend happen once. Otherwise a 2-second loop
            // wrapping from 2.1 to 0.1 would blend from it again.
            m_previous = SAnimationState{};
            m_previousAnimation = nullptr;
        }
        RtAnimInterpolatorSetCurrentTime(interpolator, AnimationTime(m_current, time));
    }
    UpdatePoseKeepingPlace(m_hierarchy, m_placed);
}

void CDisplayBehaviorAnimation::Resync(int32_t turn, float time) {
    // A resync shows the slot's animation at once, with no blend from what was playing before.
    m_previous = SAnimationState{};
    m_previousAnimation = nullptr;
    CDisplayBehaviorAnimationNoBlending::Resync(turn, time);
}

}  // namespace ED
