/*
 * Picks the few entities nearest to a point by offering candidates one at a time to a bounded,
 * sorted list that writes straight into the caller's id array. Candidates come from a walk over
 * the entity store's slots or from an iterator over one player's entities, built for one type,
 * several types or a category. The list itself filters by distance, valid position and predicate,
 * so these rules are the same for each search. Array places beyond the returned count are left
 * untouched.
 */
#include "logic/engine/NearestEntities.h"

#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityPredicate.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/PlayerEntityIterator.h"

namespace EGL {

namespace {

// The sorted result of one search: ids in the caller's array, distances beside them.
class CNearestList {
public:
    // The capacity must be at least 1: it sizes the distance array, and a negative value would
    // become a huge size_t. Both places that build a list check the count first.
    CNearestList(uint32_t* ids, int capacity, const C2DVector& position, float maxDistanceSquared,
                 const IGLEEntityPredicate* predicate, bool includeInvalidPosition)
        : m_ids(ids), m_capacity(capacity), m_distances(static_cast<size_t>(capacity)), m_position(position),
          m_maxDistanceSquared(maxDistanceSquared), m_predicate(predicate),
          m_includeInvalidPosition(includeInvalidPosition) {}

    // The predicate is asked last, only about entities that passed the distance and position
    // tests.
    void Offer(const CGLEEntity& entity) {
        const float d = entity.GetPosition().DistanceSquared(m_position);
        // Both sides are squared, so a limit of 100 units is passed as 10,000. An entity exactly
        // at the limit is kept.
        if (d > m_maxDistanceSquared && m_maxDistanceSquared != 0.0f)
            return;
        if (!entity.HasValidPosition() && !m_includeInvalidPosition)
            return;
        if (m_predicate && !m_predicate->Test(entity))
            return;
        Insert(entity.GetID(), d);
    }

    int Count() const { return m_count; }

private:
    // One step of an insertion sort that keeps the nearest m_capacity entries. With capacity 3 and
    // distances 1, 4, 9, offering 4 gives 1, 4, 4: the newcomer goes behind its equal and the 9
    // drops out.
    void Insert(uint32_t id, float d) {
        // The empty test must come first, or the index would be -1. An entry no nearer than the
        // last one is appended while there is room, else dropped.
        if (m_count == 0 || d >= m_distances[m_count - 1]) {
            if (m_count < m_capacity)
                Place(m_count++, id, d);
            return;
        }
        int place = m_count - 1;
        // Strictly greater, so equal distances keep the order in which they were met.
        while (place > 0 && m_distances[place - 1] > d)
            --place;
        // In a full list the shift ends on the last place and overwrites the farthest entry;
        // otherwise it opens one more place.
        const int last = m_count < m_capacity ? m_count : m_capacity - 1;
        // Runs from the back so that each entry is copied before its place is overwritten.
        for (int i = last; i > place; --i)
            Place(i, m_ids[i - 1], m_distances[i - 1]);
        Place(place, id, d);
        if (m_count < m_capacity)
            ++m_count;
    }

    void Place(int index, uint32_t id, float d) {
        m_ids[index] = id;
        m_distances[index] = d;
    }

    uint32_t* m_ids;
    int m_capacity;
    std::vector<float> m_distances;
    int m_count = 0;
    C2DVector m_position;
    float m_maxDistanceSquared;
    const IGLEEntityPredicate* m_predicate;
    bool m_includeInvalidPosition;
};

int SearchPlayer(CPlayerEntityIterator& iterator, uint32_t* ids, const C2DVector& position,
                 float maxDistanceSquared, int count, const IGLEEntityPredicate* predicate,
                 bool includeInvalidPosition) {
    if (count < 1 || !ids)
        return 0;
    CNearestList list(ids, count, position, maxDistanceSquared, predicate, includeInvalidPosition);
    while (iterator.Next())
        list.Offer(*iterator.Current());
    return list.Count();
}

}  // namespace

int FindNearestEntitiesOfType(uint32_t* ids, const C2DVector& position, float maxDistanceSquared,
                              uint32_t entityType, int count, const IGLEEntityPredicate* predicate,
                              bool includeInvalidPosition) {
    const CGLEEntityManager* store = GetEntityManager();
    if (count < 1 || !ids || !store)
        return 0;
    CNearestList list(ids, count, position, maxDistanceSquared, predicate, includeInvalidPosition);
    const CGLEEntityTypePredicate ofType(entityType);
    // Slots are counted from 1 up to and including the highest used one; those in between may be
    // empty.
    for (int32_t s = 1; s <= store->GetHighestUsedSlot(); ++s) {
        const CGLEEntity* entity = store->GetSlot(s).item;
        if (entity && entity->IsRegistered() && (entityType == 0 || ofType.Test(*entity)))
            list.Offer(*entity);
    }
    return list.Count();
}

int FindNearestEntitiesOfPlayer(int player, uint32_t* ids, const C2DVector& position, float maxDistanceSquared,
                                uint32_t entityType, int count, const IGLEEntityPredicate* predicate,
                                bool includeInvalidPosition) {
    CPlayerEntityIterator iterator(player, entityType);
    return SearchPlayer(iterator, ids, position, maxDistanceSquared, count, predicate, includeInvalidPosition);
}

int FindNearestEntitiesOfPlayerTypes(int player, uint32_t* ids, const C2DVector& position,
                                     float maxDistanceSquared, const std::vector<uint32_t>& entityTypes, int count,
                                     const IGLEEntityPredicate* predicate, bool includeInvalidPosition) {
    CPlayerEntityIterator iterator(player, entityTypes);
    return SearchPlayer(iterator, ids, position, maxDistanceSquared, count, predicate, includeInvalidPosition);
}

int FindNearestEntitiesOfPlayerCategory(int player, uint32_t* ids, const C2DVector& position,
                                        float maxDistanceSquared, uint32_t category, int count,
                                        const IGLEEntityPredicate* predicate, bool includeInvalidPosition) {
    // Declared before the iterator, so the type list outlives it.
    std::vector<uint32_t> types;
    GetEntityTypesOfCategory(category, types);
    CPlayerEntityIterator iterator(player, types);
    return SearchPlayer(iterator, ids, position, maxDistanceSquared, count, predicate, includeInvalidPosition);
}

}  // namespace EGL
