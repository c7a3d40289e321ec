// The seeds of the cryptography fuzzers (tests/fuzz/BlowfishDecryptFuzz.cpp,
// XorUnscrambleFuzz.cpp, RsaDecryptFuzz.cpp, RsaPublicKeyFuzz.cpp) are made
// here by the library's own writers; the committed files must match.
// QN_WRITE_FUZZ_SEEDS=1 writes them anew.
#include "online/DataList.h"
#include "online/crypto/CipherModule_Blowfish.h"
#include "online/crypto/CipherModule_GSXor.h"
#include "online/crypto/XorConstantSetting.h"

#include "CryptoFuzzFixtures.h"
#include "CryptoTestSupport.h"
#include "FuzzSeedFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using OnlineTest::Bytes;
using OnlineTest::CheckCorpus;
using OnlineTest::Seeds;

// One string, one number and one binary value in serialized form, shared as plaintext by the
// Blowfish and XOR seeds.
Bytes Body() {
    clDataList body;
    body.AddString("player");
    body.AddLong(1234);
    body.AddBinary("\x01\x02\x03\x04", 4);
    return OnlineTest::Written(body);
}

// Fills the bytes with 1, 6, 11 and so on, cut to 8 bits. The pattern has to stay fixed, because
// the seeds are compared with committed files.
Bytes Pattern(size_t length) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(i * 5 + 1);
    return bytes;
}

Seeds BlowfishSeeds() {
    CipherModule_Blowfish cipher;
    const Bytes& key = OnlineTest::FuzzBlowfishKey();
    cipher.SetKey(key.data(), static_cast<uint32_t>(key.size()));
    // The first call has no output buffer and only learns the size; the second encrypts into a
    // buffer of that size.
    auto encrypt = [&cipher](const Bytes& plain) {
        uint32_t size = 0;
        cipher.Encrypt(plain.data(), static_cast<uint32_t>(plain.size()), nullptr, size);
        Bytes text(size);
        cipher.Encrypt(plain.data(), static_cast<uint32_t>(plain.size()), text.data(), size);
        return text;
    };
    Seeds seeds = {{"empty", encrypt({})},
                   {"one_block", encrypt(Pattern(8))},
                   {"partial_block", encrypt(Pattern(13))},
                   {"body", encrypt(Body())}};
    // One block occupies offsets 0 to 7, so offset 8 is the low byte of the length trailer.
    // Setting it to 9 claims one byte more than the block holds.
    Bytes badTrailer = encrypt(Pattern(8));
    badTrailer[8] = 9;
    seeds.emplace_back("trailer_above_text", badTrailer);
    return seeds;
}

Seeds XorSeeds() {
    // Uses the default constant rather than the configured setting, so the seeds do not vary with
    // the machine's registry.
    CGSXor scramble(OnlineSettings::kDefaultXorConstant);
    Seeds seeds;
    for (size_t length : {1u, 2u, 3u, 17u}) {
        Bytes bytes = Pattern(length);
        // Scrambling works in place and keeps the length, so no separate output buffer is needed.
        scramble.Scramble(bytes.data(), static_cast<uint32_t>(length));
        seeds.emplace_back("pattern_" + std::to_string(length), bytes);
    }
    Bytes body = Body();
    scramble.Scramble(body.data(), static_cast<uint32_t>(body.size()));
    seeds.emplace_back("body", body);
    return seeds;
}

class CryptoFuzzSeeds : public OnlineTest::DeterministicCrypto {
protected:
    Seeds RsaDecryptSeeds() {
        Seeds seeds;
        const Bytes sessionKey = Pattern(16);
        for (uint32_t bits : {512u, 1024u}) {
            // The comparison yields exponent choice 0 for 512 bits and 1 for 1024, the same pairs
            // that the public key seeds use.
            OnlineTest::FuzzKeyPair pair = OnlineTest::MakeFuzzKeyPair(m_rsa, bits, bits == 1024);
            // The random state is rebuilt for each key size, so the second ciphertext does not
            // depend on how much the first one drew.
            Bytes state = OnlineTest::FuzzRandomState(m_rsa, 2);
            Bytes text(bits / 8);
            uint32_t size = bits / 8;
            m_rsa.PublicEncrypt(sessionKey.data(), 16, text.data(), size, pair.publicKey.data(), state.data());
            seeds.emplace_back("session_key_" + std::to_string(bits), text);
            Bytes signedText(bits / 8);
            // Restores the full buffer capacity for the second call, whatever the first left in
            // size. This call takes no random state.
            size = bits / 8;
            m_rsa.PrivateEncrypt(sessionKey.data(), 16, signedText.data(), size, pair.privateKey.data());
            seeds.emplace_back("private_block_" + std::to_string(bits), signedText);
        }
        return seeds;
    }

    Seeds RsaPublicKeySeeds() {
        return {{"key_512_e3", OnlineTest::MakeFuzzKeyPair(m_rsa, 512, 0).publicKey},
                {"key_1024_e65537", OnlineTest::MakeFuzzKeyPair(m_rsa, 1024, 1).publicKey}};
    }

    PKCModule_RSA m_rsa;
};

TEST_F(CryptoFuzzSeeds, CommittedSeedsAreWhatTheWritersMake) {
    CheckCorpus("BlowfishDecrypt", BlowfishSeeds());
    CheckCorpus("XorUnscramble", XorSeeds());
    CheckCorpus("RsaDecrypt", RsaDecryptSeeds());
    CheckCorpus("RsaPublicKey", RsaPublicKeySeeds());
}

}  // namespace
