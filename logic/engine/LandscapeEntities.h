#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstdint>
#include <vector>

namespace EGL {

class CGLEEntity;
class CMovingTargetCache;

// A blocking rectangle of an entity type: two corners in world units,
// relative to the entity's position, turned by its orientation.
struct CLandscapeRect {
    C2DVector cornerA;
    C2DVector cornerB;
};

// What the landscape asks of the entities: their blocking shapes and their
// re-application after terrain blocking was rebuilt, and where moving
// entities are heading. The world sets the entity side; until it does, a
// landscape uses one that knows no entities (no types, nothing to reapply,
// no moving entities).
class ILandscapeEntities {
public:
    virtual ~ILandscapeEntities() = default;
    // The blocking of an entity type; false when the type has no logic props.
    virtual bool GetTypeBlocking(uint32_t entityType, int32_t& numBlockedPoints,
                                 std::vector<CLandscapeRect>& blockingArea) const = 0;
    // Every entity re-applies its blocking.
    virtual void ReapplyAllBlocking() = 0;
    // Every entity within radius (world units) of pos re-applies its blocking.
    virtual void ReapplyBlockingAround(const C2DVector& pos, float radius) = 0;
    // Entities of the access-category mask in the regions of 32 x 32 cells
    // around the cells [fromX, toX) x [fromY, toY) re-apply their blocking.
    virtual void ReapplyBlockingInRegions(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY,
                                          uint32_t accessCategoryMask) = 0;
    // True when a moving entity other than `except` (may be null) has its
    // target position closer than sqrt(radiusSquared) to point.
    virtual bool IsMovingTargetNear(const C2DVector& point, float radiusSquared, const CGLEEntity* except) const = 0;
    // The same answer for one of the many points of a search: `cache`, empty
    // at the search's start and kept by the caller to its end, spares walking
    // the entities again for every point. Nothing may move during the search.
    virtual bool IsMovingTargetNearCached(const C2DVector& point, float radiusSquared, const CGLEEntity* except,
                                          CMovingTargetCache& /*cache*/) const {
        return IsMovingTargetNear(point, radiusSquared, except);
    }
};

// The entity side that knows no entities.
ILandscapeEntities& GetNoLandscapeEntities();

}  // namespace EGL
