/*
 * Files entities by position into a grid of regions, each with one list per access category, and
 * walks those lists for searches. An entity's filed flag keeps it in at most one list: Add sets it
 * through Append, Unfile clears it, and Move does both when the region changes. Beside each list
 * runs an array of facts with the same indices, and moving entities are also kept in a mover list
 * with their targets. Person units are entered in a finer cell index too. CRegionEntityIterator
 * walks one region, and CNearbyEntityIterator chains such walks over the regions within reach of a
 * point.
 */
#include "logic/engine/RegionLists.h"

#include "core/Log.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityPredicate.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/MovingEntity.h"

#include <algorithm>
#include <cmath>

namespace EGL {

namespace {

// One region is 3200 world units wide, so x = 4800 scales to 1.5 and lies in column 1. It has to
// agree with CRegionArray::RegionSize, by which the nearby search turns columns back into
// coordinates.
constexpr float RegionScale = 0.0003125f;
// Filing or removing an entity of this category raises the change counters.
constexpr uint32_t OrnamentalCategory = 6;
// In this category a newcomer equal to an entity already in the region's list is killed.
constexpr uint32_t DuplicateKillCategory = 5;
// The room for moving entities each region starts with (16 KB), so that
// armies crossing into a region seldom make it allocate.
constexpr size_t MinMovers = 1024;
// The room each list's facts start with, but for the person units', which take MinMovers.
constexpr size_t MinFacts = 64;

// The region coordinate of a world coordinate; far values are clamped so
// that they stay off the regions without overflowing.
int32_t RegionCoordOf(float v) {
    // Floor, not truncation: -100 must give region -1, not region 0.
    const float region = std::floor(v * RegionScale);
    // Written as a negated comparison so that NaN ends up here as well, before the cast to an
    // integer.
    if (!(region > -1.0e6f))
        return -1000000;
    return region > 1.0e6f ? 1000000 : static_cast<int32_t>(region);
}

// Gives -1 for a category without a list, which Add and Unfile test for.
int32_t CategoryOf(const CGLEEntity& entity) {
    const int32_t category = entity.GetAccessCategory();
    return category >= 0 && category < CRegion::Categories ? category : -1;
}

// The tolerance is far below the spacing of floats at usual map coordinates, so in practice the
// positions must be equal.
bool SamePlace(const C2DVector& a, const C2DVector& b) {
    return std::fabs(a.x - b.x) <= 1e-10f && std::fabs(a.y - b.y) <= 1e-10f;
}

}  // namespace

bool SwapRemoveAndShrink(std::vector<CGLEEntity*>& list, const CGLEEntity* entity) {
    const auto it = std::find(list.begin(), list.end(), entity);
    if (it == list.end())
        return false;
    SwapRemoveAndShrink(list, it);
    return true;
}

// Fills the gap with the last entry, so the order changes and the iterator must point at an entry
// of the list. Parallel arrays have to repeat the same swap.
void SwapRemoveAndShrink(std::vector<CGLEEntity*>& list, std::vector<CGLEEntity*>::iterator it) {
    *it = list.back();
    list.pop_back();
    // Gives room back only when less than half is used: with a capacity of 64, 31 entries shrink
    // and 32 do not. Lists of 16 or fewer keep their room, which spares small lists repeated
    // allocations.
    if (list.size() >= 17 && list.size() < list.capacity() / 2)
        list.shrink_to_fit();
}

CRegionArray* GetRegionArray() {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    return world ? world->GetRegionArray() : nullptr;
}

void RefreshHasLeftInRegions(const CGLEEntity& entity) {
    if (!entity.IsFiledInRegions())
        return;
    if (CRegionArray* regions = GetRegionArray())
        regions->RefreshHasLeft(entity);
}

int32_t CRegionArray::GetRegionIndexAt(const C2DVector& position) const {
    // RegionCoordOf's region is on the array exactly when the scaled coordinate lies
    // in [0, count) (no NaN), and there it is the truncation.
    const float x = position.x * RegionScale;
    const float y = position.y * RegionScale;
    if (!(x >= 0.0f && y >= 0.0f && x < static_cast<float>(m_perRow) && y < static_cast<float>(m_rows)))
        return -1;
    // Row by row: with 10 regions per row, column 2 of row 3 is index 32.
    return static_cast<int32_t>(x) + static_cast<int32_t>(y) * m_perRow;
}

const CRegion* CRegionArray::GetRegion(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_regions.size() ? &m_regions[static_cast<size_t>(index)]
                                                                       : nullptr;
}

const CRegion* CRegionArray::GetRegion(int32_t column, int32_t row) const {
    // The column needs its own test: with 10 per row, column 10 of row 0 would otherwise become
    // index 10, the first region of row 1.
    if (column < 0 || row < 0 || column >= m_perRow || row >= m_rows)
        return nullptr;
    return GetRegion(column + row * m_perRow);
}

// Both counters rise together, so the array's counter shows that some region changed and the
// region's own shows which.
void CRegionArray::CountChange(CRegion& region) {
    ++region.m_ornamentalItemsUpdateCounter;
    ++m_changeCounter;
}

// Does nothing for an entity that is destroyed, already filed, off the regions or without a valid
// category; it then keeps its flag as it was.
void CRegionArray::Add(CGLEEntity& entity) {
    if (entity.IsDestroyed() || entity.IsFiledInRegions())
        return;
    const int32_t index = GetRegionIndexAt(entity.GetPosition());
    const int32_t category = CategoryOf(entity);
    if (index < 0 || category < 0)
        return;
    Append(entity, index, category);
    CRegion& region = m_regions[static_cast<size_t>(index)];
    const CRegion::EntityList& list = region.m_lists[category];
    if (category == OrnamentalCategory)
        CountChange(region);
    if (category != DuplicateKillCategory)
        return;
    // Map files may hold the same object twice: the newcomer goes.
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        // Append put the newcomer last, and the loop stops one short of it so that it is not
        // compared with itself.
        const CGLEEntity& other = *list[i];
        if (other.GetType() == entity.GetType() && other.GetName() == entity.GetName() &&
            SamePlace(other.GetPosition(), entity.GetPosition())) {
            entity.Kill(false);
            return;
        }
    }
}

