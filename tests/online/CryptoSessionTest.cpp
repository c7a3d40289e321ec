/*
 * Checks how sessions encipher message bodies, exchange session keys by RSA, and share
 * process-wide state. A session made with mode 1 has its own cipher and uses the common key pair;
 * one made with mode 0 has neither and falls back to the XOR scramble. For an exchange the sender
 * sets its key first, then enciphers it with the receiver's public key, and the receiver deciphers
 * and installs it. The last test covers the handle registry on which the hash functions rest.
 */
#include "online/DataList.h"
#include "online/GSMessage.h"
#include "online/crypto/CipherModule_GSXor.h"
#include "online/crypto/CryptoApi.h"
#include "online/crypto/CryptoSession.h"
#include "online/crypto/RsaRecords.h"
#include "online/crypto/XorConstantSetting.h"

#include "CryptoTestSupport.h"
#include "OnlineBytes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using OnlineTest::Bytes;

// A body enciphered by the session under a choice, by the two-call rule.
Bytes Body(CCryptoSession& session, const Bytes& plain, uint32_t choice) {
    // The first call passes no buffer and just fetches the size.
    uint32_t size = 0;
    session.EncryptBody(plain.data(), static_cast<uint32_t>(plain.size()), nullptr, size, choice);
    // The spare byte keeps the pointer non-null even for a size of 0, where an empty vector could
    // give null and look like another size query. The size passed on stays exact.
    Bytes out(size + 1);
    EXPECT_TRUE(session.EncryptBody(plain.data(), static_cast<uint32_t>(plain.size()), out.data(), size, choice));
    out.resize(size);
    return out;
}

Bytes XorScrambled(const Bytes& plain) {
    Bytes out = plain;
    CGSXor(OnlineSettings::XorConstant()).Scramble(out.data(), static_cast<uint32_t>(out.size()));
    return out;
}

const Bytes kPlain = {'s', 'e', 'c', 'r', 'e', 't', ' ', 'b', 'o', 'd', 'y'};

// Hands `from`'s session key to `to` as the connection elements do.
void Exchange(CCryptoSession& from, CCryptoSession& to, const Bytes& key) {
    // Installs the key in `to` alone, so the caller must already have set it in `from`. A failed
    // ASSERT leaves this helper but not the calling test.
    Bytes peerKey(RsaRecords::kPublicKeySize);
    ASSERT_TRUE(to.GetPublicKey(peerKey.data()));
    uint32_t size = 0;
    EXPECT_FALSE(from.EncryptSessionKey(peerKey.data(), key.data(), 16, nullptr, size));
    // The shared key has 1024 bits, so an enciphered session key takes 128 bytes whatever its own
    // length; deciphering brings back the 16.
    ASSERT_EQ(size, 128u);
    Bytes text(size);
    ASSERT_TRUE(from.EncryptSessionKey(peerKey.data(), key.data(), 16, text.data(), size));
    Bytes back(128);
    size = 128;
    ASSERT_TRUE(to.DecryptSessionKey(text.data(), 128, back.data(), size));
    ASSERT_EQ(size, 16u);
    ASSERT_TRUE(to.SetSessionKey(back.data(), size));
}

TEST(CryptoSession, SharedStateLivesFromTheFirstSessionToTheLast) {
    // The counts below are absolute, so no other test may leave a session alive.
    ASSERT_EQ(CCryptoSession::LiveSessions(), 0);
    {
        // The inner scope destroys both sessions before the final count and the registry checks.
        CCryptoSession first(1);
        CCryptoSession second(1);
        EXPECT_EQ(CCryptoSession::LiveSessions(), 2);
        Bytes a(RsaRecords::kPublicKeySize), b(RsaRecords::kPublicKeySize);
        ASSERT_TRUE(first.GetPublicKey(a.data()));
        ASSERT_TRUE(second.GetPublicKey(b.data()));
        EXPECT_EQ(a, b) << "one key pair per process";
        EXPECT_EQ(RsaRecords::ReadU32(a.data()), 1024u);
        EXPECT_NE(first.GetCipher(), 0u);
        EXPECT_NE(second.GetCipher(), first.GetCipher());
        EXPECT_NE(Body(first, kPlain, 2), Body(second, kPlain, 2)) << "different session keys";
    }
    EXPECT_EQ(CCryptoSession::LiveSessions(), 0);
    EXPECT_FALSE(CipherRegistryExists());
    EXPECT_FALSE(PKCRegistryExists());
    EXPECT_FALSE(PRNGRegistryExists());
}

TEST(CryptoSession, CipherChoices) {
    CCryptoSession session(1);
    const Bytes scrambled = XorScrambled(kPlain);
    EXPECT_EQ(Body(session, kPlain, 1), scrambled);
    EXPECT_EQ(Body(session, kPlain, 7), scrambled) << "any other choice is the scramble";
    // Choices 2 and 0 give equal bytes in two successive calls, so one body leaves nothing behind
    // that changes the next. The comparisons before and after a refused call, further down, depend
    // on this. The 11 plain bytes grow to 18 here, while the scramble keeps the length.
    Bytes blowfish = Body(session, kPlain, 2);
    EXPECT_EQ(blowfish.size(), 18u);
    EXPECT_EQ(Body(session, kPlain, 0), blowfish) << "the default in mode 1 is the session's cipher";
}

