/*
 * Drives the key exchange by hand-built message bodies, with a simulated peer holding the other
 * key pair. A type 1 body brings the peer's public key and is answered with a session key
 * enciphered for it; a type 2 body brings a session key to install. The exchange acts on a body
 * only after Open, and a key pinned in the registry narrows what it accepts.
 */
#include "online/DataList.h"
#include "online/KeyExchange.h"
#include "online/crypto/CryptoSession.h"
#include "online/crypto/RouterKeyPin.h"
#include "online/crypto/RsaRecords.h"
#include "tools/onlinesim/SimKeys.h"

#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Result = clKeyExchange::Result;

// Builds [type, ["1", claimed, key bytes]]. The claimed length is separate from the bytes so that
// a test can make the two disagree.
clDataList Body(int32_t type, const Bytes& key, int32_t claimed) {
    clDataList body;
    body.AddLong(type);
    clDataList inner;
    inner.AddString("1");
    inner.AddLong(claimed);
    inner.AddBinary(key.data(), static_cast<uint32_t>(key.size()));
    body.AddList(inner);
    return body;
}

clDataList Body(int32_t type, const Bytes& key) {
    return Body(type, key, static_cast<int32_t>(key.size()));
}

class KeyExchangeTest : public ::testing::Test {
protected:
    Bytes PeerKey() {
        const uint8_t* record = m_peer.PublicKey();
        return Bytes(record, record + RsaRecords::kPublicKeySize);
    }

    // A valid type 2 key: 16 bytes enciphered for the public key of the client's own session, so
    // that session can decipher it.
    Bytes SessionKeyForClient() {
        uint8_t record[RsaRecords::kPublicKeySize];
        EXPECT_TRUE(m_session.GetPublicKey(record));
        return m_peer.EncryptFor(record, Bytes(16, 0x42));
    }

    // Writes the pin where the settings look for it. The exchange already exists by then and must
    // still see the new value.
    void Pin(const std::string& value) {
        m_registry.Folder().WriteFile("LocalMachine.reg", "[SOFTWARE\\Z7Izavur\\Game Service]\n\"RouterKeySha256\"=\"" +
                                                               value + "\"\n");
    }

    OnlineTest::IsolatedRegistry m_registry;
    CCryptoSession m_session{1};
    OnlineSim::SimKeys m_peer;
    clKeyExchange m_exchange;
};

TEST_F(KeyExchangeTest, TakesOneWellFormedKeyWhileOpen) {
    const Bytes record = PeerKey();
    clDataList reply;
    EXPECT_EQ(m_exchange.Handle(Body(1, record), m_session, reply), Result::Ignored) << "closed";
    m_exchange.Open();
    ASSERT_EQ(m_exchange.Handle(Body(1, record), m_session, reply), Result::Reply);
    int32_t type = 0;
    uint8_t key[RsaRecords::kPublicKeySize];
    uint32_t length = 0;
    // The reply has the same shape as a request, so ReadBody takes it apart too. Its type is 2,
    // the form that carries a session key.
    ASSERT_TRUE(clKeyExchange::ReadBody(reply, type, key, sizeof(key), length));
    EXPECT_EQ(type, 2);
    EXPECT_EQ(m_peer.Decrypt(Bytes(key, key + length)).size(), CCryptoSession::kSessionKeyLength)
        << "the peer reads the session key";
    EXPECT_FALSE(m_exchange.IsOpen());
    clDataList again;
    EXPECT_EQ(m_exchange.Handle(Body(1, record), m_session, again), Result::Ignored) << "once";
}

TEST_F(KeyExchangeTest, RefusesWhatIsNotAKeyOfItsType) {
    const Bytes record = PeerKey();
    Bytes longer = record;
    longer.push_back(0);
    const Bytes sessionKey = SessionKeyForClient();
    clDataList noInner;
    noInner.AddLong(1);
    // A public key record has 260 bytes, so 259 and 261 miss by one on either side. Further rows
    // have the right claimed length with only 100 bytes, or the right size with content that is no
    // key.
    const struct {
        const char* what;
        clDataList body;
    } cases[] = {
        {"a record of 259 bytes", Body(1, Bytes(record.begin(), record.end() - 1))},
        {"a record of 261 bytes", Body(1, longer)},
        {"a length the bytes do not have", Body(1, Bytes(100, 1), 260)},
        {"a record that is no key", Body(1, Bytes(260, 0))},
        {"a type 2 key of 129 bytes", Body(2, Bytes(129, 1))},
        {"a type 2 key that does not decipher", Body(2, Bytes(128, 1))},
        {"type 3", Body(3, Bytes(1, 0))},
        {"no inner list", noInner},
        {"a negative length", Body(1, record, -1)},
    };
    for (const auto& c : cases) {
        m_exchange.Open();
        clDataList reply;
        EXPECT_EQ(m_exchange.Handle(c.body, m_session, reply), Result::Ignored) << c.what;
        // A refused body must neither use up the opening nor leave anything in the reply. That is
        // why the valid session key after the loop can still be installed without another Open.
        EXPECT_TRUE(m_exchange.IsOpen()) << c.what;
        EXPECT_EQ(reply.Count(), 0u) << c.what;
    }
    clDataList reply;
    EXPECT_EQ(m_exchange.Handle(Body(2, sessionKey), m_session, reply), Result::Installed);
}

TEST_F(KeyExchangeTest, PinDecidesWhichKeysCount) {
    const Bytes record = PeerKey();
    uint8_t fingerprint[OnlineSettings::kFingerprintSize];
    OnlineSettings::KeyFingerprint(record.data(), RsaRecords::kPublicKeySize, fingerprint);
    std::string hex;
    // Two upper case hex digits per byte; the third place in the buffer is for the terminating
    // null.
    for (uint8_t byte : fingerprint) {
        char digits[3];
        std::snprintf(digits, sizeof(digits), "%02X", byte);
        hex += digits;
    }
    // A pin that cannot be read refuses the key instead of counting as no pin. The last row uses
    // the right pin and a session key that would be installed without one, so the pin alone causes
    // the refusal.
    const struct {
        const char* what;
        std::string pin;
        int32_t type;
        Result expected;
    } cases[] = {
        {"the pinned key", hex, 1, Result::Reply},
        {"another key", std::string(64, '0'), 1, Result::Ignored},
        {"a pin that is no fingerprint", "xyz", 1, Result::Ignored},
        {"a session key under a pin", hex, 2, Result::Ignored},
    };
    for (const auto& c : cases) {
        Pin(c.pin);
        // Opened again per row, because an accepted key closes the exchange.
        m_exchange.Open();
        clDataList reply;
        const clDataList body = c.type == 1 ? Body(1, record) : Body(2, SessionKeyForClient());
        EXPECT_EQ(m_exchange.Handle(body, m_session, reply), c.expected) << c.what;
    }
}

}  // namespace
