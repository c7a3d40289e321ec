#pragma once

#include "online/ExtAlloc.h"
#include "online/crypto/RouterKeyPin.h"

#include <cstdint>

class CCryptoSession;
class clDataList;

// The secure-transmission key exchange of message 219. Its body is
// [type, ["1", length, key bytes]]: type 1 carries a 260-byte public key
// record, type 2 a session key enciphered under the receiver's public key.
//
// The exchange is open only while the connection waits for it, and takes one
// key: a type 1 record of exactly 260 bytes that the session accepts, or a
// type 2 key of at most 128 bytes. Type 3 (switch encryption off) is ignored.
// With a pinned router key only a type 1 record with that fingerprint counts
// and type 2 is ignored, so the session key is always the client's own;
// without a pin the server is not authenticated (logged once).
class clKeyExchange : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr uint8_t kMessageId = 219;
    static constexpr uint8_t kSource = 8;
    static constexpr uint8_t kDestination = 2;
    static constexpr int32_t kTypePublicKey = 1;
    static constexpr int32_t kTypeSessionKey = 2;
    static constexpr int32_t kTypeOff = 3;
    static constexpr uint32_t kMaxEncipheredKey = 128;

    enum class Result {
        Ignored,    // nothing changed
        Reply,      // `reply` holds a type 2 body to send; then the session key is agreed
        Installed,  // the peer's session key is installed
    };

    // Opens the exchange and reads the pin.
    void Open();
    void Close() { m_open = false; }
    bool IsOpen() const { return m_open; }

    // Handles a received 219 body; closes the exchange once a key was taken.
    Result Handle(const clDataList& body, CCryptoSession& session, clDataList& reply);

    // The body of a 219 message.
    static void WriteBody(clDataList& body, int32_t type, const uint8_t* key, uint32_t length);
    // Reads the type and the key (at most `capacity` bytes); false when the
    // body cannot be read.
    static bool ReadBody(const clDataList& body, int32_t& type, uint8_t* key, uint32_t capacity, uint32_t& length);

private:
    Result TakePublicKey(const uint8_t* record, uint32_t length, CCryptoSession& session, clDataList& reply);
    Result TakeSessionKey(const uint8_t* key, uint32_t length, CCryptoSession& session);

    bool m_open = false;
    OnlineSettings::PinState m_pin = OnlineSettings::PinState::None;
    uint8_t m_fingerprint[OnlineSettings::kFingerprintSize] = {};
};
