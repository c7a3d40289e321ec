#pragma once

#include "online/crypto/CryptoAlgorithms.h"

#include <nettle/md5.h>
#include <nettle/sha1.h>

// MD5 (kind 0) and SHA-1 (kind 1), the published algorithms. The state word
// is the finished flag: 1 after Final until Reset.
class HashModule_MD5 : public HashAlgorithm {
public:
    static constexpr uint32_t kKind = 0;
    static constexpr uint32_t kDigestLength = MD5_DIGEST_SIZE;

    HashModule_MD5();
    ~HashModule_MD5() override;

    bool Reset() override;
    bool UpdateFromFile(std::FILE* file) override;
    bool Update(const uint8_t* data, uint32_t length) override;
    bool Final() override;
    bool GetDigest(uint8_t* out) override;
    bool GetDigestText(char* out) override;
    uint32_t GetDigestLength() const override { return kDigestLength; }
    uint32_t GetDigestTextLength() const override { return 2 * kDigestLength; }

private:
    md5_ctx m_engine;
    uint8_t m_digest[kDigestLength] = {};
};

class HashModule_SHA1 : public HashAlgorithm {
public:
    static constexpr uint32_t kKind = 1;
    static constexpr uint32_t kDigestLength = SHA1_DIGEST_SIZE;

    HashModule_SHA1();
    ~HashModule_SHA1() override;

    bool Reset() override;
    bool UpdateFromFile(std::FILE* file) override;
    bool Update(const uint8_t* data, uint32_t length) override;
    bool Final() override;
    bool GetDigest(uint8_t* out) override;
    bool GetDigestText(char* out) override;
    uint32_t GetDigestLength() const override { return kDigestLength; }
    uint32_t GetDigestTextLength() const override { return 2 * kDigestLength; }

private:
    sha1_ctx m_engine;
    uint8_t m_digest[kDigestLength] = {};
};

// A new hash of the kind (0 MD5, 1 SHA-1) from the hooks; null for another
// kind or when no block can be had.
HashAlgorithm* NewHashModule(uint32_t kind);

// One-shot MD5 of a buffer.
void Md5Digest(const uint8_t* data, uint32_t length, uint8_t out[HashModule_MD5::kDigestLength]);
