#pragma once

#include <cstdint>

// An id means something only on the path that carries it; the payload class
// of each is given beside it where the id has one.

// Effects (block 0x19000).
namespace GGL::EffectEvents {

inline constexpr uint32_t ReadyToBurn = 0x19006;

}  // namespace GGL::EffectEvents
