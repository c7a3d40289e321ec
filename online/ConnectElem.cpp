/*
 * Runs one server connection over an optional TCP stream and an optional UDP socket that share a
 * crypto session. Senders only queue: Poll moves the bytes, decodes what TCP received into the
 * receive queue, and sends the queued stream data and pending datagrams. GetMessage then hands out
 * decoded messages, handling connect ids and key exchange itself, and reads datagrams straight
 * from the socket. UDP sending waits for ids exchanged over TCP, so the owner has to keep calling
 * both Poll and GetMessage.
 */
#include "online/ConnectElem.h"

#include "online/DataList.h"
#include "online/DebugTrace.h"
#include "online/GSMessage.h"
#include "online/GameMessage.h"
#include "online/MessageReader.h"
#include "online/NetUtils.h"
#include "online/SecondsClock.h"
#include "online/TCPProtocol.h"
#include "online/UDPClient.h"
#include "online/crypto/CryptoRandom.h"
#include "online/crypto/CryptoSession.h"
#include "online/crypto/RsaRecords.h"
#include "online/MessageHeader.h"
#include "online/hooks/SdkAlloc.h"
#include "platform/os/win32/SystemInfo.h"

#include <cstring>

namespace {

constexpr uint32_t kCryptoMode = 1;
// Datagrams read by one GetMessage at most, so a flood cannot hold the caller.
constexpr int kMaxDatagramsPerCall = 64;

// Past the end the answer is -1, which no real byte equals, so a missing byte matches only another
// missing byte.
int PayloadByte(const clGameMessage& message, uint32_t index) {
    return index < message.GetLength() ? message.GetPayload()[index] : -1;
}

// Whether a pending UDP message is replaced by a newer one.
bool SameUdpKind(const clGameMessage& queued, const clGameMessage& fresh) {
    if (queued.GetTargetKind() != fresh.GetTargetKind() || queued.GetSender() != fresh.GetSender() ||
        PayloadByte(queued, 0) != PayloadByte(fresh, 0))
        return false;
    // These two kinds also compare the next two bytes. Payloads 5,1,0 and 5,2,0 from one sender
    // both stay pending for kind 2, whereas for kind 4 the newer replaces the older.
    if (fresh.GetTargetKind() == 2 || fresh.GetTargetKind() == 3)
        return PayloadByte(queued, 1) == PayloadByte(fresh, 1) && PayloadByte(queued, 2) == PayloadByte(fresh, 2);
    return true;
}

// Zero stands for "no id" throughout the class, so a drawn zero is drawn again and zero is
// returned only when the random source fails.
uint32_t DrawConnectId() {
    uint32_t id = 0;
    while (id == 0) {
        uint8_t bytes[4] = {};
        if (!CryptoRandom::SystemBytes(bytes, sizeof(bytes)))
            return 0;
        std::memcpy(&id, bytes, sizeof(id));
    }
    return id;
}

}  // namespace

clConnectElem::clConnectElem(uint32_t flags, uint32_t keepAliveInterval, uint8_t sourceNibble,
                             uint8_t destinationNibble, uint32_t receiveTimeout, uint32_t udpSendBufferSize,
                             uint32_t udpReceiveBufferSize)
    : m_keepAliveInterval(keepAliveInterval),
      m_sourceNibble(sourceNibble),
      m_destinationNibble(destinationNibble),
      m_clock(&clSecondsClock::System()) {
    // A transport not asked for stays null, which is why the other methods test both pointers
    // before use.
    if (flags & kFlagTcp) {
        m_tcp = new clTCPClient(m_clock);
        if (m_tcp)
            m_tcp->SetTimeout(receiveTimeout);
    }
    if (flags & kFlagUdp)
        m_udp = new clUDPClient(udpSendBufferSize, udpReceiveBufferSize);
    m_session = new CCryptoSession(kCryptoMode);
}

