/*
 * Three steps share the records: reading the slot fills them, taking an animation gives a record
 * its part, and the frame update poses the parts. The slot is read on a turn, but posing also runs
 * on the frames between, from the stored start turn and the time passed in. Init has to come
 * first, because without its hierarchy and slot the reading stops early and no record becomes
 * active.
 */
#include "display/behaviors/DisplayBehaviorBuildingAnimation.h"

#include "core/IDManager.h"
#include "display/Entity.h"
#include "display/GlobalsBase.h"
#include "display/ResourceManager.h"
#include "display/behaviors/HierarchyPose.h"
#include "display/behaviors/LogicSlot.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/objects/RpClump.h"

#include <cmath>
#include <cstring>

namespace ED {

namespace {

constexpr float TurnSeconds = 0.1f;
constexpr int32_t SubHierarchyFlags = rpHANIMHIERARCHYUPDATEMODELLINGMATRICES | rpHANIMHIERARCHYNOMATRICES;

const char* AnimationName(uint32_t animationId) {
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    return globals && globals->animationIds ? globals->animationIds->GetNameByID(animationId) : nullptr;
}

}  // namespace

int32_t SubAnimationNode(const char* animationName) {
    const size_t length = animationName ? std::strlen(animationName) : 0;
    // This also covers a null name, and it keeps the pointer to the last three characters inside
    // the string.
    if (length < 3)
        return -1;
    const char* digits = animationName + length - 3;
    // A name that does not end in a number names no node (not node 0).
    for (int i = 0; i < 3; ++i)
        if (digits[i] < '0' || digits[i] > '9')
            return -1;
    // A name ending in "042" gives 0 * 100 + 4 * 10 + 2 = 42.
    return (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
}

float SubAnimationTime(float elapsed, float d, bool loop, bool backwards) {
    if (d <= 0.0f)
        return 0.0f;
    // With d = 3, five seconds in, a looped animation stands at 2 and an unlooped one is held at
    // 3; played backwards these become 1 and 0.
    float t = elapsed <= d || loop ? std::fmod(elapsed, d) : d;
    return backwards ? d - t : t;
}

CDisplayBehaviorBuildingAnimation::~CDisplayBehaviorBuildingAnimation() {
    // The animations belong to the resource manager, so just the parts are destroyed here.
    for (SRecord& record : m_records)
        if (record.sub)
            RpHAnimHierarchyDestroy(record.sub);
}

void CDisplayBehaviorBuildingAnimation::Init(CEntity& entity, const CBehaviorProps& props) {
    m_slot = FindLogicSlotOf<Slot>(entity, props);
    m_resources = entity.GetContext().resources;
    m_hierarchy = entity.GetHierarchy();
    m_placed = entity.GetModelInstance() ? RpClumpGetFrame(entity.GetModelInstance()) : nullptr;
    if (!m_hierarchy)
        return;
    // The flags are replaced, not added to, so that updates write the pose into the model's
    // frames; attaching then binds the nodes to those frames, which the parts made later write
    // through.
    m_hierarchy->flags = rpHANIMHIERARCHYUPDATEMODELLINGMATRICES;
    RpHAnimHierarchyAttach(m_hierarchy);
}

void CDisplayBehaviorBuildingAnimation::TakeAnimation(SRecord& record, uint32_t animationId) {
    RtAnimAnimation* animation = m_resources ? m_resources->GetAnimation(animationId) : nullptr;
    if (!record.sub) {
        const int32_t index = RpHAnimIDGetIndex(m_hierarchy, SubAnimationNode(AnimationName(animationId)));
        if (index >= 0)
            record.sub = RpHAnimHierarchyCreateSubHierarchy(m_hierarchy, index, SubHierarchyFlags, -1);
        // The interpolator holds one key frame per node, so a part of 5 nodes can take nothing but
        // an animation of 5 nodes.
        if (record.sub && (!animation || record.sub->numNodes != RtAnimAnimationGetNumNodes(animation))) {
            RpHAnimHierarchyDestroy(record.sub);
            record.sub = nullptr;
        }
    }
    record.animation = record.sub ? animation : nullptr;
    // An animation that is already current is not set again; if setting fails, the null animation
    // makes UpdateFrame skip the record.
    if (record.sub && animation && record.sub->currentAnim->pCurrentAnim != animation &&
        !RtAnimInterpolatorSetCurrentAnim(record.sub->currentAnim, animation))
        record.animation = nullptr;
}

void CDisplayBehaviorBuildingAnimation::ReadSlot() {
    if (!m_slot || !m_hierarchy)
        return;
    EGL::SSlotArgsMultiSubAnims args;
    m_slot->GetArgs(&args);
    if (args.lastUpdateTurn == m_changeCounter)
        return;
    m_changeCounter = args.lastUpdateTurn;
    for (int k = 0; k < Count; ++k) {
        const EGL::SSubAnimRecord& next = args.animationSlot[k];
        SRecord& record = m_records[k];
        // The comparison needs the id of the previous read, so it must come before the fields are
        // copied below.
        if (next.active && next.animation > 0 && (next.animation != record.animationId || !record.sub))
            TakeAnimation(record, next.animation);
        record.active = next.active;
        record.backwards = next.playBackwards;
        record.loop = next.isLooped;
        record.animationId = next.animation;
        record.startTurn = next.startTurn;
        // This comes after the copy, so it overrides what the slot asked for.
        if (record.active && !record.sub) {
            record.active = false;
            record.animationId = 0;
        }
    }
}

void CDisplayBehaviorBuildingAnimation::UpdateTurn(int32_t turn, float time) {
    ReadSlot();
    UpdateFrame(turn, time);
}

void CDisplayBehaviorBuildingAnimation::UpdateFrame(int32_t, float time) {
    for (SRecord& record : m_records) {
        if (!record.active || !record.sub || !record.animation)
            continue;
        // Start turn 50 is 5.0 seconds, so at time 5.7 the animation is 0.7 seconds in.
        const float elapsed = time - static_cast<float>(record.startTurn) * TurnSeconds;
        // The time must be set before the pose update, which builds its matrices from the
        // interpolated key frames.
        RtAnimInterpolatorSetCurrentTime(
            record.sub->currentAnim,
            SubAnimationTime(elapsed, record.animation->duration, record.loop, record.backwards));
        UpdatePoseKeepingPlace(record.sub, m_placed);
    }
}

}  // namespace ED
