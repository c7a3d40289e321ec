#pragma once

#include "online/crypto/CryptoAlgorithms.h"

// The service's XOR scramble (cipher kind 1). It takes no key: byte i is
// XORed with the low 8 bits of i + K, then the bytes are reordered by the
// anti-diagonals of a square. Anyone who knows K reads it back, so it only
// obscures ordinary message bodies; secrets travel in encrypted service
// messages under the session's Blowfish cipher. K is a setting shared with
// the service (online/crypto/XorConstantSetting.h).
class CGSXor {
public:
    explicit CGSXor(uint8_t constant) : m_constant(constant) {}

    // In place; false when no work block can be had (the bytes are then unchanged).
    bool Scramble(uint8_t* bytes, uint32_t length) const;
    bool Unscramble(uint8_t* bytes, uint32_t length) const;

private:
    void XorStep(uint8_t* bytes, uint32_t length) const;

    uint8_t m_constant;
};

class CipherModule_GSXor : public CryptoAlgorithm {
public:
    static constexpr uint32_t kKind = 1;

    explicit CipherModule_GSXor(uint8_t constant) : CryptoAlgorithm(kKind, 1), m_engine(constant) {}

    // Nothing to key: true.
    bool SetKey(const uint8_t* key, uint32_t length) override;
    bool ClearKey() override;
    // Both need an output length of exactly the input length; inputs above
    // 16 MB are refused.
    bool Encrypt(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength) override;
    bool Decrypt(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength) override;

private:
    bool Run(bool scramble, const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength);

    CGSXor m_engine;
};
