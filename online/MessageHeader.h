#pragma once

#include <cstdint>

// The header in front of every message of the online service.
//
// Service header, 6 bytes (GSHEADERSIZE):
//   0-2  total size in bytes, header included, u24 big-endian
//   3    bits 7-6 class (0 service, 1 game, 2 encrypted service; 3 unused),
//        bit 5 the flag, bits 4-0 written as 0 (read back into the flag)
//   4    message id
//   5    bits 7-4 source module kind, bits 3-0 destination module kind
// Game header, 7 bytes (GSGAMEHEADERSIZE): bytes 0-3 as above, byte 4 the
// target kind, bytes 5-6 the sender id, u16 little-endian.
//
// The accessors read and write their field in place; the caller guarantees the
// header's bytes. Writing the class clears the flag bit, so it comes first.
constexpr uint32_t GSHEADERSIZE = 6;
constexpr uint32_t GSGAMEHEADERSIZE = 7;
constexpr uint32_t MAXMESSAGESIZE = 3000000;

enum clMessageClass : uint8_t {
    MSGCLASS_SERVICE = 0,
    MSGCLASS_GAME = 1,
    MSGCLASS_ENCRYPTED = 2,
};

namespace GSHeader {

inline uint32_t GetSize(const uint8_t* header) {
    return (static_cast<uint32_t>(header[0]) << 16) | (static_cast<uint32_t>(header[1]) << 8) | header[2];
}
inline void SetSize(uint8_t* header, uint32_t size) {
    header[0] = static_cast<uint8_t>(size >> 16);
    header[1] = static_cast<uint8_t>(size >> 8);
    header[2] = static_cast<uint8_t>(size);
}
inline uint8_t GetClass(const uint8_t* header) {
    return header[3] >> 6;
}
// Keeps bits 4-0 and clears the flag bit.
inline void SetClass(uint8_t* header, uint8_t messageClass) {
    header[3] = static_cast<uint8_t>((header[3] & 0x1F) | (messageClass << 6));
}
// Bits 5-0 of byte 3.
inline uint8_t GetFlag(const uint8_t* header) {
    return header[3] & 0x3F;
}
// Only bit 5 of the flag is written.
inline void SetFlag(uint8_t* header, uint8_t flag) {
    header[3] = static_cast<uint8_t>(header[3] | (flag & 0x20));
}
inline uint8_t GetId(const uint8_t* header) {
    return header[4];
}
inline void SetId(uint8_t* header, uint8_t id) {
    header[4] = id;
}
inline uint8_t GetSource(const uint8_t* header) {
    return header[5] >> 4;
}
inline void SetSource(uint8_t* header, uint8_t source) {
    header[5] = static_cast<uint8_t>((header[5] & 0x0F) | (source << 4));
}
inline uint8_t GetDestination(const uint8_t* header) {
    return header[5] & 0x0F;
}
inline void SetDestination(uint8_t* header, uint8_t destination) {
    header[5] = static_cast<uint8_t>((header[5] & 0xF0) | (destination & 0x0F));
}
inline uint16_t GetSender(const uint8_t* header) {
    return static_cast<uint16_t>(header[5] | (header[6] << 8));
}
inline void SetSender(uint8_t* header, uint16_t sender) {
    header[5] = static_cast<uint8_t>(sender);
    header[6] = static_cast<uint8_t>(sender >> 8);
}

}  // namespace GSHeader

// True when at least GSHEADERSIZE bytes are `available` and the size field
// lies in GSHEADERSIZE..MAXMESSAGESIZE. Too few bytes fail silently; a size
// out of range writes "On a lSize>MAXMESSAGESIZE\n" or "On a lSize<GSHEADERSIZE\n"
// to the standard output.
bool GSHeaderCheckSize(const uint8_t* header, uint32_t available);
