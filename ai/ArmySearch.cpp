/*
 * Linear scans over a player's leader records or over a list given by the caller; they hand back
 * pointers to the records and change nothing in them. The two leader searches share one test for
 * being unemployed, while the third takes each record as it comes. Distances are compared squared,
 * which keeps their order without a square root.
 */
#include "ai/ArmySearch.h"

#include "ai/Army.h"
#include "ai/EntityDynamic.h"
#include "ai/Player.h"

namespace GAI {

namespace {

float SquaredDistance(const CVector& a, const CVector& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// A leader that a script connected to an army but that waits for the army to
// start (or for room) is employed already: taking it again would connect it
// twice and leave the other leaders idle.
bool IsUnemployed(const CEntityDynamic& record) {
    return !record.GetLineLink().IsInLine() && record.GetArmySlot() == CEntityDynamic::NoArmy;
}

}  // namespace

CEntityDynamic* FindFirstLeaderWithoutLine(CPlayer& player) {
    for (CEntity* entry : player.GetEntityLists().Get(CPlayerComponentEntityLists::Leaders)) {
        // The cast is unchecked and relies on this list holding CEntityDynamic records, as
        // CEntityDynamic::Init adds them.
        auto* record = static_cast<CEntityDynamic*>(entry);
        if (IsUnemployed(*record))
            return record;
    }
    return nullptr;
}

CEntityDynamic* FindNearestLeaderToAnchor(CPlayer& player, int32_t& army) {
    CEntityDynamic* best = nullptr;
    float bestDistance = 0.0f;
    army = -1;
    for (CEntity* entry : player.GetEntityLists().Get(CPlayerComponentEntityLists::Leaders)) {
        auto* record = static_cast<CEntityDynamic*>(entry);
        // Until an update has taken the entity's cell, the stored position may be a default or
        // outdated one and would falsify the distances.
        if (!record->IsPositionValid() || !IsUnemployed(*record))
            continue;
        for (int index = 0; index < CPlayer::ArmyCount; ++index) {
            CAnchor& anchor = player.GetArmy(index).GetAnchor();
            if (!anchor.IsAnchored())
                continue;
            const float d = SquaredDistance(record->GetPosition(), anchor.GetPosition().GetPosition());
            // Squared distances 25, 9, 9 keep the second: the first is taken unconditionally, the
            // last is not less.
            if (!best || d < bestDistance) {
                best = record;
                bestDistance = d;
                army = index;
            }
        }
    }
    return best;
}

CEntity* FindNearestRecord(const std::vector<CEntity*>& records, const CVector& position) {
    CEntity* best = nullptr;
    float bestDistance = 0.0f;
    for (CEntity* record : records) {
        const float d = SquaredDistance(record->GetPosition(), position);
        if (!best || d < bestDistance) {
            best = record;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace GAI
