/*
 * Steps through one player's entities type by type, with an optional predicate as the filter. The
 * constructors take the player's entity map from the current game logic and settle the list of
 * types. Next then moves one index over the types and one inside the current type's vector, which
 * CurrentVector supplies.
 */
#include "logic/engine/PlayerEntityIterator.h"

#include "logic/engine/Entity.h"
#include "logic/engine/EntityPredicate.h"
#include "logic/engine/EntityVectorMap.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Players.h"

namespace EGL {

namespace {

const CEntityVectorMap* PlayerEntities(int player) {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    return world && world->GetPlayers() ? world->GetPlayers()->GetEntityVectorMap(player) : nullptr;
}

}  // namespace

bool CGLEEntityTypePredicate::Test(const CGLEEntity& entity) const {
    return entity.GetType() == m_entityType;
}

CPlayerEntityIterator::CPlayerEntityIterator(int player, const std::vector<uint32_t>& entityTypes,
                                             const IGLEEntityPredicate* predicate)
    : m_entities(PlayerEntities(player)), m_types(entityTypes), m_predicate(predicate) {}

CPlayerEntityIterator::CPlayerEntityIterator(int player, uint32_t entityType, const IGLEEntityPredicate* predicate)
    : m_entities(PlayerEntities(player)), m_predicate(predicate) {
    // The list is settled here, so a type the player first gains during the walk is not visited.
    if (entityType != 0)
        m_types.push_back(entityType);
    else if (m_entities)
        m_entities->GetTypes(m_types);
}

const std::vector<CGLEEntity*>* CPlayerEntityIterator::CurrentVector() {
    // The type index starts at SIZE_MAX, which forces a lookup on the first call. A new lookup
    // leaves m_entityIndex where it was.
    if (m_vectorType != m_typeIndex || m_removedVectors != m_entities->GetRemovedVectors()) {
        m_vector = m_entities->Get(m_types[m_typeIndex]);
        m_vectorType = m_typeIndex;
        m_removedVectors = m_entities->GetRemovedVectors();
    }
    return m_vector;
}

bool CPlayerEntityIterator::Next() {
    m_current = nullptr;
    if (!m_entities)
        return false;
    while (m_typeIndex < m_types.size()) {
        const CEntityVectorMap::EntityVector* vector = CurrentVector();
        while (vector && m_entityIndex < vector->size()) {
            // The index moves on before the test, so the next call resumes behind this entity.
            CGLEEntity* entity = (*vector)[m_entityIndex++];
            if (!m_predicate || m_predicate->Test(*entity)) {
                m_current = entity;
                return true;
            }
        }
        ++m_typeIndex;
        m_entityIndex = 0;
    }
    return false;
}

}  // namespace EGL
