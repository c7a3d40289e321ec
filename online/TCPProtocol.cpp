/*
 * Carries a byte stream over a non-blocking socket, with one FIFO for bytes received and one for
 * bytes the socket would not yet take. SendBytes tries the socket first and queues the rest, which
 * Flush sends later. Receive fills the other FIFO and checks the idle timeout. Errors stay in
 * m_error until a new connection succeeds, and until then Receive and Flush answer false.
 */
#include "online/TCPProtocol.h"

#include "online/DebugTrace.h"
#include "online/SecondsClock.h"

#include <algorithm>

clTCPProtocol::clTCPProtocol(clSecondsClock* clock) : m_clock(clock ? clock : &clSecondsClock::System()) {
    m_lastSend = m_lastReceive = Now();
}

clTCPProtocol::~clTCPProtocol() {
    Close();
}

void clTCPProtocol::SetClock(clSecondsClock* clock) {
    m_clock = clock ? clock : &clSecondsClock::System();
}

uint32_t clTCPProtocol::Now() const {
    return m_clock->Now();
}

bool clTCPProtocol::SetTimeout(uint32_t seconds) {
    m_timeout = seconds;
    return true;
}

bool clTCPProtocol::FinishConnect(bool connected) {
    if (connected && m_socket.SetNoDelay(1)) {
        m_error = 0;
        m_lastSend = m_lastReceive = Now();
        m_connected = true;
        return true;
    }
    // The error is read before Close, which is a socket call of its own and could replace it.
    m_error = m_socket.LastError();
    m_socket.Close();
    return false;
}

bool clTCPProtocol::Connect(const char* host, uint16_t port) {
    const bool made = m_socket.CreateTcp() && m_socket.Bind(0, 0) && m_socket.SetNonBlocking(1);
    if (FinishConnect(made && m_socket.ConnectByName(host, port)))
        return true;
    m_sendFifo.Clear();
    m_connected = false;
    return false;
}

bool clTCPProtocol::Connect(uint32_t address, uint16_t port) {
    const bool made = m_socket.CreateTcp() && m_socket.Bind(0, 0) && m_socket.SetNonBlocking(1);
    return FinishConnect(made && m_socket.ConnectByAddress(address, port));
}

bool clTCPProtocol::Close() {
    m_connected = false;
    m_sendFifo.Clear();
    if (!m_socket.Close()) {
        m_error = m_socket.LastError();
        return false;
    }
    return true;
}

bool clTCPProtocol::Receive() {
    uint8_t piece[kPieceSize];
    for (uint32_t pieces = 0; pieces < kMaxPiecesPerReceive; ++pieces) {
        const int32_t got = m_socket.Recv(piece, kPieceSize);
        if (got <= 0)
            break;
        // A FIFO at its maximum drops the piece; the connection is flooded.
        if (!m_receiveFifo.Push(piece, static_cast<uint32_t>(got))) {
            m_error = Winsock::WSAENOBUFS;
            break;
        }
        m_lastReceive = Now();
        // A piece that is not full means the socket has no more for now.
        if (static_cast<uint32_t>(got) < kPieceSize)
            break;
    }
    const uint32_t now = Now();
    // A timeout of 0 turns the check off. With 105, a silence of 105 seconds still passes and 106
    // fails.
    if (m_timeout != 0 && now - m_lastReceive > m_timeout) {
        DebugTrace("Timeout: %d : %d ", now, m_lastReceive);
        m_error = kErrorTimeout;
    }
    if (m_socket.LastError() != 0)
        m_error = m_socket.LastError();
    return m_error == 0;
}

bool clTCPProtocol::Flush() {
    uint8_t piece[kPieceSize];
    while (m_sendFifo.m_byteCount > 0) {
        const uint32_t count = std::min<uint32_t>(kPieceSize, static_cast<uint32_t>(m_sendFifo.m_byteCount));
        m_sendFifo.Peek(count, piece);
        const int32_t sent = m_socket.Send(piece, count);
        if (sent <= 0)
            break;
        // Only what the socket took is removed, so after a partial send the rest stays at the
        // front.
        m_sendFifo.Pop(static_cast<uint32_t>(sent), nullptr);
        m_lastSend = Now();
    }
    return m_error == 0;
}

bool clTCPProtocol::SendBytes(const uint8_t* bytes, uint32_t count) {
    // Bytes already waiting must go out first, so new ones join the queue behind them.
    if (m_sendFifo.m_byteCount > 0)
        return m_sendFifo.Push(bytes, count);
    uint32_t done = 0;
    while (done < count) {
        const uint32_t piece = std::min(kPieceSize, count - done);
        const int32_t sent = m_socket.Send(bytes + done, piece);
        if (sent <= 0)
            break;
        done += static_cast<uint32_t>(sent);
        m_lastSend = Now();
    }
    // If no byte went out, nothing is queued and the caller still has the whole message. Otherwise
    // the rest is queued: of 1000 bytes with 400 sent, 600 wait for Flush.
    if (done == 0 && count > 0)
        return false;
    return m_sendFifo.Push(bytes + done, count - done);
}

// Goes past the send FIFO and leaves m_lastSend unchanged; the caller must handle a partial send.
int32_t clTCPProtocol::SendRaw(const uint8_t* bytes, uint32_t count) {
    const int32_t sent = m_socket.Send(bytes, count);
    if (m_socket.LastError() != 0)
        m_error = m_socket.LastError();
    return sent;
}