// Expects a valid index and category and an entity not yet filed. The facts are pushed together
// with the entity, so entry i of one always describes entry i of the other.
void CRegionArray::Append(CGLEEntity& entity, int32_t index, int32_t category) {
    CRegion& region = m_regions[static_cast<size_t>(index)];
    region.m_lists[category].push_back(&entity);
    region.m_facts[category].push_back({entity.GetPlayer(), entity.GetType()});
    entity.SetFiledInRegions(true);
    if (CMovingEntity* moving = entity.AsMovingEntity()) {
        // Both vectors grow in step, fourfold: a full 1024 becomes 4096.
        if (region.m_movers.size() == region.m_movers.capacity()) {
            const size_t room = std::max<size_t>(MinMovers, 4 * region.m_movers.capacity());
            region.m_movers.reserve(room);
            region.m_moverTargets.reserve(room);
        }
        // The size before the push is the slot the entity is about to get. Remembering it lets
        // RemoveMover and Retarget find the entry without a search.
        moving->SetMoverSlot(index, static_cast<int32_t>(region.m_movers.size()));
        region.m_movers.push_back(moving);
        region.m_moverTargets.push_back(moving->GetTargetPosition());
    }
    // Column and row are recovered from the index, the reverse of GetRegionIndexAt.
    if (category == PersonUnitsCategory)
        m_personCells.Insert(entity, index % m_perRow, index / m_perRow);
}

// Answers false, with nothing changed, when the entity is not in this list. filedAt is the
// position it was filed under, which may differ from its present one after a move.
bool CRegionArray::RemoveFrom(CRegion& region, CGLEEntity& entity, int32_t category, const C2DVector& filedAt) {
    CRegion::EntityList& list = region.m_lists[category];
    const auto it = std::find(list.begin(), list.end(), &entity);
    if (it == list.end())
        return false;
    std::vector<CRegion::CFacts>& facts = region.m_facts[category];
    // Mirrors the swap that SwapRemoveAndShrink does on the list: removing B from A B C D leaves A
    // D C in both. It comes first because that call may invalidate the iterator.
    facts[static_cast<size_t>(it - list.begin())] = facts.back();
    facts.pop_back();
    SwapRemoveAndShrink(list, it);
    if (CMovingEntity* moving = entity.AsMovingEntity())
        RemoveMover(*moving);
    if (category == PersonUnitsCategory)
        m_personCells.Remove(entity, filedAt);
    if (category == static_cast<int32_t>(OrnamentalCategory))
        CountChange(region);
    return true;
}

