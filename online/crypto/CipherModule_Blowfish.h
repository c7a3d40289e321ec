#pragma once

#include "online/crypto/CryptoAlgorithms.h"

#include <nettle/blowfish.h>

// Blowfish (cipher kind 0) in ECB without chaining. Each 8-byte block is two
// 32-bit words read little-endian, the first four bytes the left word.
// Cipher text: the plain text zero-padded to whole blocks, then its length as
// a 16-bit little-endian trailer; plain texts above 65535 bytes are refused.
// This only hides the bytes: nothing detects a changed cipher text, so it
// carries no authenticity. The key schedule is wiped when the key is cleared
// or the object freed.
class CipherModule_Blowfish : public CryptoAlgorithm {
public:
    static constexpr uint32_t kKind = 0;
    static constexpr uint32_t kMaxPlain = 65535;
    static constexpr uint32_t kTrailer = 2;

    CipherModule_Blowfish() : CryptoAlgorithm(kKind, 0) {}
    ~CipherModule_Blowfish() override;

    // Any key of 1 byte or more (the schedule cycles over it); false for none.
    bool SetKey(const uint8_t* key, uint32_t length) override;
    // Sets the schedule to zero.
    bool ClearKey() override;
    // Needs a length of the padded input plus the trailer.
    bool Encrypt(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength) override;
    // Needs the trailer's length. A length that is not 2 more than a multiple
    // of 8, or a trailer outside [length - 9, length - 2], is refused: false
    // with `outLength` 0 and nothing written.
    bool Decrypt(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength) override;

private:
    blowfish_ctx m_engine = {};
};
