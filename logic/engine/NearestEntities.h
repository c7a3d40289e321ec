#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstdint>
#include <vector>

namespace EGL {

class IGLEEntityPredicate;

// The nearest-entity searches. Each fills `ids` with up to `count` entity ids
// nearest to `position`, nearest first (equal distances in the order met),
// and answers how many it wrote. A maximum squared distance of 0 means no
// limit. Entities without a valid position count only when
// includeInvalidPosition is set. A count below 1 answers 0 and writes nothing.

// Over all entities of the store, in slot order; entity type 0 means all types.
int FindNearestEntitiesOfType(uint32_t* ids, const C2DVector& position, float maxDistanceSquared,
                              uint32_t entityType, int count, const IGLEEntityPredicate* predicate,
                              bool includeInvalidPosition);
// Over one player's entities, all types (0) or one.
int FindNearestEntitiesOfPlayer(int player, uint32_t* ids, const C2DVector& position, float maxDistanceSquared,
                                uint32_t entityType, int count, const IGLEEntityPredicate* predicate,
                                bool includeInvalidPosition);
int FindNearestEntitiesOfPlayerTypes(int player, uint32_t* ids, const C2DVector& position,
                                     float maxDistanceSquared, const std::vector<uint32_t>& entityTypes, int count,
                                     const IGLEEntityPredicate* predicate, bool includeInvalidPosition);
// Over the types of a category, from the category table.
int FindNearestEntitiesOfPlayerCategory(int player, uint32_t* ids, const C2DVector& position,
                                        float maxDistanceSquared, uint32_t category, int count,
                                        const IGLEEntityPredicate* predicate, bool includeInvalidPosition);

}  // namespace EGL
