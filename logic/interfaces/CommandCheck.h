#pragma once

#include "core/Event.h"

#include <cstdint>

// The check every player command passes before the game logic dispatches it.
// A command comes from untrusted places (a peer, a replay file), so it acts
// only when its class is the one its id names and everything it acts with
// belongs to its sender: payload players are the sender, acting entities
// (units, serfs, heroes, buildings, markets, barracks, foundries) are the
// sender's, lists and amounts lie within bounds and types name real types.
// Targets of attacks, guarding, conversion, theft, sniping, shuriken, kegs and
// talks may be foreign; those of sniping and shuriken must be hostile. Every
// peer and replay runs the same check on the same state, so a refused command
// never desynchronises a game.
namespace GGL {

inline constexpr uint32_t MaxCommandPositions = 64;
inline constexpr uint32_t MaxCommandSerfs = 256;
inline constexpr float MaxTransactionAmount = 100000.0f;

// True when `command` may act for `sender` (1-8); a refusal is logged.
bool IsCommandAllowed(const QN::CEvent& command, int32_t sender);

// The entity that carries out the command, by id; 0 for a command without one.
uint32_t ActingEntity(const QN::CEvent& command);

}  // namespace GGL
