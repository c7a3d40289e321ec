#pragma once

#include <cstdint>
#include <vector>

// The reconnect module's one message: the host's list of its clients, sent to
// every client whenever a client comes or goes, so that after a lost host
// every survivor decides from the same list. It travels as a Data frame
// under the session's application id with message id PeerListMessage, little
// endian:
//   u8 version (1), u8 count (0-MaxPeers),
//   count x { u32 client address, u8 IPv4 parts a, b, c, d (most significant first) }
// Addresses are client addresses (never 0 or a reserved address), each once.
namespace ReconnectWire {

inline constexpr uint16_t PeerListMessage = 300;
inline constexpr uint8_t Version = 1;
inline constexpr uint32_t MaxPeers = 32;

struct Peer {
    uint32_t address = 0;
    uint8_t ip[4] = {};

    bool operator==(const Peer& other) const {
        return address == other.address && ip[0] == other.ip[0] && ip[1] == other.ip[1] && ip[2] == other.ip[2] &&
               ip[3] == other.ip[3];
    }
};

// Reads a list of exactly `size` bytes; false for another version, a count
// over the maximum, a size that does not fit the count, a reserved address or
// an address twice.
bool Parse(const uint8_t* bytes, uint32_t size, std::vector<Peer>& peers);
// Writes a list; peers past MaxPeers are left out.
std::vector<uint8_t> Write(const std::vector<Peer>& peers);

// An address the host may give a client.
bool IsClientAddress(uint32_t address);

}  // namespace ReconnectWire
