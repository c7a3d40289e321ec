/*
 * Runs a message's body transform into a newly allocated block, asking the hook for the size first
 * and then for the bytes; the caller must release a non-null result with SdkFree.
 */
#include "online/Message.h"

#include <cstring>

void clMessage::AppendText(ExtAlloc::string&) const {}

void clMessage::Print() const {}

bool clMessageTransformBody(clMessage& message, bool encode, const uint8_t* in, uint32_t inSize, uint8_t*& out,
                            uint32_t& outSize) {
    out = nullptr;
    outSize = 0;
    uint32_t needed = 0;
    if (encode)
        message.EncodeBody(in, inSize, nullptr, needed);
    else
        message.DecodeBody(in, inSize, nullptr, needed);
    // A block of at least one byte, so an empty result still is a real call.
    uint8_t* block = static_cast<uint8_t*>(ENetworkVexlink::SdkAlloc(needed > 0 ? needed : 1));
    if (!block)
        return false;
    std::memset(block, 0, needed > 0 ? needed : 1);
    // Goes in as the block's size and comes back as the count produced. Only this second call's
    // answer decides, and a count above the block's size is refused.
    uint32_t written = needed;
    bool done = encode ? message.EncodeBody(in, inSize, block, written) : message.DecodeBody(in, inSize, block, written);
    if (!done || written > needed) {
        ENetworkVexlink::SdkFree(block);
        return false;
    }
    if (written == 0) {
        ENetworkVexlink::SdkFree(block);
        return true;
    }
    out = block;
    outSize = written;
    return true;
}
