/*
 * Walks over a player's entities by type, either collecting their ids or finding the one that
 * follows a given id. The search feeds entities to CNextEntityWalk until that refuses more, then
 * reads its answer. The walk object holds the state of one search, so each call makes its own.
 */
#include "logic/scripting/LogicEntityWalks.h"

#include "logic/engine/CategoryTable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityPredicate.h"
#include "logic/engine/PlayerEntityIterator.h"

namespace GGL {

bool CNextEntityWalk::Offer(const EGL::CGLEEntity& entity, bool passes) {
    if (passes && m_first == 0)
        m_first = entity.GetID();
    // Tested before the comparison with the previous id, so an entity is not taken as its own
    // successor. With 4, 7 and 9 passing, previous 7 yields 9, while previous 9 runs to the end
    // and falls back to 4.
    if (m_metPrevious && passes) {
        m_answer = entity.GetID();
        return false;
    }
    // The previous entity counts as met even if it does not pass, so a walk can continue from one
    // that has stopped matching.
    if (entity.GetID() == m_previous)
        m_metPrevious = true;
    return true;
}

std::vector<uint32_t> PlayerEntitiesOfTypes(int32_t player, const std::vector<uint32_t>& types) {
    std::vector<uint32_t> ids;
    if (types.empty())
        return ids;
    EGL::CPlayerEntityIterator it(player, types);
    while (it.Next())
        ids.push_back(it.Current()->GetID());
    return ids;
}

std::vector<uint32_t> PlayerEntitiesOfCategory(int32_t player, uint32_t category) {
    if (category == 0)
        return {};
    return PlayerEntitiesOfTypes(player, EGL::GetCategoryEntityTypes(category));
}

uint32_t NextPlayerEntity(int32_t player, const std::vector<uint32_t>& types,
                          const EGL::IGLEEntityPredicate* predicate, uint32_t previousId) {
    CNextEntityWalk walk(previousId);
    if (types.empty())
        return 0;
    EGL::CPlayerEntityIterator it(player, types);
    while (it.Next()) {
        const EGL::CGLEEntity& entity = *it.Current();
        if (!walk.Offer(entity, !predicate || predicate->Test(entity)))
            break;
    }
    return walk.Answer();
}

}  // namespace GGL
