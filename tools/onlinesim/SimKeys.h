#pragma once

#include "online/crypto/CryptoApi.h"
#include "online/crypto/RsaRecords.h"
#include "tools/onlinesim/SimWire.h"

#include <cstdint>

namespace OnlineSim {

// The test server's cryptography: an RSA key pair of its own (made on first
// use, never the client's), RSA with a peer's key, and the body ciphers.
class SimKeys {
public:
    SimKeys();
    ~SimKeys();
    SimKeys(const SimKeys&) = delete;
    SimKeys& operator=(const SimKeys&) = delete;

    // The server's 260-byte public key record; null when no pair can be made.
    const uint8_t* PublicKey();
    // RSA under a peer's record; empty when refused.
    Bytes EncryptFor(const uint8_t* record, const Bytes& plain);
    // RSA with the server's private key; empty when refused.
    Bytes Decrypt(const Bytes& data);

private:
    bool SeedState();

    CryptoHandle m_rsa = 0;
    bool m_havePair = false;
    uint8_t m_state[RsaRecords::kRandomStateSize] = {};
    uint8_t m_public[RsaRecords::kPublicKeySize] = {};
    uint8_t m_private[RsaRecords::kPrivateKeySize] = {};
};

// A body cipher of the crypto API: the XOR scramble (no key) or Blowfish
// under a session key.
class SimCipher {
public:
    SimCipher() = default;
    ~SimCipher();
    SimCipher(const SimCipher&) = delete;
    SimCipher& operator=(const SimCipher&) = delete;

    bool MakeXor();
    bool MakeSession(const Bytes& key);
    bool Ready() const { return m_handle != 0; }
    // False when refused.
    bool Encrypt(const Bytes& in, Bytes& out) const;
    bool Decrypt(const Bytes& in, Bytes& out) const;

private:
    void Reset();

    CryptoHandle m_handle = 0;
};

}  // namespace OnlineSim
