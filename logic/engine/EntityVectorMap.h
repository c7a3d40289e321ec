#pragma once

#include "core/Object.h"

#include <cstdint>
#include <map>
#include <vector>

namespace EGL {

class CGLEEntity;

// The entities of one player, one vector per entity type, types in ascending
// order. Removal moves a type's last entity into the gap, so no walk of a
// type may outlive a change of it. Does not own the entities.
class CEntityVectorMap : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x1A5477F7;
    using EntityVector = std::vector<CGLEEntity*>;

    uint32_t GetClassIdentifier() const override { return ClassId; }

    void Add(CGLEEntity* entity);
    void Remove(CGLEEntity* entity);
    // The vector of a type; null when the player has none of that type.
    const EntityVector* Get(uint32_t entityType) const;
    // True when the type has no entry or an empty vector.
    bool IsEmpty(uint32_t entityType) const;
    EntityVector::const_iterator Begin(uint32_t entityType) const;
    EntityVector::const_iterator End(uint32_t entityType) const;
    // The types the player has entities of, ascending.
    void GetTypes(std::vector<uint32_t>& types) const;
    // Grows whenever a type's vector goes; a vector Get gave stays valid
    // while this stays the same.
    uint32_t GetRemovedVectors() const { return m_removedVectors; }

private:
    static const EntityVector s_none;
    std::map<uint32_t, EntityVector> m_entities;
    uint32_t m_removedVectors = 0;
};

}  // namespace EGL
