/*
 * Wraps the library's reconnect module. Init creates the module and registers this object as its
 * callback target, and the Handle methods pass connection events and messages on to it. Its
 * verdict returns through the two On methods, which only store it for a later read.
 */
#include "net/PellixReconnector.h"

namespace ENetworkX::Pellix {

CPellixReconnector::~CPellixReconnector() {
    // The module was given this object for its callbacks, so it must not outlive it.
    if (m_module)
        PellixModules::DestroyReconnector(m_module);
    m_module = nullptr;
    m_api = nullptr;
}

bool CPellixReconnector::Init(IPellixAPI* api) {
    PellixModules::Reconnector* module = PellixModules::CreateReconnector();
    if (!module)
        return false;
    if (!module->Init(api, this)) {
        PellixModules::DestroyReconnector(module);
        return false;
    }
    // Replaced only once the new module is ready; a failed repeat of Init leaves the earlier one
    // working.
    if (m_module)
        PellixModules::DestroyReconnector(m_module);
    m_module = module;
    m_api = api;
    return true;
}

void CPellixReconnector::OnBecomeHost() {
    m_state = 1;
    // Clears the address an earlier verdict may have left.
    for (uint32_t& part : m_newHost)
        part = 0;
}

void CPellixReconnector::OnConnectToHost(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    m_state = 2;
    m_newHost[0] = a;
    m_newHost[1] = b;
    m_newHost[2] = c;
    m_newHost[3] = d;
}

void CPellixReconnector::HandleAddedConnection(uint32_t address) {
    if (m_module)
        m_module->HandleAddedConnection(address);
}

int CPellixReconnector::HandleRemovedConnection(uint32_t address) {
    return m_module ? m_module->HandleRemovedConnection(address) : 0;
}

int CPellixReconnector::HandleReceivedData(uint32_t receiver, uint32_t sender, uint16_t applicationId,
                                           uint16_t messageId, const uint8_t* data, int32_t size) {
    return m_module ? m_module->HandleReceivedData(receiver, sender, applicationId, messageId, data, size) : 0;
}

}  // namespace ENetworkX::Pellix
