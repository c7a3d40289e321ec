#pragma once

#include "online/BodyCipher.h"
#include "online/ExtAlloc.h"
#include "online/crypto/CryptoApi.h"

#include <cstdint>

// One connection's cryptography: its 16-byte session key and the Blowfish
// cipher keyed with it, over state all sessions share: the generator, the
// RSA key pair (1024 bits, e = 65537), the random state and the XOR
// scramble, made by the first session and wiped and freed by the last. The
// generator is seeded from the system's entropy (from the clock only in the
// deterministic test mode of online/crypto/CryptoRandom.h).
//
// It fills the message classes' body hooks. Cipher choices: 0 the session's
// Blowfish cipher in mode 1, else the XOR scramble; 1 the XOR scramble; 2 the
// session's Blowfish cipher; any other the XOR scramble. A chosen cipher that
// does not exist gives way to choice 0. Neither cipher authenticates: Blowfish
// in ECB without a MAC and the keyless scramble only hide bytes, so secrets
// go in encrypted service messages only. Key bytes are never logged.
class CCryptoSession : public clBodyCipher, public virtual ExtAlloc::OverrideAllocOperators {
public:
    // Mode 1 (the library's only mode) draws a session key and makes its cipher.
    explicit CCryptoSession(uint32_t mode);
    virtual ~CCryptoSession();

    CCryptoSession(const CCryptoSession&) = delete;
    CCryptoSession& operator=(const CCryptoSession&) = delete;

    // Copies the shared public key record (260 bytes); false when no pair was
    // made (the first session was not in mode 1, or generation failed).
    bool GetPublicKey(uint8_t* out) const;
    // Enciphers key bytes under a peer's public key record, reseeding the
    // random state first; two-call rule on the peer's modulus length.
    bool EncryptSessionKey(const uint8_t* peerPublicKey, const uint8_t* key, uint32_t keyLength, uint8_t* out,
                           uint32_t& outLength);
    // Deciphers with the shared private key; two-call rule on its modulus length.
    bool DecryptSessionKey(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t& outLength);
    // Replaces the session key by a copy and, in mode 1, rekeys the session's
    // cipher. False (nothing changed) for an empty key or no block.
    bool SetSessionKey(const uint8_t* key, uint32_t length);

    bool EncryptBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize, uint32_t choice) override;
    bool DecryptBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize, uint32_t choice) override;

    // The session's own cipher handle, 0 when none.
    CryptoHandle GetCipher() const { return m_cipher; }
    // The number of live sessions.
    static int LiveSessions();

    static constexpr uint32_t kSessionKeyLength = 16;
    static constexpr uint32_t kKeyBits = 1024;
    static constexpr uint32_t kExponentChoice = 1;  // e = 65537

private:
    CryptoHandle PickCipher(uint32_t choice) const;
    void FreeKey();

    CryptoHandle m_cipher = 0;
    uint8_t* m_key = nullptr;
    uint32_t m_keyLength = 0;
};
