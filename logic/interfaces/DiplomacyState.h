#pragma once

#include <cstdint>

namespace GGL {

// A player's state towards another player.
enum EDiplomacyState : int32_t {
    DiplomacyNone = 0,
    DiplomacyFriendly = 1,
    DiplomacyNeutral = 2,
    DiplomacyHostile = 3,
};

}  // namespace GGL
