#include "logic/engine/LandscapeLink.h"

#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/MovingTargetCache.h"
#include "logic/engine/RegionLists.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

namespace EGL {

namespace {

void ToLandscapeRects(const CGLEEntityProps& props, std::vector<CLandscapeRect>& rects) {
    rects.clear();
    rects.reserve(props.blockingArea.size());
    for (const CBlockingRect& rect : props.blockingArea)
        rects.push_back({rect.low, rect.high});
}

// Calls f on every filed entity of the store, in slot order. The highest
// slot is read at every step, so entities made meanwhile are met too.
template <class F>
void ForEachFiledEntity(F&& f) {
    CGLEEntityManager* store = GetEntityManager();
    if (!store)
        return;
    for (int32_t s = 1; s <= store->GetHighestUsedSlot(); ++s) {
        CGLEEntity* entity = store->GetSlot(s).item;
        if (entity && entity->IsRegistered() && !entity->IsDestroyed() && entity->HasValidPosition())
            f(*entity);
    }
}

// The region lists answer searches once a map sized them, within the radius
// their nearby search covers; else the store is walked.
bool UseRegions(float radius) {
    const CRegionArray* regions = GetRegionArray();
    return regions && regions->GetRegionsPerRow() > 0 && radius <= 2.0f * CRegionArray::RegionSize;
}

// Calls f on the filed entities within the radius, of every access category
// (0 too, which the region iterators leave out), until it answers false;
// collected first, as f may change the lists.
template <class F>
void ForEachNearby(const C2DVector& centre, float radius, F&& f) {
    const CRegionArray& regions = *GetRegionArray();
    const float radiusSquared = radius * radius;
    const int32_t reach = static_cast<int32_t>(std::ceil(radius / CRegionArray::RegionSize));
    const int32_t col = static_cast<int32_t>(std::clamp(std::floor(centre.x / CRegionArray::RegionSize), -1e6f, 1e6f));
    const int32_t row = static_cast<int32_t>(std::clamp(std::floor(centre.y / CRegionArray::RegionSize), -1e6f, 1e6f));
    std::vector<CGLEEntity*> found;
    for (int32_t r = row - reach; r <= row + reach; ++r) {
        for (int32_t c = col - reach; c <= col + reach; ++c) {
            const CRegion* region = regions.GetRegion(c, r);
            for (int32_t category = 0; region && category < CRegion::Categories; ++category) {
                for (CGLEEntity* entity : region->GetList(category)) {
                    if (entity->GetPosition().DistanceSquared(centre) <= radiusSquared)
                        found.push_back(entity);
                }
            }
        }
    }
    for (CGLEEntity* entity : found) {
        if (!f(*entity))
            return;
    }
}

// True when some point of region (column, row) lies within the radius of the
// centre. An entity is filed in the region under its position, so a region
// beyond the radius holds none within it; one unit of slack covers rounding.
bool RegionReaches(int32_t column, int32_t row, const C2DVector& centre, float radius) {
    const float lowX = static_cast<float>(column) * CRegionArray::RegionSize;
    const float lowY = static_cast<float>(row) * CRegionArray::RegionSize;
    const float dx = std::max({lowX - centre.x, 0.0f, centre.x - (lowX + CRegionArray::RegionSize)});
    const float dy = std::max({lowY - centre.y, 0.0f, centre.y - (lowY + CRegionArray::RegionSize)});
    const float reach = radius + 1.0f;
    return dx * dx + dy * dy <= reach * reach;
}

// The column or row of the region under a world coordinate, as the walks around a point count them.
int32_t NearbyRegionOf(float v) {
    return static_cast<int32_t>(std::clamp(std::floor(v / CRegionArray::RegionSize), -1e6f, 1e6f));
}

// How many regions each way a walk of the radius looks.
int32_t RegionReach(float radius) {
    return static_cast<int32_t>(std::ceil(radius / CRegionArray::RegionSize));
}

// True when `visit(region, column, row)` holds for a region (column, row) that
// reaches within the radius of the centre, visited row by row.
template <class Visit>
bool AnyRegionInReach(const C2DVector& centre, float radius, Visit&& visit) {
    const CRegionArray& regions = *GetRegionArray();
    const int32_t reach = RegionReach(radius);
    const int32_t col = NearbyRegionOf(centre.x);
    const int32_t row = NearbyRegionOf(centre.y);
    for (int32_t r = row - reach; r <= row + reach; ++r) {
        for (int32_t c = col - reach; c <= col + reach; ++c) {
            const CRegion* region = regions.GetRegion(c, r);
            if (region && RegionReaches(c, r, centre, radius) && visit(*region, c, r))
                return true;
        }
    }
    return false;
}

// True when `test(entity, target, column, row)` holds for a moving entity
// filed in a region (column, row) that reaches within the radius of the
// centre; the test checks the distances itself. The regions keep each
// mover's target, so an entity whose target is far is not read.
template <class Test>
bool AnyMoverInReach(const C2DVector& centre, float radius, Test&& test) {
    return AnyRegionInReach(centre, radius, [&](const CRegion& region, int32_t column, int32_t row) {
        const std::vector<CMovingEntity*>& movers = region.GetMovers();
        const std::vector<C2DVector>& targets = region.GetMoverTargets();
        for (size_t i = 0; i < movers.size(); ++i) {
            if (test(movers[i], targets[i], column, row))
                return true;
        }
        return false;
    });
}

constexpr float MovingTargetRangeSquared = CLandscapeLink::MovingTargetRange * CLandscapeLink::MovingTargetRange;

// True when the moving entity standing at `position`, filed in region
// (column, row) and heading for `target`, counts for the point: the region
// walk around the point reaches it and both distances are within range.
bool IsTargetNear(const C2DVector& position, const C2DVector& target, int32_t column, int32_t row,
                  const C2DVector& point, float radiusSquared) {
    if (!(target.DistanceSquared(point) < radiusSquared) ||
        !(position.DistanceSquared(point) <= MovingTargetRangeSquared))
        return false;
    const int32_t reach = RegionReach(CLandscapeLink::MovingTargetRange);
    return std::abs(column - NearbyRegionOf(point.x)) <= reach && std::abs(row - NearbyRegionOf(point.y)) <= reach &&
           RegionReaches(column, row, point, CLandscapeLink::MovingTargetRange);
}

// The walk that gathers the cache looks this far: every entity and target
// any point the cache covers may meet, and a unit of slack for rounding.
constexpr float GatherRange = CLandscapeLink::MovingTargetRange + CMovingTargetCache::Reach + 2.0f;

static_assert(sizeof(C2DVector) == 8 && offsetof(C2DVector, y) == 4);

// The first target from `from` on that is not farther from the centre than
// the range (!(target.DistanceSquared(centre) > rangeSquared), so NaN too),
// or the count; four targets a step.
size_t NextMoverNear(const std::vector<C2DVector>& targets, size_t from, const C2DVector& centre,
                     float rangeSquared) {
    const size_t count = targets.size();
    const C2DVector* t = targets.data();
    const __m128 c = _mm_setr_ps(centre.x, centre.y, centre.x, centre.y);
    const __m128 limit = _mm_set1_ps(rangeSquared);
    // Two targets as (x, y, x, y).
    const auto pair = [t](size_t k) { return _mm_loadu_ps(reinterpret_cast<const float*>(t + k)); };
    size_t i = from;
    for (; i + 4 <= count; i += 4) {
        const __m128 d01 = _mm_sub_ps(pair(i), c);
        const __m128 d23 = _mm_sub_ps(pair(i + 2), c);
        const __m128 s01 = _mm_mul_ps(d01, d01);
        const __m128 s23 = _mm_mul_ps(d23, d23);
        const __m128 xs = _mm_shuffle_ps(s01, s23, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 ys = _mm_shuffle_ps(s01, s23, _MM_SHUFFLE(3, 1, 3, 1));
        if (const int near = _mm_movemask_ps(_mm_cmpngt_ps(_mm_add_ps(xs, ys), limit)); near != 0)
            return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(near)));
    }
    for (; i < count; ++i) {
        if (!(t[i].DistanceSquared(centre) > rangeSquared))
            return i;
    }
    return count;
}

// Fills the cache with the moving entities other than `except` that a point
// within its reach of centre may count (see IsTargetNear).
void GatherMovingTargets(const C2DVector& centre, float radius, const CGLEEntity* except, CMovingTargetCache& cache) {
    const float targetRange = radius + CMovingTargetCache::Reach + 2.0f;
    const float targetRangeSquared = targetRange * targetRange;
    cache.Begin(centre);
    AnyRegionInReach(centre, GatherRange, [&](const CRegion& region, int32_t column, int32_t row) {
        const std::vector<C2DVector>& targets = region.GetMoverTargets();
        for (size_t i = NextMoverNear(targets, 0, centre, targetRangeSquared); i < targets.size();
             i = NextMoverNear(targets, i + 1, centre, targetRangeSquared)) {
            // Where it stands is not read here (mostly a miss): IsTargetNear reads
            // it for the few points its target is near.
            const CGLEEntity* entity = region.GetMovers()[i];
            if (entity == except)
                continue;
            // A full cache ends the walk; the search then asks point by point.
            if (!cache.Add({entity, targets[i], column, row}))
                return true;
        }
        return false;
    });
}

// The first entry of the cache from `from` on whose target lies nearer to the
// point than the radius (target.DistanceSquared(point) < radiusSquared, the
// same operations four at a time), or the count.
int32_t NextTargetNear(const CMovingTargetCache& cache, const C2DVector& point, float radiusSquared, int32_t from) {
    const int32_t count = cache.GetCount();
    const float* xs = cache.GetTargetsX();
    const float* ys = cache.GetTargetsY();
    const auto near = [&](int32_t k) {
        const float dx = xs[k] - point.x;
        const float dy = ys[k] - point.y;
        return dx * dx + dy * dy < radiusSquared;
    };
    int32_t i = from;
    for (; i % 4 != 0 && i < count; ++i) {
        if (near(i))
            return i;
    }
    const __m128 px = _mm_set1_ps(point.x);
    const __m128 py = _mm_set1_ps(point.y);
    const __m128 limit = _mm_set1_ps(radiusSquared);
    for (; i + 4 <= count; i += 4) {
        const __m128 dx = _mm_sub_ps(_mm_load_ps(xs + i), px);
        const __m128 dy = _mm_sub_ps(_mm_load_ps(ys + i), py);
        const __m128 distance = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
        if (const int hits = _mm_movemask_ps(_mm_cmplt_ps(distance, limit)); hits != 0)
            return i + std::countr_zero(static_cast<unsigned>(hits));
    }
    for (; i < count; ++i) {
        if (near(i))
            return i;
    }
    return count;
}

// The region coordinate of a world coordinate: 3200 world units a region.
int32_t RegionOf(float v) {
    const float region = std::floor(v * 0.0003125f);
    return region > 1.0e6f ? 1000000 : static_cast<int32_t>(region);
}

}  // namespace