clConnectElem::~clConnectElem() {
    // Has to come first: its last Poll still uses the sockets and the session deleted below.
    Disconnect();
    delete m_tcp;
    if (m_udp)
        m_udp->Close();
    delete m_udp;
    delete m_session;
}

void clConnectElem::SetClock(clSecondsClock* clock) {
    m_clock = clock ? clock : &clSecondsClock::System();
    // The TCP client keeps its own clock pointer and must follow the change. Only the pointer is
    // stored here, so the clock must outlive its use.
    if (m_tcp)
        m_tcp->SetClock(m_clock);
}

uint32_t clConnectElem::Now() const {
    return m_clock->Now();
}

bool clConnectElem::Connect(const char* host, uint16_t tcpPort, uint16_t localUdpPort) {
    // A failed resolution leaves an address the connect refuses.
    ResolveHost(host, m_serverAddress);
    if (m_tcp && !m_tcp->Connect(m_serverAddress, tcpPort))
        return false;
    if (!m_udp)
        return true;
    if (!m_udp->Open(0, localUdpPort, false, true))
        return false;
    // Each connect draws a new id, so datagrams carrying the id of an earlier connection no longer
    // match.
    m_ownConnectId = DrawConnectId();
    if (m_ownConnectId == 0)
        return false;
    SendUdpConnectId();
    // Pushes the id just queued at once, without waiting for the owner's next Poll.
    Poll();
    // A first guess, such as 40001 for TCP port 40000. ReceiveUdpMessage replaces it with the port
    // the server really sends from.
    m_serverUdpPort = static_cast<uint16_t>(tcpPort + 1);
    return true;
}

bool clConnectElem::Disconnect() {
    // Sends what is queued; what is still to decode is dropped with the connection.
    Poll(0);
    bool closed = true;
    if (m_tcp)
        closed = m_tcp->Close();
    if (m_udp)
        m_udp->Close();
    // With both ids zero, IsUdpReady refuses new datagrams when there is a UDP client, and
    // ReceiveUdpMessage drops incoming ones.
    m_serverConnectId = 0;
    m_ownConnectId = 0;
    return closed;
}

clMessage* clConnectElem::GetMessage(uint32_t& channel) {
    // The channel describes the returned message; when null is returned it is left at the UDP flag
    // and means nothing.
    channel = kFlagTcp;
    if (clMessage* message = ReceiveTcpMessage())
        return message;
    channel = kFlagUdp;
    return ReceiveUdpMessage();
}

// Moves data in a fixed order: socket bytes in, messages decoded, queued messages out, then
// datagrams. False means the TCP side is down or failed or that decoding failed, and the steps
// after that point are skipped.
bool clConnectElem::Poll(int32_t receiveBudget) {
    if (m_tcp) {
        if (!m_tcp->IsConnected() || !m_tcp->Flush() || !m_tcp->Receive())
            return false;
    }
    if (!ReadMessages(receiveBudget))
        return false;
    PushSendQueue();
    if (m_tcp) {
        KeepAlive();
        // PushSendQueue's result is not looked at, so a send failure shows up through the client's
        // error here.
        if (m_tcp->GetError() != 0)
            return false;
    }
    SendPendingUdp();
    return true;
}

void clConnectElem::KeepAlive() {
    if (m_keepAliveInterval == 0)
        return;
    const uint32_t now = Now();
    // Both times must be older than the interval. With 30 and a last send at 100, second 130 is
    // still quiet and 131 queues one. The second test stops a new keep-alive at every Poll while
    // the first is waiting unsent, since LastSend has not moved yet. Unsigned differences stay
    // right when the clock wraps.
    if (now - m_tcp->LastSend() > m_keepAliveInterval && now - m_lastKeepAlive > m_keepAliveInterval) {
        clDataList empty;
        // Queued after PushSendQueue has run, so it leaves with the next Poll.
        SendServiceMessage(kMsgStillAlive, m_sourceNibble, m_destinationNibble, &empty);
        m_lastKeepAlive = now;
    }
}

