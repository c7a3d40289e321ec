#pragma once

#include <cstdint>
#include <string>

namespace GGL {

class CGLGameLogic;

// A digest of the whole state of a running game, for the project's own
// determinism checks: two machines (or two builds, or a game and its copy
// saved and loaded) that agree on every part agree on what the checks can
// see. The sync checksum, which peers and replays compare, sees only entity
// ids and counts, the seed, the turn, goods and technologies; the other parts
// add what it leaves out. Each part is a CRC-32 (as the sync checksum's) over
// 32-bit words; floats are fed as their bits, so the smallest difference shows.
struct CStateDigest {
    uint32_t sync = 0;      // the sync checksum
    uint32_t world = 0;     // turn, seed, move speed factor, the stores' highest slots and item counts
    uint32_t entities = 0;  // per entity in slot order: slot, id, type, player, model, position,
                            // orientation, scale, health, flags, task list, task index, task state,
                            // task-list start, entity state, behaviour count, script name
    uint32_t effects = 0;   // per effect in slot order: slot, id, type, player, position, start turn, flags
    uint32_t players = 0;   // per present player: every good with and without its raw good, taxes,
                            // motivation, game state, buyable heroes, alarm, technology digest

    bool operator==(const CStateDigest&) const = default;
    // One word for all parts.
    uint32_t Combined() const;
    // "sync 0123abcd world ... players ...", eight hex digits a part.
    std::string ToString() const;
};

// The digest of the logic's current state; changes nothing (no draw, no event).
CStateDigest ComputeStateDigest(CGLGameLogic& logic);

}  // namespace GGL
