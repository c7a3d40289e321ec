#include "render/ext/tools/CoordTransformer.h"

#include "render/world/RwCameraRays.h"

namespace ERwTools {

bool CDefCoordTransformer::ScreenToWorld(RwCamera* camera, const RwV2d& pixel, RwV3d& point, float height) {
    RwLine line;
    if (!camera || !RwCameraCalcPixelRay(camera, &line, &pixel))
        return false;
    const RwPlane ground = {{0, 0, 1}, height};
    if (!RwLineClipPlane(&line, &ground))
        return false;
    // Only a ray that crossed the plane ends on it.
    if (line.end.z < height - 1 || line.end.z > height + 1)
        return false;
    point = {line.end.x, line.end.y, height};
    return true;
}

}  // namespace ERwTools
