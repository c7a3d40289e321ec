#include "online/crypto/HashModules.h"

#include "online/crypto/SecureWipe.h"

#include <cstring>

namespace {

constexpr size_t kFilePiece = 1024;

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
        size_t got = std::fread(piece, 1, sizeof(piece), file);
        if (got == 0)
            return true;
        if (!update(piece, static_cast<uint32_t>(got)))
            return false;
    }
}

}  // namespace

HashModule_MD5::HashModule_MD5() : HashAlgorithm(kKind, 0) {
    md5_init(&m_engine);
}

HashModule_MD5::~HashModule_MD5() {
    SecureWipe(&m_engine, sizeof(m_engine));
    SecureWipe(m_digest, sizeof(m_digest));
}

bool HashModule_MD5::Reset() {
    md5_init(&m_engine);
    std::memset(m_digest, 0, sizeof(m_digest));
    m_state = 0;
    return true;
}

bool HashModule_MD5::UpdateFromFile(std::FILE* file) {
    return FeedFile(file, [this](const uint8_t* data, uint32_t length) { return Update(data, length); });
}

bool HashModule_MD5::Update(const uint8_t* data, uint32_t length) {
    if (m_state != 0)
        return false;
    if (length > 0)
        md5_update(&m_engine, length, data);
    return true;
}

bool HashModule_MD5::Final() {
    if (m_state != 0)
        return false;
    md5_digest(&m_engine, kDigestLength, m_digest);
    m_state = 1;
    return true;
}

bool HashModule_MD5::GetDigest(uint8_t* out) {
    if (m_state == 0 || !out)
        return false;
    std::memcpy(out, m_digest, kDigestLength);
    return true;
}

bool HashModule_MD5::GetDigestText(char* out) {
    if (m_state == 0 || !out)
        return false;
    WriteHex(m_digest, kDigestLength, out);
    return true;
}

HashModule_SHA1::HashModule_SHA1() : HashAlgorithm(kKind, 0) {
    sha1_init(&m_engine);
}

HashModule_SHA1::~HashModule_SHA1() {
    SecureWipe(&m_engine, sizeof(m_engine));
    SecureWipe(m_digest, sizeof(m_digest));
}

bool HashModule_SHA1::Reset() {
    sha1_init(&m_engine);
    std::memset(m_digest, 0, sizeof(m_digest));
    m_state = 0;
    return true;
}

bool HashModule_SHA1::UpdateFromFile(std::FILE* file) {
    return FeedFile(file, [this](const uint8_t* data, uint32_t length) { return Update(data, length); });
}

bool HashModule_SHA1::Update(const uint8_t* data, uint32_t length) {
    if (m_state != 0)
        return false;
    if (length > 0)
        sha1_update(&m_engine, length, data);
    return true;
}

bool HashModule_SHA1::Final() {
    if (m_state != 0)
        return false;
    sha1_digest(&m_engine, kDigestLength, m_digest);
    m_state = 1;
    return true;
}

bool HashModule_SHA1::GetDigest(uint8_t* out) {
    if (m_state == 0 || !out)
        return false;
    std::memcpy(out, m_digest, kDigestLength);
    return true;
}

bool HashModule_SHA1::GetDigestText(char* out) {
    if (m_state == 0 || !out)
        return false;
    WriteHex(m_digest, kDigestLength, out);
    return true;
}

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
