#pragma once

#include "online/crypto/CryptoAlgorithms.h"

// RSA (public-key kind 0) over the key records of online/crypto/RsaRecords.h
// with PKCS #1 v1.5 padding: block type 2 under the public key, block type 1
// under the private key (by the Chinese remainder theorem, blinded and
// checked). The block operations take an output length of exactly the key's
// modulus length k = (bits + 7) / 8 (else they store k and answer false) and
// data of at most k - 11 bytes. Refused inputs (a key record that does not
// read, data too long, an input not below the modulus, a bad padding) answer
// false with the output length 0. Random bytes (key generation, padding) come
// from the system's entropy source, or in the deterministic test mode of
// online/crypto/CryptoRandom.h from the caller's random state; either way the
// random state must have been fed its 256 bytes first.
class PKCModule_RSA : public PKCAlgorithm {
public:
    static constexpr uint32_t kKind = 0;
    // PKCS #1 v1.5: two marker bytes, at least 8 padding bytes and a separator.
    static constexpr uint32_t kPaddingOverhead = 11;

    PKCModule_RSA();
    ~PKCModule_RSA() override = default;

    // Modulus bits from 508 to 1024 and the exponent choice of the parameters.
    bool GenerateKeys(uint8_t* publicKey, uint8_t* privateKey, const uint8_t* parameters,
                      uint8_t* randomState) override;
    bool PublicEncrypt(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t& outLength,
                       const uint8_t* publicKey, uint8_t* randomState) override;
    bool PrivateEncrypt(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t& outLength,
                        const uint8_t* privateKey) override;
    bool PublicDecrypt(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t& outLength,
                       const uint8_t* publicKey) override;
    bool PrivateDecrypt(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t& outLength,
                        const uint8_t* privateKey) override;
    bool RandomInit(uint8_t* randomState) override;
    // Adds MD5 of the bytes to the state; the bytes still needed drop by the length.
    bool RandomUpdate(uint8_t* randomState, const uint8_t* bytes, uint32_t length) override;
    bool RandomFinal(uint8_t* randomState) override;
    bool GetRandomBytesNeeded(uint32_t& count, const uint8_t* randomState) override;
};