bool clConnectElem::ReadMessages(int32_t budget) {
    if (!m_tcp)
        return true;
    return clReadStreamMessages(m_tcp->ReceiveFifo(), m_session, m_receiveQueue, &m_pollWatch, budget);
}

// Peeks a chunk, offers it to the TCP client and removes it from the queue only once accepted. A
// refused chunk stays at the front for the next Poll, so no byte is lost or reordered.
bool clConnectElem::PushSendQueue() {
    if (m_tcp && !m_tcp->IsConnected())
        return false;
    // Without a TCP client the queue has nowhere to go.
    while (m_tcp && m_sendQueue.m_count > 0) {
        uint32_t length = 0;
        uint8_t* chunk = m_sendQueue.PeekChunk(kChunkLimit, length);
        if (!chunk)
            break;
        const bool accepted = m_tcp->SendBytes(chunk, length);
        ENetworkVexlink::SdkFree(chunk);
        if (!accepted)
            break;
        m_sendQueue.PopBytes(length);
    }
    return true;
}

// Sends pending messages oldest first, each rebuilt with the server's connect id in front of its
// payload. Any failure returns with the message still at the front, to be tried again at the next
// Poll.
void clConnectElem::SendPendingUdp() {
    while (!m_pendingUdp.empty()) {
        clGameMessage* pending = m_pendingUdp.front();
        // Null entries, and every entry when there is no UDP client, are simply removed.
        if (m_udp && pending) {
            const uint32_t length = 4 + pending->GetLength();
            uint8_t* payload = static_cast<uint8_t*>(ENetworkVexlink::SdkAlloc(length));
            if (!payload)
                return;
            // Lowest byte first: the id 0x11223344 goes out as 44 33 22 11.
            for (int i = 0; i < 4; ++i)
                payload[i] = static_cast<uint8_t>(m_serverConnectId >> (8 * i));
            if (pending->GetLength() > 0)
                std::memcpy(payload + 4, pending->GetPayload(), pending->GetLength());
            clGameMessage wrapped(m_session, pending->GetSender(), pending->GetTargetKind(), pending->GetFlag(),
                                  payload, length);
            ENetworkVexlink::SdkFree(payload);
            uint32_t size = 0;
            uint8_t* bytes = wrapped.Encode(size);
            const bool sent = bytes && m_udp->SendTo(bytes, size, m_serverAddress, m_serverUdpPort);
            ENetworkVexlink::SdkFree(bytes);
            if (!sent)
                return;
        }
        m_pendingUdp.PopFront();
    }
}

// Only queues, so true does not mean sent; the bytes leave with a later Poll.
bool clConnectElem::SendServiceMessage(uint8_t id, uint8_t source, uint8_t destination, const clDataList* list) {
    clGSMessage message(m_session, id, 0, source, destination, list);
    m_sendQueue.Add(0, message);
    return true;
}

bool clConnectElem::QueueMessage(clMessage& message) {
    m_sendQueue.Add(0, message);
    return true;
}

bool clConnectElem::SendEncryptedMessage(uint8_t id, uint8_t source, uint8_t destination,
                                         const clDataList* list) {
    // The flag is set by the key exchange, so callers need a successful
    // InitializeSecureTransmission or an exchange started by the server first.
    if (!m_encrypted)
        return false;
    DebugTrace("Sending Encrypted Message\n");
    clGSEncryptMessage message(m_session, id, 0, source, destination, list);
    m_sendQueue.Add(0, message);
    return true;
}

bool clConnectElem::SendGameMessage(uint8_t targetKind, uint16_t sender, uint8_t flags, const uint8_t* payload,
                                    uint32_t length) {
    clGameMessage message(m_session, sender, targetKind, flags, payload, length);
    return HandleGameMessage(message);
}

