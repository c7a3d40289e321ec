#pragma once

#include "online/crypto/CryptoAlgorithms.h"

// MGF1 over MD5 (hash kind 0) or SHA-1 (hash kind 1) as a byte stream:
// Hash(seed || 0), Hash(seed || 1), ... with 32-bit big-endian counters,
// made 500 digests at a time. The counter is never reset, so the stream goes
// on across refills. Deterministic for a given seed: the library seeds it
// from the system's entropy, or from the clock in the test mode of
// online/crypto/CryptoRandom.h. The seed and the buffer are wiped when freed.
class PRNGModule_MGF1 : public PRNGAlgorithm {
public:
    static constexpr uint32_t kKind = 0;
    static constexpr uint32_t kDigestsPerRefill = 500;

    // Null for an unknown hash kind or when no block can be had.
    static PRNGModule_MGF1* Create(uint32_t hashKind, const uint8_t* seed, uint32_t seedLength);
    ~PRNGModule_MGF1() override;

    PRNGModule_MGF1(const PRNGModule_MGF1&) = delete;
    PRNGModule_MGF1& operator=(const PRNGModule_MGF1&) = delete;

    uint8_t GetBit() override;
    uint8_t GetByte() override;
    void GetBytes(uint8_t* out, uint32_t count) override;
    uint64_t GetNumberInRange(uint64_t x, uint64_t y) override;

private:
    PRNGModule_MGF1() : PRNGAlgorithm(kKind, 0) {}
    void Refill();

    uint32_t m_counter = 0;
    HashAlgorithm* m_hash = nullptr;
    uint8_t* m_seed = nullptr;  // seed followed by the four counter bytes
    uint32_t m_seedLength = 0;
    uint8_t* m_buffer = nullptr;
    uint32_t m_bufferSize = 0;
    uint32_t m_cursor = 0;
    uint32_t m_available = 0;
};
