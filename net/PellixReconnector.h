#pragma once

#include "platform/devices/pellix/PellixAPI.h"

#include <cstdint>

namespace ENetworkX::Pellix {

// Owns the network library's reconnect module and records its verdict after
// a lost host: state 0 nothing happened, 1 this machine becomes the new host,
// 2 this machine connects to the new host at the four numbers (IPv4 parts,
// most significant first; all 0 unless the state is 2). The handler feeds it
// every connection event and received message while it has a module, and
// reads the state on its next update. A later verdict overwrites an earlier
// one; the state never goes back to 0 (the handler's restart makes a new one).
class CPellixReconnector final : public PellixModules::IReconnectorCallbacks {
public:
    CPellixReconnector() = default;
    ~CPellixReconnector() override;
    CPellixReconnector(const CPellixReconnector&) = delete;
    CPellixReconnector& operator=(const CPellixReconnector&) = delete;

    // Makes the module and initialises it with the library's API object (not
    // owned); false, and no module, when either fails.
    bool Init(IPellixAPI* api);
    bool HasModule() const { return m_module != nullptr; }

    int32_t GetState() const { return m_state; }
    // Part 0-3 of the new host's address.
    uint32_t GetNewHostPart(int index) const { return index >= 0 && index < 4 ? m_newHost[index] : 0; }

    void OnBecomeHost() override;
    void OnConnectToHost(uint8_t a, uint8_t b, uint8_t c, uint8_t d) override;

    // The module's answers, 0 without a module.
    void HandleAddedConnection(uint32_t address);
    // Non-zero when the removal belongs to a reconnect.
    int HandleRemovedConnection(uint32_t address);
    // Non-zero when the message was the module's own.
    int HandleReceivedData(uint32_t receiver, uint32_t sender, uint16_t applicationId, uint16_t messageId,
                           const uint8_t* data, int32_t size);

private:
    PellixModules::Reconnector* m_module = nullptr;
    IPellixAPI* m_api = nullptr;
    int32_t m_state = 0;
    uint32_t m_newHost[4] = {};
};

}  // namespace ENetworkX::Pellix
