#pragma once

#include <cstdint>

// The byte records of RSA key material. Numbers are unsigned, big-endian and
// right-aligned in their fields; counts are 32-bit little-endian. The public
// key travels to the peer, so its layout is a wire format.
//
// Public key, 260 bytes: modulus bits (u32) at 0, modulus n (128) at 4,
//   public exponent e (128) at 132.
// Private key, 708 bytes: the public key's three fields, then private
//   exponent d (128) at 260, primes p (64) at 388 and q (64) at 452,
//   d mod (p - 1) (64) at 516, d mod (q - 1) (64) at 580, q^-1 mod p (64) at 644.
// Key-generation parameters, 8 bytes: modulus bits (u32), exponent choice
//   (u32: 0 gives e = 3, anything else e = 65537).
// Random state, 40 bytes: bytes still needed (u32) at 0, state (16, a 128-bit
//   big-endian number) at 4, output available (u32) at 20, output (16) at 24.
namespace RsaRecords {

constexpr uint32_t kPublicKeySize = 260;
constexpr uint32_t kPrivateKeySize = 708;
constexpr uint32_t kParametersSize = 8;
constexpr uint32_t kRandomStateSize = 40;

constexpr uint32_t kBitsOffset = 0;
constexpr uint32_t kModulusOffset = 4;
constexpr uint32_t kExponentOffset = 132;
constexpr uint32_t kPrivateExponentOffset = 260;
constexpr uint32_t kPrimePOffset = 388;
constexpr uint32_t kPrimeQOffset = 452;
constexpr uint32_t kExponentPOffset = 516;
constexpr uint32_t kExponentQOffset = 580;
constexpr uint32_t kCoefficientOffset = 644;
constexpr uint32_t kNumberSize = 128;
constexpr uint32_t kPrimeSize = 64;

// Moduli the records can carry and the library accepts, in bits.
constexpr uint32_t kMinBits = 508;
constexpr uint32_t kMaxBits = 1024;
constexpr uint32_t kMaxModulusBytes = kMaxBits / 8;

inline uint32_t ReadU32(const uint8_t* bytes) {
    return bytes[0] | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
}

inline void WriteU32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Key-generation parameters.
inline void WriteParameters(uint8_t* parameters, uint32_t bits, uint32_t exponentChoice) {
    WriteU32(parameters, bits);
    WriteU32(parameters + 4, exponentChoice);
}

}  // namespace RsaRecords
