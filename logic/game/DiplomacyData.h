#pragma once

#include "logic/interfaces/DiplomacyState.h"
#include "logic/interfaces/FixedListArray.h"

#include <cstdint>

namespace QN {
struct CFieldInfo;
}

namespace GGL {

// One player's state towards each player 1-8 (index 0 is never used). The
// record is one-sided: callers set both directions. Each change posts a
// CEventDiplomacyChanged to the current world's trigger system.
struct SDiplomacyData {
    static constexpr int MaxPlayer = 8;

    // Every state 0; the factory makes it with player 0 for loading.
    explicit SDiplomacyData(int32_t player = 0) : playerId(player) {}

    // 0 outside 1-8.
    int32_t GetState(int player) const;
    // False, without an event, outside 1-8 or when the state is already held.
    bool SetState(int player, int32_t state);

    // A new player meets the present players (their records by id, null for
    // absent ones): both directions become Neutral, each through SetState.
    void MeetPresentPlayers(SDiplomacyData* const (&others)[MaxPlayer + 1]);

    // "PlayerID", then "DiplomacyState", nine int32 by player id.
    static const QN::CFieldInfo* GetFieldTable();

    int32_t playerId = 0;
    EGL::TFixedListArray<int32_t, MaxPlayer + 1> states;
};

}  // namespace GGL
