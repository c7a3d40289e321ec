#pragma once

#include "online/crypto/CryptoAlgorithms.h"

#include <nettle/md5.h>
#include <nettle/sha1.h>

// A hash of Nettle's behind the published interface. The state word is the
// finished flag: 1 after Final until Reset. Defined for MD5 and SHA-1 only.
template <typename Context, void (*Init)(Context*), void (*Feed)(Context*, size_t, const uint8_t*),
          void (*Finish)(Context*, size_t, uint8_t*), uint32_t Kind, uint32_t Length>
class NettleHashModule : public HashAlgorithm {
public:
    static constexpr uint32_t kKind = Kind;
    static constexpr uint32_t kDigestLength = Length;

    NettleHashModule();
    ~NettleHashModule() override;

    bool Reset() override;
    bool UpdateFromFile(std::FILE* file) override;
    bool Update(const uint8_t* data, uint32_t length) override;
    bool Final() override;
    bool GetDigest(uint8_t* out) override;
    bool GetDigestText(char* out) override;
    uint32_t GetDigestLength() const override { return kDigestLength; }
    uint32_t GetDigestTextLength() const override { return 2 * kDigestLength; }

private:
    Context m_engine;
    uint8_t m_digest[kDigestLength] = {};
};

// MD5 (kind 0) and SHA-1 (kind 1), the published algorithms.
using HashModule_MD5 = NettleHashModule<md5_ctx, &md5_init, &md5_update, &md5_digest, 0, MD5_DIGEST_SIZE>;
using HashModule_SHA1 = NettleHashModule<sha1_ctx, &sha1_init, &sha1_update, &sha1_digest, 1, SHA1_DIGEST_SIZE>;

// A new hash of the kind (0 MD5, 1 SHA-1) from the hooks; null for another
// kind or when no block can be had.
HashAlgorithm* NewHashModule(uint32_t kind);

// One-shot MD5 of a buffer.
void Md5Digest(const uint8_t* data, uint32_t length, uint8_t out[HashModule_MD5::kDigestLength]);