int32_t CRegionArray::FindMover(const CMovingEntity& entity) const {
    // Slots left from lists since rebuilt name no entry of the entity.
    const int32_t index = entity.GetMoverRegion();
    const int32_t slot = entity.GetMoverSlot();
    if (index < 0 || static_cast<size_t>(index) >= m_regions.size())
        return -1;
    const std::vector<CMovingEntity*>& movers = m_regions[static_cast<size_t>(index)].m_movers;
    // The slot counts only if the entry there is this very entity.
    if (slot < 0 || static_cast<size_t>(slot) >= movers.size() || movers[static_cast<size_t>(slot)] != &entity)
        return -1;
    return slot;
}

void CRegionArray::RemoveMover(CMovingEntity& entity) {
    const int32_t slot = FindMover(entity);
    const int32_t index = entity.GetMoverRegion();
    // Clears the region and slot, so both had to be read before this.
    entity.SetMoverSlot(-1, -1);
    if (slot < 0)
        return;
    CRegion& region = m_regions[static_cast<size_t>(index)];
    const size_t s = static_cast<size_t>(slot);
    region.m_movers[s] = region.m_movers.back();
    region.m_moverTargets[s] = region.m_moverTargets.back();
    region.m_movers.pop_back();
    region.m_moverTargets.pop_back();
    // The last mover has taken the freed place and must learn its new slot: removing slot 2 of 5
    // moves the mover of slot 4 there. If the removed one was itself last, nothing moved.
    if (s < region.m_movers.size())
        region.m_movers[s]->SetMoverSlot(index, slot);
}

// Keeps the copied target in step with the entity's own; an entity without a valid slot is left
// alone.
void CRegionArray::Retarget(const CMovingEntity& entity) {
    if (const int32_t slot = FindMover(entity); slot >= 0)
        m_regions[static_cast<size_t>(entity.GetMoverRegion())].m_moverTargets[static_cast<size_t>(slot)] =
            entity.GetTargetPosition();
}

// Takes the present position as the place of filing, so it belongs before a change of position;
// after one, Move passes the old position instead.
void CRegionArray::Remove(CGLEEntity& entity) {
    Unfile(entity, GetRegionIndexAt(entity.GetPosition()), entity.GetPosition());
}

void CRegionArray::Unfile(CGLEEntity& entity, int32_t index, const C2DVector& filedAt) {
    if (!entity.IsFiledInRegions())
        return;
    // Cleared before the search, so the entity counts as unfiled even if no list holds it. Add in
    // turn refuses an entity whose flag is still set.
    entity.SetFiledInRegions(false);
    const int32_t category = CategoryOf(entity);
    // The usual case looks in a single list; the searches below run only when that fails.
    if (category >= 0 && index >= 0 && RemoveFrom(m_regions[static_cast<size_t>(index)], entity, category, filedAt))
        return;
    // Stops at the first hit, which is enough because an entity is in one list at most.
    const auto removedFromAnyRegion = [&](int32_t listCategory) {
        for (CRegion& region : m_regions) {
            if (RemoveFrom(region, entity, listCategory, filedAt))
                return true;
        }
        return false;
    };
    // Not where its position says, nor perhaps under its type's category: a
    // type read again may have changed that while the entity was filed. No
    // list may keep a pointer to it.
    if (category >= 0 && removedFromAnyRegion(category))
        return;
    for (int32_t other = 0; other < CRegion::Categories; ++other) {
        if (other != category && removedFromAnyRegion(other))
            return;
    }
}

// Expects the entity's position to be the new one already. False means that position is off the
// regions; the entity then stays filed where it was, and the caller has to deal with it.
bool CRegionArray::Move(CGLEEntity& entity, const C2DVector& oldPosition, int32_t accessCategory) {
    if (!entity.IsFiledInRegions())
        return true;
    const int32_t newIndex = GetRegionIndexAt(entity.GetPosition());
    if (newIndex < 0)
        return false;
    const int32_t oldIndex = GetRegionIndexAt(oldPosition);
    // Within one region the lists stay as they are, and only the finer cells of person units
    // depend on the exact position.
    if (oldIndex == newIndex) {
        if (accessCategory == PersonUnitsCategory)
            m_personCells.Move(entity, oldPosition);
        return true;
    }
    // Filed again under its type's category of now, which changes only when
    // the type is read again; until it changes region an entity stays in the
    // list it went into.
    Unfile(entity, oldIndex, oldPosition);
    Add(entity);
    return true;
}

