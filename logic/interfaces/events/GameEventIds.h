#pragma once

#include <cstdint>

// An id means something only on the path that carries it; the payload class
// of each is given beside it where the id has one.

// The game logic's own events (block 0x1C000): posted to its event sink or the
// global event poster.
namespace GGL::GameEvents {

inline constexpr uint32_t DiplomacyChanged = 0x1C002;
inline constexpr uint32_t TributePaid = 0x1C003;
inline constexpr uint32_t ResearchDone = 0x1C004;
inline constexpr uint32_t GoodsTraded = 0x1C005;
inline constexpr uint32_t WeatherStateChanged = 0x1C006;
inline constexpr uint32_t ScriptEntityHurtEntity = 0x1C007;

}  // namespace GGL::GameEvents