CLandscapeLink::CLandscapeLink(CGLELandscape& landscape) : m_landscape(landscape) {
    m_landscape.SetEntities(this);
    SetEntityLandscape(this);
}

CLandscapeLink::~CLandscapeLink() {
    m_landscape.SetEntities(nullptr);
    // A test or tool may have put another landscape in place meanwhile.
    if (&GetEntityLandscape() == this)
        SetEntityLandscape(nullptr);
}

// What entities ask of the landscape.

void CLandscapeLink::SetTypeBlocking(const CGLEEntityProps& props, const C2DVector& position, float orientation,
                                     bool block) {
    if (props.numBlockedPoints < 1) {
        if (props.blockingArea.empty())
            return;
        std::vector<CLandscapeRect> rects;
        ToLandscapeRects(props, rects);
        if (block)
            m_landscape.SetBlockingRects(position, rects, orientation, CGrid::Blocked);
        else
            m_landscape.ClearBlockingRects(position, rects, orientation, CGrid::Blocked);
        return;
    }
    for (const C2DVector& point : m_landscape.GetBlockedPoints(position, props.numBlockedPoints)) {
        if (block)
            m_landscape.SetCellBlockingAt(point, CGrid::Blocked);
        else
            m_landscape.ClearCellBlockingAt(point, CGrid::Blocked);
    }
}

