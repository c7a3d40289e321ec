/*
 * Finds the nearest enemy for a computer player and the nearest building that needs a serf.
 * FindEnemy empties the candidate list, sets up a CSearch for this one call and feeds it the
 * manager's dynamic and then its static records. FindWork scans the static records of the serf's
 * own player and leaves the candidates alone. The list holds plain pointers to records it does not
 * own, and the next FindEnemy call overwrites it.
 */
#include "ai/TargetFinder.h"

#include "ai/EntityDynamic.h"
#include "ai/EntityKinds.h"
#include "ai/EntityStatic.h"
#include "ai/LogicQueries.h"
#include "ai/Manager.h"
#include "ai/Player.h"

#include <array>

namespace GAI {

namespace {

// Comparing squares gives the same order as comparing distances and saves the square root; a
// radius must be squared before it is compared with this.
float DistanceSquared(const CVector& a, const CVector& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The search as it runs over one list. The tests that ask the game are
// taken last: a record that could not become the best is left early, which
// keeps the answer and the candidates as the full order of tests gives them.
class CSearch {
public:
    CSearch(const CVector& position, uint32_t player, float radius, std::vector<CEntity*>& candidates)
        : m_position(position), m_radius(radius), m_candidates(candidates) {
        m_cellSector = GetSectorOfCell(static_cast<int32_t>(position.x), static_cast<int32_t>(position.y));
        // Hostility is asked once per player id here, so that Consider needs just a table lookup
        // for each record.
        for (uint32_t other = 0; other < m_hostile.size(); ++other)
            m_hostile[other] = AreHostile(static_cast<int32_t>(player), static_cast<int32_t>(other));
    }

    void Consider(CEntity& record, bool dynamic, bool sameSector) {
        const uint32_t owner = record.GetPlayerId();
        if (owner >= m_hostile.size() || !m_hostile[owner])
            return;
        const float d = DistanceSquared(record.GetPosition(), m_position);
        // The radius itself lies outside: with radius 10, a squared distance of 99 passes and 100
        // does not. With radius 0 no square is below 0, so nothing passes.
        if (m_radius >= 0.0f && !(d < m_radius * m_radius))
            return;
        // A negative best distance means nothing has been found yet. At equal distance the earlier
        // record stays.
        if (m_bestDistance >= 0.0f && !(d < m_bestDistance))
            return;
        const uint32_t id = record.GetEntityId();
        if (dynamic && IsEntityUnusable(id))
            return;
        if (!CanBeHurt(id) || IsWall(id))
            return;
        if (sameSector && GetSectorOfEntity(id) != m_cellSector)
            return;
        if (dynamic && IsHiddenFromEnemies(id))
            return;
        m_best = &record;
        m_bestDistance = d;
        // Records accepted on the way stay in the list: squared distances 50, 80, 30 leave the
        // candidates 50 and 30, the last being the best.
        m_candidates.push_back(&record);
    }

    CEntity* GetBest() const { return m_best; }

private:
    CVector m_position;
    float m_radius;
    int32_t m_cellSector = 0;
    std::array<bool, 9> m_hostile{};  // by player id 0-8
    std::vector<CEntity*>& m_candidates;
    CEntity* m_best = nullptr;
    float m_bestDistance = -1.0f;
};

}  // namespace

CTargetFinder& CTargetFinder::GetInstance() {
    static CTargetFinder* finder = new CTargetFinder;  // never destroyed
    return *finder;
}

CEntity* CTargetFinder::FindEnemy(const CVector& position, uint32_t player, float radius, bool sameSector) {
    m_candidates.clear();
    CSearch search(position, player, radius, m_candidates);
    const CManager& manager = CManager::GetInstance();
    // One search runs over both lists, so a static record wins only when it is strictly nearer
    // than the best dynamic one.
    for (const auto& record : manager.GetDynamicRecords())
        search.Consider(*record, true, sameSector);
    for (const auto& record : manager.GetStaticRecords())
        search.Consider(*record, false, true);
    return search.GetBest();
}

// Uses the search's tests for harm, walls and hostility, but looks at neither distance, sector nor
// whether the entity is hidden.
bool IsHostileTarget(uint32_t player, const CEntity& record) {
    const uint32_t id = record.GetEntityId();
    if (!CanBeHurt(id) || IsWall(id))
        return false;
    return AreHostile(static_cast<int32_t>(player), static_cast<int32_t>(record.GetPlayerId()));
}

CEntity* CTargetFinder::FindWork(const CEntity& serf, int32_t& work) {
    // Set before the first return, so the caller gets a defined value even when the serf has no
    // player.
    work = WorkNone;
    CPlayer* player = serf.GetPlayer();
    if (!player)
        return nullptr;
    const CVector at = serf.GetPosition();
    CEntity* best = nullptr;
    float bestDistance = 0.0f;
    for (CEntity* building : player->GetEntityLists().Get(CPlayerComponentEntityLists::Statics)) {
        const uint32_t id = building->GetEntityId();
        if (!IsDamaged(id) && !IsBuildingUnfinished(id))
            continue;
        const CVector d = Difference(building->GetPosition(), at);
        const float distance = d.x * d.x + d.y * d.y;
        // The null test accepts the first building at whatever distance; after that only a
        // strictly nearer one replaces it.
        if (!best || distance < bestDistance) {
            best = building;
            bestDistance = distance;
        }
    }
    // Unfinished is asked first, so a building that is also damaged counts as construction.
    if (best)
        work = IsBuildingUnfinished(best->GetEntityId()) ? WorkConstruct : WorkRepair;
    return best;
}

}  // namespace GAI
