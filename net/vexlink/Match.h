#pragma once

#include <cstdint>

// Matches of the online service: a room's game whose results go to the ladder.
// The steps and callbacks are operations of CGameServiceClientClass (Match.cpp).
namespace ENetworkVexlink {

enum MatchState : int32_t {
    MatchStateNone = 0,
    MatchStateWillStart = 1,      // this client starts the match (it is the room's master)
    MatchStateWillTakePart = 2,   // another starts it
    MatchStateStartSent = 3,
    MatchStateRunningStarter = 4,
    MatchStateRunningParticipant = 5,
    MatchStateEndedStarter = 6,
    MatchStateEndedParticipant = 7,
    MatchStateEndSent = 8,
};

// Result keys of a player: the second value, the first, and a set marker.
inline constexpr uint32_t MatchResultKeyB = 0;
inline constexpr uint32_t MatchResultKeyA = 1;
inline constexpr uint32_t MatchResultKeySet = 2;
// Status bit of a player in the match.
inline constexpr int32_t PlayerStatusInMatch = 16;
// Status bit that keeps a player in the room; the own status without it
// while the game runs or has finished leaves the room.
inline constexpr int32_t PlayerStatusInRoom = 2;

}  // namespace ENetworkVexlink
