// Untrusted cipher texts into Blowfish Decrypt (encrypted service message
// bodies). What decrypts must encrypt and decrypt again to the same bytes,
// and a refusal must write nothing.
// Seeds: tests/fuzz/corpus/BlowfishDecrypt (made by tests/online/CryptoFuzzSeedsTest.cpp).
// Links qn_online (which brings the game's allocation hooks).
#include "online/crypto/CipherModule_Blowfish.h"
#include "tests/online/CryptoFuzzFixtures.h"
#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using QnFuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 70000)
        return 0;
    const std::vector<uint8_t>& key = OnlineTest::FuzzBlowfishKey();
    CipherModule_Blowfish cipher;
    Check(cipher.SetKey(key.data(), static_cast<uint32_t>(key.size())));
    const uint32_t length = static_cast<uint32_t>(size);
    uint32_t needed = 0;
    if (cipher.Decrypt(data, length, nullptr, needed))
        std::abort();
    std::vector<uint8_t> plain(needed + 1, 0xEE);
    uint32_t written = needed;
    if (!cipher.Decrypt(data, length, plain.data(), written)) {
        Check(written == 0);
        for (uint8_t byte : plain)
            Check(byte == 0xEE);
        return 0;
    }
    Check(written == needed && written + 9 >= length && written + 2 <= length);
    uint32_t textSize = 0;
    cipher.Encrypt(plain.data(), written, nullptr, textSize);
    Check(textSize == length);
    std::vector<uint8_t> text(textSize);
    Check(cipher.Encrypt(plain.data(), written, text.data(), textSize));
    std::vector<uint8_t> again(written + 1);
    uint32_t againSize = written;
    Check(cipher.Decrypt(text.data(), textSize, again.data(), againSize) && againSize == written);
    for (uint32_t i = 0; i < written; ++i)
        Check(again[i] == plain[i]);
    return 0;
}
