#pragma once

#include "logic/engine/GridCellLists.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace EGL {

class CGLEEntity;
class CMovingEntity;
class IGLEEntityPredicate;

// One region of 32 x 32 cells: one entity list per access category 0-6 and
// the change counter of its ornamental (category 6) entities.
class CRegion {
public:
    static constexpr int32_t Categories = 7;
    using EntityList = std::vector<CGLEEntity*>;
    // The player and type of a list's entity, kept beside it in the list's
    // order so that searches pass most entries over without reading the
    // entity. Both are fixed while an entity is filed: another player means
    // another entity.
    struct CFacts {
        int32_t player;
        uint32_t type;
    };

    size_t GetListSize(int32_t category) const { return m_lists[category].size(); }
    EntityList::const_iterator GetListBegin(int32_t category) const { return m_lists[category].begin(); }
    EntityList::const_iterator GetListEnd(int32_t category) const { return m_lists[category].end(); }
    const EntityList& GetList(int32_t category) const { return m_lists[category]; }
    // The facts of the list's entities, index by index.
    const std::vector<CFacts>& GetFacts(int32_t category) const { return m_facts[category]; }
    uint32_t GetOrnamentalItemsUpdateCounter() const { return m_ornamentalItemsUpdateCounter; }
    // The moving entities of all lists, in no particular order, and at the same
    // indices their targets, kept as the targets change: target searches walk
    // the targets alone and read an entity only when its target is near.
    const std::vector<CMovingEntity*>& GetMovers() const { return m_movers; }
    const std::vector<C2DVector>& GetMoverTargets() const { return m_moverTargets; }

private:
    friend class CRegionArray;
    EntityList m_lists[Categories];
    // Roomy from the start and never shrunk, so that they seldom allocate where the list does not.
    std::vector<CFacts> m_facts[Categories];
    std::vector<CMovingEntity*> m_movers;
    std::vector<C2DVector> m_moverTargets;
    uint32_t m_ornamentalItemsUpdateCounter = 0;
};

// The saved form of one region: the entity ids of each list and its counter.
struct CRegionIdLists {
    std::vector<uint32_t> ids[7];
    uint32_t ornamentalItemsUpdateCounter = 0;
};

// The world's region lists: the map cut into regions of 3200 x 3200 world
// units, row by row, each entity filed in the list of its access category in
// the region of its position. The entity's filed flag says whether it is in
// a list. Removal swaps the last element into the gap, so a list's order
// changes and no walk may outlive a change. Empty (no regions) until Rebuild.
class CRegionArray {
public:
    static constexpr float RegionSize = 3200.0f;
    static constexpr int32_t RegionCells = 32;
    // The category whose entities are also filed by cell.
    static constexpr int32_t PersonUnitsCategory = 1;

    // The region index of a position; -1 off the regions.
    int32_t GetRegionIndexAt(const C2DVector& position) const;
    // Null for an index off the regions.
    const CRegion* GetRegion(int32_t index) const;
    const CRegion* GetRegion(int32_t column, int32_t row) const;
    int32_t GetRegionsPerRow() const { return m_perRow; }
    int32_t GetRows() const { return m_rows; }
    // The entities of the person units' lists, filed by cell as well.
    const CGridCellLists& GetPersonCells() const { return m_personCells; }
    // Raised with every change counter of a region (the region information reads it).
    uint32_t GetChangeCounter() const { return m_changeCounter; }

