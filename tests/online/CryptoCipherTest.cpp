/*
 * Checks the Blowfish and XOR ciphers directly and then through the handle-based API. A shared
 * helper first asks for the output size and then encrypts into a buffer of that size, so most
 * encryptions here also test that two-call rule. Blowfish is checked for its length trailer,
 * malformed input, known vectors and round trips; the XOR scramble for its byte order, exact
 * output length and configurable constant.
 */
#include "online/crypto/CipherModule_Blowfish.h"
#include "online/crypto/CipherModule_GSXor.h"
#include "online/crypto/CryptoApi.h"
#include "online/crypto/PRNGModule_MGF1.h"
#include "online/crypto/XorConstantSetting.h"

#include "CryptoTestSupport.h"
#include "OnlineBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <numeric>

namespace {

using OnlineTest::Bytes;
using OnlineTest::FromHex;

const Bytes kKey = FromHex("000102030405060708090a0b0c0d0e0f");

// The call with a null output must fail yet leave the required length in size; the second call
// then has to succeed with exactly that capacity.
Bytes Encrypt(CryptoAlgorithm& cipher, const Bytes& plain) {
    uint32_t size = 0;
    EXPECT_FALSE(cipher.Encrypt(plain.data(), static_cast<uint32_t>(plain.size()), nullptr, size));
    Bytes out(size + 1);  // a real buffer even for an empty result
    EXPECT_TRUE(cipher.Encrypt(plain.data(), static_cast<uint32_t>(plain.size()), out.data(), size));
    out.resize(size);
    return out;
}

// The four bytes of each 32-bit word reversed: our blocks against the usual vectors.
Bytes SwapWords(Bytes bytes) {
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
    return bytes;
}

TEST(Blowfish, LengthsAndTrailer) {
    CipherModule_Blowfish cipher;
    ASSERT_TRUE(cipher.SetKey(kKey.data(), 16));
    // Ciphertext is the plaintext padded to whole 8-byte blocks plus a two-byte plain length, low
    // byte first. Eight bytes give 8 + 2 = 10, nine give 16 + 2 = 18, and empty input gives the
    // trailer alone.
    Bytes eight = Encrypt(cipher, Bytes(8, 0x41));
    ASSERT_EQ(eight.size(), 10u);
    EXPECT_EQ(eight[8], 0x08);
    EXPECT_EQ(eight[9], 0x00);
    EXPECT_EQ(Encrypt(cipher, Bytes{}), (Bytes{0x00, 0x00}));
    Bytes nine = Encrypt(cipher, Bytes(9, 7));
    EXPECT_EQ(nine.size(), 18u);
    EXPECT_EQ(nine[16], 9);

    uint32_t size = 7;
    Bytes out(7);
    EXPECT_FALSE(cipher.Decrypt(eight.data(), 10, out.data(), size));
    EXPECT_EQ(size, 8u) << "too small an output reports the plain length";
    out.assign(8, 0);
    size = 8;
    ASSERT_TRUE(cipher.Decrypt(eight.data(), 10, out.data(), size));
    EXPECT_EQ(out, Bytes(8, 0x41));

    const Bytes emptyText = {0, 0};
    // The 0xEE filler shows that decrypting an empty text succeeds without touching the output
    // buffer.
    Bytes none(1, 0xEE);
    size = 0;
    EXPECT_TRUE(cipher.Decrypt(emptyText.data(), 2, none.data(), size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(none[0], 0xEE);
}

TEST(Blowfish, RefusesWhatItCannotTake) {
    CipherModule_Blowfish cipher;
    EXPECT_FALSE(cipher.SetKey(kKey.data(), 0));
    ASSERT_TRUE(cipher.SetKey(kKey.data(), 16));
    // The trailer has 16 bits, so 65535 is the longest plaintext it can describe. A length of
    // 65536 is refused with size 0 even though the output buffer is large enough, while 65535 pads
    // to 65536 and gains the two trailer bytes.
    Bytes big(65536);
    uint32_t size = 100000;
    Bytes out(size);
    EXPECT_FALSE(cipher.Encrypt(big.data(), 65536, out.data(), size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(Encrypt(cipher, Bytes(65535, 1)).size(), 65536u + 2);
}

struct Malformed {
    const char* name;
    Bytes text;
};

class BlowfishMalformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(BlowfishMalformed, TrailerThatDoesNotFitIsRefusedWithNothingWritten) {
    CipherModule_Blowfish cipher;
    cipher.SetKey(kKey.data(), 16);
    const Bytes& text = GetParam().text;
    // The output has ample room, so the refusal must come from the text itself. The filler reveals
    // any byte written before the trailer was rejected.
    Bytes out(64, 0xEE);
    uint32_t size = 64;
    EXPECT_FALSE(cipher.Decrypt(text.data(), static_cast<uint32_t>(text.size()), out.data(), size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(out, Bytes(64, 0xEE));
}

// Builds a text of the given number of filler blocks and appends the trailer low byte first, so
// 0xFFFF or 9 can be paired with a single block.
Bytes Block(int blocks, uint16_t trailer) {
    Bytes text(8 * blocks, 0x5A);
    text.push_back(static_cast<uint8_t>(trailer));
    text.push_back(static_cast<uint8_t>(trailer >> 8));
    return text;
}

// The trailer must end inside the last block: two blocks allow plain lengths 9 to 16, so 8 is
// refused, and one block allows 1 to 8, so both 0 and 9 are refused. With no blocks only 0 fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlowfishMalformed,
    ::testing::Values(Malformed{"Empty", {}}, Malformed{"OneByte", {0}}, Malformed{"NotWholeBlocks", Bytes(7, 0)},
                      Malformed{"TrailerAboveText", Block(1, 9)}, Malformed{"TrailerBelowLastBlock", Block(2, 8)},
                      Malformed{"TrailerZeroWithBlock", Block(1, 0)}, Malformed{"TrailerHuge", Block(1, 0xFFFF)},
                      Malformed{"TrailerOnNothing", Block(0, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

struct StandardVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

TEST(Blowfish, StandardVectorsAfterTheWordSwap) {
    const StandardVector vectors[] = {
        {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
        {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
        {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
    };
    for (const StandardVector& row : vectors) {
        CipherModule_Blowfish cipher;
        Bytes key = FromHex(row.key);
        ASSERT_TRUE(cipher.SetKey(key.data(), static_cast<uint32_t>(key.size())));
        // The words are swapped on the way in and again on the way out, because the cipher reads
        // each 32-bit word in the opposite byte order to the published vectors. The two trailer
        // bytes are cut off before comparing.
        Bytes text = Encrypt(cipher, SwapWords(FromHex(row.plain)));
        ASSERT_EQ(text.size(), 10u);
        text.resize(8);
        EXPECT_EQ(SwapWords(text), FromHex(row.cipher)) << row.key;
    }
}

// Decrypts with a second object given the same key, so nothing remembered from encryption can
// help. The plaintext needs at least 8 bytes, since the first block is compared to show that it
// really changed.
Bytes RoundTrip(const Bytes& key, const Bytes& plain) {
    CipherModule_Blowfish cipher;
    EXPECT_TRUE(cipher.SetKey(key.data(), static_cast<uint32_t>(key.size())));
    Bytes text = Encrypt(cipher, plain);
    EXPECT_NE(Bytes(text.begin(), text.begin() + 8), Bytes(plain.begin(), plain.begin() + 8));
    CipherModule_Blowfish other;
    other.SetKey(key.data(), static_cast<uint32_t>(key.size()));
    Bytes back(plain.size());
    uint32_t size = static_cast<uint32_t>(back.size());
    EXPECT_TRUE(other.Decrypt(text.data(), static_cast<uint32_t>(text.size()), back.data(), size));
    return back;
}

TEST(Blowfish, EverySixteenByteKeyWorksIncludingOneTheEngineCallsWeak) {
    Bytes plain(37);
    std::iota(plain.begin(), plain.end(), 0);
    // The engine's weak-key check answers 0 for this key.
    Bytes weak = FromHex("63160100000000000000000000000000");
    // The probe confirms that the engine reports this key as weak; the round trip then shows that
    // the module accepts it anyway.
    blowfish_ctx probe;
    ASSERT_EQ(blowfish_set_key(&probe, 16, weak.data()), 0);
    EXPECT_EQ(RoundTrip(weak, plain), plain);
    const uint8_t seed[] = {'k', 'e', 'y', 's'};
    // The generator has a fixed seed, so the same 64 keys are tried on each run and a failing
    // index can be reproduced.
    std::unique_ptr<PRNGModule_MGF1> keys(PRNGModule_MGF1::Create(1, seed, sizeof(seed)));
    for (int i = 0; i < 64; ++i) {
        Bytes key(16);
        keys->GetBytes(key.data(), 16);
        EXPECT_EQ(RoundTrip(key, plain), plain) << i;
    }
}

TEST(Blowfish, ClearKeyChangesTheCipher) {
    CipherModule_Blowfish keyed;
    keyed.SetKey(kKey.data(), 16);
    Bytes before = Encrypt(keyed, Bytes(8, 1));
    keyed.ClearKey();
    // The cleared cipher must still encrypt successfully, since the helper expects that, but no
    // longer as it did under the old key.
    EXPECT_NE(Encrypt(keyed, Bytes(8, 1)), before);
}

// The XOR scramble with the library's own constant.
uint8_t K() {
    return OnlineSettings::XorConstant();
}

Bytes Scrambled(const Bytes& plain) {
    CipherModule_GSXor cipher(K());
    return Encrypt(cipher, plain);
}

TEST(XorScramble, SmallBuffersFollowTheDiagonals) {
    const Bytes plain = {0x10, 0x20, 0x30};
    EXPECT_EQ(Scrambled({0x10}), (Bytes{static_cast<uint8_t>(0x10 ^ K())}));
    // Byte i is XORed with the constant plus i, wrapped to 8 bits; the bytes are then reordered.
    // Two bytes keep their order, while three come out as 0, 2, 1.
    Bytes xored = {static_cast<uint8_t>(0x10 ^ K()), static_cast<uint8_t>(0x20 ^ uint8_t(1 + K())),
                   static_cast<uint8_t>(0x30 ^ uint8_t(2 + K()))};
    EXPECT_EQ(Scrambled({0x10, 0x20}), (Bytes{xored[0], xored[1]}));
    EXPECT_EQ(Scrambled(plain), (Bytes{xored[0], xored[2], xored[1]}));
    EXPECT_EQ(Scrambled({}), Bytes{});
}

TEST(XorScramble, UnscrambleUndoesScrambleForEveryLengthUpTo600) {
    CipherModule_GSXor cipher(K());
    for (uint32_t length = 0; length <= 600; ++length) {
        Bytes plain(length);
        for (uint32_t i = 0; i < length; ++i)
            plain[i] = static_cast<uint8_t>(i * 7 + length);
        Bytes text = Encrypt(cipher, plain);
        ASSERT_EQ(text.size(), length);
        // The spare byte keeps the output pointer usable at length 0; size still states the exact
        // length, which the cipher insists on.
        Bytes back(length + 1);
        uint32_t size = length;
        ASSERT_TRUE(cipher.Decrypt(text.data(), length, back.data(), size));
        back.resize(length);
        ASSERT_EQ(back, plain) << length;
    }
}

TEST(XorScramble, OutputLengthMustEqualTheInput) {
    CipherModule_GSXor cipher(K());
    Bytes in(5, 1), out(6);
    // A capacity of 6 for 5 bytes is refused just like one of 4, and both calls report the exact
    // length in size.
    uint32_t size = 6;
    EXPECT_FALSE(cipher.Encrypt(in.data(), 5, out.data(), size));
    EXPECT_EQ(size, 5u);
    size = 4;
    EXPECT_FALSE(cipher.Decrypt(in.data(), 5, out.data(), size));
    EXPECT_EQ(size, 5u);
    EXPECT_TRUE(cipher.SetKey(nullptr, 0));
    EXPECT_FALSE(cipher.ClearKey());
}

TEST(XorScramble, ConstantIsTheServiceSetting) {
    QNTest::TempDir registry;
    // The environment variable points the settings lookup at a temporary directory. The default
    // applies until the file is written, and the new value is then seen in the same process, so
    // the lookup cannot be cached from the first call.
    setenv("QN_REGISTRY_DIR", registry.Path().c_str(), 1);
    EXPECT_EQ(OnlineSettings::XorConstant(), OnlineSettings::kDefaultXorConstant);
    registry.WriteFile("LocalMachine.reg",
                       "[SOFTWARE\\Z7Izavur\\Game Service]\n\"XorConstant\"=dword:00000123\n");
    // Only the low byte of the setting is used: 0x123 becomes 0x23. Encrypting a single zero byte
    // then exposes the constant itself, because byte 0 has no index added.
    EXPECT_EQ(OnlineSettings::XorConstant(), 0x23);
    CryptoHandle cipher = CipherCreate(1, nullptr, 0);
    Bytes out(1);
    uint32_t size = 1;
    const uint8_t zero = 0;
    ASSERT_TRUE(CipherEncrypt(cipher, &zero, 1, out.data(), size));
    EXPECT_EQ(out[0], 0x23);
    CipherDestroy(cipher);
    unsetenv("QN_REGISTRY_DIR");
}

TEST(CipherApi, CreateAndUseThroughHandles) {
    EXPECT_EQ(CipherCreate(2, kKey.data(), 16), 0u);
    EXPECT_EQ(CipherCreate(0, kKey.data(), 0), 0u) << "Blowfish needs a key";
    // Neither refused creation may leave a registry behind; handle 0 stands for failure and is
    // refused when used.
    EXPECT_FALSE(CipherRegistryExists());
    CryptoHandle blowfish = CipherCreate(0, kKey.data(), 16);
    ASSERT_NE(blowfish, 0u);
    const Bytes plain = {1, 2, 3};
    uint32_t size = 0;
    EXPECT_FALSE(CipherEncrypt(blowfish, plain.data(), 3, nullptr, size));
    EXPECT_EQ(size, 10u);
    Bytes text(size);
    ASSERT_TRUE(CipherEncrypt(blowfish, plain.data(), 3, text.data(), size));
    Bytes back(3);
    size = 3;
    ASSERT_TRUE(CipherDecrypt(blowfish, text.data(), 10, back.data(), size));
    EXPECT_EQ(back, plain);
    EXPECT_FALSE(CipherEncrypt(0, plain.data(), 3, text.data(), size));
    CipherDestroy(blowfish);
    EXPECT_FALSE(CipherEncrypt(blowfish, plain.data(), 3, text.data(), size)) << "a destroyed handle is dead";
}

}  // namespace
