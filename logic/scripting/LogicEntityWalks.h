#pragma once

#include <cstdint>
#include <vector>

namespace EGL {
class CGLEEntity;
class IGLEEntityPredicate;
}

namespace GGL {

// The "next entity" walk of the script functions: over the candidates in
// order, the first that passes after the one with the previous id; with
// previous id 0, or when the walk ends first, the first that passed; 0 when
// none passed.
class CNextEntityWalk {
public:
    explicit CNextEntityWalk(uint32_t previousId) : m_previous(previousId), m_metPrevious(previousId == 0) {}
    // Feeds one candidate; false once the answer is known.
    bool Offer(const EGL::CGLEEntity& entity, bool passes);
    uint32_t Answer() const { return m_answer != 0 ? m_answer : m_first; }

private:
    uint32_t m_previous;
    bool m_metPrevious;
    uint32_t m_first = 0;
    uint32_t m_answer = 0;
};

// The ids of the player's entities of the types, in the player's order.
std::vector<uint32_t> PlayerEntitiesOfTypes(int32_t player, const std::vector<uint32_t>& types);
// The same for the types of an entity category (none for category 0).
std::vector<uint32_t> PlayerEntitiesOfCategory(int32_t player, uint32_t category);
// The next of the player's entities of the types that pass the predicate (null: all).
uint32_t NextPlayerEntity(int32_t player, const std::vector<uint32_t>& types,
                          const EGL::IGLEEntityPredicate* predicate, uint32_t previousId);

}  // namespace GGL