// The flag picks the path: stream messages go into the send queue under their sender's number,
// datagrams into the pending list. False means that UDP is not ready or memory ran out, and the
// message was not queued.
bool clConnectElem::HandleGameMessage(clGameMessage& message) {
    if (!(message.GetFlag() & kGameFlagUdp)) {
        m_sendQueue.Add(message.GetSender(), message);
        return true;
    }
    if (!IsUdpReady())
        return false;
    // A newer message of the same kind makes the waiting one obsolete. The old one is erased and
    // the new one joins at the back, so it does not inherit the old place.
    for (auto it = m_pendingUdp.begin(); it != m_pendingUdp.end(); ++it) {
        if (*it && SameUdpKind(**it, message)) {
            m_pendingUdp.Erase(it);
            break;
        }
    }
    clGameMessage* copy = new clGameMessage(message);
    if (!copy)
        return false;
    m_pendingUdp.push_back(copy);
    return true;
}

bool clConnectElem::IsUdpReady() {
    if (!m_udp)
        return true;
    if (m_serverConnectId == 0)
        return false;
    if (m_serverUdpPort != 0)
        return true;
    // The server's id is known but its port is not, so our id is sent again and the caller has to
    // retry later.
    SendUdpConnectId();
    return false;
}

void clConnectElem::SendUdpConnectId() {
    clDataList list;
    list.AddLong(static_cast<int32_t>(m_ownConnectId));
    DebugTrace("Send UDPConnectID: %d\n", m_ownConnectId);
    SendServiceMessage(kMsgUdpConnectId, 2, 8, &list);
}

// True means the message was handled and deleted, so the caller must not touch it again. False
// leaves it with the caller, which includes null and every message that is not one of the two
// service kinds.
bool clConnectElem::ConsumeServiceMessage(clMessage* message) {
    auto* service = dynamic_cast<clGSMessage*>(message);
    if (!service || service->GetClass() != MSGCLASS_SERVICE)
        return false;
    if (service->GetId() == kMsgUdpConnectId) {
        int32_t id = 0;
        // A body without a number keeps the id known before.
        if (service->GetBody() && service->GetBody()->GetLong(0, id))
            m_serverConnectId = static_cast<uint32_t>(id);
        DebugTrace("Read UDPConnectID: %d\n", m_serverConnectId);
        const uint8_t event = 0;
        // Must follow the storing of the id, because IsUdpReady refuses datagrams while it is
        // zero. The datagram carries that id in front of its event byte.
        clGameMessage udpConnect(m_session, 0, kEventUdpConnect, kGameFlagUdp, &event, 1);
        HandleGameMessage(udpConnect);
    } else if (service->GetId() == clKeyExchange::kMessageId) {
        if (service->GetBody())
            HandleKeyExchange(*service->GetBody());
    } else {
        return false;
    }
    delete message;
    return true;
}

void clConnectElem::HandleKeyExchange(const clDataList& body) {
    if (!m_session)
        return;
    clDataList reply;
    switch (m_keyExchange.Handle(body, *m_session, reply)) {
    // The session is ready in this case too, but the other side still needs our answer, which goes
    // out with the next Poll.
    case clKeyExchange::Result::Reply:
        SendServiceMessage(clKeyExchange::kMessageId, clKeyExchange::kSource, clKeyExchange::kDestination, &reply);
        m_encrypted = true;
        break;
    case clKeyExchange::Result::Installed: m_encrypted = true; break;
    case clKeyExchange::Result::Ignored: break;
    }
}

// Skips over service messages until one for the owner turns up or the queue is empty; the returned
// message is the caller's to delete.
clMessage* clConnectElem::ReceiveTcpMessage() {
    for (;;) {
        clMessage* message = m_receiveQueue.PopMessage();
        if (!message || !ConsumeServiceMessage(message))
            return message;
    }
}