bool CLandscapeLink::IsBlockedForWalking(const C2DVector& position) const {
    return m_landscape.IsPositionBlocked(position, CGrid::Blocked);
}

bool CLandscapeLink::IsUnderWater(const C2DVector& position) const {
    // Most maps have no water at all.
    if (!m_landscape.MayHaveCellBelowWater())
        return false;
    const CIntPosition cell = m_landscape.ToCellNearest(position);
    return m_landscape.IsBelowWater(cell.x, cell.y);
}

int32_t CLandscapeLink::GetSector(const C2DVector& position) const {
    return static_cast<int32_t>(m_landscape.GetSectorAt(position));
}

float CLandscapeLink::GetTerrainHeight(int32_t cellX, int32_t cellY) const {
    return static_cast<float>(
        m_landscape.GetTerrainHeightAt({static_cast<float>(cellX) * 100.0f, static_cast<float>(cellY) * 100.0f}));
}

C2DVector CLandscapeLink::SnapAndClamp(int32_t numBlockedPoints, const C2DVector& position, float tolerance) const {
    return m_landscape.SnapAndClamp(numBlockedPoints, position, tolerance);
}

// What the landscape asks of the entities.

bool CLandscapeLink::GetTypeBlocking(uint32_t entityType, int32_t& numBlockedPoints,
                                     std::vector<CLandscapeRect>& blockingArea) const {
    const CGLEEntityProps* props = GetEntityTypeProps(entityType);
    if (!props)
        return false;
    numBlockedPoints = props->numBlockedPoints;
    ToLandscapeRects(*props, blockingArea);
    return true;
}

