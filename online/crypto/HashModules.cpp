/*
 * Wraps Nettle's MD5 and SHA-1 contexts in one template that tracks whether a message is open or
 * finished. Data from memory or a file goes through Update into the context; Final moves the
 * digest into the object, where it can be read as bytes or hex text until Reset. Md5Digest does
 * the same in one step on a local context, without an object.
 */
#include "online/crypto/HashModules.h"

#include "online/crypto/SecureWipe.h"

#include <cstring>

namespace {

constexpr size_t kFilePiece = 1024;

// Writes the high half of each byte first, so 0x3C becomes "3c". `out` needs 2 * length + 1
// characters: 33 for MD5, 41 for SHA-1.
void WriteHex(const uint8_t* digest, uint32_t length, char* out) {
    static const char kDigits[] = "0123456789abcdef";
    for (uint32_t i = 0; i < length; ++i) {
        out[2 * i] = kDigits[digest[i] >> 4];
        out[2 * i + 1] = kDigits[digest[i] & 0x0F];
    }
    out[2 * length] = '\0';
}

// Feeds a file piece by piece through `update` until a read gives nothing.
template <typename Update>
bool FeedFile(std::FILE* file, Update update) {
    if (!file)
        return false;
    uint8_t piece[kFilePiece];
    for (;;) {
        // Short reads are hashed as they are; only a read of 0 bytes ends the loop. Reading starts
        // at the file's current position, and the file stays open for the caller to close.
        size_t got = std::fread(piece, 1, sizeof(piece), file);
        if (got == 0)
            return true;
        if (!update(piece, static_cast<uint32_t>(got)))
            return false;
    }
}

}  // namespace

template <typename C, void (*I)(C*), void (*U)(C*, size_t, const uint8_t*), void (*D)(C*, size_t, uint8_t*),
          uint32_t K, uint32_t L>
NettleHashModule<C, I, U, D, K, L>::NettleHashModule() : HashAlgorithm(kKind, 0) {
    I(&m_engine);
}

template <typename C, void (*I)(C*), void (*U)(C*, size_t, const uint8_t*), void (*D)(C*, size_t, uint8_t*),
          uint32_t K, uint32_t L>
NettleHashModule<C, I, U, D, K, L>::~NettleHashModule() {
    // The context can still hold message bytes that were buffered but not yet hashed, so it is
    // wiped along with the digest.
    SecureWipe(&m_engine, sizeof(m_engine));
    SecureWipe(m_digest, sizeof(m_digest));
}

template <typename C, void (*I)(C*), void (*U)(C*, size_t, const uint8_t*), void (*D)(C*, size_t, uint8_t*),
          uint32_t K, uint32_t L>
bool NettleHashModule<C, I, U, D, K, L>::Reset() {
    I(&m_engine);
    std::memset(m_digest, 0, sizeof(m_digest));
    m_state = 0;
    return true;
}

template <typename C, void (*I)(C*), void (*U)(C*, size_t, const uint8_t*), void (*D)(C*, size_t, uint8_t*),
          uint32_t K, uint32_t L>
bool NettleHashModule<C, I, U, D, K, L>::UpdateFromFile(std::FILE* file) {
    return FeedFile(file, [this](const uint8_t* data, uint32_t length) { return Update(data, length); });
}

template <typename C, void (*I)(C*), void (*U)(C*, size_t, const uint8_t*), void (*D)(C*, size_t, uint8_t*),
          uint32_t K, uint32_t L>
bool NettleHashModule<C, I, U, D, K, L>::Update(const uint8_t* data, uint32_t length) {
    if (m_state != 0)
        return false;
    // An empty piece skips the engine, so `data` may be null when `length` is 0.
    if (length > 0)
        U(&m_engine, length, data);
    return true;
}

template <typename C, void (*I)(C*), void (*U)(C*, size_t, const uint8_t*), void (*D)(C*, size_t, uint8_t*),
          uint32_t K, uint32_t L>
bool NettleHashModule<C, I, U, D, K, L>::Final() {
    if (m_state != 0)
        return false;
    // Nettle's digest call also resets the context, so the finished flag is what stops a later
    // Update from silently starting a new message.
    D(&m_engine, kDigestLength, m_digest);
    m_state = 1;
    return true;
}

template <typename C, void (*I)(C*), void (*U)(C*, size_t, const uint8_t*), void (*D)(C*, size_t, uint8_t*),
          uint32_t K, uint32_t L>
bool NettleHashModule<C, I, U, D, K, L>::GetDigest(uint8_t* out) {
    // Refused before Final, when the array holds only zeros. Afterwards the digest can be copied
    // any number of times.
    if (m_state == 0 || !out)
        return false;
    std::memcpy(out, m_digest, kDigestLength);
    return true;
}

template <typename C, void (*I)(C*), void (*U)(C*, size_t, const uint8_t*), void (*D)(C*, size_t, uint8_t*),
          uint32_t K, uint32_t L>
bool NettleHashModule<C, I, U, D, K, L>::GetDigestText(char* out) {
    if (m_state == 0 || !out)
        return false;
    WriteHex(m_digest, kDigestLength, out);
    return true;
}

// The member definitions live in this source file, so other files can link only against the
// instances made here. Another hash needs its own line.
template class NettleHashModule<md5_ctx, &md5_init, &md5_update, &md5_digest, 0, MD5_DIGEST_SIZE>;
template class NettleHashModule<sha1_ctx, &sha1_init, &sha1_update, &sha1_digest, 1, SHA1_DIGEST_SIZE>;

HashAlgorithm* NewHashModule(uint32_t kind) {
    if (kind == HashModule_MD5::kKind)
        return new HashModule_MD5;
    if (kind == HashModule_SHA1::kKind)
        return new HashModule_SHA1;
    return nullptr;
}

void Md5Digest(const uint8_t* data, uint32_t length, uint8_t out[HashModule_MD5::kDigestLength]) {
    md5_ctx engine;
    md5_init(&engine);
    if (length > 0)
        md5_update(&engine, length, data);
    md5_digest(&engine, HashModule_MD5::kDigestLength, out);
    SecureWipe(&engine, sizeof(engine));
}
