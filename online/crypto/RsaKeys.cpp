/*
 * Converts between fixed-size key records and nettle's key structures, and ties the
 * multi-precision engine to the library's allocator. Reading imports the fields, checks them and
 * lets nettle prepare the key; writing exports each number into its field. UseLibraryAllocation
 * belongs before the first number is made, because the hooks in force later decide how a block is
 * freed. The caller initialises and clears the key structures, and may use a key only after its
 * reader has answered true.
 */
#include "online/crypto/RsaKeys.h"

#include "online/crypto/RsaRecords.h"
#include "online/crypto/SecureWipe.h"
#include "online/hooks/SdkAlloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace RsaRecords;

// The engine cannot take a null block: an exhausted heap ends the program.
[[noreturn]] void OutOfMemory() {
    std::fputs("online crypto: out of memory\n", stderr);
    std::abort();
}

void* EngineAlloc(size_t size) {
    void* block = ENetworkVexlink::SdkAlloc(size);
    if (!block)
        OutOfMemory();
    return block;
}

// Moves by hand so the old block is wiped before it goes back.
void* EngineRealloc(void* block, size_t oldSize, size_t newSize) {
    void* grown = EngineAlloc(newSize);
    // Copying the smaller size covers both directions: growing from 16 to 32 bytes copies 16, and
    // so does shrinking from 32 to 16.
    std::memcpy(grown, block, oldSize < newSize ? oldSize : newSize);
    SecureWipe(block, oldSize);
    ENetworkVexlink::SdkFree(block);
    return grown;
}

void EngineFree(void* block, size_t size) {
    SecureWipe(block, size);
    ENetworkVexlink::SdkFree(block);
}

// The stated length must match exactly: a record stating 1024 bits whose modulus has its top bit
// clear measures at most 1023 and is refused.
bool FitsPublicShape(const mpz_t n, const mpz_t e, uint32_t bits) {
    return bits >= kMinBits && bits <= kMaxBits && mpz_sizeinbase(n, 2) == bits && mpz_odd_p(n) &&
           mpz_odd_p(e) && mpz_cmp_ui(e, 1) > 0 && mpz_cmp(e, n) < 0;
}

bool IsOddAboveOne(const mpz_t x) {
    return mpz_odd_p(x) && mpz_cmp_ui(x, 1) > 0;
}

}  // namespace

namespace RsaKeys {

void UseLibraryAllocation() {
    void* (*alloc)(size_t) = nullptr;
    mp_get_memory_functions(&alloc, nullptr, nullptr);
    if (alloc != EngineAlloc)
        mp_set_memory_functions(EngineAlloc, EngineRealloc, EngineFree);
}

void ReadNumber(mpz_t number, const uint8_t* field, uint32_t size) {
    mpz_import(number, size, 1, 1, 1, 0, field);
}

bool WriteNumber(uint8_t* field, uint32_t size, const mpz_t number) {
    // 65537 has 17 bits, so the length is (17 + 7) / 8 = 3 and a 128-byte field gets 125 zeros,
    // then 01 00 01.
    size_t length = (mpz_sizeinbase(number, 2) + 7) / 8;
    // mpz_sizeinbase reports 1 for zero, so zero is set apart here and gives a field of zeros.
    if (mpz_sgn(number) == 0)
        length = 0;
    // mpz_export drops the sign, hence the refusal of negatives. The field is still untouched at
    // this point.
    if (mpz_sgn(number) < 0 || length > size)
        return false;
    std::memset(field, 0, size - length);
    size_t written = 0;
    if (length > 0)
        mpz_export(field + size - length, &written, 1, 1, 1, 0, number);
    return written == length;
}

// Covers the allocated limbs, not just those in use, since a value that shrank can leave old limbs
// behind. The number's size field stays as it was, so do not calculate with it afterwards.
void WipeNumber(mpz_t number) {
    if (number->_mp_alloc > 0)
        SecureWipe(number->_mp_d, static_cast<size_t>(number->_mp_alloc) * sizeof(mp_limb_t));
}

bool ReadPublicKey(const uint8_t* record, rsa_public_key& key, uint32_t& bits) {
    bits = ReadU32(record + kBitsOffset);
    ReadNumber(key.n, record + kModulusOffset, kNumberSize);
    ReadNumber(key.e, record + kExponentOffset, kNumberSize);
    return FitsPublicShape(key.n, key.e, bits) && rsa_public_key_prepare(&key);
}

bool ReadPrivateKey(const uint8_t* record, rsa_public_key& publicKey, rsa_private_key& key, uint32_t& bits) {
    if (!ReadPublicKey(record, publicKey, bits))
        return false;
    ReadNumber(key.d, record + kPrivateExponentOffset, kNumberSize);
    ReadNumber(key.p, record + kPrimePOffset, kPrimeSize);
    ReadNumber(key.q, record + kPrimeQOffset, kPrimeSize);
    ReadNumber(key.a, record + kExponentPOffset, kPrimeSize);
    ReadNumber(key.b, record + kExponentQOffset, kPrimeSize);
    ReadNumber(key.c, record + kCoefficientOffset, kPrimeSize);
    if (!IsOddAboveOne(key.p) || !IsOddAboveOne(key.q) || mpz_cmp(key.a, key.p) >= 0 ||
        mpz_cmp(key.b, key.q) >= 0 || mpz_cmp(key.c, key.p) >= 0)
        return false;
    mpz_t product;
    mpz_init(product);
    mpz_mul(product, key.p, key.q);
    bool matches = mpz_cmp(product, publicKey.n) == 0;
    WipeNumber(product);
    mpz_clear(product);
    return matches && rsa_private_key_prepare(&key) && key.size == publicKey.size;
}

// Stops at the first number that does not fit, so on false the record may be partly written.
bool WritePublicKey(uint8_t* record, const rsa_public_key& key, uint32_t bits) {
    WriteU32(record + kBitsOffset, bits);
    return WriteNumber(record + kModulusOffset, kNumberSize, key.n) &&
           WriteNumber(record + kExponentOffset, kNumberSize, key.e);
}

bool WritePrivateKey(uint8_t* record, const rsa_public_key& publicKey, const rsa_private_key& key, uint32_t bits) {
    return WritePublicKey(record, publicKey, bits) &&
           WriteNumber(record + kPrivateExponentOffset, kNumberSize, key.d) &&
           WriteNumber(record + kPrimePOffset, kPrimeSize, key.p) &&
           WriteNumber(record + kPrimeQOffset, kPrimeSize, key.q) &&
           WriteNumber(record + kExponentPOffset, kPrimeSize, key.a) &&
           WriteNumber(record + kExponentQOffset, kPrimeSize, key.b) &&
           WriteNumber(record + kCoefficientOffset, kPrimeSize, key.c);
}

void WipePrivateKey(rsa_private_key& key) {
    WipeNumber(key.d);
    WipeNumber(key.p);
    WipeNumber(key.q);
    WipeNumber(key.a);
    WipeNumber(key.b);
    WipeNumber(key.c);
}

}  // namespace RsaKeys
