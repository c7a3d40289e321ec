#pragma once

#include <cstdint>

// An id means something only on the path that carries it; the payload class
// of each is given beside it where the id has one.

// The game logic's feedback (block 0x25000): posted through the global event
// poster.
namespace GGL::GameFeedbackEvents {

inline constexpr uint32_t FarmLimitReached = 0x25001;
inline constexpr uint32_t ResidenceLimitReached = 0x25002;
inline constexpr uint32_t Headquarters2Possible = 0x25003;
inline constexpr uint32_t Headquarters3Possible = 0x25004;

}  // namespace GGL::GameFeedbackEvents
