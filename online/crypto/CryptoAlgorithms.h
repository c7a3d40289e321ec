#pragma once

#include "online/ExtAlloc.h"

#include <cstdint>
#include <cstdio>

// The four families of algorithm objects behind the flat API of
// online/crypto/CryptoApi.h. Every object carries a kind (which module it is)
// and a state word (a hash's finished flag). Objects come from the library's
// allocation hooks; nothing here throws. Buffer-filling operations follow the
// two-call rule: without an output, or with an output length that does not
// fit, they store the needed length and answer false.

class HashAlgorithm : public clExtalloc_Override_Baseclass {
public:
    // Restarts the hash: the finished flag and the digest are cleared.
    virtual bool Reset() = 0;
    // Feeds an open file to its end in pieces of at most 1024 bytes.
    virtual bool UpdateFromFile(std::FILE* file) = 0;
    // False once finished; else feeds the bytes.
    virtual bool Update(const uint8_t* data, uint32_t length) = 0;
    // False once finished; else computes the digest and sets the flag.
    virtual bool Final() = 0;
    // After Final: copies GetDigestLength() bytes to `out`.
    virtual bool GetDigest(uint8_t* out) = 0;
    // After Final: the digest in lower-case hexadecimal plus a terminating
    // zero, so `out` holds GetDigestTextLength() + 1 bytes.
    virtual bool GetDigestText(char* out) = 0;
    virtual uint32_t GetDigestLength() const = 0;
    virtual uint32_t GetDigestTextLength() const = 0;

    uint32_t GetKind() const { return m_kind; }
    uint32_t GetState() const { return m_state; }

protected:
    HashAlgorithm(uint32_t kind, uint32_t state) : m_kind(kind), m_state(state) {}

    uint32_t m_kind;
    uint32_t m_state;
};

class PRNGAlgorithm : public clExtalloc_Override_Baseclass {
public:
    // The parity of the next byte.
    virtual uint8_t GetBit() = 0;
    virtual uint8_t GetByte() = 0;
    virtual void GetBytes(uint8_t* out, uint32_t count) = 0;
    // A number from y up to y + (x - y), or x itself when x equals y.
    virtual uint64_t GetNumberInRange(uint64_t x, uint64_t y) = 0;

    uint32_t GetKind() const { return m_kind; }
    uint32_t GetState() const { return m_state; }

protected:
    PRNGAlgorithm(uint32_t kind, uint32_t state) : m_kind(kind), m_state(state) {}

    uint32_t m_kind;
    uint32_t m_state;
};

class CryptoAlgorithm : public clExtalloc_Override_Baseclass {
public:
    virtual bool SetKey(const uint8_t* key, uint32_t length) = 0;
    virtual bool ClearKey() = 0;
    // Two-call rule; a refused input answers false with `outLength` 0.
    virtual bool Encrypt(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength) = 0;
    virtual bool Decrypt(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength) = 0;

    uint32_t GetKind() const { return m_kind; }
    uint32_t GetState() const { return m_state; }

protected:
    CryptoAlgorithm(uint32_t kind, uint32_t state) : m_kind(kind), m_state(state) {}

    uint32_t m_kind;
    uint32_t m_state;
};

// Key material travels as byte records (online/crypto/RsaRecords.h): public
// key, private key, key-generation parameters and random state.
class PKCAlgorithm : public clExtalloc_Override_Baseclass {
public:
    virtual bool GenerateKeys(uint8_t* publicKey, uint8_t* privateKey, const uint8_t* parameters,
                              uint8_t* randomState) = 0;
    // The block operations take an output of exactly the key's modulus length.
    virtual bool PublicEncrypt(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t& outLength,
                               const uint8_t* publicKey, uint8_t* randomState) = 0;
    virtual bool PrivateEncrypt(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t& outLength,
                                const uint8_t* privateKey) = 0;
    virtual bool PublicDecrypt(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t& outLength,
                               const uint8_t* publicKey) = 0;
    virtual bool PrivateDecrypt(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t& outLength,
                                const uint8_t* privateKey) = 0;
    virtual bool RandomInit(uint8_t* randomState) = 0;
    virtual bool RandomUpdate(uint8_t* randomState, const uint8_t* bytes, uint32_t length) = 0;
    virtual bool RandomFinal(uint8_t* randomState) = 0;
    virtual bool GetRandomBytesNeeded(uint32_t& count, const uint8_t* randomState) = 0;

    uint32_t GetKind() const { return m_kind; }
    uint32_t GetState() const { return m_state; }

protected:
    PKCAlgorithm(uint32_t kind, uint32_t state) : m_kind(kind), m_state(state) {}

    uint32_t m_kind;
    uint32_t m_state;
};
