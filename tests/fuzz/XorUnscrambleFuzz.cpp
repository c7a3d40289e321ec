// Untrusted service message bodies into the XOR unscramble: any bytes
// unscramble, and scrambling them again gives the input back.
// Seeds: tests/fuzz/corpus/XorUnscramble (made by tests/online/CryptoFuzzSeedsTest.cpp).
// Links qn_online (which brings the game's allocation hooks).
#include "online/crypto/CipherModule_GSXor.h"
#include "online/crypto/XorConstantSetting.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1000000)
        return 0;
    CipherModule_GSXor cipher(OnlineSettings::kDefaultXorConstant);
    const uint32_t length = static_cast<uint32_t>(size);
    std::vector<uint8_t> plain(size + 1);
    uint32_t written = length;
    if (!cipher.Decrypt(data, length, plain.data(), written) || written != length)
        std::abort();
    std::vector<uint8_t> again(size + 1);
    written = length;
    if (!cipher.Encrypt(plain.data(), length, again.data(), written) ||
        (size > 0 && std::memcmp(again.data(), data, size) != 0))
        std::abort();
    return 0;
}
