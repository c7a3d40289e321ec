#pragma once

#include <cstdint>
#include <vector>

// The frames of the star, little endian, one per ENet packet:
//   u8 kind, then by kind
//   Welcome     u32 the client's own address
//   PeerAdded   u32 address, u32 IPv4 address (network order)
//   PeerRemoved u32 address
//   Data        u32 sender, u32 target, u16 application id, u16 message id, payload (the rest)
//   Ping, Pong  u32 the pinger's clock in milliseconds
// A client's Data carries a sender the host ignores: it stamps the connection's address.
namespace PellixWire {

enum class Kind : uint8_t { Welcome = 1, PeerAdded = 2, PeerRemoved = 3, Data = 4, Ping = 5, Pong = 6 };

// The largest payload a Data frame carries.
inline constexpr uint32_t MaxPayload = 1u << 20;

struct Frame {
    Kind kind = Kind::Welcome;
    uint32_t word1 = 0;  // address, sender or clock
    uint32_t word2 = 0;  // IPv4 address or target
    uint16_t applicationId = 0;
    uint16_t messageId = 0;
    const uint8_t* payload = nullptr;  // into the parsed bytes
    uint32_t payloadSize = 0;
};

// Reads one frame within `size` bytes; false for an unknown kind, a short or an over-long frame.
bool Parse(const uint8_t* bytes, uint32_t size, Frame& frame);
// Writes a frame; the payload only for Data.
std::vector<uint8_t> Write(const Frame& frame);

}  // namespace PellixWire
