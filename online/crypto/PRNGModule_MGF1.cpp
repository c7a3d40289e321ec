/*
 * Turns a seed into a byte stream by hashing it with a running counter, one buffer of digests at a
 * time. Create is the one way to get a generator; it copies the seed into a block with four spare
 * bytes, where Refill writes the counter before each hash. GetByte uses up the buffer and calls
 * Refill when nothing is left. The other readers all go through GetByte, so they share one
 * position in the stream.
 */
#include "online/crypto/PRNGModule_MGF1.h"

#include "online/crypto/HashModules.h"
#include "online/crypto/SecureWipe.h"
#include "online/hooks/SdkAlloc.h"

#include <cstring>

namespace {

// Seeds longer than this are refused: the seed block and its counter must
// stay within 32 bits.
constexpr uint32_t kMaxSeed = 1u << 20;

int BitLength(uint64_t value) {
    int bits = 0;
    while (value) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

}  // namespace

PRNGModule_MGF1* PRNGModule_MGF1::Create(uint32_t hashKind, const uint8_t* seed, uint32_t seedLength) {
    if (seedLength > kMaxSeed || (seedLength > 0 && !seed))
        return nullptr;
    PRNGModule_MGF1* generator = new PRNGModule_MGF1;
    if (!generator)
        return nullptr;
    generator->m_hash = NewHashModule(hashKind);
    if (!generator->m_hash) {
        delete generator;
        return nullptr;
    }
    // Each length is stored before its block is requested, and the pointers start null, so
    // deleting a half-built generator wipes and frees just what it got.
    generator->m_seedLength = seedLength;
    generator->m_seed = static_cast<uint8_t*>(ENetworkVexlink::SdkAlloc(seedLength + 4));
    generator->m_bufferSize = kDigestsPerRefill * generator->m_hash->GetDigestLength();
    generator->m_buffer = static_cast<uint8_t*>(ENetworkVexlink::SdkAlloc(generator->m_bufferSize));
    if (!generator->m_seed || !generator->m_buffer) {
        delete generator;
        return nullptr;
    }
    // An empty seed may come with a null pointer, which memcpy must not be given.
    if (seedLength > 0)
        std::memcpy(generator->m_seed, seed, seedLength);
    return generator;
}

PRNGModule_MGF1::~PRNGModule_MGF1() {
    if (m_seed) {
        SecureWipe(m_seed, m_seedLength + 4);
        ENetworkVexlink::SdkFree(m_seed);
    }
    if (m_buffer) {
        SecureWipe(m_buffer, m_bufferSize);
        ENetworkVexlink::SdkFree(m_buffer);
    }
    delete m_hash;
}

void PRNGModule_MGF1::Refill() {
    const uint32_t digestLength = m_hash->GetDigestLength();
    uint8_t* counterBytes = m_seed + m_seedLength;
    for (uint32_t offset = 0; offset + digestLength <= m_bufferSize; offset += digestLength) {
        counterBytes[0] = static_cast<uint8_t>(m_counter >> 24);
        counterBytes[1] = static_cast<uint8_t>(m_counter >> 16);
        counterBytes[2] = static_cast<uint8_t>(m_counter >> 8);
        counterBytes[3] = static_cast<uint8_t>(m_counter);
        ++m_counter;
        m_hash->Reset();
        m_hash->Update(m_seed, m_seedLength + 4);
        m_hash->Final();
        m_hash->GetDigest(m_buffer + offset);
    }
    m_hash->Reset();
    m_cursor = 0;
    m_available = m_bufferSize;
}

uint8_t PRNGModule_MGF1::GetByte() {
    if (m_available == 0)
        Refill();
    --m_available;
    return m_buffer[m_cursor++];
}

void PRNGModule_MGF1::GetBytes(uint8_t* out, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        out[i] = GetByte();
}

// Folds the byte onto its lowest bit, giving the parity of all eight: 0xB0 has three set bits and
// yields 1.
uint8_t PRNGModule_MGF1::GetBit() {
    uint8_t byte = GetByte();
    byte ^= byte >> 4;
    byte ^= byte >> 2;
    byte ^= byte >> 1;
    return byte & 1;
}

// Both ends are included and x must be the upper one: x = 10, y = 5 gives span 5, 3 bits and mask
// 7, so draws of 6 and 7 are repeated and the result is 5 to 10.
uint64_t PRNGModule_MGF1::GetNumberInRange(uint64_t x, uint64_t y) {
    if (x == y)
        return x;
    const uint64_t span = x - y;
    const int bits = BitLength(span);
    // Shifting a 64-bit value by 64 is undefined, so the full width gets its mask separately.
    const uint64_t mask = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    uint64_t value = 0;
    for (int byte = 0; byte < (bits + 7) / 8; ++byte)
        value = (value << 8) | GetByte();
    value &= mask;
    // Each new byte gives another chance of at least one half to fall in the span.
    while (value > span)
        value = ((value << 8) | GetByte()) & mask;
    return value + y;
}
