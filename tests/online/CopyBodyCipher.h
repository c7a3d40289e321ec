#pragma once

#include "online/BodyCipher.h"

#include <cstring>

// A stand-in for the connection's cryptography session: bodies pass through
// unchanged, under the two-call rule. Bodies above `limit` bytes are refused,
// as a cipher refuses what it cannot take.
class CopyBodyCipher : public clBodyCipher {
public:
    explicit CopyBodyCipher(uint32_t limit = 0xFFFFFFFFu) : m_limit(limit) {}
    virtual ~CopyBodyCipher() = default;

    bool EncryptBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize, uint32_t choice) override {
        return Copy(in, inSize, out, outSize, choice);
    }
    bool DecryptBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize, uint32_t choice) override {
        return Copy(in, inSize, out, outSize, choice);
    }

    // The cipher choice of the last call.
    uint32_t lastChoice = 0;

private:
    bool Copy(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize, uint32_t choice) {
        lastChoice = choice;
        if (inSize > m_limit) {
            outSize = 0;
            return false;
        }
        if (!out || outSize < inSize) {
            outSize = inSize;
            return false;
        }
        if (inSize > 0)
            std::memcpy(out, in, inSize);
        outSize = inSize;
        return true;
    }

    uint32_t m_limit;
};
