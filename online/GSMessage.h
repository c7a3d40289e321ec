#pragma once

#include "online/Message.h"

#include <cstdint>

class clBodyCipher;
class clDataList;

// A service message: a 6-byte header and a value list as its body, scrambled
// by the session's XOR cipher. The XOR scramble only obscures the body; it
// protects nothing (clGSEncryptMessage enciphers under the session key).
//
// Description texts ("[NAME] " and the body's compact text) never show the
// bodies of NEWUSERREQUEST, MODIFYUSER and LOGIN, which carry passwords.
class clGSMessage : public clMessage {
public:
    // A message to send: class 0; the body is a deep copy of `body` (an empty
    // list when null). The session is not owned and may be null only for
    // messages without a body.
    clGSMessage(clBodyCipher* session, uint8_t id, uint8_t flag, uint8_t source, uint8_t destination,
                const clDataList* body);
    // The decoding form: class 0, everything 0, no body until Decode.
    explicit clGSMessage(clBodyCipher* session);
    ~clGSMessage() override;

    clGSMessage(const clGSMessage&) = delete;
    clGSMessage& operator=(const clGSMessage&) = delete;

    uint8_t* Encode(uint32_t& size) override;
    void AppendText(ExtAlloc::string& text) const override;
    void Print() const override;
    bool Decode(const uint8_t* bytes, uint32_t size) override;
    bool EncodeBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize) override;
    bool DecodeBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize) override;

    uint8_t GetClass() const { return m_class; }
    uint8_t GetId() const { return m_id; }
    // After Decode: bits 5-0 of header byte 3.
    uint8_t GetFlag() const { return m_flag; }
    uint8_t GetSource() const { return m_source; }
    uint8_t GetDestination() const { return m_destination; }
    // The body, owned by the message; null when none could be allocated.
    clDataList* GetBody() const { return m_body; }

protected:
    clGSMessage(clBodyCipher* session, uint8_t messageClass, uint8_t id, uint8_t flag, uint8_t source,
                uint8_t destination, const clDataList* body);
    clGSMessage(clBodyCipher* session, uint8_t messageClass);

    clBodyCipher* Session() const { return m_session; }

private:
    // The description, appended to `text` or, without one, on the standard output.
    void Describe(ExtAlloc::string* text) const;

    clBodyCipher* m_session;
    uint8_t m_class;
    uint8_t m_id = 0;
    uint8_t m_flag = 0;
    uint8_t m_source = 0;
    uint8_t m_destination = 0;
    clDataList* m_body = nullptr;
};

// A service message whose body is enciphered under the connection's session
// key (class 2).
class clGSEncryptMessage : public clGSMessage {
public:
    clGSEncryptMessage(clBodyCipher* session, uint8_t id, uint8_t flag, uint8_t source, uint8_t destination,
                       const clDataList* body);
    explicit clGSEncryptMessage(clBodyCipher* session);

    bool EncodeBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize) override;
    bool DecodeBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize) override;
};