    // Files a live entity at its position. A second ornament-like entity
    // (category 5) of the same name, type and position is killed at once.
    void Add(CGLEEntity& entity);
    void Remove(CGLEEntity& entity);
    // After the entity's position changed from oldPosition: false when the new
    // position lies in no region (the caller puts it back and kills it).
    // `accessCategory` is the entity's GetAccessCategory, which the caller has at hand.
    bool Move(CGLEEntity& entity, const C2DVector& oldPosition, int32_t accessCategory);
    // After the target of a filed moving entity changed.
    void Retarget(const CMovingEntity& entity);
    // As RefreshHasLeftInRegions, for a filed entity.
    void RefreshHasLeft(const CGLEEntity& entity) { m_personCells.Refresh(entity); }
    // Sizes the regions to a map of the given cells (the partial strip at the
    // far edges makes a region too) and files every filed entity of the store.
    void Rebuild(int32_t cellsX, int32_t cellsY);
    // Drops entries of loaded lists that refer to no entity.
    void CompactAfterLoad();
    // The ids of every list, region by region (saving).
    void ExportIds(std::vector<CRegionIdLists>& out) const;
    // Sizes the regions as Rebuild does and files the saved ids in their saved
    // order: ids that name no live entity, entities of another category or
    // region, and repeats are skipped; entities the lists missed are filed after.
    void ImportIds(int32_t cellsX, int32_t cellsY, const std::vector<CRegionIdLists>& saved);
    // Logs the size of every non-empty list.
    void DebugOutput() const;

private:
    // `filedAt` is the position the entity was filed at.
    bool RemoveFrom(CRegion& region, CGLEEntity& entity, int32_t category, const C2DVector& filedAt);
    // Takes a filed entity out of its list, looked for first in the region of the index.
    void Unfile(CGLEEntity& entity, int32_t index, const C2DVector& filedAt);
    void CountChange(CRegion& region);
    // Sizes the regions (and their cells) to a map of the given cells, all empty.
    void Resize(int32_t cellsX, int32_t cellsY);
    // Pushes a filed entity onto its list (and cell list).
    void Append(CGLEEntity& entity, int32_t index, int32_t category);
    // The slot of the entity's mover entry in its region, -1 when it has none in this array.
    int32_t FindMover(const CMovingEntity& entity) const;
    void RemoveMover(CMovingEntity& entity);

    std::vector<CRegion> m_regions;
    CGridCellLists m_personCells;
    int32_t m_perRow = 0;
    int32_t m_rows = 0;
    uint32_t m_changeCounter = 0;
};

// Swaps the entity with the last element and drops it; a list of 17 or more
// that then uses less than half its capacity is shrunk. False when absent.
bool SwapRemoveAndShrink(std::vector<CGLEEntity*>& list, const CGLEEntity* entity);
// The same for the element at `it`.
void SwapRemoveAndShrink(std::vector<CGLEEntity*>& list, std::vector<CGLEEntity*>::iterator it);

// The region lists of the current world; null without a world.
CRegionArray* GetRegionArray();

// After a change to what the entity's HasLeftStartPosition reads besides its
// position (turn start, movement behaviour, suspension): the person units'
// cell lists keep its answer.
void RefreshHasLeftInRegions(const CGLEEntity& entity);

// The entities of one region, for each access category 1 to 6 whose bit is
// set in the mask (bit 0 does nothing), that pass the predicate (not owned).
class CRegionEntityIterator {
public:
    CRegionEntityIterator(int32_t column, int32_t row, uint32_t categoryMask,
                          const IGLEEntityPredicate* predicate = nullptr);
    bool Next();
    void Reset();
    // Null before the first Next and at the end.
    CGLEEntity* Current() const { return m_current; }

private:
    const CRegion* m_region;
    uint32_t m_mask;
    const IGLEEntityPredicate* m_predicate;
    int32_t m_category = 1;
    size_t m_index = 0;
    CGLEEntity* m_current = nullptr;
};

// The filed entities within a radius of a position, through the regions of
// the 5 x 5 neighbourhood of the position's region that the circle reaches
// (so radii up to 6400 world units are covered). Optional filters: an access
// category mask, a predicate (not owned) and a sector (0: any).
class CNearbyEntityIterator {
public:
    static constexpr int32_t MaxRegions = 25;

    static CNearbyEntityIterator* Create(const C2DVector& position, float radius, uint32_t categoryMask,
                                         const IGLEEntityPredicate* predicate, int32_t sector);
    static void Destroy(CNearbyEntityIterator* iterator) { delete iterator; }

    CNearbyEntityIterator(const C2DVector& position, float radius, uint32_t categoryMask,
                          const IGLEEntityPredicate* predicate, int32_t sector);
    ~CNearbyEntityIterator();
    CNearbyEntityIterator(const CNearbyEntityIterator&) = delete;
    CNearbyEntityIterator& operator=(const CNearbyEntityIterator&) = delete;

    bool Next();
    CGLEEntity* Current() const { return m_found ? m_current : nullptr; }
    // The number of regions the search visits.
    int32_t GetRegionCount() const;

private:
    struct CRegionCoord {
        int32_t column;
        int32_t row;
    };

    // The walk of the current region, held in place: a search allocates nothing.
    std::optional<CRegionEntityIterator> m_regionIterator;
    CRegionCoord m_regions[MaxRegions + 1];
    int32_t m_index = -1;
    uint32_t m_mask;
    const IGLEEntityPredicate* m_predicate;
    bool m_found = false;
    C2DVector m_centre;
    float m_radiusSquared;
    int32_t m_sector;
    CGLEEntity* m_current = nullptr;
};

}  // namespace EGL
