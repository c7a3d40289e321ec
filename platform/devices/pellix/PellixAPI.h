#pragma once

#include <cstdint>

// The network library: a star of one host and its clients over UDP, polled by
// the game (no thread of its own). The host's address is PellixHostAddress on
// every machine; the host gives each client an address of its own, which
// `Connect` answers. Messages are reliable and ordered; the host relays them
// between the clients the game marks relayed (SetRelayed), and stamps
// the true sender from the connection. A frame whose claimed size is beyond
// the largest frame is refused before its bytes are gathered. Callbacks
// happen only inside `Update`. Answers of 0 mean failure; nothing throws.
//
// For tests, the variable QN_NET_BIND names the IPv4 address a machine binds
// (each peer its own 127.0.0.N); without it the machine binds every address.
// QN_NET_TIMEOUT_MS (500 to 60000) shortens the time after which a silent
// connection counts as lost: between that and twice that (5 to 10 s without it).

inline constexpr uint32_t PellixHostAddress = 0xEFFFFFCC;
inline constexpr uint32_t PellixAllAddress = 0xEFFFFFDD;
inline constexpr uint32_t PellixNoAddress = 0xEFFFFFEE;
inline constexpr uint32_t PellixConnectFailed = 0xFFFFFFFF;

class IPellixCallback {
public:
    virtual ~IPellixCallback() = default;
    virtual void OnReserved1(uint32_t) {}
    virtual void OnReserved2(uint32_t) {}
    virtual void OnConnectionAdded(uint32_t address) = 0;
    // The connection timed out.
    virtual void OnConnectionLost(uint32_t address) = 0;
    // The peer disconnected.
    virtual void OnConnectionClosed(uint32_t address) = 0;
    // This machine disconnected it.
    virtual void OnConnectionDropped(uint32_t address) = 0;
    virtual void OnDataReceived(uint32_t receiver, uint32_t sender, uint16_t applicationId, uint16_t messageId,
                                const uint8_t* data, int32_t size) = 0;
    virtual void OnReserved8(uint32_t, uint32_t, uint32_t) {}
    virtual void OnReserved9(uint32_t, uint32_t, uint32_t) {}
    // record: a text in bytes 0-35, four address words from byte 36.
    virtual void OnServerFound(const uint8_t* record) = 0;
    virtual void OnServerLost(const uint8_t* record) = 0;
    virtual void OnReserved12() {}
    virtual void OnPingResult(uint32_t address, int32_t milliseconds) = 0;
};

// Four counters of one connection, in this order: bytes sent, messages sent,
// bytes received, messages received (whole frames). For the local address they
// count the machine's UDP datagrams and their bytes, the transport's headers included.
struct PellixStatistics {
    int32_t bytesSent = 0;
    int32_t messagesSent = 0;
    int32_t bytesReceived = 0;
    int32_t messagesReceived = 0;
};

class IPellixAPI {
public:
    virtual void Release() = 0;
    // role 1 host, 2 client; the host listens on the game port.
    virtual int Initialize(int role, uint16_t applicationId, uint16_t gamePort) = 0;
    virtual void Shutdown() = 0;
    virtual int RegisterCallback(IPellixCallback* callback) = 0;
    virtual void Update() = 0;
    virtual int Start(int flags) = 0;
    virtual void Stop() = 0;
    virtual void Configure(int flags) = 0;
    virtual void SetLogFolder(const char* path) = 0;
    virtual void SetGameRunning(int running) = 0;
    // Connects to the host within 5 s: the local address, or PellixConnectFailed.
    virtual uint32_t Connect(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t gamePort) = 0;
    // Ends a connection; nothing more of it is delivered or relayed.
    virtual void Disconnect(uint32_t address) = 0;
    virtual int SendToHost(const uint8_t* data, uint32_t size, uint16_t messageId) = 0;
    // address: a client, PellixHostAddress or PellixAllAddress.
    virtual int SendTo(uint32_t address, const uint8_t* data, uint32_t size, uint16_t messageId) = 0;
    virtual void Ping(uint32_t address) = 0;
    virtual int GetNumberOfConnections() = 0;
    virtual void SetSessionOpen(int open) = 0;
    // Discovery on the local network: a host announces, a client searches (see PellixBroadcast.h).
    virtual int OpenBroadcast(const char* name, uint16_t port, uint32_t timeOutMs, int flags) = 0;
    virtual int CloseBroadcast() = 0;
    // A client asks the announcing hosts to answer; OnServerFound follows in a later Update.
    virtual int SearchServers() = 0;
    // The description (at most 35 bytes reach the searchers) and game port a host announces.
    virtual int SetBroadcastInfo(const char* text, uint16_t gamePort) = 0;
    virtual int GetConnectionStatistics(uint32_t address, PellixStatistics& statistics) = 0;
    // The local address: PellixHostAddress on a host, the client's own, or PellixNoAddress.
    virtual uint32_t GetLocalAddress() = 0;
    // The IPv4 parts (most significant first) of a client connection as the host
    // sees it; on a client, of another client as its host reported it. 0 when unknown.
    virtual int GetConnectionIPv4(uint32_t address, uint8_t parts[4]) = 0;
    // The host relays a client's frames to the other clients, and frames of
    // other clients to it, only while the client is marked (relayed 1); a new
    // connection is not. Frames for the host itself are delivered either way.
    virtual void SetRelayed(uint32_t address, int relayed) = 0;

protected:
    virtual ~IPellixAPI() = default;
};

// A new API object, or null on failure; freed by Release.
IPellixAPI* Pellix_CreateAPI();

namespace PellixModules {

// Told by the reconnector which machine becomes the host after a loss.
class IReconnectorCallbacks {
public:
    virtual ~IReconnectorCallbacks() = default;
    virtual void OnBecomeHost() = 0;
    virtual void OnConnectToHost(uint8_t a, uint8_t b, uint8_t c, uint8_t d) = 0;
};

// Replaces a lost host: the host sends its clients the list of clients
// (ReconnectWire.h); when a client loses the host, the client with the lowest
// address in that list becomes the new host (OnBecomeHost there) and every
// other client is told its IPv4 address (OnConnectToHost). Made by
// CreateReconnector, freed by DestroyReconnector.
class Reconnector {
public:
    virtual ~Reconnector() = default;
    virtual int Init(IPellixAPI* api, IReconnectorCallbacks* callbacks) = 0;
    virtual void HandleAddedConnection(uint32_t address) = 0;
    // Non-zero when the removal is part of a reconnect.
    virtual int HandleRemovedConnection(uint32_t address) = 0;
    // Non-zero when the message was the reconnector's own.
    virtual int HandleReceivedData(uint32_t receiver, uint32_t sender, uint16_t applicationId, uint16_t messageId,
                                   const uint8_t* data, int32_t size) = 0;
};

// A new reconnect module, or null on failure.
Reconnector* CreateReconnector();
void DestroyReconnector(Reconnector* reconnector);

}  // namespace PellixModules
