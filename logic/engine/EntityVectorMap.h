#pragma once

#include "core/Object.h"

#include <cstdint>
#include <map>
#include <vector>

namespace EGL {

class CGLEEntity;

// The entities of one player, one vector per entity type, types in ascending
// order; within a type in the order they joined. Does not own the entities.
class CEntityVectorMap : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x1A5477F7;
    using EntityVector = std::vector<CGLEEntity*>;

    uint32_t GetClassIdentifier() const override { return ClassId; }

    void Add(CGLEEntity* entity);
    void Remove(CGLEEntity* entity);
    // The vector of a type; null when the player has none of that type.
    const EntityVector* Get(uint32_t entityType) const;
    // The types the player has entities of, ascending.
    void GetTypes(std::vector<uint32_t>& types) const;

private:
    std::map<uint32_t, EntityVector> m_entities;
};

}  // namespace EGL
