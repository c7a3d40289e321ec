/*
 * Gives a static entity the use of its model's animation hierarchy. Init finds the hierarchy once
 * and keeps the pointer; attaching and detaching then hang other frames below its nodes. The
 * skinned kind also ties its skins to that hierarchy and puts it into the first pose of an
 * animation, which needs the hierarchy found by the base Init.
 */
#include "display/DisplayHierarchyEntity.h"

#include "display/Model.h"
#include "display/ResourceManager.h"
#include "display/behaviors/HierarchyPose.h"
#include "logic/interfaces/DisplayEntityProps.h"
#include "render/core/RwFrame.h"
#include "render/ext/ModelLoading.h"
#include "render/ext/ObjectQueries.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"

namespace ED {

namespace {

// Looks on the model's root frame first and only then among the frames below it, where the
// callback writes its find into `hierarchy`. Null without a clump, without a root frame or when
// none is found.
RpHAnimHierarchy* FindHierarchy(RpClump* clump) {
    RwFrame* root = clump ? RpClumpGetFrame(clump) : nullptr;
    if (!root)
        return nullptr;
    RpHAnimHierarchy* hierarchy = RpHAnimFrameGetHierarchy(root);
    if (!hierarchy)
        RwFrameForAllChildren(root, QNRw::FindHierarchyCallBack, &hierarchy);
    return hierarchy;
}

// The node's frame; null without the node or when its frames were cut.
RwFrame* NodeFrame(RpHAnimHierarchy* hierarchy, int32_t nodeId) {
    const int32_t index = hierarchy ? RpHAnimIDGetIndex(hierarchy, nodeId) : -1;
    return index < 0 ? nullptr : hierarchy->pNodeInfo[index].pFrame;
}

}  // namespace

void CDisplayStaticWithHierarchy::Init(const SEntityCreation& creation) {
    CDisplayStaticEntity::Init(creation);
    m_hierarchy = FindHierarchy(GetModelInstance());
}

RpHAnimHierarchy* CDisplayStaticWithHierarchy::AttachToNode(int32_t nodeId, RwFrame* frame) {
    if (!m_hierarchy || !frame || RpHAnimIDGetIndex(m_hierarchy, nodeId) < 0)
        return nullptr;
    // Attaching fills in the nodes' frame pointers, so the node's frame can be looked up only
    // after it.
    RpHAnimHierarchyAttach(m_hierarchy);
    RwFrame* node = NodeFrame(m_hierarchy, nodeId);
    if (!node)
        return nullptr;
    RwFrameAddChild(node, frame);
    // The pose update must write the nodes' modelling matrices, or the frame hung below would not
    // move with its node.
    m_hierarchy->flags = rpHANIMHIERARCHYUPDATEMODELLINGMATRICES;
    return m_hierarchy;
}

void CDisplayStaticWithHierarchy::DetachFromNode(int32_t nodeId, RwFrame* frame) {
    if (!m_hierarchy || !frame || RpHAnimIDGetIndex(m_hierarchy, nodeId) < 0)
        return;
    // The frame leaves whatever parent it has; the node id serves only as a check that the node
    // exists.
    RwFrameRemoveChild(frame);
    RpHAnimHierarchyDetach(m_hierarchy);
}

}  // namespace ED

namespace GD {

namespace {

struct SSkinBinding {
    RpHAnimHierarchy* hierarchy;
    bool found;
};

RpAtomic* BindSkin(RpAtomic* atomic, void* data) {
    auto* binding = static_cast<SSkinBinding*>(data);
    if (QNRw::IsSkinnedAtomic(atomic) && RpSkinGeometryGetSkin(atomic->geometry)) {
        RpSkinAtomicSetHAnimHierarchy(atomic, binding->hierarchy);
        binding->found = true;
    }
    // Returning null here would stop RpClumpForAllAtomics before the remaining atomics were bound.
    return atomic;
}

}  // namespace

void CDisplayDorvain::Init(const ED::SEntityCreation& creation) {
    CDisplayStaticWithHierarchy::Init(creation);
    const ED::CDisplayEntityProps* type = GetType();
    RpClump* clump = GetModelInstance();
    // This also makes sure that animations[0] exists further down.
    if (!type || type->animations.empty() || !clump || !m_hierarchy)
        return;
    SSkinBinding binding{m_hierarchy, false};
    RpClumpForAllAtomics(clump, BindSkin, &binding);
    // The hierarchy may sit on the model's own frame, which the entity places:
    // the bones are then kept relative to that frame, so the skin follows the
    // entity instead of standing at the world's origin.
    m_hierarchy->flags |= rpHANIMHIERARCHYLOCALSPACEMATRICES;
    // Both must hold: a cut model without a bound skin still takes the other branch.
    if (binding.found && (GetModel()->flags & ED::CModel::FlagHierarchyCut)) {
        // Its frames are gone: the hierarchy feeds the skin only.
        m_hierarchy->flags &= ~(rpHANIMHIERARCHYUPDATEMODELLINGMATRICES | rpHANIMHIERARCHYUPDATELTMS);
    } else {
        m_hierarchy->flags |= rpHANIMHIERARCHYUPDATEMODELLINGMATRICES;
        RpHAnimHierarchyAttach(m_hierarchy);
    }
    const uint32_t animationId = GetModel()->defaultAnimation ? GetModel()->defaultAnimation : type->animations[0];
    ED::IResourceManager* resources = GetContext().resources;
    RtAnimAnimation* animation = resources ? resources->GetAnimation(animationId) : nullptr;
    if (!animation || !m_hierarchy->currentAnim ||
        !RtAnimInterpolatorSetCurrentAnim(m_hierarchy->currentAnim, animation))
        return;
    // The pose is worked out from the current time, so the time is set to the animation's start
    // before the update.
    RtAnimInterpolatorSetCurrentTime(m_hierarchy->currentAnim, 0.0f);
    ED::UpdatePoseKeepingPlace(m_hierarchy, RpClumpGetFrame(clump));
}

}  // namespace GD
