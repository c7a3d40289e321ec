#include "logic/engine/NearbyPersonUnits.h"

#include "logic/engine/Entity.h"
#include "logic/engine/EntityPredicate.h"
#include "logic/engine/GridCellLists.h"
#include "logic/engine/RegionLists.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace EGL {

namespace {

constexpr float MaxCellRadius = 1000.0f;
// Beyond this a cell or region number would not fit: such searches take the iterator.
constexpr float MaxCoordinate = 1.0e8f;
constexpr int32_t Category = CRegionArray::PersonUnitsCategory;
constexpr size_t Unplaced = std::numeric_limits<size_t>::max();

// A find with its region (row by row, the order the iterator visits them) and its place in the region's list.
struct SFind {
    CGLEEntity* entity;
    int32_t region;
    size_t listIndex;
};
using CFinds = boost::container::small_vector<SFind, 64>;

// As the region lists file a coordinate.
int32_t RegionCoordOf(float v) {
    const float region = std::floor(v * 0.0003125f);
    if (!(region > -1.0e6f))
        return -1000000;
    return region > 1.0e6f ? 1000000 : static_cast<int32_t>(region);
}

// The iterator's choice of regions: those of the 5 x 5 around the centre's that the circle reaches.
class CVisitedRegions {
public:
    CVisitedRegions(const C2DVector& centre, float reach)
        : m_centre(centre), m_reach(reach), m_column(RegionCoordOf(centre.x)), m_row(RegionCoordOf(centre.y)) {}

    bool Contains(int32_t column, int32_t row) const {
        if (std::abs(column - m_column) > 2 || std::abs(row - m_row) > 2)
            return false;
        const float size = CRegionArray::RegionSize;
        const float low[2] = {static_cast<float>(column) * size, static_cast<float>(row) * size};
        const float ex = std::max({low[0] - m_centre.x, 0.0f, m_centre.x - (low[0] + size)});
        const float ey = std::max({low[1] - m_centre.y, 0.0f, m_centre.y - (low[1] + size)});
        return ex * ex + ey * ey <= m_reach * m_reach;
    }

private:
    C2DVector m_centre;
    float m_reach;
    int32_t m_column;
    int32_t m_row;
};

void FindByIterator(const C2DVector& centre, float radius, const IGLEEntityPredicate* predicate,
                    CNearbyEntityList& found) {
    found.clear();
    CNearbyEntityIterator search(centre, radius, 1u << Category, predicate, 0);
    while (search.Next())
        found.push_back(search.Current());
}

// The units on the cells the circle covers that the iterator would give, in no order.
void FindOnCells(const CRegionArray& regions, const C2DVector& centre, float radius,
                 const IGLEEntityPredicate* predicate, CFinds& finds) {
    const CGridCellLists& cells = regions.GetPersonCells();
    const float reach = std::fabs(radius) + 1.0f;
    const float radiusSquared = radius * radius;
    const CVisitedRegions visited(centre, reach);
    // A unit within the radius lies within `reach` on each axis, so its cell is among these.
    const int32_t x0 = std::max(CGridCellLists::CellOf(centre.x - reach), -1);
    const int32_t x1 = std::min(CGridCellLists::CellOf(centre.x + reach), cells.GetWidth() - 1);
    const int32_t y0 = std::max(CGridCellLists::CellOf(centre.y - reach), -1);
    const int32_t y1 = std::min(CGridCellLists::CellOf(centre.y + reach), cells.GetHeight() - 1);
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            for (int32_t i = cells.First(x, y); i != CGridCellLists::None; i = cells.At(i).next) {
                const CGridCellLists::CEntry& entry = cells.At(i);
                CGLEEntity* entity = entry.entity;
                if (entity->GetPosition().DistanceSquared(centre) > radiusSquared ||
                    !visited.Contains(entry.regionColumn, entry.regionRow) ||
                    (predicate && !predicate->Test(*entity)))
                    continue;
                finds.push_back({entity, entry.regionRow * regions.GetRegionsPerRow() + entry.regionColumn, Unplaced});
            }
        }
    }
}

