#pragma once

#include "tools/assetc/ModelDescription.h"

#include <string>

struct RpGeometry;

namespace QNTools {

// Triangles a collision tree leaf holds at most.
constexpr int32_t CollisionLeafSize = 4;

// Gives the geometry the collision tree its description asks for (built over
// its first morph target), which the geometry's writer then writes with it.
// True when none is asked for; false with the reason in `error` when none
// could be built (no triangles, or the collision plug-in is not attached).
bool AddCollisionTree(const CModelDescription::Geometry& source, RpGeometry* geometry, std::string& error);

}  // namespace QNTools
