/*
 * Picks the peer with the lowest address and tells the local client either to become host itself
 * or which IPv4 address to connect to.
 */
#include "platform/devices/pellix/ReconnectElection.h"

#include <algorithm>

namespace ReconnectElection {

SVerdict Elect(const std::vector<ReconnectWire::Peer>& peers, uint32_t localAddress) {
    SVerdict result;
    const auto isLocal = [localAddress](const ReconnectWire::Peer& p) { return p.address == localAddress; };
    // Requiring the local entry also rules out an empty list, so min_element below has an element
    // to return.
    if (!ReconnectWire::IsClientAddress(localAddress) || std::none_of(peers.begin(), peers.end(), isLocal))
        return result;
    const auto lowest = std::min_element(peers.begin(), peers.end(), [](const auto& a, const auto& b) {
        return a.address < b.address;
    });
    if (lowest->address == localAddress) {
        result.verdict = EVerdict::BecomeHost;
        return result;
    }
    result.verdict = EVerdict::ConnectToHost;
    std::copy(lowest->ip, lowest->ip + 4, result.ip);
    return result;
}

}  // namespace ReconnectElection