// A bit per find, by address: most list entries that are no find fail this test alone.
uint64_t AddressBit(const CGLEEntity* entity) {
    return uint64_t{1} << ((reinterpret_cast<uintptr_t>(entity) >> 6) & 63u);
}

// Puts the finds of one region [first, last) at their places in its list; false when one is not there.
bool PlaceInList(const CRegion& region, SFind* first, SFind* last) {
    uint64_t bits = 0;
    for (SFind* f = first; f != last; ++f)
        bits |= AddressBit(f->entity);
    const CRegion::EntityList& list = region.GetList(Category);
    ptrdiff_t left = last - first;
    for (size_t i = 0; i < list.size() && left > 0; ++i) {
        const CGLEEntity* entity = list[i];
        if ((bits & AddressBit(entity)) == 0)
            continue;
        for (SFind* f = first; f != last; ++f) {
            if (f->entity == entity && f->listIndex == Unplaced) {
                f->listIndex = i;
                --left;
                break;
            }
        }
    }
    return left == 0;
}

// Orders the finds as the iterator meets them: region by region, each in its list's order.
bool PutInIteratorOrder(const CRegionArray& regions, CFinds& finds) {
    std::sort(finds.begin(), finds.end(), [](const SFind& a, const SFind& b) { return a.region < b.region; });
    for (SFind* first = finds.data(); first != finds.data() + finds.size();) {
        SFind* last = first;
        while (last != finds.data() + finds.size() && last->region == first->region)
            ++last;
        const CRegion* region = regions.GetRegion(first->region);
        if (!region || !PlaceInList(*region, first, last))
            return false;
        first = last;
    }
    std::sort(finds.begin(), finds.end(), [](const SFind& a, const SFind& b) {
        return a.region != b.region ? a.region < b.region : a.listIndex < b.listIndex;
    });
    return true;
}

// Whether the cell lists can serve the search; the iterator serves the others.
bool CellsServe(const C2DVector& centre, float radius) {
    return std::fabs(radius) < MaxCellRadius && std::fabs(centre.x) < MaxCoordinate &&
           std::fabs(centre.y) < MaxCoordinate;
}

}  // namespace

namespace {

// The units found on the cells, in the nearby search's order when `ordered`.
void FindOnCellsOrByIterator(const C2DVector& centre, float radius, const IGLEEntityPredicate* predicate,
                             bool ordered, CNearbyEntityList& found) {
    found.clear();
    const CRegionArray* regions = GetRegionArray();
    if (!regions)
        return;
    if (!CellsServe(centre, radius)) {
        FindByIterator(centre, radius, predicate, found);
        return;
    }
    CFinds finds;
    FindOnCells(*regions, centre, radius, predicate, finds);
    if (ordered && finds.size() > 1 && !PutInIteratorOrder(*regions, finds)) {
        // The cells and the region lists disagree: the lists decide.
        FindByIterator(centre, radius, predicate, found);
        return;
    }
    for (const SFind& f : finds)
        found.push_back(f.entity);
}

}  // namespace

void FindNearbyPersonUnits(const C2DVector& centre, float radius, const IGLEEntityPredicate* predicate,
                           CNearbyEntityList& found) {
    FindOnCellsOrByIterator(centre, radius, predicate, true, found);
}

void FindNearbyPersonUnitsInAnyOrder(const C2DVector& centre, float radius, const IGLEEntityPredicate* predicate,
                                     CNearbyEntityList& found) {
    FindOnCellsOrByIterator(centre, radius, predicate, false, found);
}

bool PutInNearbySearchOrder(CNearbyEntityList& units) {
    if (units.size() < 2)
        return true;
    const CRegionArray* regions = GetRegionArray();
    if (!regions)
        return false;
    CFinds finds;
    for (CGLEEntity* unit : units) {
        const int32_t region = regions->GetRegionIndexAt(unit->GetPosition());
        if (region < 0)
            return false;
        finds.push_back({unit, region, Unplaced});
    }
    if (!PutInIteratorOrder(*regions, finds))
        return false;
    for (size_t i = 0; i < finds.size(); ++i)
        units[i] = finds[i].entity;
    return true;
}

}  // namespace EGL
