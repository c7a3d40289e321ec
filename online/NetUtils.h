#pragma once

#include "platform/os/winsock/Socket.h"

#include <cstdint>
#include <vector>

// Address helpers of the client library. Addresses are IPv4 in network order.

// The address of a dotted text; 0 when it does not parse (or is 255.255.255.255).
uint32_t ParseAddress(const char* text);
// A host-name lookup first, else the text read as a dotted address; false when
// neither gives an address other than all bits set.
bool ResolveHost(const char* text, uint32_t& address);
// True when the top `prefixLength` bits of both addresses match (0 matches all).
bool InNetwork(uint32_t address, uint32_t network, uint32_t prefixLength);

// One entry of the reserved-network table.
struct clReservedNetwork {
    uint32_t network;  // network order
    uint32_t prefixLength;
};
constexpr int kReservedNetworkCount = 29;
// The 29 reserved networks, in their fixed order.
const clReservedNetwork* ReservedNetworks();
bool InReservedNetwork(uint32_t address);

// The machine's address and netmask as "%d.%d.%d.%d" texts (at least 16 bytes
// each). Skips 127.0.0.1 and 0.0.0.0; mode 0 takes interfaces in a reserved
// network, mode 1 those in none, any other mode every one; the first that
// qualifies after `skip` others is the answer. False when there is no list or
// no interface qualifies.
bool FindLocalAddress(char* address, char* netmask, int mode, int skip);
// The same over a given interface list.
bool FindLocalAddress(char* address, char* netmask, int mode, int skip,
                      const std::vector<Winsock::NetInterface>& interfaces);
