#pragma once

#include <nettle/rsa.h>

#include <cstdint>

// Reads and writes the key records of online/crypto/RsaRecords.h as the
// engine's keys. A record read from a peer is untrusted: it is taken only
// with a stated bit count of 508 to 1024 that is the modulus' own length, an
// odd modulus and an odd exponent above 1 and below the modulus. The readers
// take initialised keys and leave them prepared; nothing is allocated but
// the keys' numbers (through the library's hooks, see UseLibraryAllocation).
namespace RsaKeys {

// Makes the multi-precision engine allocate through the library's hooks and
// wipe every block it frees. Idempotent; the RSA module calls it.
void UseLibraryAllocation();

bool ReadPublicKey(const uint8_t* record, rsa_public_key& key, uint32_t& bits);
// Also checks that the primes are odd, above 1, multiply to the modulus, and
// that the CRT fields are below their primes.
bool ReadPrivateKey(const uint8_t* record, rsa_public_key& publicKey, rsa_private_key& key, uint32_t& bits);

// False when a number does not fit its field.
bool WritePublicKey(uint8_t* record, const rsa_public_key& key, uint32_t bits);
bool WritePrivateKey(uint8_t* record, const rsa_public_key& publicKey, const rsa_private_key& key, uint32_t bits);

// Wipes the numbers of a private key before it is cleared.
void WipePrivateKey(rsa_private_key& key);

// The number as `size` big-endian bytes, right-aligned; false when it does not fit.
bool WriteNumber(uint8_t* field, uint32_t size, const mpz_t number);
void ReadNumber(mpz_t number, const uint8_t* field, uint32_t size);
// Wipes a number's limbs.
void WipeNumber(mpz_t number);

}  // namespace RsaKeys
