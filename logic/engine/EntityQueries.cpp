/*
 * Decides which entities a search or walk yields. The predicates test one entity against
 * parameters fixed at construction, and the iterator walks the store's slots, putting an entity
 * through its own Passes and then through the optional predicate.
 */
#include "logic/engine/EntityQueries.h"

#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"

#include <algorithm>

namespace EGL {

// The corners are not sorted, so the first must be the lower one on both axes.
bool CGLEEntityPredicateArea::Test(const CGLEEntity& entity) const {
    const C2DVector& p = entity.GetPosition();
    return entity.HasValidPosition() && m_low.x <= p.x && p.x <= m_high.x && m_low.y <= p.y && p.y <= m_high.y;
}

bool CGLEEntityDistancePredicate::Test(const CGLEEntity& entity) const {
    return entity.GetPosition().DistanceSquared(m_centre) <= m_radiusSquared;
}

bool CEntityTypesPredicate::Test(const CGLEEntity& entity) const {
    return std::find(m_types.begin(), m_types.end(), entity.GetType()) != m_types.end();
}

bool CEntityCategoryPredicate::Test(const CGLEEntity& entity) const {
    return entity.IsInCategory(m_category);
}

bool CEntityCategoriesPredicate::Test(const CGLEEntity& entity) const {
    return std::any_of(m_categories.begin(), m_categories.end(),
                       [&](uint32_t category) { return entity.IsInCategory(category); });
}

bool CEntityAccessCategoryPredicate::Test(const CGLEEntity& entity) const {
    const int32_t category = entity.GetAccessCategory();
    // The range test comes first because shifting by a negative count or by 32 is undefined.
    // Category 3 passes with mask 8.
    return category >= 0 && category < 32 && (m_mask & (1u << category)) != 0;
}

bool CPlayerPredicate::Test(const CGLEEntity& entity) const {
    return entity.GetPlayer() == m_player;
}

bool CSectorPredicate::Test(const CGLEEntity& entity) const {
    // GetSector asks the entity's behaviours, which may answer through events.
    return const_cast<CGLEEntity&>(entity).GetSector() == m_sector;
}

bool CDisplayInterfaceFlagsPredicate::Test(const CGLEEntity& entity) const {
    // Flags 0 pass the visible, 1 both kinds, 2 neither and 3 the invisible.
    return entity.IsVisible() ? (m_flags & 2u) == 0 : (m_flags & 1u) != 0;
}

bool CGLEEntityIterator::Next() {
    const CGLEEntityManager* store = GetEntityManager();
    m_current = 0;
    if (!store)
        return false;
    while (m_slot < store->GetHighestUsedSlot()) {
        // Stepping before the test lets the next call resume after the last hit; slots count from
        // 1.
        ++m_slot;
        const CGLEEntity* entity = store->GetSlot(m_slot).item;
        if (!entity || !Passes(*entity) || (m_predicate && !m_predicate->Test(*entity)))
            continue;
        m_current = entity->GetID();
        return true;
    }
    return false;
}

}  // namespace EGL
