#pragma once

#include "logic/engine/EntityLandscape.h"
#include "logic/engine/LandscapeEntities.h"

namespace EGL {

class CGLELandscape;

// Joins a world's landscape and the entities of its store in both
// directions: entities ask the landscape through it (IEntityLandscape) and
// the landscape reaches the entities through it (ILandscapeEntities). It
// installs itself on both sides when made and removes itself when it goes,
// so it must go before the landscape. Entities are found through the world's
// region lists once a map sized them (else by a walk of the store in slot
// order); "near" means filed (valid position, not destroyed) and within the radius.
class CLandscapeLink final : public IEntityLandscape, public ILandscapeEntities {
public:
    // Moving entities whose target the free-position test compares lie this near the point.
    static constexpr float MovingTargetRange = 4000.0f;
    // Cells per side of an entity region.
    static constexpr int32_t RegionCells = 32;

    explicit CLandscapeLink(CGLELandscape& landscape);
    ~CLandscapeLink() override;
    CLandscapeLink(const CLandscapeLink&) = delete;
    CLandscapeLink& operator=(const CLandscapeLink&) = delete;

    // What entities ask of the landscape.
    void SetTypeBlocking(const CGLEEntityProps& props, const C2DVector& position, float orientation,
                         bool block) override;
    bool IsBlockedForWalking(const C2DVector& position) const override;
    bool IsUnderWater(const C2DVector& position) const override;
    int32_t GetSector(const C2DVector& position) const override;
    float GetTerrainHeight(int32_t cellX, int32_t cellY) const override;
    C2DVector SnapAndClamp(int32_t numBlockedPoints, const C2DVector& position, float tolerance) const override;

    // What the landscape asks of the entities.
    bool GetTypeBlocking(uint32_t entityType, int32_t& numBlockedPoints,
                         std::vector<CLandscapeRect>& blockingArea) const override;
    void ReapplyAllBlocking() override;
    void ReapplyBlockingAround(const C2DVector& pos, float radius) override;
    // The filed entities of the access categories of the mask in the
    // 32 x 32 regions around the area.
    void ReapplyBlockingInRegions(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY,
                                  uint32_t accessCategoryMask) override;
    bool IsMovingTargetNear(const C2DVector& point, float radiusSquared, const CGLEEntity* except) const override;
    // Gathers the moving entities around the search's first point once; a
    // point beyond the cache's reach, or a cache that overflowed, is walked as above.
    bool IsMovingTargetNearCached(const C2DVector& point, float radiusSquared, const CGLEEntity* except,
                                  CMovingTargetCache& cache) const override;

private:
    CGLELandscape& m_landscape;
};

}  // namespace EGL
