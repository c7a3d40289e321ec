#pragma once

#include <cstdint>

// An id means something only on the path that carries it; the payload class
// of each is given beside it where the id has one.

// Serfs (block 0x14000).
namespace GGL::SerfEvents {

inline constexpr uint32_t SerfLeftBuilding = 0x14002;
inline constexpr uint32_t WorkAtSlot = 0x14003;
inline constexpr uint32_t BuySerf = 0x14004;
inline constexpr uint32_t CallToArms = 0x14005;
inline constexpr uint32_t CallToArmsEnded = 0x14006;
inline constexpr uint32_t QueryResourceSlot = 0x14007;
inline constexpr uint32_t BattleSerfSecondsLeft = 0x14008;

}  // namespace GGL::SerfEvents
