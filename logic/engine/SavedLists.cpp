// What a saved game's reading needs of the stores and lists: behaviours
// attached after the read, the region lists and effect blocks as ids.
#include "logic/engine/Effect.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/RegionLists.h"

#include <vector>

namespace EGL {

// Slots count from 1 and may be empty. The upper bound is read again on each pass, so a slot that
// comes into use above it during the walk is visited too.
void CGLEEntityManager::AttachAllBehaviors() {
    for (int32_t s = 1; s <= GetHighestUsedSlot(); ++s) {
        if (CGLEEntity* entity = GetSlot(s).item)
            entity->AttachBehaviors();
    }
}

// Keeps one element per region and the order inside each list, because ImportIds matches regions
// by index and files in the saved order. A null entry is written as id 0.
void CRegionArray::ExportIds(std::vector<CRegionIdLists>& out) const {
    out.assign(m_regions.size(), CRegionIdLists{});
    for (size_t r = 0; r < m_regions.size(); ++r) {
        for (int32_t category = 0; category < CRegion::Categories; ++category) {
            for (const CGLEEntity* entity : m_regions[r].m_lists[category])
                out[r].ids[category].push_back(entity ? entity->GetID() : 0);
        }
        out[r].ornamentalItemsUpdateCounter = m_regions[r].m_ornamentalItemsUpdateCounter;
    }
}

// Restores in two passes: first the saved ids in their order, then a sweep over the store for
// entities the lists missed. The filed flags are cleared before either pass because they mark what
// has already been placed; a stale flag would keep its entity out of both.
void CRegionArray::ImportIds(int32_t cellsX, int32_t cellsY, const std::vector<CRegionIdLists>& saved) {
    CGLEEntityManager* store = GetEntityManager();
    if (store) {
        for (int32_t s = 1; s <= store->GetHighestUsedSlot(); ++s) {
            if (CGLEEntity* entity = store->GetSlot(s).item)
                entity->SetFiledInRegions(false);
        }
    }
    Resize(cellsX, cellsY);
    if (!store)
        return;
    // The saved data may hold more or fewer regions than this map; only indices present in both
    // are read.
    const size_t count = std::min(saved.size(), m_regions.size());
    for (size_t r = 0; r < count; ++r) {
        CRegion& region = m_regions[r];
        region.m_ornamentalItemsUpdateCounter = saved[r].ornamentalItemsUpdateCounter;
        for (int32_t category = 0; category < CRegion::Categories; ++category) {
            for (uint32_t id : saved[r].ids[category]) {
                CGLEEntity* entity = store->GetEntity(id);
                // Position and category are checked against the entity as it is now, so a saved id
                // cannot put it in a list where a later removal would not look first.
                if (!entity || entity->IsFiledInRegions() || !entity->IsRegistered() || !entity->HasValidPosition() ||
                    entity->GetAccessCategory() != category ||
                    GetRegionIndexAt(entity->GetPosition()) != static_cast<int32_t>(r))
                    continue;
                Append(*entity, static_cast<int32_t>(r), category);
            }
        }
    }
    // Add finds region and category itself and may kill a category 5 duplicate, so it runs once
    // the saved entities are in place.
    for (int32_t s = 1; s <= store->GetHighestUsedSlot(); ++s) {
        CGLEEntity* entity = store->GetSlot(s).item;
        if (entity && !entity->IsFiledInRegions() && entity->IsRegistered() && entity->HasValidPosition())
            Add(*entity);
    }
}

void CEffectBlockLists::ExportIds(std::vector<std::vector<uint32_t>>& out) const {
    out.assign(m_blocks.size(), {});
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        for (const CEffect* effect : m_blocks[b])
            out[b].push_back(effect ? effect->GetID() : 0);
    }
}

void CEffectBlockLists::ImportIds(int32_t cellsX, int32_t cellsY, const std::vector<std::vector<uint32_t>>& saved) {
    m_blocks.clear();
    // Rounds up so that a partial strip gets a block: 32 cells give 1, 33 give 2. A negative size
    // ends as 0.
    m_perRow = std::max(0, (cellsX + 31) / 32);
    m_rows = std::max(0, (cellsY + 31) / 32);
    m_blocks.resize(static_cast<size_t>(m_perRow) * static_cast<size_t>(m_rows));
    const CGLEEffectManager* store = GetEffectManager();
    if (!store)
        return;
    // Slot numbers already placed, so that a repeated id is placed once.
    std::vector<bool> placed(static_cast<size_t>(store->GetHighestUsedSlot()) + 1, false);
    const size_t count = std::min(saved.size(), m_blocks.size());
    for (size_t b = 0; b < count; ++b) {
        for (uint32_t id : saved[b]) {
            CEffect* effect = store->Get(id);
            // The slot part of the id indexes `placed`, which has one element more than the
            // highest slot since slots start at 1. The bound is tested before the element is read.
            const size_t slot = id & ItemId::SlotMask;
            if (!effect || slot >= placed.size() || placed[slot] ||
                GetBlockIndexAt(effect->GetPosition()) != static_cast<int32_t>(b))
                continue;
            m_blocks[b].push_back(effect);
            placed[slot] = true;
        }
    }
    // Effects that no saved block placed, or whose saved block no longer matches their position,
    // are filed here.
    for (int32_t s = 1; s <= store->GetHighestUsedSlot(); ++s) {
        CEffect* effect = store->GetSlot(s).item;
        if (effect && !placed[static_cast<size_t>(s)])
            Add(*effect);
    }
}

}  // namespace EGL
