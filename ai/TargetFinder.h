#pragma once

#include "ai/Vector.h"

#include <cstdint>
#include <vector>

namespace GAI {

class CEntity;

// The one enemy search of the computer players. Its only state is the list
// of candidates that the last search filled: the records that were nearest
// so far, in the order found (each nearer than the one before).
class CTargetFinder {
public:
    // The finder, made on first use and kept for the program's life.
    static CTargetFinder& GetInstance();

    // The nearest hostile record of the manager to the cell: the dynamic
    // records first, then the static ones (always in the cell's sector).
    // A radius of 0 finds nothing; a negative radius means no limit. Null
    // when none is found.
    CEntity* FindEnemy(const CVector& position, uint32_t player, float radius, bool sameSector);
    const std::vector<CEntity*>& GetCandidates() const { return m_candidates; }

    enum EWork { WorkNone = 0, WorkRepair = 1, WorkConstruct = 2 };
    // The building of the serf's player nearest to the serf that is damaged
    // or unfinished, and its work (construct when unfinished); null and
    // WorkNone when none.
    CEntity* FindWork(const CEntity& serf, int32_t& work);

private:
    CTargetFinder() = default;

    std::vector<CEntity*> m_candidates;
};

// The record's entity can be hurt, is no wall, and its player is hostile to the player.
bool IsHostileTarget(uint32_t player, const CEntity& record);

}  // namespace GAI
