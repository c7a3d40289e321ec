#pragma once

#include <cstdint>

struct RpHAnimHierarchy;
struct RwFrame;

namespace ED {

// Updates the hierarchy's matrices and frames, except the frame `placed`
// (the model's own frame, where the display entity put it): a model whose
// first bone sits on its own frame would otherwise be moved off its place.
void UpdatePoseKeepingPlace(RpHAnimHierarchy* hierarchy, RwFrame* placed);

// The frame of the hierarchy's node `nodeId`, binding the hierarchy to its
// frames first when it is not yet; null without a hierarchy or that node.
RwFrame* BoundNodeFrame(RpHAnimHierarchy* hierarchy, int32_t nodeId);

}  // namespace ED
