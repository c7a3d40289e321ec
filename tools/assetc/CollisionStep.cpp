/*
 * Builds a collision tree on a geometry whose description asks for one, and reports success
 * without touching the others.
 */
#include "tools/assetc/CollisionStep.h"

#include "render/world/collision/RpCollisionBuild.h"

namespace QNTools {

bool AddCollisionTree(const CModelDescription::Geometry& source, RpGeometry* geometry, std::string& error) {
    if (!source.collision)
        return true;
    // Tested before the build so that an empty geometry gets its own message.
    if (source.triangles.empty()) {
        error = "geometry \"" + source.name + "\" asks for a collision tree but has no triangles";
        return false;
    }
    if (!RpCollisionGeometryBuildData(geometry, CollisionLeafSize)) {
        error = "no collision tree for geometry \"" + source.name + "\"";
        return false;
    }
    return true;
}

}  // namespace QNTools
