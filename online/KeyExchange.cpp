/*
 * Takes one session key for a connection out of the exchange messages. Open arms the exchange and
 * loads the pin; Handle then reads a body with ReadBody and passes the key to TakePublicKey, which
 * makes a session key and writes it enciphered into the reply, or to TakeSessionKey, which
 * installs the one received. The pin state read by Open decides what both accept. A taken key
 * closes the exchange until Open is called again.
 */
#include "online/KeyExchange.h"

#include "online/DataList.h"
#include "online/crypto/CryptoRandom.h"
#include "online/crypto/CryptoSession.h"
#include "online/crypto/RsaRecords.h"
#include "online/crypto/SecureWipe.h"

#include <cstdio>
#include <cstring>

namespace {

void WarnUnauthenticatedOnce() {
    static bool warned = false;
    if (!warned) {
        warned = true;
        std::fprintf(stderr, "online: no router key is pinned; the server is not authenticated\n");
    }
}

}  // namespace

void clKeyExchange::Open() {
    m_open = true;
    m_pin = OnlineSettings::RouterKeyPin(m_fingerprint);
    if (m_pin == OnlineSettings::PinState::None)
        WarnUnauthenticatedOnce();
}

void clKeyExchange::WriteBody(clDataList& body, int32_t type, const uint8_t* key, uint32_t length) {
    body.AddLong(type);
    clDataList inner;
    inner.AddString("1");
    inner.AddLong(static_cast<int32_t>(length));
    inner.AddBinary(key, length);
    body.AddList(inner);
}

bool clKeyExchange::ReadBody(const clDataList& body, int32_t& type, uint8_t* key, uint32_t capacity,
                             uint32_t& length) {
    clDataList* inner = nullptr;
    int32_t version = 0;
    int32_t claimed = 0;
    if (!body.GetLong(0, type) || !body.GetListPtr(1, inner) || !inner->GetLong(0, version) ||
        !inner->GetLong(1, claimed))
        return false;
    // Checked before the copy, so GetBinary is not asked for more than the caller's array holds; a
    // length of zero is refused too.
    if (claimed <= 0 || static_cast<uint32_t>(claimed) > capacity)
        return false;
    length = static_cast<uint32_t>(claimed);
    return inner->GetBinary(2, key, length);
}

clKeyExchange::Result clKeyExchange::Handle(const clDataList& body, CCryptoSession& session, clDataList& reply) {
    if (!m_open)
        return Result::Ignored;
    int32_t type = 0;
    uint8_t key[RsaRecords::kPublicKeySize];
    uint32_t length = 0;
    if (!ReadBody(body, type, key, sizeof(key), length))
        return Result::Ignored;
    Result result = Result::Ignored;
    if (type == kTypePublicKey)
        result = TakePublicKey(key, length, session, reply);
    else if (type == kTypeSessionKey)
        result = TakeSessionKey(key, length, session);
    SecureWipe(key, sizeof(key));
    // An ignored message leaves the exchange open, so a wrong or unknown one does not use up the
    // chance of a later good one.
    if (result != Result::Ignored)
        m_open = false;
    return result;
}

clKeyExchange::Result clKeyExchange::TakePublicKey(const uint8_t* record, uint32_t length, CCryptoSession& session,
                                                   clDataList& reply) {
    if (length != RsaRecords::kPublicKeySize || m_pin == OnlineSettings::PinState::Invalid)
        return Result::Ignored;
    if (m_pin == OnlineSettings::PinState::Pinned) {
        uint8_t fingerprint[OnlineSettings::kFingerprintSize];
        OnlineSettings::KeyFingerprint(record, length, fingerprint);
        if (std::memcmp(fingerprint, m_fingerprint, sizeof(fingerprint)) != 0)
            return Result::Ignored;
    }
    uint8_t sessionKey[CCryptoSession::kSessionKeyLength];
    // A fresh key for this exchange, installed only when it can be sent.
    CryptoRandom::SystemBytes(sessionKey, sizeof(sessionKey));
    uint32_t size = 0;
    // The null output asks only for the enciphered size. Zero means the record could not be used,
    // and more than 128 would not fit the array below.
    session.EncryptSessionKey(record, sessionKey, sizeof(sessionKey), nullptr, size);
    if (size == 0 || size > kMaxEncipheredKey) {
        SecureWipe(sessionKey, sizeof(sessionKey));
        return Result::Ignored;
    }
    uint8_t enciphered[kMaxEncipheredKey];
    // The reply is written only after both steps succeed, so on Ignored the caller's list is left
    // as it was.
    const bool made = session.EncryptSessionKey(record, sessionKey, sizeof(sessionKey), enciphered, size) &&
                      session.SetSessionKey(sessionKey, sizeof(sessionKey));
    SecureWipe(sessionKey, sizeof(sessionKey));
    if (!made)
        return Result::Ignored;
    WriteBody(reply, kTypeSessionKey, enciphered, size);
    return Result::Reply;
}

clKeyExchange::Result clKeyExchange::TakeSessionKey(const uint8_t* key, uint32_t length, CCryptoSession& session) {
    // A pinned and an invalid pin both refuse a key made by the peer. The length is checked here
    // because Handle's buffer takes up to 260 bytes.
    if (m_pin != OnlineSettings::PinState::None || length > kMaxEncipheredKey)
        return Result::Ignored;
    uint32_t size = 0;
    session.DecryptSessionKey(key, length, nullptr, size);
    if (size == 0 || size > kMaxEncipheredKey)
        return Result::Ignored;
    uint8_t plain[kMaxEncipheredKey];
    // The size is passed in again and tested afterwards, because the key is installed with the
    // length that the second call leaves.
    const bool taken = session.DecryptSessionKey(key, length, plain, size) && size > 0 &&
                       session.SetSessionKey(plain, size);
    SecureWipe(plain, sizeof(plain));
    return taken ? Result::Installed : Result::Ignored;
}
