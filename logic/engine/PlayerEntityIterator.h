#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace EGL {

class CGLEEntity;
class CEntityVectorMap;
class IGLEEntityPredicate;

// Walks one player's entities: the given types in order (or all the player's
// types, ascending), within a type in the order they joined, skipping those
// that fail the predicate. An absent player has none. The predicate is not owned.
class CPlayerEntityIterator {
public:
    CPlayerEntityIterator(int player, const std::vector<uint32_t>& entityTypes,
                          const IGLEEntityPredicate* predicate = nullptr);
    // Entity type 0: all the player's types.
    CPlayerEntityIterator(int player, uint32_t entityType, const IGLEEntityPredicate* predicate = nullptr);
    virtual ~CPlayerEntityIterator() = default;

    // Moves to the next entity; false at the end.
    bool Next();
    // The current entity; null before the first Next and at the end.
    CGLEEntity* Current() const { return m_current; }

private:
    // The vector of the current type, looked up again only when its type
    // changes or a type's vector went meanwhile (see GetRemovedVectors).
    const std::vector<CGLEEntity*>* CurrentVector();

    const CEntityVectorMap* m_entities;
    std::vector<uint32_t> m_types;
    const std::vector<CGLEEntity*>* m_vector = nullptr;
    size_t m_vectorType = SIZE_MAX;  // the type index m_vector belongs to
    uint32_t m_removedVectors = 0;
    const IGLEEntityPredicate* m_predicate;
    size_t m_typeIndex = 0;
    size_t m_entityIndex = 0;
    CGLEEntity* m_current = nullptr;
};

}  // namespace EGL
