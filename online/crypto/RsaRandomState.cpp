/*
 * Keeps a caller-fed generator entirely in a 40-byte record, with no state of its own. Init comes
 * first, Update stirs in bytes and lowers the needed count, and Draw gives output once that count
 * is 0. Digest bytes left over stay in the record, so a later Draw continues where the last one
 * stopped.
 */
#include "online/crypto/RsaRandomState.h"

#include "online/crypto/HashModules.h"
#include "online/crypto/RsaRecords.h"
#include "online/crypto/SecureWipe.h"

#include <cstring>

namespace {

constexpr uint32_t kNeededOffset = 0;
constexpr uint32_t kStateOffset = 4;
constexpr uint32_t kAvailableOffset = 20;
constexpr uint32_t kOutputOffset = 24;
constexpr uint32_t kWidth = 16;

// Adds a 16-byte big-endian number to the state; the carry out of the top is dropped.
void AddToState(uint8_t* state, const uint8_t* addend) {
    uint32_t carry = 0;
    for (int i = kWidth - 1; i >= 0; --i) {
        uint32_t sum = uint32_t{state[i]} + addend[i] + carry;
        state[i] = static_cast<uint8_t>(sum);
        carry = sum >> 8;
    }
}

}  // namespace

namespace RsaRandomState {

void Init(uint8_t* state) {
    std::memset(state, 0, RsaRecords::kRandomStateSize);
    RsaRecords::WriteU32(state + kNeededOffset, kBytesNeeded);
}

void Update(uint8_t* state, const uint8_t* bytes, uint32_t length) {
    uint8_t digest[HashModule_MD5::kDigestLength];
    Md5Digest(bytes, length, digest);
    AddToState(state + kStateOffset, digest);
    SecureWipe(digest, sizeof(digest));
    uint32_t needed = BytesNeeded(state);
    // The count stops at 0 instead of wrapping: from 256, feeding 100 leaves 156 and feeding 200
    // more leaves 0.
    RsaRecords::WriteU32(state + kNeededOffset, needed > length ? needed - length : 0);
}

void Final(uint8_t* state) {
    SecureWipe(state, RsaRecords::kRandomStateSize);
}

uint32_t BytesNeeded(const uint8_t* state) {
    return RsaRecords::ReadU32(state + kNeededOffset);
}

bool Draw(uint8_t* state, uint8_t* out, uint32_t count) {
    if (BytesNeeded(state) > 0)
        return false;
    uint32_t available = RsaRecords::ReadU32(state + kAvailableOffset);
    // A count above 16 would make the index kWidth - available wrap, so it is treated as an empty
    // output.
    if (available > kWidth)
        available = 0;
    uint8_t* output = state + kOutputOffset;
    static const uint8_t kOne[kWidth] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // Drawing 20 bytes from an empty output makes two digests and leaves 12 bytes for the next
    // call.
    for (uint32_t i = 0; i < count; ++i) {
        if (available == 0) {
            Md5Digest(state + kStateOffset, kWidth, output);
            AddToState(state + kStateOffset, kOne);
            available = kWidth;
        }
        out[i] = output[kWidth - available];
        --available;
    }
    RsaRecords::WriteU32(state + kAvailableOffset, available);
    return true;
}

}  // namespace RsaRandomState
