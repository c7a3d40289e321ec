/*
 * Wraps one UDP socket so that a caller sends whole datagrams and receives each as a memory block
 * of its own. Open must come first; a receive without an open socket answers null. Receiving reads
 * into a work buffer that can grow, then copies out the exact bytes.
 */
#include "online/UDPClient.h"

#include "online/DebugTrace.h"
#include "online/hooks/SdkAlloc.h"

#include <cstring>

namespace {

uint8_t* GrowBuffer(uint8_t* old, uint32_t size) {
    // The old block goes before the new one is requested, so its bytes are not carried over.
    ENetworkVexlink::SdkFree(old);
    return static_cast<uint8_t*>(ENetworkVexlink::SdkAlloc(size));
}

}  // namespace

clUDPClient::clUDPClient(uint32_t sendBufferSize, uint32_t receiveBufferSize)
    : m_sendBufferSize(sendBufferSize), m_receiveBufferSize(receiveBufferSize) {}

bool clUDPClient::Open(uint32_t localAddress, uint16_t localPort, bool broadcast, bool reuse) {
    m_socket.CreateUdp();
    m_socket.SetNonBlocking(1);
    // Address reuse takes effect only when set before the bind.
    if (reuse)
        m_socket.SetReuseAddress(1);
    if (broadcast)
        m_socket.SetBroadcast(1);
    if (m_sendBufferSize > 0)
        m_socket.SetSendBufferSize(m_sendBufferSize);
    if (m_receiveBufferSize > 0)
        m_socket.SetReceiveBufferSize(m_receiveBufferSize);
    if (!m_socket.Bind(localAddress, localPort)) {
        m_lastError = m_socket.LastError();
        DebugTrace("Udp bind error\n");
        return false;
    }
    m_lastError = 0;
    return true;
}

bool clUDPClient::Close() {
    m_socket.Close();
    return true;
}

bool clUDPClient::SendTo(const uint8_t* bytes, uint32_t count, uint32_t address, uint16_t port) {
    return m_socket.SendToAddress(bytes, count, address, port) == static_cast<int32_t>(count);
}

uint8_t* clUDPClient::ReceiveFrom(uint32_t& address, uint16_t& port, uint32_t& length) {
    length = 0;
    if (!m_socket.IsOpen())
        return nullptr;
    uint32_t size = kStartBufferSize;
    uint8_t* buffer = static_cast<uint8_t*>(ENetworkVexlink::SdkAlloc(size));
    if (!buffer)
        return nullptr;
    int32_t got = m_socket.RecvFromAddress(buffer, size, GrowBuffer, address, port);
    m_lastError = m_socket.LastError();
    uint8_t* copy = nullptr;
    // An empty datagram ends like an error here, with null and a length of 0. A 10-byte one leaves
    // as a 10-byte block, while the work buffer is freed below.
    if (got > 0) {
        copy = static_cast<uint8_t*>(ENetworkVexlink::SdkAlloc(static_cast<uint32_t>(got)));
        if (copy) {
            std::memcpy(copy, buffer, static_cast<uint32_t>(got));
            length = static_cast<uint32_t>(got);
        }
    }
    ENetworkVexlink::SdkFree(buffer);
    return copy;
}