// Unlike ReceiveTcpMessage, this searches the whole queue and leaves the owner's messages in place
// and in order, so a key reply behind them is still found.
void clConnectElem::ConsumeQueuedServiceMessages() {
    for (auto it = m_receiveQueue.begin(); it != m_receiveQueue.end();) {
        clMessage* message = (*it)->m_message;
        auto* service = dynamic_cast<clGSMessage*>(message);
        // The same test as in ConsumeServiceMessage, and the two must stay in step: an id accepted
        // only here would be taken off the queue and then neither handled nor deleted.
        const bool ours = service && service->GetClass() == MSGCLASS_SERVICE &&
                          (service->GetId() == kMsgUdpConnectId || service->GetId() == clKeyExchange::kMessageId);
        if (!ours) {
            ++it;
            continue;
        }
        (*it)->m_message = nullptr;
        it = m_receiveQueue.Erase(it);
        // The count is kept by hand, since the entry is erased directly and not through
        // PopMessage.
        --m_receiveQueue.m_count;
        ConsumeServiceMessage(message);
    }
}

clMessage* clConnectElem::ReceiveUdpMessage() {
    if (!m_udp)
        return nullptr;
    // Datagrams that are dropped use up tries as well, so null can also mean that 64 unusable ones
    // were read.
    for (int i = 0; i < kMaxDatagramsPerCall; ++i) {
        uint32_t address = 0;
        uint16_t port = 0;
        uint32_t length = 0;
        uint8_t* bytes = m_udp->ReceiveFrom(address, port, length);
        if (!bytes)
            return nullptr;
        uint32_t connectId = 0;
        clGameMessage* message = clDecodeGameDatagram(m_session, bytes, length, connectId);
        ENetworkVexlink::SdkFree(bytes);
        if (!message)
            continue;
        // The id must be ours and the address the server's; the port is not compared, as it is
        // learned below. The test for zero matters after Disconnect, when a datagram with id 0
        // would otherwise match.
        if (connectId != m_ownConnectId || m_ownConnectId == 0 || address != m_serverAddress) {
            DebugTrace("Incorrect UDPConnectID %d\n", connectId);
            delete message;
            continue;
        }
        m_serverUdpPort = port;
        // This event has done its work once the port is stored, so the owner never sees it.
        if (message->GetTargetKind() == kEventUdpConnect) {
            DebugTrace("Read EVENT_UDPCONNECT\n");
            delete message;
            continue;
        }
        return message;
    }
    return nullptr;
}

// Sends our public key and then blocks, polling, until the exchange completes, the connection
// fails or the wait runs out. Calling it again once encryption is on returns true at once.
bool clConnectElem::InitializeSecureTransmission() {
    DebugTrace("InitializeSecureTransmission\n");
    if (m_encrypted) {
        DebugTrace("Encryption Already Enabled: returning true\n");
        return true;
    }
    if (!m_tcp || !m_tcp->IsConnected() || !m_session) {
        DebugTrace("Connection Not Ready: returning false\n");
        return false;
    }
    uint8_t record[RsaRecords::kPublicKeySize];
    if (!m_session->GetPublicKey(record))
        return false;
    clDataList body;
    clKeyExchange::WriteBody(body, clKeyExchange::kTypePublicKey, record, sizeof(record));
    SendServiceMessage(clKeyExchange::kMessageId, clKeyExchange::kSource, clKeyExchange::kDestination, &body);
    // Opened before the first Poll, so it is ready by the time an answer can be read.
    m_keyExchange.Open();
    const uint32_t start = Now();
    // Counted in whole seconds from the connection's clock, so a clock that does not advance never
    // ends the wait.
    while (Now() - start < kSecureWaitSeconds) {
        if (!Poll()) {
            m_keyExchange.Close();
            DebugTrace("Disconnected: returning false\n");
            return false;
        }
        // Other messages stay queued for the owner.
        ConsumeQueuedServiceMessages();
        if (m_encrypted) {
            DebugTrace("Encryption Established: returning true\n");
            return true;
        }
        // Gives up the processor between polls instead of spinning.
        Win32::Sleep(1);
    }
    m_keyExchange.Close();
    m_encrypted = false;
    DebugTrace("Encryption Timeout: returning false\n");
    return false;
}