void CLandscapeLink::ReapplyAllBlocking() {
    // Every entity of the store, also those without a valid position.
    CGLEEntityManager* store = GetEntityManager();
    if (!store)
        return;
    for (int32_t s = 1; s <= store->GetHighestUsedSlot(); ++s) {
        CGLEEntity* entity = store->GetSlot(s).item;
        if (entity && entity->IsRegistered())
            entity->ReapplyBlocking();
    }
}

void CLandscapeLink::ReapplyBlockingAround(const C2DVector& pos, float radius) {
    if (UseRegions(radius)) {
        ForEachNearby(pos, radius, [](CGLEEntity& entity) {
            entity.ReapplyBlocking();
            return true;
        });
        return;
    }
    const float radiusSquared = radius * radius;
    ForEachFiledEntity([&](CGLEEntity& entity) {
        if (entity.GetPosition().DistanceSquared(pos) <= radiusSquared)
            entity.ReapplyBlocking();
    });
}

void CLandscapeLink::ReapplyBlockingInRegions(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY,
                                              uint32_t accessCategoryMask) {
    // The partial strip of regions at the map's far edges counts as well.
    const int32_t col0 = std::max(fromX / RegionCells - 1, 0);
    const int32_t col1 = toX / RegionCells + 1;
    const int32_t row0 = std::max(fromY / RegionCells - 1, 0);
    const int32_t row1 = toY / RegionCells + 1;
    if (const CRegionArray* regions = GetRegionArray(); regions && regions->GetRegionsPerRow() > 0) {
        // Collected first: no list may change under the walk.
        std::vector<CGLEEntity*> found;
        for (int32_t row = row0; row < std::min(row1, regions->GetRows()); ++row) {
            for (int32_t col = col0; col < std::min(col1, regions->GetRegionsPerRow()); ++col) {
                CRegionEntityIterator it(col, row, accessCategoryMask);
                while (it.Next())
                    found.push_back(it.Current());
            }
        }
        for (CGLEEntity* entity : found)
            entity->ReapplyBlocking();
        return;
    }
    const C2DVector worldSize = m_landscape.GetWorldSize();
    ForEachFiledEntity([&](CGLEEntity& entity) {
        const int32_t category = entity.GetAccessCategory();
        if (category < 1 || category > 6 || (accessCategoryMask & (1u << category)) == 0)
            return;
        const C2DVector& p = entity.GetPosition();
        if (!(p.x >= 0.0f && p.y >= 0.0f && p.x <= worldSize.x && p.y <= worldSize.y))
            return;
        const int32_t col = RegionOf(p.x);
        const int32_t row = RegionOf(p.y);
        if (col >= col0 && col < col1 && row >= row0 && row < row1)
            entity.ReapplyBlocking();
    });
}

bool CLandscapeLink::IsMovingTargetNear(const C2DVector& point, float radiusSquared,
                                        const CGLEEntity* except) const {
    bool near = false;
    if (UseRegions(MovingTargetRange)) {
        return AnyMoverInReach(point, MovingTargetRange,
                               [&](const CGLEEntity* entity, const C2DVector& target, int32_t, int32_t) {
            return target.DistanceSquared(point) < radiusSquared && entity != except &&
                   entity->GetPosition().DistanceSquared(point) <= MovingTargetRangeSquared;
        });
    }
    ForEachFiledEntity([&](CGLEEntity& entity) {
        if (near || &entity == except || entity.GetPosition().DistanceSquared(point) > MovingTargetRangeSquared)
            return;
        const CMovingEntity* moving = entity.AsMovingEntity();
        near = moving && moving->GetTargetPosition().DistanceSquared(point) < radiusSquared;
    });
    return near;
}

bool CLandscapeLink::IsMovingTargetNearCached(const C2DVector& point, float radiusSquared, const CGLEEntity* except,
                                              CMovingTargetCache& cache) const {
    if (!UseRegions(GatherRange))
        return IsMovingTargetNear(point, radiusSquared, except);
    if (!cache.IsGathered())
        GatherMovingTargets(point, std::sqrt(radiusSquared), except, cache);
    if (!cache.IsUsable() || !cache.Covers(point))
        return IsMovingTargetNear(point, radiusSquared, except);
    // Most entries head far from the point: only those whose target is near are tested in full.
    const int32_t count = cache.GetCount();
    for (int32_t i = NextTargetNear(cache, point, radiusSquared, 0); i < count;
         i = NextTargetNear(cache, point, radiusSquared, i + 1)) {
        const CMovingTargetCache::CEntry& entry = cache[i];
        if (IsTargetNear(entry.entity->GetPosition(), entry.target, entry.column, entry.row, point, radiusSquared))
            return true;
    }
    return false;
}

}  // namespace EGL