void CRegionArray::Rebuild(int32_t cellsX, int32_t cellsY) {
    CGLEEntityManager* store = GetEntityManager();
    if (store) {
        // Resize drops the lists without touching the entities, so the flags are cleared here;
        // otherwise Add would refuse every entity that had been filed. Slots count from 1.
        for (int32_t s = 1; s <= store->GetHighestUsedSlot(); ++s) {
            if (CGLEEntity* entity = store->GetSlot(s).item)
                entity->SetFiledInRegions(false);
        }
    }
    Resize(cellsX, cellsY);
    if (!store)
        return;
    for (int32_t s = 1; s <= store->GetHighestUsedSlot(); ++s) {
        CGLEEntity* entity = store->GetSlot(s).item;
        if (entity && entity->IsRegistered() && entity->HasValidPosition())
            Add(*entity);
    }
}

void CRegionArray::Resize(int32_t cellsX, int32_t cellsY) {
    // Emptied first so that resize builds each region anew, with no old pointers left.
    m_regions.clear();
    // Rounded up, so a partly covered region at the edge still exists, and sizes of 0 give no
    // regions.
    m_perRow = std::max(0, (cellsX + RegionCells - 1) / RegionCells);
    m_rows = std::max(0, (cellsY + RegionCells - 1) / RegionCells);
    m_regions.resize(static_cast<size_t>(m_perRow) * static_cast<size_t>(m_rows));
    for (CRegion& region : m_regions) {
        region.m_movers.reserve(MinMovers);
        region.m_moverTargets.reserve(MinMovers);
        // The facts are never shrunk: growing them now spares allocations later.
        for (int32_t category = 0; category < CRegion::Categories; ++category)
            region.m_facts[category].reserve(category == PersonUnitsCategory ? MinMovers : MinFacts);
    }
    // Covers whole regions, which can be more cells than were asked for.
    m_personCells.Reset(m_perRow * RegionCells, m_rows * RegionCells);
}

// Closes the gaps left by null entries, moving the facts along and keeping the order: A, null, C
// becomes A, C with the facts of places 0 and 2.
void CRegionArray::CompactAfterLoad() {
    for (CRegion& region : m_regions) {
        for (int32_t category = 0; category < CRegion::Categories; ++category) {
            CRegion::EntityList& list = region.m_lists[category];
            std::vector<CRegion::CFacts>& facts = region.m_facts[category];
            size_t kept = 0;
            for (size_t i = 0; i < list.size(); ++i) {
                if (list[i]) {
                    list[kept] = list[i];
                    facts[kept++] = facts[i];
                }
            }
            list.resize(kept);
            facts.resize(kept);
        }
    }
}

void CRegionArray::DebugOutput() const {
    QN::Log("Region array: %d x %d regions\n", m_perRow, m_rows);
    for (size_t i = 0; i < m_regions.size(); ++i) {
        for (int32_t category = 0; category < CRegion::Categories; ++category) {
            const size_t size = m_regions[i].GetListSize(category);
            if (size > 0)
                QN::Log("  region %zu category %d: %zu entities\n", i, category, size);
        }
    }
}

// CRegionEntityIterator

CRegionEntityIterator::CRegionEntityIterator(int32_t column, int32_t row, uint32_t categoryMask,
                                             const IGLEEntityPredicate* predicate)
    : m_mask(categoryMask), m_predicate(predicate) {
    // Without a world, or with a column and row off the array, the region stays null and Next
    // finds nothing.
    const CRegionArray* regions = GetRegionArray();
    m_region = regions ? regions->GetRegion(column, row) : nullptr;
}

// Continues from the stored category and index, so the list should not change during a walk: a
// removal may move the last entry into a place already passed.
bool CRegionEntityIterator::Next() {
    m_current = nullptr;
    if (!m_region)
        return false;
    for (; m_category < CRegion::Categories; ++m_category, m_index = 0) {
        // Bit n of the mask selects category n, so a mask of 64 visits category 6 alone.
        if ((m_mask & (1u << m_category)) == 0)
            continue;
        const CRegion::EntityList& list = m_region->GetList(m_category);
        while (m_index < list.size()) {
            CGLEEntity* entity = list[m_index++];
            if (entity && (!m_predicate || m_predicate->Test(*entity))) {
                m_current = entity;
                return true;
            }
        }
    }
    return false;
}

