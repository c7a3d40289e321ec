/*
 * Writes and reads the wire headers byte by byte and converts value lists to and from body bytes.
 * Both writers put a length in front that covers header and body; ReadFrame uses it to cut one
 * frame from a growing stream, which it leaves for the caller to shorten.
 */
#include "tools/onlinesim/SimWire.h"

#include "online/DataList.h"
#include "online/DataSerialize.h"

namespace OnlineSim {

namespace {

constexpr uint32_t kMaxSize = 3000000;

// Highest byte first, in 24 bits: 300 becomes 00 01 2C.
void PutSize(Bytes& out, uint32_t size) {
    out.push_back(static_cast<uint8_t>(size >> 16));
    out.push_back(static_cast<uint8_t>(size >> 8));
    out.push_back(static_cast<uint8_t>(size));
}

}  // namespace

Bytes WriteServiceFrame(uint8_t messageClass, uint8_t id, uint8_t source, uint8_t destination, const Bytes& body) {
    Bytes out;
    PutSize(out, static_cast<uint32_t>(6 + body.size()));
    out.push_back(static_cast<uint8_t>(messageClass << 6));
    out.push_back(id);
    // Two four-bit numbers share this byte: source 2 and destination 1 give 0x21.
    out.push_back(static_cast<uint8_t>((source << 4) | (destination & 0x0F)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes WriteGameFrame(uint8_t targetKind, uint16_t sender, uint8_t flag, const Bytes& payload) {
    Bytes out;
    PutSize(out, static_cast<uint32_t>(7 + payload.size()));
    out.push_back(static_cast<uint8_t>((1 << 6) | (flag & 0x20)));
    out.push_back(targetKind);
    // The sender goes low byte first, unlike the size.
    out.push_back(static_cast<uint8_t>(sender));
    out.push_back(static_cast<uint8_t>(sender >> 8));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

int ReadFrame(const Bytes& stream, Frame& frame, size_t& used) {
    if (stream.size() < 6)
        return 0;
    const uint32_t size = (uint32_t{stream[0]} << 16) | (uint32_t{stream[1]} << 8) | stream[2];
    frame.messageClass = stream[3] >> 6;
    const uint32_t header = frame.messageClass == 1 ? 7 : 6;
    // Checked before waiting for the body, so a bad header is refused at once.
    if (size < header || size > kMaxSize || frame.messageClass == 3)
        return -1;
    // Also guards the read of stream[6] below: a class 1 frame has at least 7 bytes, while the
    // first check ensured only 6.
    if (stream.size() < size)
        return 0;
    frame.flag = stream[3] & 0x3F;
    frame.id = stream[4];
    if (frame.messageClass == 1) {
        frame.sender = static_cast<uint16_t>(stream[5] | (stream[6] << 8));
        frame.source = frame.destination = 0;
    } else {
        frame.source = stream[5] >> 4;
        frame.destination = stream[5] & 0x0F;
        frame.sender = 0;
    }
    frame.body.assign(stream.begin() + header, stream.begin() + size);
    used = size;
    return 1;
}

Bytes ListBytes(const clDataList& list) {
    clDataBin binary;
    clDataSerialize().Write(list, binary);
    return Bytes(binary.Bytes().begin(), binary.Bytes().end());
}

bool ListFromBytes(const Bytes& bytes, clDataList& list) {
    return clDataSerialize().Parse(bytes.data(), bytes.size(), list);
}

}  // namespace OnlineSim
