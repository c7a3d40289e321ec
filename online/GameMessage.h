#pragma once

#include "online/Message.h"

#include <cstdint>

class clBodyCipher;

// A game message of the datagram channel: a 7-byte header (class 1, the
// target kind in byte 4, the sender id) and raw payload bytes, not enciphered.
// The first payload byte is the game's event.
class clGameMessage : public clMessage {
public:
    // A message to send; the bytes are copied.
    clGameMessage(clBodyCipher* session, uint16_t sender, uint8_t targetKind, uint8_t flag, const uint8_t* bytes,
                  uint32_t length);
    // The decoding form: every field 0, no payload.
    explicit clGameMessage(clBodyCipher* session);
    clGameMessage(const clGameMessage& other);
    clGameMessage& operator=(const clGameMessage&) = delete;
    ~clGameMessage() override;

    uint8_t* Encode(uint32_t& size) override;
    void AppendText(ExtAlloc::string& text) const override;
    void Print() const override;
    bool Decode(const uint8_t* bytes, uint32_t size) override;
    // Both hooks copy: without `out` they report `inSize`; with an `outSize`
    // equal to `inSize` they copy, otherwise they leave `out` untouched.
    bool EncodeBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize) override;
    bool DecodeBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize) override;

    clBodyCipher* GetSession() const { return m_session; }
    uint8_t GetClass() const { return m_class; }
    uint8_t GetTargetKind() const { return m_targetKind; }
    uint8_t GetFlag() const { return m_flag; }
    // The payload, owned by the message; null when empty.
    const uint8_t* GetPayload() const { return m_payload; }
    uint32_t GetLength() const { return m_length; }
    uint16_t GetSender() const { return m_sender; }

private:
    void Describe(ExtAlloc::string* text) const;
    // Replaces the payload by a copy of the bytes; false when it cannot be allocated.
    bool SetPayload(const uint8_t* bytes, uint32_t length);

    clBodyCipher* m_session;
    uint8_t m_class = 1;
    uint8_t m_targetKind = 0;
    uint8_t m_flag = 0;
    uint8_t* m_payload = nullptr;
    uint32_t m_length = 0;
    uint16_t m_sender = 0;
};

// The name of a game message's target kind, or null when it has none.
const char* clGameMessageTargetName(uint8_t targetKind);
// The name of a game event (the first payload byte), or null when it has none.
const char* clGameMessageEventName(uint8_t event);
