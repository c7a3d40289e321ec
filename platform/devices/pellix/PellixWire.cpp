/*
 * Converts between byte buffers and the Frame and Discovery structures. FixedSize links the two
 * frame directions: Parse takes it as the smallest acceptable size and Write as the part to
 * reserve before the payload. Each read follows a check that its bytes are there, and numbers are
 * assembled byte by byte, so neither the machine's byte order nor alignment matters. A parsed
 * Frame borrows its payload from the input, while a Discovery owns copies of its strings.
 */
#include "platform/devices/pellix/PellixWire.h"

namespace PellixWire {

namespace {

uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t ReadU16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// The exact size of a frame without payload; 0 for an unknown kind.
uint32_t FixedSize(Kind kind) {
    switch (kind) {
    case Kind::Welcome:
    case Kind::PeerRemoved:
    case Kind::Ping:
    case Kind::Pong:
        // The kind byte plus one u32; PeerAdded below has a second u32 and so takes 9.
        return 5;
    case Kind::PeerAdded:
        return 9;
    case Kind::Data:
        return DataHeaderSize;
    }
    return 0;
}

}  // namespace

bool Parse(const uint8_t* bytes, uint32_t size, Frame& frame) {
    if (!bytes || size < 1)
        return false;
    // Clears what an earlier frame left, so fields the kind lacks hold their defaults. From here
    // on the caller's frame is changed even when the result is false.
    frame = Frame{};
    frame.kind = static_cast<Kind>(bytes[0]);
    const uint32_t fixed = FixedSize(frame.kind);
    // The cast above accepts any byte, so an unknown kind shows up here as size 0.
    if (fixed == 0 || size < fixed)
        return false;
    // Only Data has a variable tail: a Ping of 6 bytes is refused, while Data of 13 bytes is a
    // valid frame with an empty payload.
    if (frame.kind != Kind::Data && size != fixed)
        return false;
    frame.word1 = ReadU32(bytes + 1);
    if (fixed >= 9)
        frame.word2 = ReadU32(bytes + 5);
    if (frame.kind == Kind::Data) {
        frame.applicationId = ReadU16(bytes + 9);
        frame.messageId = ReadU16(bytes + 11);
        frame.payloadSize = size - fixed;
        if (frame.payloadSize > MaxPayload)
            return false;
        // No copy is made: the payload is valid only as long as the caller's buffer.
        frame.payload = bytes + fixed;
    }
    return true;
}

std::vector<uint8_t> Write(const Frame& frame) {
    std::vector<uint8_t> out;
    out.reserve(FixedSize(frame.kind) + frame.payloadSize);
    out.push_back(static_cast<uint8_t>(frame.kind));
    PutU32(out, frame.word1);
    if (frame.kind == Kind::PeerAdded || frame.kind == Kind::Data)
        PutU32(out, frame.word2);
    if (frame.kind == Kind::Data) {
        PutU16(out, frame.applicationId);
        PutU16(out, frame.messageId);
        if (frame.payload)
            out.insert(out.end(), frame.payload, frame.payload + frame.payloadSize);
    }
    return out;
}

bool ParseDiscovery(const uint8_t* bytes, uint32_t size, Discovery& discovery) {
    if (!bytes || size < 2)
        return false;
    discovery = Discovery{};
    const uint8_t kind = bytes[0];
    if (kind != uint8_t(DiscoveryKind::Query) && kind != uint8_t(DiscoveryKind::Announcement))
        return false;
    discovery.kind = static_cast<DiscoveryKind>(kind);
    const uint32_t nameSize = bytes[1];
    // Must pass before the name is copied. The cap of 15 also keeps the sum far from overflow.
    if (nameSize == 0 || nameSize > MaxDiscoveryName || size < 2 + nameSize)
        return false;
    discovery.name.assign(reinterpret_cast<const char*>(bytes + 2), nameSize);
    uint32_t at = 2 + nameSize;
    if (discovery.kind == DiscoveryKind::Query)
        return at == size;
    if (size < at + 3)
        return false;
    discovery.gamePort = ReadU16(bytes + at);
    const uint32_t textSize = bytes[at + 2];
    at += 3;
    // The lengths must account for every byte: a 4-byte name and a 10-byte text need 2 + 4 + 3 +
    // 10 = 19 bytes.
    if (textSize > MaxDiscoveryText || size != at + textSize)
        return false;
    discovery.text.assign(reinterpret_cast<const char*>(bytes + at), textSize);
    // The text becomes a NUL-terminated record: an inner NUL would hide its rest.
    return discovery.text.find('\0') == std::string::npos && discovery.name.find('\0') == std::string::npos;
}

std::vector<uint8_t> WriteDiscovery(const Discovery& discovery) {
    // Cutting here keeps the length within its one byte and within what ParseDiscovery accepts.
    const std::string name = discovery.name.substr(0, MaxDiscoveryName);
    std::vector<uint8_t> out;
    out.push_back(static_cast<uint8_t>(discovery.kind));
    out.push_back(uint8_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    if (discovery.kind == DiscoveryKind::Announcement) {
        const std::string text = discovery.text.substr(0, MaxDiscoveryText);
        PutU16(out, discovery.gamePort);
        out.push_back(uint8_t(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

}  // namespace PellixWire
