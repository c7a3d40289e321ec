#pragma once

#include "online/ExtAlloc.h"
#include "platform/os/winsock/Socket.h"

#include <cstdint>

// The datagram channel of a connection element: one non-blocking UDP socket.
class clUDPClient : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr uint32_t kStartBufferSize = 1024;

    // Buffer sizes of 0 leave the system's defaults.
    clUDPClient(uint32_t sendBufferSize, uint32_t receiveBufferSize);

    // Creates and binds the socket; only the bind decides the answer (its
    // error is kept in LastError).
    bool Open(uint32_t localAddress, uint16_t localPort, bool broadcast, bool reuse);
    bool Close();
    // True when the whole datagram went out.
    bool SendTo(const uint8_t* bytes, uint32_t count, uint32_t address, uint16_t port);
    // One datagram as a new block of the hooks (the caller frees it with
    // SdkFree) of exactly its length, with its source; null when none waits
    // or it cannot be read.
    uint8_t* ReceiveFrom(uint32_t& address, uint16_t& port, uint32_t& length);

    int32_t LastError() const { return m_lastError; }
    uint16_t LocalPort() const { return m_socket.LocalPort(); }

private:
    uint32_t m_sendBufferSize;
    uint32_t m_receiveBufferSize;
    Winsock::Socket m_socket;
    int32_t m_lastError = 0;
};
