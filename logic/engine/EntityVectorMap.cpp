/*
 * Groups entities in one vector per type, found by the type each entity reports. Add creates a
 * type's vector on first use and Remove erases it once empty, so a type without entities normally
 * has no entry, and the lookups treat both cases alike.
 */
#include "logic/engine/EntityVectorMap.h"

#include "core/ClassFactory.h"
#include "logic/engine/Entity.h"
#include "logic/engine/RegionLists.h"

namespace EGL {

void CEntityVectorMap::Add(CGLEEntity* entity) {
    m_entities[entity->GetType()].push_back(entity);
}

void CEntityVectorMap::Remove(CGLEEntity* entity) {
    // The key is read from the entity again, so its type must still be the one it was added under.
    const auto it = m_entities.find(entity->GetType());
    if (it == m_entities.end())
        return;
    SwapRemoveAndShrink(it->second, entity);
    if (it->second.empty()) {
        // Erasing destroys the vector, so pointers from Get to it dangle; the counter tells their
        // holders.
        m_entities.erase(it);
        ++m_removedVectors;
    }
}

const CEntityVectorMap::EntityVector* CEntityVectorMap::Get(uint32_t entityType) const {
    const auto it = m_entities.find(entityType);
    return it == m_entities.end() ? nullptr : &it->second;
}

const CEntityVectorMap::EntityVector CEntityVectorMap::s_none;

bool CEntityVectorMap::IsEmpty(uint32_t entityType) const {
    const EntityVector* vector = Get(entityType);
    return !vector || vector->empty();
}

CEntityVectorMap::EntityVector::const_iterator CEntityVectorMap::Begin(uint32_t entityType) const {
    const EntityVector* vector = Get(entityType);
    // Begin and End fall back to the same static vector, so a missing type gives an empty range.
    return vector ? vector->begin() : s_none.begin();
}

CEntityVectorMap::EntityVector::const_iterator CEntityVectorMap::End(uint32_t entityType) const {
    const EntityVector* vector = Get(entityType);
    return vector ? vector->end() : s_none.end();
}

void CEntityVectorMap::GetTypes(std::vector<uint32_t>& types) const {
    types.clear();
    for (const auto& entry : m_entities) {
        if (!entry.second.empty())
            types.push_back(entry.first);
    }
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CEntityVectorMap);
