#pragma once

#include <cstdint>

// The flat API over the four algorithm families (online/crypto/CryptoAlgorithms.h).
// A handle is an opaque number from the family's handle table, never an
// address; 0 is no handle, and every operation on a handle that is not live
// answers 0 or false. Each family's registry owns its objects; it is made by
// the family's first create and deleted when its last handle is destroyed.
// Destroying handle 0 deletes the whole registry with every object in it.
// Buffer-filling operations follow the two-call rule of their modules.
using CryptoHandle = uint32_t;

// Hash kinds: 0 MD5, 1 SHA-1.
CryptoHandle HashCreate(uint32_t kind);
// Feeds the data `count` times; false for no handle or a finished hash.
bool HashUpdate(CryptoHandle handle, const uint8_t* data, uint32_t length, uint32_t count);
// Finishes and copies the digest; false for no handle or a finished hash.
bool HashFinal(CryptoHandle handle, uint8_t* digest);
bool HashReset(CryptoHandle handle);
void HashDestroy(CryptoHandle handle);

// Generator kind 0: MGF1 over the hash kind, seeded with a copy of the seed.
CryptoHandle PRNGCreate(uint32_t kind, uint32_t hashKind, const uint8_t* seed, uint32_t seedLength);
// Zeroes `out`, then fills it from the generator.
void PRNGGenerate(CryptoHandle handle, uint8_t* out, uint32_t length);
void PRNGDestroy(CryptoHandle handle);

// Cipher kinds: 0 Blowfish keyed with the key, 1 the XOR scramble (no key).
CryptoHandle CipherCreate(uint32_t kind, const uint8_t* key, uint32_t keyLength);
bool CipherEncrypt(CryptoHandle handle, const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength);
bool CipherDecrypt(CryptoHandle handle, const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength);
void CipherDestroy(CryptoHandle handle);

// Public-key kind 0: RSA over the records of online/crypto/RsaRecords.h.
CryptoHandle PKCCreate(uint32_t kind);
bool PKCGenerateKeys(CryptoHandle handle, uint8_t* publicKey, uint8_t* privateKey, const uint8_t* parameters,
                     uint8_t* randomState);
bool PKCPublicEncrypt(CryptoHandle handle, const uint8_t* data, uint32_t length, uint8_t* out, uint32_t& outLength,
                      const uint8_t* publicKey, uint8_t* randomState);
bool PKCPrivateDecrypt(CryptoHandle handle, const uint8_t* data, uint32_t length, uint8_t* out, uint32_t& outLength,
                       const uint8_t* privateKey);
bool PKCRandomInit(CryptoHandle handle, uint8_t* randomState);
bool PKCRandomUpdate(CryptoHandle handle, uint8_t* randomState, const uint8_t* bytes, uint32_t length);
bool PKCRandomFinal(CryptoHandle handle, uint8_t* randomState);
bool PKCGetRandomBytesNeeded(CryptoHandle handle, uint32_t& count, const uint8_t* randomState);
void PKCDestroy(CryptoHandle handle);

// Whether the family's registry exists (for tests of its lifetime).
bool HashRegistryExists();
bool PRNGRegistryExists();
bool CipherRegistryExists();
bool PKCRegistryExists();
