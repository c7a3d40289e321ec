#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The frames of the star, little endian, one per ENet packet, packed with
// the frames before them on the same connection (FrameStream.h):
//   u8 kind, then by kind
//   Welcome     u32 the client's own address
//   PeerAdded   u32 address, u32 IPv4 address (network order)
//   PeerRemoved u32 address
//   Data        u32 sender, u32 target, u16 application id, u16 message id, payload (the rest)
//   Ping, Pong  u32 the pinger's clock in milliseconds
// A client's Data carries a sender the host ignores: it stamps the connection's address.
//
// Discovery datagrams on the broadcast port, one per UDP datagram:
//   u8 kind (1 query, 2 announcement), u8 name length (1-15), the name's bytes,
//   then an announcement's u16 game port, u8 text length (0-35), the text's bytes.
// Only datagrams of the broadcast's own name count; the server's address is the
// datagram's source, never anything in the bytes.
namespace PellixWire {

enum class Kind : uint8_t { Welcome = 1, PeerAdded = 2, PeerRemoved = 3, Data = 4, Ping = 5, Pong = 6 };

// The largest payload a Data frame carries, and the largest frame.
inline constexpr uint32_t MaxPayload = 1u << 20;
inline constexpr uint32_t DataHeaderSize = 13;
inline constexpr uint32_t MaxFrame = DataHeaderSize + MaxPayload;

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

enum class DiscoveryKind : uint8_t { Query = 1, Announcement = 2 };

inline constexpr uint32_t MaxDiscoveryName = 15;
// The longest description: the record's 36 text bytes hold it with its NUL.
inline constexpr uint32_t MaxDiscoveryText = 35;

struct Discovery {
    DiscoveryKind kind = DiscoveryKind::Query;
    std::string name;
    uint16_t gamePort = 0;  // announcement only
    std::string text;       // announcement only
};

// Reads one datagram of exactly `size` bytes; false for anything malformed.
bool ParseDiscovery(const uint8_t* bytes, uint32_t size, Discovery& discovery);
// Writes a datagram; a longer name or text is cut to its maximum.
std::vector<uint8_t> WriteDiscovery(const Discovery& discovery);

}  // namespace PellixWire
