#pragma once

#include <cstddef>
#include <cstdint>

// Where the library's randomness comes from. Normally the system's entropy
// source seeds the generator and supplies RSA key generation and padding.
// The deterministic mode is for tests only: the generator is seeded from the
// clock and RSA draws from its caller's random state, so runs can repeat.
namespace CryptoRandom {

// Fills `out` from the system's entropy source; false when it fails.
bool SystemBytes(uint8_t* out, size_t count);

void SetDeterministic(bool deterministic);
bool IsDeterministic();

}  // namespace CryptoRandom
