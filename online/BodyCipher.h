#pragma once

#include <cstdint>

// What a message needs of its connection's cryptography session: its body
// bytes enciphered and deciphered. Both operations follow the two-call rule:
// with no `out`, or an `outSize` that does not fit, they store the size the
// output needs in `outSize` and answer false; with a block of that size they
// fill it, store the size written and answer true. A refused input answers
// false with `outSize` 0. The session is not owned by the messages; the
// connection's CCryptoSession (online/crypto/CryptoSession.h) fills it.
class clBodyCipher {
public:
    // Cipher choices of the message classes.
    static constexpr uint32_t kChoiceXor = 1;      // ordinary service messages
    static constexpr uint32_t kChoiceSession = 2;  // encrypted service messages

    virtual bool EncryptBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize,
                             uint32_t choice) = 0;
    virtual bool DecryptBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize,
                             uint32_t choice) = 0;

protected:
    ~clBodyCipher() = default;
};
