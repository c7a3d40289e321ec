/*
 * Checks the RSA module through byte buffers that the caller owns: the random state, the
 * generation parameters and the two key records. The usual path feeds a random state, generates a
 * pair from it, and passes a block through one key and back through the other. The order matters,
 * because generation and public encryption refuse a state that hasn't been fed. The fixture tests
 * run in deterministic random mode, the large pair test runs without it, and the last test reaches
 * the module through handles instead of an object.
 */
#include "online/crypto/CryptoApi.h"
#include "online/crypto/HashModules.h"
#include "online/crypto/PKCModule_RSA.h"
#include "online/crypto/RsaKeys.h"
#include "online/crypto/RsaRandomState.h"
#include "online/crypto/RsaRecords.h"

#include "CryptoTestSupport.h"
#include "OnlineBytes.h"

#include <gtest/gtest.h>

#include <gmp.h>

#include <cstring>

namespace {

using OnlineTest::Bytes;
using namespace RsaRecords;

// A fed random state: 300 bytes of a fixed pattern.
Bytes FedState(PKCModule_RSA& rsa) {
    // 300 bytes are more than the 256 a new state asks for, so the returned state is ready to be
    // drawn from.
    Bytes state(kRandomStateSize);
    rsa.RandomInit(state.data());
    Bytes feed(300);
    // The cast keeps the low byte, so i = 20 gives 260 and stores 4. As 13 is odd, the first 256
    // bytes hold each byte value once.
    for (size_t i = 0; i < feed.size(); ++i)
        feed[i] = static_cast<uint8_t>(i * 13);
    rsa.RandomUpdate(state.data(), feed.data(), static_cast<uint32_t>(feed.size()));
    return state;
}

struct KeyPair {
    // Parentheses give a record of that many zero bytes; braces would ask for a vector with one
    // element.
    Bytes publicKey = Bytes(kPublicKeySize);
    Bytes privateKey = Bytes(kPrivateKeySize);
};

// Uses EXPECT because an ASSERT macro returns without a value and can't stand in a function that
// returns a pair. After a failed generation the calling test therefore runs on with whatever the
// records hold. The state comes by reference, so changes made to it during generation stay with
// the caller.
KeyPair Generate(PKCModule_RSA& rsa, uint32_t bits, uint32_t choice, Bytes& state) {
    KeyPair pair;
    Bytes parameters(kParametersSize);
    WriteParameters(parameters.data(), bits, choice);
    EXPECT_TRUE(rsa.GenerateKeys(pair.publicKey.data(), pair.privateKey.data(), parameters.data(), state.data()));
    return pair;
}

class Rsa : public OnlineTest::DeterministicCrypto {
protected:
    PKCModule_RSA m_rsa;
};

TEST_F(Rsa, RandomStateNeeds256BytesBeforeItGivesAny) {
    Bytes state(kRandomStateSize);
    ASSERT_TRUE(m_rsa.RandomInit(state.data()));
    uint32_t needed = 0;
    ASSERT_TRUE(m_rsa.GetRandomBytesNeeded(needed, state.data()));
    EXPECT_EQ(needed, 256u);
    uint8_t byte = 0;
    // A refused draw is checked while all 256 bytes are still missing, before the first feed.
    EXPECT_FALSE(RsaRandomState::Draw(state.data(), &byte, 1));
    Bytes feed(300, 1);
    m_rsa.RandomUpdate(state.data(), feed.data(), 100);
    m_rsa.GetRandomBytesNeeded(needed, state.data());
    EXPECT_EQ(needed, 156u);
    // 156 bytes are missing and 300 arrive. A plain unsigned subtraction would wrap to a huge
    // count, so the count has to stop at 0.
    m_rsa.RandomUpdate(state.data(), feed.data(), 300);
    m_rsa.GetRandomBytesNeeded(needed, state.data());
    EXPECT_EQ(needed, 0u) << "never below 0";
    // 40 bytes take three MD5 digests (16 + 16 + 8), so this draw doesn't end on a digest
    // boundary.
    Bytes drawn(40);
    EXPECT_TRUE(RsaRandomState::Draw(state.data(), drawn.data(), 40));
    m_rsa.RandomFinal(state.data());
    EXPECT_EQ(state, Bytes(kRandomStateSize, 0));
}

// Bytes 4 to 19 of the state hold the running sum. A draw hands out the MD5 of that sum and then
// adds 1 to it, so the next digest differs.
TEST_F(Rsa, RandomStateIsTheMd5SumAndDrawsMd5OfTheState) {
    Bytes state(kRandomStateSize);
    m_rsa.RandomInit(state.data());
    Bytes feed(256, 0);
    m_rsa.RandomUpdate(state.data(), feed.data(), 256);
    // MD5 of the fed bytes, added to a zero state.
    Bytes expected(16);
    Md5Digest(feed.data(), 256, expected.data());
    EXPECT_EQ(Bytes(state.begin() + 4, state.begin() + 20), expected);
    Bytes first(16);
    RsaRandomState::Draw(state.data(), first.data(), 16);
    Bytes digest(16);
    Md5Digest(expected.data(), 16, digest.data());
    EXPECT_EQ(first, digest);
    // Adding to the last byte alone treats the sum as big-endian and allows for no carry. That
    // works for this fixed feed; another feed whose sum ended in 0xFF would need the carry too.
    expected[15] += 1;
    EXPECT_EQ(Bytes(state.begin() + 4, state.begin() + 20), expected) << "the state grew by 1";
}

// Numbers are stored big-endian and right-aligned in 128-byte fields: the bit count at 0, the
// modulus at 4, the exponent at 132. A 512-bit modulus has 64 bytes, so bytes 4 to 67 stay zero.
TEST_F(Rsa, SmallTestKeyLayoutAndDataLimits) {
    Bytes state = FedState(m_rsa);
    KeyPair pair = Generate(m_rsa, 512, 0, state);
    EXPECT_EQ(ReadU32(pair.publicKey.data()), 512u);
    EXPECT_EQ(Bytes(pair.publicKey.begin() + 4, pair.publicKey.begin() + 68), Bytes(64, 0));
    EXPECT_NE(pair.publicKey[68] & 0x80, 0) << "the modulus fills bytes 68 to 131";
    EXPECT_EQ(Bytes(pair.publicKey.begin() + 132, pair.publicKey.begin() + 259), Bytes(127, 0));
    EXPECT_EQ(pair.publicKey[259], 3);
    // The private record starts with a full copy of the 260-byte public record.
    EXPECT_EQ(Bytes(pair.privateKey.begin(), pair.privateKey.begin() + 260), pair.publicKey);

    // Padding takes at least 11 bytes: a zero, the block type, 8 padding bytes and a zero
    // separator. A 64-byte modulus so leaves 64 - 11 = 53 for data, and 54 must fail.
    Bytes data(54, 0x42);
    Bytes out(64);
    uint32_t size = 64;
    ASSERT_TRUE(m_rsa.PublicEncrypt(data.data(), 53, out.data(), size, pair.publicKey.data(), state.data()));
    EXPECT_EQ(size, 64u);
    Bytes back(64);
    size = 64;
    ASSERT_TRUE(m_rsa.PrivateDecrypt(out.data(), 64, back.data(), size, pair.privateKey.data()));
    EXPECT_EQ(Bytes(back.begin(), back.begin() + size), Bytes(53, 0x42));
    size = 64;
    EXPECT_FALSE(m_rsa.PublicEncrypt(data.data(), 54, out.data(), size, pair.publicKey.data(), state.data()));
}

TEST_F(Rsa, BlockOperationsFollowTheTwoCallRuleOnTheModulusLength) {
    Bytes state = FedState(m_rsa);
    KeyPair pair = Generate(m_rsa, 512, 0, state);
    Bytes data(16, 9), out(65);
    // The size must equal the modulus length exactly: 65 is refused like 63, though the buffer
    // would be large enough. Each refusal writes back 64, the size for the second call.
    for (uint32_t given : {0u, 63u, 65u}) {
        uint32_t size = given;
        EXPECT_FALSE(m_rsa.PublicEncrypt(data.data(), 16, given ? out.data() : nullptr, size, pair.publicKey.data(),
                                         state.data()));
        EXPECT_EQ(size, 64u);
        size = given;
        // The input is 64 zero bytes or untouched output, not a real ciphertext. The answer of 64
        // instead of 0 shows that the size is judged before the padding.
        EXPECT_FALSE(m_rsa.PrivateDecrypt(out.data(), 64, given ? out.data() : nullptr, size,
                                          pair.privateKey.data()));
        EXPECT_EQ(size, 64u);
    }
}

TEST_F(Rsa, PrivateEncryptAndPublicDecryptUseBlockTypeOne) {
    Bytes state = FedState(m_rsa);
    KeyPair pair = Generate(m_rsa, 512, 0, state);
    Bytes data = OnlineTest::FromText("signed");
    Bytes out(64);
    uint32_t size = 64;
    // No random state is passed here, unlike in PublicEncrypt, since type 1 padding needs no
    // random bytes.
    ASSERT_TRUE(m_rsa.PrivateEncrypt(data.data(), 6, out.data(), size, pair.privateKey.data()));
    Bytes back(64);
    size = 64;
    ASSERT_TRUE(m_rsa.PublicDecrypt(out.data(), 64, back.data(), size, pair.publicKey.data()));
    EXPECT_EQ(Bytes(back.begin(), back.begin() + size), data);
    size = 64;
    EXPECT_FALSE(m_rsa.PrivateDecrypt(out.data(), 64, back.data(), size, pair.privateKey.data()))
        << "block type 1 is not type 2";
}

// The raw public operation on a chosen block, for blocks the module never makes.
Bytes RawPublic(const Bytes& publicKey, const Bytes& block) {
    // Computes block^e mod n without adding padding. The block must be below n to come back
    // unchanged; the leading zero byte in the callers' blocks ensures that, as the modulus has its
    // top bit set.
    mpz_t n, e, x;
    mpz_inits(n, e, x, nullptr);
    RsaKeys::ReadNumber(n, publicKey.data() + kModulusOffset, kNumberSize);
    RsaKeys::ReadNumber(e, publicKey.data() + kExponentOffset, kNumberSize);
    RsaKeys::ReadNumber(x, block.data(), static_cast<uint32_t>(block.size()));
    mpz_powm(x, x, e, n);
    Bytes out(block.size());
    RsaKeys::WriteNumber(out.data(), static_cast<uint32_t>(out.size()), x);
    mpz_clears(n, e, x, nullptr);
    return out;
}

TEST_F(Rsa, PrivateDecryptRefusesBadPadding) {
    Bytes state = FedState(m_rsa);
    KeyPair pair = Generate(m_rsa, 512, 0, state);
    struct Row {
        const char* name;
        Bytes block;
    };
    Bytes noSeparator(64, 0x77);
    noSeparator[0] = 0;
    noSeparator[1] = 2;
    Bytes shortPadding(64, 0x77);
    shortPadding[0] = 0;
    shortPadding[1] = 2;
    // The separator at index 8 leaves indexes 2 to 7 as padding, 6 bytes where 8 are the minimum.
    shortPadding[8] = 0;  // 6 padding bytes
    Bytes noMessage(64, 0x77);
    noMessage[0] = 0;
    noMessage[1] = 2;
    // The separator is the last byte, so the padding is long enough but no data follows.
    noMessage[63] = 0;
    Bytes wrongType = noMessage;
    wrongType[1] = 1;
    // With a separator at 20 there are 18 padding bytes and 43 data bytes, so the type byte is
    // what makes this block unfit for decryption.
    wrongType[20] = 0;
    const Row rows[] = {{"NoSeparator", noSeparator},
                        {"ShortPadding", shortPadding},
                        {"NoMessage", noMessage},
                        {"WrongType", wrongType}};
    for (const Row& row : rows) {
        Bytes text = RawPublic(pair.publicKey, row.block);
        Bytes out(64, 0xEE);
        uint32_t size = 64;
        EXPECT_FALSE(m_rsa.PrivateDecrypt(text.data(), 64, out.data(), size, pair.privateKey.data())) << row.name;
        EXPECT_EQ(size, 0u) << row.name;
    }
    // The modulus itself is the smallest number that isn't below the modulus.
    Bytes modulus(pair.publicKey.begin() + 68, pair.publicKey.begin() + 132);
    uint32_t size = 64;
    Bytes out(64);
    EXPECT_FALSE(m_rsa.PrivateDecrypt(modulus.data(), 64, out.data(), size, pair.privateKey.data()))
        << "an input not below the modulus";
    size = 64;
    // 65 zero bytes have the value 0, which is below the modulus, so this case rests on the length
    // alone.
    Bytes tooLong(65, 0);
    EXPECT_FALSE(m_rsa.PrivateDecrypt(tooLong.data(), 65, out.data(), size, pair.privateKey.data()));
}

TEST_F(Rsa, PeerKeysAreTakenOnlyInShape) {
    Bytes state = FedState(m_rsa);
    KeyPair pair = Generate(m_rsa, 512, 0, state);
    struct Row {
        const char* name;
        void (*spoil)(Bytes&);
    };
    // Each row spoils one property of a good key. Byte 131 ends the modulus and byte 259 ends the
    // exponent; 520 lies within the allowed 508 to 1024 but disagrees with the 512-bit modulus.
    const Row rows[] = {
        {"EvenModulus", [](Bytes& k) { k[131] &= 0xFE; }},
        {"ExponentOne", [](Bytes& k) { k[259] = 1; }},
        {"EvenExponent", [](Bytes& k) { k[259] = 4; }},
        {"BitsBelow508", [](Bytes& k) { WriteU32(k.data(), 507); }},
        {"BitsAbove1024", [](Bytes& k) { WriteU32(k.data(), 1025); }},
        {"BitsNotTheModulus", [](Bytes& k) { WriteU32(k.data(), 520); }},
        {"ZeroModulus", [](Bytes& k) { std::memset(k.data() + 4, 0, 128); }},
    };
    const Bytes data(16, 1);
    for (const Row& row : rows) {
        Bytes key = pair.publicKey;
        row.spoil(key);
        Bytes out(64);
        uint32_t size = 64;
        EXPECT_FALSE(m_rsa.PublicEncrypt(data.data(), 16, out.data(), size, key.data(), state.data())) << row.name;
        // A bad key answers size 0, whereas a wrong size with a good key answers the modulus
        // length.
        EXPECT_EQ(size, 0u) << row.name;
    }
    Bytes parameters(kParametersSize);
    Bytes publicKey(kPublicKeySize), privateKey(kPrivateKeySize);
    for (uint32_t bits : {507u, 1025u}) {
        WriteParameters(parameters.data(), bits, 0);
        EXPECT_FALSE(m_rsa.GenerateKeys(publicKey.data(), privateKey.data(), parameters.data(), state.data()));
    }
}

TEST_F(Rsa, GenerationIsRefusedUntilTheRandomStateIsFed) {
    Bytes state(kRandomStateSize);
    m_rsa.RandomInit(state.data());
    Bytes parameters(kParametersSize), publicKey(kPublicKeySize), privateKey(kPrivateKeySize);
    WriteParameters(parameters.data(), 512, 0);
    EXPECT_FALSE(m_rsa.GenerateKeys(publicKey.data(), privateKey.data(), parameters.data(), state.data()));
    Bytes data(8, 1), out(64);
    uint32_t size = 64;
    // The pair comes from a separate fed state, so the encryption below can fail only for want of
    // random bytes in the unfed one.
    Bytes fed = FedState(m_rsa);
    KeyPair pair = Generate(m_rsa, 512, 0, fed);
    EXPECT_FALSE(m_rsa.PublicEncrypt(data.data(), 8, out.data(), size, pair.publicKey.data(), state.data()));
}

TEST_F(Rsa, DeterministicModeRepeatsFromTheSameState) {
    Bytes first = FedState(m_rsa);
    // The copy is taken before the first generation, which may change the state it is given.
    Bytes second = first;
    KeyPair a = Generate(m_rsa, 512, 0, first);
    KeyPair b = Generate(m_rsa, 512, 0, second);
    EXPECT_EQ(a.publicKey, b.publicKey);
}

TEST(RsaSystemRandom, LargePairCarriesASessionKeyAndBack) {
    PKCModule_RSA rsa;
    Bytes state = FedState(rsa);
    KeyPair pair = Generate(rsa, 1024, 1, state);
    EXPECT_EQ(ReadU32(pair.publicKey.data()), 1024u);
    // Choice 1 gives the exponent 65537, stored as 01 00 01 at the end of the record; choice 0
    // gave 3.
    EXPECT_EQ(Bytes(pair.publicKey.begin() + 257, pair.publicKey.end()), (Bytes{0x01, 0x00, 0x01}));
    Bytes sessionKey(16);
    for (int i = 0; i < 16; ++i)
        sessionKey[i] = static_cast<uint8_t>(0xA0 + i);
    uint32_t size = 0;
    EXPECT_FALSE(rsa.PublicEncrypt(sessionKey.data(), 16, nullptr, size, pair.publicKey.data(), state.data()));
    ASSERT_EQ(size, 128u);
    Bytes text(size);
    ASSERT_TRUE(rsa.PublicEncrypt(sessionKey.data(), 16, text.data(), size, pair.publicKey.data(), state.data()));
    Bytes again(128);
    size = 128;
    rsa.PublicEncrypt(sessionKey.data(), 16, again.data(), size, pair.publicKey.data(), state.data());
    EXPECT_NE(text, again) << "random padding";
    Bytes back(128);
    size = 128;
    ASSERT_TRUE(rsa.PrivateDecrypt(text.data(), 128, back.data(), size, pair.privateKey.data()));
    EXPECT_EQ(Bytes(back.begin(), back.begin() + size), sessionKey);
}

TEST(PkcApi, HandlesReachTheModule) {
    // 0 is the handle value for failure, and PKCRandomInit below refuses it.
    EXPECT_EQ(PKCCreate(1), 0u);
    CryptoHandle rsa = PKCCreate(0);
    ASSERT_NE(rsa, 0u);
    Bytes state(kRandomStateSize);
    uint32_t needed = 0;
    EXPECT_TRUE(PKCRandomInit(rsa, state.data()));
    EXPECT_TRUE(PKCGetRandomBytesNeeded(rsa, needed, state.data()));
    EXPECT_EQ(needed, 256u);
    Bytes feed(300, 3);
    EXPECT_TRUE(PKCRandomUpdate(rsa, state.data(), feed.data(), 300));
    PKCGetRandomBytesNeeded(rsa, needed, state.data());
    EXPECT_EQ(needed, 0u);
    EXPECT_FALSE(PKCRandomInit(0, state.data()));
    EXPECT_TRUE(PKCRandomFinal(rsa, state.data()));
    // This was the last live handle, so the registry goes with it. A handle left open by another
    // test would make the next check fail.
    PKCDestroy(rsa);
    EXPECT_FALSE(PKCRegistryExists());
}

}  // namespace
