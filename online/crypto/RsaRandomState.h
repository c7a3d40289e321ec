#pragma once

#include <cstdint>

// The random state record of online/crypto/RsaRecords.h, fed by its caller:
// every update adds MD5 of the bytes to the 128-bit state; once 256 bytes
// have been fed, bytes are drawn as MD5 of the state, which then grows by 1.
// It is only as good as what it was fed.
namespace RsaRandomState {

constexpr uint32_t kBytesNeeded = 256;

void Init(uint8_t* state);
void Update(uint8_t* state, const uint8_t* bytes, uint32_t length);
// Wipes all 40 bytes.
void Final(uint8_t* state);
uint32_t BytesNeeded(const uint8_t* state);
// Refused (false, nothing drawn) while bytes are still needed.
bool Draw(uint8_t* state, uint8_t* out, uint32_t count);

}  // namespace RsaRandomState
