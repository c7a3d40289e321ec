#pragma once

#include "online/ExtAlloc.h"

#include <cstdint>

// A message of the online service: a header (online/MessageHeader.h) and a
// body. A message is built and encoded once by its sender, or built in its
// decoding form and decoded once from received bytes.
class clMessage : public virtual ExtAlloc::OverrideAllocOperators {
public:
    virtual ~clMessage() = default;

    // The whole message as one block allocated through the hooks (the caller
    // frees it with SdkFree) and its size. Answers null with size 0 when the
    // body cannot be encoded (its cipher refuses it, or it would exceed
    // MAXMESSAGESIZE); nothing is sent then.
    virtual uint8_t* Encode(uint32_t& size) = 0;
    // Appends a one-line description.
    virtual void AppendText(ExtAlloc::string& text) const;
    // Writes the description to the standard output.
    virtual void Print() const;
    // Fills the message from a whole received message; the bytes stay the
    // caller's. False for a short buffer, a size field other than `size`, or
    // a body that does not decode.
    virtual bool Decode(const uint8_t* bytes, uint32_t size) = 0;
    // Transform outgoing and incoming body bytes (two-call rule of clBodyCipher).
    virtual bool EncodeBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize) = 0;
    virtual bool DecodeBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize) = 0;

protected:
    clMessage() = default;
    clMessage(const clMessage&) = default;
    clMessage& operator=(const clMessage&) = default;
};

// Runs a body hook twice (size, then bytes) into a new block of the hooks.
// Answers false when the hook refuses; `out` is null for an empty result.
bool clMessageTransformBody(clMessage& message, bool encode, const uint8_t* in, uint32_t inSize, uint8_t*& out,
                            uint32_t& outSize);
