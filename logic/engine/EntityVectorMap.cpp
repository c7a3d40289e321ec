#include "logic/engine/EntityVectorMap.h"

#include "logic/engine/Entity.h"

#include <algorithm>

namespace EGL {

void CEntityVectorMap::Add(CGLEEntity* entity) {
    m_entities[entity->GetType()].push_back(entity);
}

void CEntityVectorMap::Remove(CGLEEntity* entity) {
    const auto it = m_entities.find(entity->GetType());
    if (it == m_entities.end())
        return;
    EntityVector& vector = it->second;
    vector.erase(std::remove(vector.begin(), vector.end(), entity), vector.end());
    if (vector.empty())
        m_entities.erase(it);
}

const CEntityVectorMap::EntityVector* CEntityVectorMap::Get(uint32_t entityType) const {
    const auto it = m_entities.find(entityType);
    return it == m_entities.end() ? nullptr : &it->second;
}

void CEntityVectorMap::GetTypes(std::vector<uint32_t>& types) const {
    types.clear();
    for (const auto& entry : m_entities)
        types.push_back(entry.first);
}

}  // namespace EGL
