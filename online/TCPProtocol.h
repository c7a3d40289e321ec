#pragma once

#include "online/Fifo.h"
#include "platform/os/winsock/Socket.h"

#include <cstdint>

class clSecondsClock;

// A non-blocking TCP connection: a receive FIFO collecting every byte the
// socket delivers and a send FIFO holding what the socket did not take yet.
// Framing is the user's business. Errors stay until the next successful
// connect: a socket error code, -1 for a closed peer, or kErrorTimeout after
// the receive time-out. The connection never closes itself on error.
class clTCPProtocol : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr uint32_t kPieceSize = 1000;
    static constexpr int32_t kErrorTimeout = 151;
    // Pieces one Receive reads at most (the largest message), so that a peer
    // that never stops sending cannot hold the caller.
    static constexpr uint32_t kMaxPiecesPerReceive = 3000;

    // Times come from `clock` (the system's seconds clock when null).
    explicit clTCPProtocol(clSecondsClock* clock = nullptr);
    virtual ~clTCPProtocol();
    clTCPProtocol(const clTCPProtocol&) = delete;
    clTCPProtocol& operator=(const clTCPProtocol&) = delete;

    bool SetTimeout(uint32_t seconds);
    // Connects with TCP no-delay, waiting at most 5 seconds.
    bool Connect(const char* host, uint16_t port);
    bool Connect(uint32_t address, uint16_t port);
    // Clears the send FIFO and closes the socket; received bytes stay.
    bool Close();
    // Reads everything waiting (at most kMaxPiecesPerReceive pieces of 1000
    // bytes; more waits for the next call); then the time-out
    // and the socket's error. Answers whether the connection has no error.
    bool Receive();
    // Sends what the send FIFO holds while the socket takes it.
    bool Flush();
    // Sends directly when nothing waits, else behind the waiting bytes. A
    // rest the socket did not take waits in the send FIFO. False when nothing
    // went out and nothing was kept: the caller offers the bytes again.
    bool SendBytes(const uint8_t* bytes, uint32_t count);
    // One send straight to the socket: bytes sent or -1.
    int32_t SendRaw(const uint8_t* bytes, uint32_t count);

    void SetClock(clSecondsClock* clock);

    clFifo& ReceiveFifo() { return m_receiveFifo; }
    const clFifo& SendFifo() const { return m_sendFifo; }
    bool IsConnected() const { return m_connected; }
    int32_t GetError() const { return m_error; }
    uint32_t LastSend() const { return m_lastSend; }
    uint32_t LastReceive() const { return m_lastReceive; }

protected:
    Winsock::Socket& Socket() { return m_socket; }

private:
    bool FinishConnect(bool connected);
    uint32_t Now() const;

    clFifo m_receiveFifo;
    clFifo m_sendFifo;
    Winsock::Socket m_socket;
    int32_t m_error = 0;
    bool m_connected = false;
    uint32_t m_lastSend = 0;
    uint32_t m_lastReceive = 0;
    uint32_t m_timeout = 0;
    clSecondsClock* m_clock;
};

// The TCP connection users create.
class clTCPClient : public clTCPProtocol {
public:
    using clTCPProtocol::clTCPProtocol;
};
