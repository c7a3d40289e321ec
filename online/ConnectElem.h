#pragma once

#include "online/KeyExchange.h"
#include "online/MsgQueues.h"
#include "online/PointerList.h"
#include "online/Stopwatch.h"

#include <cstdint>

class CCryptoSession;
class clDataList;
class clGameMessage;
class clMessage;
class clSecondsClock;
class clTCPClient;
class clUDPClient;

// One connection of the client library to one server of the online service:
// a TCP connection carrying service messages, an optional UDP channel for
// game messages, a send and a receive queue, and a cryptography session whose
// session key enciphers encrypted service messages once the key exchange
// (InitializeSecureTransmission) has agreed it. No thread of its own: the
// owner calls Poll regularly and takes messages with GetMessage.
//
// Datagrams count only when they come from the server's address and carry
// the own connect id, a random non-zero 32-bit value drawn at Connect.
class clConnectElem : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr uint32_t kFlagTcp = 2;
    static constexpr uint32_t kFlagUdp = 8;
    static constexpr uint8_t kMsgUdpConnectId = 6;
    static constexpr uint8_t kMsgStillAlive = 58;
    static constexpr uint8_t kEventUdpConnect = 237;
    static constexpr uint8_t kGameFlagUdp = 0x20;
    static constexpr uint32_t kChunkLimit = 1000;
    static constexpr uint32_t kSecureWaitSeconds = 5;
    // Milliseconds a poll made without a pump's budget spends decoding.
    static constexpr int32_t kPollBudget = 100;

    clConnectElem(uint32_t flags, uint32_t keepAliveInterval, uint8_t sourceNibble, uint8_t destinationNibble,
                  uint32_t receiveTimeout, uint32_t udpSendBufferSize, uint32_t udpReceiveBufferSize);
    virtual ~clConnectElem();
    clConnectElem(const clConnectElem&) = delete;
    clConnectElem& operator=(const clConnectElem&) = delete;

    // Resolves the host, connects TCP and opens UDP on the local port; queues
    // the own connect id. False when a path cannot be opened.
    virtual bool Connect(const char* host, uint16_t tcpPort, uint16_t localUdpPort);
    virtual bool Disconnect();
    // The next TCP message, else the next datagram message; `channel` tells
    // which (kFlagTcp or kFlagUdp). The caller owns the message; null when none.
    virtual clMessage* GetMessage(uint32_t& channel);

    // One pass of network work; false means the connection is broken. It
    // decodes one received message and more while fewer than `receiveBudget`
    // milliseconds have passed; the rest waits for the next poll.
    bool Poll(int32_t receiveBudget = kPollBudget);
    bool SendServiceMessage(uint8_t id, uint8_t source, uint8_t destination, const clDataList* list);
    bool QueueMessage(clMessage& message);
    // False (nothing queued) before the key exchange.
    bool SendEncryptedMessage(uint8_t id, uint8_t source, uint8_t destination, const clDataList* list);
    bool SendGameMessage(uint8_t targetKind, uint16_t sender, uint8_t flags, const uint8_t* payload,
                         uint32_t length);
    // Hands a game message to the game-message rule (the caller keeps it).
    bool HandleGameMessage(clGameMessage& message);
    bool IsUdpReady();
    // Runs the key exchange, waiting at most 5 seconds of the clock.
    bool InitializeSecureTransmission();

    // The seconds clock of the element and its TCP client (the system's when null).
    void SetClock(clSecondsClock* clock);
    // The millisecond counter of the polls' budget (tests).
    void SetPollCounter(clStopwatch::CounterSource source) { m_pollWatch = clStopwatch(source); }

    bool IsEncrypted() const { return m_encrypted; }
    uint32_t ServerConnectId() const { return m_serverConnectId; }
    uint32_t OwnConnectId() const { return m_ownConnectId; }
    uint16_t ServerUdpPort() const { return m_serverUdpPort; }
    uint32_t ServerAddress() const { return m_serverAddress; }
    clTCPClient* TcpClient() const { return m_tcp; }
    clUDPClient* UdpClient() const { return m_udp; }
    CCryptoSession* Session() const { return m_session; }
    size_t PendingUdpCount() const { return m_pendingUdp.size(); }
    const clSendMsgQueue& SendQueue() const { return m_sendQueue; }
    const clRcvMsgQueue& ReceiveQueue() const { return m_receiveQueue; }

protected:
    bool ReadMessages(int32_t budget);
    bool PushSendQueue();
    clMessage* ReceiveTcpMessage();
    clMessage* ReceiveUdpMessage();

private:
    void SendUdpConnectId();
    // Consumes message 6 and 219; true when `message` was one (it is destroyed).
    bool ConsumeServiceMessage(clMessage* message);
    void HandleKeyExchange(const clDataList& body);
    // Takes messages 6 and 219 out of the receive queue, keeping the others.
    void ConsumeQueuedServiceMessages();
    void SendPendingUdp();
    void KeepAlive();
    uint32_t Now() const;

    uint32_t m_lastKeepAlive = 0;
    uint32_t m_keepAliveInterval;
    uint8_t m_sourceNibble;
    uint8_t m_destinationNibble;
    clTCPClient* m_tcp = nullptr;
    clUDPClient* m_udp = nullptr;
    clPointerList<clGameMessage*> m_pendingUdp;
    clSendMsgQueue m_sendQueue;
    clRcvMsgQueue m_receiveQueue;
    CCryptoSession* m_session = nullptr;
    bool m_encrypted = false;
    uint32_t m_serverConnectId = 0;
    uint32_t m_ownConnectId = 0;
    uint32_t m_serverAddress = 0;
    uint16_t m_serverUdpPort = 0;
    clKeyExchange m_keyExchange;
    clSecondsClock* m_clock;
    clStopwatch m_pollWatch;
};
