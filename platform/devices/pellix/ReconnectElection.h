#pragma once

#include "platform/devices/pellix/ReconnectWire.h"

#include <cstdint>
#include <vector>

// Who takes over when the host is lost: the client with the lowest address
// in the host's last list of clients. Every survivor holds the same list and
// so comes to the same verdict; a survivor that is not in the list (it never
// got one) takes no part.
namespace ReconnectElection {

enum class EVerdict { None, BecomeHost, ConnectToHost };

struct SVerdict {
    EVerdict verdict = EVerdict::None;
    uint8_t ip[4] = {};  // the new host's IPv4 parts with ConnectToHost
};

SVerdict Elect(const std::vector<ReconnectWire::Peer>& peers, uint32_t localAddress);

}  // namespace ReconnectElection
