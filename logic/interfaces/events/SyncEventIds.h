#pragma once

#include <cstdint>

// An id means something only on the path that carries it; the payload class
// of each is given beside it where the id has one.

// The game logic's checks and look (block 0x1D000).
namespace GGL::SyncEvents {

inline constexpr uint32_t SyncChecksumQuery = 0x1D002;
inline constexpr uint32_t StartAlphaBlending = 0x1D003;

}  // namespace GGL::SyncEvents
