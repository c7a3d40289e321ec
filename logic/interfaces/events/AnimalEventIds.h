#pragma once

#include <cstdint>

// An id means something only on the path that carries it; the payload class
// of each is given beside it where the id has one.

// Animals (block 0x1E000).
namespace GGL::AnimalEvents {

inline constexpr uint32_t Danger = 0x1E002;  // EGL::CEventPosition

}  // namespace GGL::AnimalEvents
