#include "online/crypto/CipherModule_Blowfish.h"

#include "online/crypto/SecureWipe.h"

#include <cstring>

namespace {

constexpr uint32_t kBlock = BLOWFISH_BLOCK_SIZE;

// Our blocks hold little-endian words, the engine's big-endian ones: the
// bytes of each word are reversed on the way in and out.
void SwapWords(uint8_t* block) {
    for (int word = 0; word < 2; ++word) {
        uint8_t* w = block + 4 * word;
        uint8_t t0 = w[0], t1 = w[1];
        w[0] = w[3];
        w[1] = w[2];
        w[2] = t1;
        w[3] = t0;
    }
}

}  // namespace

CipherModule_Blowfish::~CipherModule_Blowfish() {
    SecureWipe(&m_engine, sizeof(m_engine));
}

bool CipherModule_Blowfish::SetKey(const uint8_t* key, uint32_t length) {
    if (!key || length == 0)
        return false;
    // The engine answers 0 for a weak key (a repeated S-box entry) only after
    // the schedule is complete; such a key still works both ways, so it is
    // taken like any other.
    blowfish_set_key(&m_engine, length, key);
    return true;
}

bool CipherModule_Blowfish::ClearKey() {
    SecureWipe(&m_engine, sizeof(m_engine));
    return true;
}

bool CipherModule_Blowfish::Encrypt(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength) {
    if (length > kMaxPlain || (length > 0 && !in)) {
        outLength = 0;
        return false;
    }
    const uint32_t padded = (length + kBlock - 1) / kBlock * kBlock;
    if (!out || outLength < padded + kTrailer) {
        outLength = padded + kTrailer;
        return false;
    }
    for (uint32_t offset = 0; offset < padded; offset += kBlock) {
        uint8_t block[kBlock] = {};
        std::memcpy(block, in + offset, offset + kBlock <= length ? kBlock : length - offset);
        SwapWords(block);
        blowfish_encrypt(&m_engine, kBlock, block, block);
        SwapWords(block);
        std::memcpy(out + offset, block, kBlock);
    }
    out[padded] = static_cast<uint8_t>(length);
    out[padded + 1] = static_cast<uint8_t>(length >> 8);
    outLength = padded + kTrailer;
    return true;
}

bool CipherModule_Blowfish::Decrypt(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength) {
    if (!in || length < kTrailer || (length - kTrailer) % kBlock != 0) {
        outLength = 0;
        return false;
    }
    const uint32_t cipherLength = length - kTrailer;
    const uint32_t plain = in[cipherLength] | (uint32_t{in[cipherLength + 1]} << 8);
    // The trailer must name a length that pads to exactly the blocks present.
    if (plain > cipherLength || plain + kBlock <= cipherLength) {
        outLength = 0;
        return false;
    }
    if (!out || outLength < plain) {
        outLength = plain;
        return false;
    }
    for (uint32_t offset = 0; offset < plain; offset += kBlock) {
        uint8_t block[kBlock];
        std::memcpy(block, in + offset, kBlock);
        SwapWords(block);
        blowfish_decrypt(&m_engine, kBlock, block, block);
        SwapWords(block);
        std::memcpy(out + offset, block, offset + kBlock <= plain ? kBlock : plain - offset);
        SecureWipe(block, sizeof(block));
    }
    outLength = plain;
    return true;
}
