#pragma once

#include <cstdint>

namespace QN {

// Feeds `count` bytes into a running CRC-32 (polynomial 0x04C11DB7, most
// significant bit first, not reflected) and answers the 256-entry table.
// Callers start at 0xFFFFFFFF and use the final value unchanged, which gives
// CRC-32/MPEG-2. Numbers are fed as their little-endian bytes.
const uint32_t* CRC32Update(uint32_t& value, const void* bytes, uint32_t count);

}  // namespace QN
