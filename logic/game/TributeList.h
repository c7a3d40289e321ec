#pragma once

#include "logic/game/ResourceRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QN {
struct CFieldInfo;
}

namespace GGL {

// A payment the map offers a player; the player pays `costs` through the
// tribute callback and `offeringPlayerId` gets the paid event.
struct STribute {
    int32_t uniqueTributeId = 0;
    CResourceRecord costs;
    int32_t ownerEntityId = 0;  // kept for the scripts only
    int32_t offeringPlayerId = 0;
    std::string offerStringTableKey;
};

// One player's tributes in the order they were first added. Paying lives in
// the player status, which knows the player's goods.
class CTributeList {
public:
    explicit CTributeList(int32_t player = 0) : playerId(player) {}

    // Replaces the tribute of that id in place, or appends a new one. Always true.
    bool Add(int32_t id, const CResourceRecord& costs, int32_t ownerEntity, int32_t offeringPlayer,
             const char* offerKey);
    // False when absent; the others keep their order.
    bool Remove(int32_t id);
    STribute* Find(int32_t id);
    const STribute* Find(int32_t id) const;
    // Appends every id in list order.
    void GetAll(std::vector<int32_t>& ids) const;
    // The per-turn step: nothing to do.
    void Tick() {}

    // "PlayerID", then "Tributes" (each "UniqueTributeID", "Costs",
    // "OwnerEntityID", "OfferingPlayerID", "OfferStringTableKey").
    static const QN::CFieldInfo* GetFieldTable();

    int32_t playerId = 0;
    std::vector<STribute> tributes;
};

}  // namespace GGL