// The walk starts again at category 1, so list 0 is not visited.
void CRegionEntityIterator::Reset() {
    m_category = 1;
    m_index = 0;
    m_current = nullptr;
}

// CNearbyEntityIterator

CNearbyEntityIterator* CNearbyEntityIterator::Create(const C2DVector& position, float radius,
                                                     uint32_t categoryMask, const IGLEEntityPredicate* predicate,
                                                     int32_t sector) {
    // Allocated here and kept nowhere, so the caller owns it.
    return new CNearbyEntityIterator(position, radius, categoryMask, predicate, sector);
}

// Collects up front the regions of the 5 x 5 block around the centre that the circle can touch. A
// region outside the block is at least two region widths away, so the search is complete for radii
// up to 6400. The 25 regions and the end mark need 26 places in m_regions.
CNearbyEntityIterator::CNearbyEntityIterator(const C2DVector& position, float radius, uint32_t categoryMask,
                                             const IGLEEntityPredicate* predicate, int32_t sector)
    : m_mask(categoryMask), m_predicate(predicate), m_centre(position), m_radiusSquared(radius * radius),
      m_sector(sector) {
    const CRegionArray* regions = GetRegionArray();
    const int32_t centreColumn = RegionCoordOf(position.x);
    const int32_t centreRow = RegionCoordOf(position.y);
    // A little slack: a region taken too many costs a walk, one missed loses entities.
    const float reach = std::fabs(radius) + 1.0f;
    int32_t count = 0;
    for (int32_t dy = -2; dy <= 2 && regions; ++dy) {
        for (int32_t dx = -2; dx <= 2; ++dx) {
            const int32_t column = centreColumn + dx;
            const int32_t row = centreRow + dy;
            if (!regions->GetRegion(column, row))
                continue;
            // The distance from the centre to the nearest point of the region.
            const float low[2] = {static_cast<float>(column) * CRegionArray::RegionSize,
                                  static_cast<float>(row) * CRegionArray::RegionSize};
            // Zero inside the region's span, otherwise the gap to its nearer edge: for a span of
            // 3200 to 6400, x = 3000 gives 200 and x = 6500 gives 100.
            const float ex = std::max({low[0] - position.x, 0.0f, position.x - (low[0] + CRegionArray::RegionSize)});
            const float ey = std::max({low[1] - position.y, 0.0f, position.y - (low[1] + CRegionArray::RegionSize)});
            if (ex * ex + ey * ey <= reach * reach)
                m_regions[count++] = {column, row};
        }
    }
    // Column -1 marks the end for GetRegionCount and Next; regions stored above have columns from
    // 0 up.
    m_regions[count] = {-1, -1};
}

CNearbyEntityIterator::~CNearbyEntityIterator() {
}

int32_t CNearbyEntityIterator::GetRegionCount() const {
    int32_t count = 0;
    while (m_regions[count].column != -1)
        ++count;
    return count;
}

// Opens one region at a time and returns on each match, so the next call goes on in the same
// region. After a false answer m_current may still hold the last match, but m_found is false.
bool CNearbyEntityIterator::Next() {
    m_found = false;
    for (;;) {
        while (m_regionIterator && m_regionIterator->Next()) {
            CGLEEntity* entity = m_regionIterator->Current();
            // Sector 0 accepts entities of all sectors.
            if (m_sector != 0 && entity->GetSector() != m_sector)
                continue;
            // Squared distances spare the root, and an entity exactly on the circle counts as
            // inside.
            if (entity->GetPosition().DistanceSquared(m_centre) > m_radiusSquared)
                continue;
            if (m_predicate && !m_predicate->Test(*entity))
                continue;
            m_current = entity;
            m_found = true;
            return true;
        }
        m_regionIterator.reset();
        // Once on the end mark the index stays there, so further calls keep answering false. A
        // negative index means that no region has been opened yet.
        if (m_index >= 0 && m_regions[m_index].column == -1)
            return false;
        ++m_index;
        if (m_regions[m_index].column == -1)
            return false;
        // The predicate is not handed on, because it is tested above after the sector and distance
        // tests.
        m_regionIterator.emplace(m_regions[m_index].column, m_regions[m_index].row, m_mask, nullptr);
    }
}

}  // namespace EGL
