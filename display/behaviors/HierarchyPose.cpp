/*
 * Poses a hierarchy while holding the model's own frame still, and finds the frame of a node.
 */
#include "display/behaviors/HierarchyPose.h"

#include "render/core/RwFrame.h"
#include "render/world/hanim/RpHAnim.h"

namespace ED {

void UpdatePoseKeepingPlace(RpHAnimHierarchy* hierarchy, RwFrame* placed) {
    const bool keep = placed && hierarchy->numNodes > 0 && hierarchy->pNodeInfo[0].pFrame == placed &&
                      (hierarchy->flags & rpHANIMHIERARCHYUPDATEMODELLINGMATRICES);
    // The matrix is copied before the update, which overwrites it.
    const RwMatrix place = keep ? placed->modelling : RwMatrix{};
    RpHAnimHierarchyUpdateMatrices(hierarchy);
    if (!keep)
        return;
    placed->modelling = place;
    // Marking the frame dirty has the world matrices below it recomputed from the restored place.
    RwFrameMarkDirty(placed);
}

RwFrame* BoundNodeFrame(RpHAnimHierarchy* hierarchy, int32_t nodeId) {
    const int32_t index = hierarchy ? RpHAnimIDGetIndex(hierarchy, nodeId) : -1;
    if (index < 0)
        return nullptr;
    if (!hierarchy->pNodeInfo[index].pFrame)
        RpHAnimHierarchyAttach(hierarchy);
    return hierarchy->pNodeInfo[index].pFrame;
}

}  // namespace ED
