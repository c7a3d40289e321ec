// Untrusted 260-byte public key records (a peer's key in the key exchange)
// into the record reader and PublicEncrypt: a record is taken only in shape,
// and a key that is taken encrypts a session key into exactly its modulus
// length. Inputs shorter than a record are padded with zeros.
// Seeds: tests/fuzz/corpus/RsaPublicKey (made by tests/online/CryptoFuzzSeedsTest.cpp).
// Links qn_online (which brings the game's allocation hooks).
#include "online/crypto/PKCModule_RSA.h"
#include "online/crypto/RsaKeys.h"
#include "tests/online/CryptoFuzzFixtures.h"
#include "support/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using QnFuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PKCModule_RSA rsa;
    std::vector<uint8_t> record(RsaRecords::kPublicKeySize, 0);
    std::copy(data, data + std::min<size_t>(size, record.size()), record.begin());

    rsa_public_key key;
    rsa_public_key_init(&key);
    uint32_t bits = 0;
    const bool taken = RsaKeys::ReadPublicKey(record.data(), key, bits);
    if (taken)
        Check(bits >= RsaRecords::kMinBits && bits <= RsaRecords::kMaxBits && mpz_odd_p(key.n) && mpz_odd_p(key.e));
    rsa_public_key_clear(&key);

    std::vector<uint8_t> state = OnlineTest::FuzzRandomState(rsa, 1);
    const std::vector<uint8_t> sessionKey(16, 0x5A);
    std::vector<uint8_t> out(RsaRecords::kMaxModulusBytes);
    uint32_t outSize = 0;
    Check(!rsa.PublicEncrypt(sessionKey.data(), 16, nullptr, outSize, record.data(), state.data()));
    if (!taken) {
        Check(outSize == 0);
        return 0;
    }
    Check(outSize == (bits + 7) / 8);
    Check(rsa.PublicEncrypt(sessionKey.data(), 16, out.data(), outSize, record.data(), state.data()));
    return 0;
}
