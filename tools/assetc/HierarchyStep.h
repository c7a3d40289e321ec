#pragma once

#include "tools/assetc/ModelDescription.h"

#include <string>
#include <vector>

struct RwFrame;

namespace QNTools {

// Gives the built frames their bone ids and puts a hierarchy (standard keys,
// modelling matrices updated) on every frame the description marks: its
// nodes are the frames with ids at and below it, depth first in the order
// declared, each flagged by its place among the other bones. False with the
// reason in `error`; the frames own what was made.
bool AddBonesAndHierarchies(const CModelDescription& model, const std::vector<RwFrame*>& frames, std::string& error);

}  // namespace QNTools
