#pragma once

#include "logic/interfaces/C2DVector.h"

#include <boost/container/small_vector.hpp>

namespace EGL {

class CGLEEntity;
class IGLEEntityPredicate;

// Entities found by a search, held in place for the usual crowd around a unit.
using CNearbyEntityList = boost::container::small_vector<CGLEEntity*, 64>;

// The person units (access category 1) within `radius` of `centre` that pass
// the predicate (not owned; it must only look), in the order
// CNearbyEntityIterator(centre, radius, 1 << 1, predicate, 0) meets them. The
// units come from the region array's cell lists: a search reads the cells the
// circle covers instead of walking whole regions, and reads a region's list
// only to put two or more finds in that list's order. Radii of 1,000 and more
// go through the iterator. Replaces the contents of `found`; empty without a
// world. Allocates only for more than 64 finds.
void FindNearbyPersonUnits(const C2DVector& centre, float radius, const IGLEEntityPredicate* predicate,
                           CNearbyEntityList& found);
// The same units in no particular order: no region list is read.
void FindNearbyPersonUnitsInAnyOrder(const C2DVector& centre, float radius, const IGLEEntityPredicate* predicate,
                                     CNearbyEntityList& found);
// Puts filed person units in the order a nearby search meets them (region by
// region, row by row, each region's list in order). False, leaving them as
// they were, when one is not in the list of its position's region.
bool PutInNearbySearchOrder(CNearbyEntityList& units);

}  // namespace EGL
