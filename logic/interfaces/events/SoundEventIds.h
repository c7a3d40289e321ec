#pragma once

#include <cstdint>

// An id means something only on the path that carries it; the payload class
// of each is given beside it where the id has one.

// Sounds the logic asks for (block 0x22000): posted to the sound listener.
namespace EGL::SoundEvents {

inline constexpr uint32_t PlaySound = 0x22001;
inline constexpr uint32_t StopSound = 0x22002;

}  // namespace EGL::SoundEvents
