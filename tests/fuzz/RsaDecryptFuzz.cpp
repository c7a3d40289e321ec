// Untrusted blocks into RSA PrivateDecrypt and PublicDecrypt (an enciphered
// session key from a peer) under fixed keys: refusals write no length, and
// a message that decrypts is no longer than the padding allows.
// Seeds: tests/fuzz/corpus/RsaDecrypt (made by tests/online/CryptoFuzzSeedsTest.cpp).
// Links qn_online (which brings the game's allocation hooks).
#include "online/crypto/PKCModule_RSA.h"
#include "tests/online/CryptoFuzzFixtures.h"
#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using QnFuzz::Check;

namespace {

void Decrypt(PKCModule_RSA& rsa, const OnlineTest::FuzzKeyPair& pair, const uint8_t* data, uint32_t length) {
    const uint32_t k = (RsaRecords::ReadU32(pair.publicKey.data()) + 7) / 8;
    for (bool withPrivate : {true, false}) {
        std::vector<uint8_t> out(k);
        uint32_t size = 0;
        Check(!(withPrivate ? rsa.PrivateDecrypt(data, length, nullptr, size, pair.privateKey.data())
                            : rsa.PublicDecrypt(data, length, nullptr, size, pair.publicKey.data())));
        Check(size == k);
        bool done = withPrivate ? rsa.PrivateDecrypt(data, length, out.data(), size, pair.privateKey.data())
                                : rsa.PublicDecrypt(data, length, out.data(), size, pair.publicKey.data());
        Check(done ? size + PKCModule_RSA::kPaddingOverhead <= k : size == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    static PKCModule_RSA rsa;
    static const OnlineTest::FuzzKeyPair small = OnlineTest::MakeFuzzKeyPair(rsa, 512, 0);
    static const OnlineTest::FuzzKeyPair large = OnlineTest::MakeFuzzKeyPair(rsa, 1024, 1);
    Decrypt(rsa, small, data, static_cast<uint32_t>(size));
    Decrypt(rsa, large, data, static_cast<uint32_t>(size));
    return 0;
}