TEST(CryptoSession, ChoiceTwoWithoutASessionCipherFallsBackToTheDefault) {
    CCryptoSession session(0);
    EXPECT_EQ(session.GetCipher(), 0u);
    // Without a cipher, choice 2 takes the session's default, which in mode 0 is the scramble.
    EXPECT_EQ(Body(session, kPlain, 2), XorScrambled(kPlain));
    Bytes key(RsaRecords::kPublicKeySize);
    EXPECT_FALSE(session.GetPublicKey(key.data())) << "mode 0 makes no key pair";
}

TEST(CryptoSession, KeyExchangeLetsBothEndsReadEncryptedMessages) {
    CCryptoSession client(1);
    CCryptoSession server(1);
    Bytes key(16);
    // The values wrap at 256: i = 15 gives 258 and stores 2.
    for (int i = 0; i < 16; ++i)
        key[i] = static_cast<uint8_t>(i * 17 + 3);
    // The client needs the key itself before the exchange, which hands it to the server alone.
    ASSERT_TRUE(client.SetSessionKey(key.data(), 16));
    Exchange(client, server, key);

    clDataList body;
    body.AddString("password");
    body.AddLong(77);
    clGSEncryptMessage message(&client, 45, 0, 4, 1, &body);
    uint32_t size = 0;
    uint8_t* block = message.Encode(size);
    ASSERT_NE(block, nullptr);
    Bytes wire = OnlineTest::TakeBlock(block, size);
    // The receiving message gets just the server session, so the body compared below comes wholly
    // from the decoded bytes.
    clGSEncryptMessage received(&server);
    ASSERT_TRUE(received.Decode(wire.data(), static_cast<uint32_t>(wire.size())));
    EXPECT_EQ(OnlineTest::Written(*received.GetBody()), OnlineTest::Written(body));

    // An ordinary message must also pass between the same two sessions after the key exchange.
    clGSMessage plain(&client, 18, 0, 4, 1, &body);
    block = plain.Encode(size);
    Bytes plainWire = OnlineTest::TakeBlock(block, size);
    clGSMessage plainReceived(&server);
    ASSERT_TRUE(plainReceived.Decode(plainWire.data(), static_cast<uint32_t>(plainWire.size())));
    EXPECT_EQ(OnlineTest::Written(*plainReceived.GetBody()), OnlineTest::Written(body));
}

TEST(CryptoSession, RefusedInputsLeaveTheSessionAsItWas) {
    CCryptoSession session(1);
    Bytes before = Body(session, kPlain, 2);
    EXPECT_FALSE(session.SetSessionKey(nullptr, 0));
    EXPECT_EQ(Body(session, kPlain, 2), before);
    // 128 bytes of 0xFF form the largest 1024-bit number, which is not below the modulus. The
    // refusal therefore doesn't hang on how random padding happens to decipher.
    Bytes junk(128, 0xFF);
    Bytes out(128);
    uint32_t size = 128;
    EXPECT_FALSE(session.DecryptSessionKey(junk.data(), 128, out.data(), size));
    // A zero record states 0 bits, outside the accepted range. The size is already the right 128,
    // so the answer of 0 points to the key and not to the length.
    Bytes peer(RsaRecords::kPublicKeySize, 0);
    size = 128;
    EXPECT_FALSE(session.EncryptSessionKey(peer.data(), junk.data(), 16, out.data(), size));
    EXPECT_EQ(size, 0u);
}

class DeterministicSession : public OnlineTest::DeterministicCrypto {};

TEST_F(DeterministicSession, ClockSeededSessionsStillDifferAndExchangeKeys) {
    CCryptoSession a(1);
    CCryptoSession b(1);
    // The two sessions must get different keys even in deterministic mode; after the exchange the
    // same comparison must turn to equal.
    EXPECT_NE(Body(a, kPlain, 2), Body(b, kPlain, 2));
    Bytes key(16, 0x3C);
    ASSERT_TRUE(a.SetSessionKey(key.data(), 16));
    Exchange(a, b, key);
    EXPECT_EQ(Body(a, kPlain, 2), Body(b, kPlain, 2));
}

TEST(CryptoRegistries, DestroyingTheLastHandleDeletesTheRegistry) {
    CryptoHandle first = HashCreate(0);
    CryptoHandle second = HashCreate(1);
    ASSERT_TRUE(HashRegistryExists());
    // One handle is still live, so the registry has to survive this.
    HashDestroy(first);
    EXPECT_TRUE(HashRegistryExists());
    HashDestroy(second);
    EXPECT_FALSE(HashRegistryExists());
    CryptoHandle again = HashCreate(0);
    EXPECT_TRUE(HashRegistryExists()) << "the next create makes a new one";
    EXPECT_NE(again, first) << "handles are not reused at once";

    // These two handles are dropped on purpose: with `again` three are live, and destroying handle
    // 0 must clear them all.
    HashCreate(1);
    HashCreate(0);
    HashDestroy(0);
    EXPECT_FALSE(HashRegistryExists()) << "handle 0 deletes the whole registry";
    // A handle from the deleted registry is refused.
    EXPECT_FALSE(HashReset(again));
}

}  // namespace
