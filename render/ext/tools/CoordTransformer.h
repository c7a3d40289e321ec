#pragma once

#include "render/core/RwVector.h"

struct RwCamera;

namespace ERwTools {

// Turns a pixel into the point of the world under it. The camera behaviour,
// placer, mover and painter each hold one; they pass -1 as height.
class ICoordTransformer {
public:
    virtual ~ICoordTransformer() = default;
    // The point under `pixel` (raster pixels) in world units; false when there is none.
    virtual bool ScreenToWorld(RwCamera* camera, const RwV2d& pixel, RwV3d& point, float height) = 0;
};

// The ground as the plane z = height: the pixel's ray from the near to the
// far plane is cut at it, and the point is where the ray crosses it. False
// when the ray never reaches the plane (a camera looking up, a far plane
// above it) or for a camera without a raster.
class CDefCoordTransformer : public ICoordTransformer {
public:
    bool ScreenToWorld(RwCamera* camera, const RwV2d& pixel, RwV3d& point, float height) override;
};

}  // namespace ERwTools
