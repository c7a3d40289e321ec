// The library's reconnect module: the host keeps its clients' list and sends
// it to all on every change; a client keeps the host's last list and, when
// its connection to the host is lost, elects the new host from it.
#include "platform/devices/pellix/PellixAPI.h"
#include "platform/devices/pellix/ReconnectElection.h"
#include "platform/devices/pellix/ReconnectWire.h"

#include <algorithm>
#include <vector>

namespace PellixModules {

namespace {

// Serves both roles: IsHost derives the role from the local address on each call. On the host
// m_peers is the list it maintains and sends; on a client it is the last list accepted. Until Init
// succeeds m_api is null and the handlers change nothing.
class CReconnector final : public Reconnector {
public:
    int Init(IPellixAPI* api, IReconnectorCallbacks* callbacks) override {
        if (!api || !callbacks)
            return 0;
        m_api = api;
        m_callbacks = callbacks;
        return 1;
    }

    void HandleAddedConnection(uint32_t address) override {
        if (!IsHost() || !ReconnectWire::IsClientAddress(address))
            return;
        ReconnectWire::Peer peer;
        peer.address = address;
        // Survivors reach the new host by its IPv4 address, so a client without one is not listed.
        if (!m_api->GetConnectionIPv4(address, peer.ip))
            return;
        // Replaces an entry with the same address; a duplicate would make ReconnectWire::Parse
        // refuse the whole list.
        Forget(address);
        m_peers.push_back(peer);
        // With more than MaxPeers clients, Write keeps the front of the list, so the lowest
        // address, which the election picks, is always sent.
        std::sort(m_peers.begin(), m_peers.end(), [](const auto& a, const auto& b) { return a.address < b.address; });
        SendList();
    }

    int HandleRemovedConnection(uint32_t address) override {
        if (!m_api)
            return 0;
        if (IsHost()) {
            if (Forget(address))
                SendList();
            return 0;
        }
        const uint32_t local = m_api->GetLocalAddress();
        // On a client, a removal under its own address or the host's counts as losing the host;
        // another client's removal does not.
        if (address != local && address != PellixHostAddress)
            return 0;
        // A repeated report of the loss is answered with 1 without calling the callbacks again.
        if (m_decided)
            return 1;
        const ReconnectElection::SVerdict verdict = ReconnectElection::Elect(m_peers, local);
        if (verdict.verdict == ReconnectElection::EVerdict::None)
            return 0;
        // Set before the callback, so a removal reported from within it does not start a second
        // election.
        m_decided = true;
        if (verdict.verdict == ReconnectElection::EVerdict::BecomeHost)
            m_callbacks->OnBecomeHost();
        else
            m_callbacks->OnConnectToHost(verdict.ip[0], verdict.ip[1], verdict.ip[2], verdict.ip[3]);
        return 1;
    }

    int HandleReceivedData(uint32_t, uint32_t sender, uint16_t, uint16_t messageId, const uint8_t* data,
                           int32_t size) override {
        if (messageId != ReconnectWire::PeerListMessage)
            return 0;
        // Only the host's list counts, and only before a loss decided.
        std::vector<ReconnectWire::Peer> peers;
        // Parse clears its output first, so reading into a local list keeps the last good one when
        // a message is refused. The sign check must precede the cast, which would turn -1 into
        // 4294967295.
        if (m_api && !IsHost() && !m_decided && sender == PellixHostAddress && size >= 0 &&
            ReconnectWire::Parse(data, uint32_t(size), peers))
            m_peers = std::move(peers);
        return 1;
    }

private:
    bool IsHost() const { return m_api && m_api->GetLocalAddress() == PellixHostAddress; }

    bool Forget(uint32_t address) {
        return std::erase_if(m_peers, [address](const auto& p) { return p.address == address; }) > 0;
    }

    void SendList() {
        const std::vector<uint8_t> bytes = ReconnectWire::Write(m_peers);
        m_api->SendTo(PellixAllAddress, bytes.data(), uint32_t(bytes.size()), ReconnectWire::PeerListMessage);
    }

    // Both pointers are borrowed: they must stay valid while the handlers can be called.
    IPellixAPI* m_api = nullptr;
    IReconnectorCallbacks* m_callbacks = nullptr;
    std::vector<ReconnectWire::Peer> m_peers;  // by address
    // Never cleared, so one object elects at most once.
    bool m_decided = false;
};

}  // namespace

Reconnector* CreateReconnector() {
    return new CReconnector();
}

void DestroyReconnector(Reconnector* reconnector) {
    delete reconnector;
}

}  // namespace PellixModules
