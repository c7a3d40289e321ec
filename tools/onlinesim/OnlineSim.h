#pragma once

#include "platform/os/winsock/Socket.h"
#include "tools/onlinesim/SimChat.h"
#include "tools/onlinesim/SimKeys.h"
#include "tools/onlinesim/SimLobby.h"
#include "tools/onlinesim/SimWire.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class clDataList;
class clTraceLog;

// The online service's test server, ours: a TCP listener and a UDP socket on
// 127.0.0.1 with ephemeral ports (the UDP port is the TCP port + 1, as the
// client expects). It never waits: the owner calls Pump, which accepts,
// reads, answers and writes. Its behaviour comes from a scenario table; the
// test drives the rest through the actions below and reads what arrived.
namespace OnlineSim {

enum class KeyMode {
    Answer,  // a client's public key gets a session key of the server's under it (type 2)
    Pinned,  // a client's public key gets the server's own public key (type 1); the client answers type 2
    Silent,  // 219 is never answered
};

// The router's log-in service: requests 1, 19, 77, 93, 98, 102 and 222 are
// answered with GSSUCCESS (38) and their data, or with GSFAIL (39) and the
// error code the table gives for the request id.
struct RouterScenario {
    bool enabled = false;
    std::map<uint8_t, int32_t> failures;  // request id -> error code
    std::vector<std::string> playerInfo = {"t0", "account", "t2", "t3", "t4", "t5", "t6"};
    // Players of their own: the player information asked for a listed name
    // (its first text is the player's chat identity).
    std::map<std::string, std::vector<std::string>> players;
    std::string motd0 = "Welcome";
    std::string motd1 = "Have fun";
    // JOINWAITMODULE's answer: the wait module's host and port (0: the
    // second listener's), the port as a binary of `portBytes` bytes.
    std::string waitHost = "127.0.0.1";
    uint16_t waitPort = 0;
    uint32_t portBytes = 4;
    bool waitModule = true;  // Start opens the second listener, a router of its own
    // Not empty: the server is a service's proxy, whose JOINWAITMODULE answers
    // [ticket, wait host, wait port as a number].
    std::string ticket;
    // The router's service table: a 204 [1, [name, a, b]] is answered
    // [38, [1, [name, a, b, [[proxy id, 127.0.0.1, port]]]]] for a listed name
    // (GSFAIL [55, name, a, b] otherwise), an admission [2, [id]] with [38, [2, [id]]].
    struct ServiceProxy {
        std::string name;
        uint16_t proxyId = 0;
        uint16_t port = 0;
    };
    std::vector<ServiceProxy> services;
    // A proxy's service: a 204 [kind, id, list] whose kind is listed is
    // answered [kind, id, [38 or 39, data]] (data: value list bytes).
    struct ServiceAnswer {
        bool fail = false;
        Bytes data;
    };
    std::map<int32_t, ServiceAnswer> serviceAnswers;
    // The "ladderquery" service's table: a 1281 request (unless listed in
    // serviceAnswers) is answered [1, [first, second, [[name, attribute]...],
    // [[value...]...]]], or with GSFAIL [ladderError] when that is not 0.
    struct LadderTable {
        uint32_t first = 1;
        uint32_t second = 2;
        std::vector<std::pair<std::string, std::string>> columns = {
            {"ALIAS", "text"}, {"GLOBAL_RANK", "int"}, {"SCORE", "int"}};
        std::vector<std::vector<std::string>> rows = {{"player", "17", "1450"}, {"rival", "18", "1440"}};
        int32_t ladderError = 0;
    };
    LadderTable ladder;
};

// The ladder answer list of a table (the data S of a 1281 reply).
void LadderAnswer(const RouterScenario::LadderTable& table, clDataList& answer);

struct Behaviour {
    KeyMode keyMode = KeyMode::Answer;
    bool answerConnectId = true;       // message 6 is answered with serverConnectId
    uint32_t serverConnectId = 0x5EC0DE01;
    bool echo = true;                  // other service messages come back as they went
    bool echoDatagrams = true;         // game datagrams come back; EVENT_UDPCONNECT is answered
    size_t dribble = 0;                // bytes written per Pump; 0 = all
    bool stall = false;                // accepts, then never reads nor writes
    bool closeOnAccept = false;        // drops every connection at once
    RouterScenario router;
    // With the router: LOBBY_MSG at the router and a lobby server on a listener of its own.
    LobbyScenario lobby;
    // With the router: a chat server on a listener of its own, whose nicks are
    // the chat identities of the router's player information.
    bool chat = false;
};

// A message the server received, its body deciphered.
struct Received {
    uint8_t messageClass = 0;
    uint8_t id = 0;  // or the target kind
    uint8_t source = 0;
    uint8_t destination = 0;
    uint16_t sender = 0;
    Bytes body;     // plain body bytes (a value list for service messages)
    bool deciphered = false;
};

struct Datagram {
    Bytes bytes;
    uint32_t address = 0;
    uint16_t port = 0;
};

enum class DatagramSource {
    Main,          // the server's UDP socket
    OtherPort,     // another socket on 127.0.0.1
    OtherAddress,  // a socket on 127.0.0.2
};

class Server {
public:
    explicit Server(const Behaviour& behaviour = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens on 127.0.0.1; false when no pair of ports can be had.
    bool Start();
    void Pump();

    uint16_t TcpPort() const { return m_tcpPort; }
    uint16_t UdpPort() const { return m_udpPort; }
    Behaviour& GetBehaviour() { return m_behaviour; }
    size_t ConnectionCount() const { return m_connections.size(); }
    // What connection `index` sent, in order.
    const std::vector<Received>& Messages(size_t index) const;
    size_t CountMessages(size_t index, uint8_t id) const;
    const std::vector<Datagram>& Datagrams() const { return m_datagrams; }
    // The client's connect id from its message 6 (0 before).
    uint32_t ClientConnectId(size_t index) const;
    bool SessionAgreed(size_t index) const;
    // Bytes of the frames that could not be read (a bad header closes the connection).
    size_t BadFrames() const { return m_badFrames; }

    // Queues bytes for connection `index` (written by Pump, dribbled when asked).
    void SendRaw(size_t index, const Bytes& bytes);
    void SendService(size_t index, uint8_t id, const clDataList& list, bool encrypted = false);
    void SendKeyExchange(size_t index, int32_t type, const Bytes& key);
    void SendPublicKey(size_t index);
    // A datagram to 127.0.0.1:`port` from the chosen source.
    bool SendDatagram(const Bytes& bytes, uint16_t port, DatagramSource source = DatagramSource::Main);
    // A game datagram carrying `connectId` in front of the payload.
    bool SendGameDatagram(uint32_t connectId, uint8_t targetKind, uint16_t sender, const Bytes& payload,
                          uint16_t port, DatagramSource source = DatagramSource::Main);
    void Drop(size_t index);
    // The wait module's listener (null unless the router runs one).
    Server* WaitModule() const { return m_waitModule.get(); }
    // The lobby server's listener (null unless the router runs the lobby).
    Server* LobbyServer() const { return m_lobbyServer.get(); }
    // The chat server (null unless the router runs one).
    ChatServer* Chat() const { return m_chat.get(); }
    // A router result: [binary(1) request id, data or [binary(4) error]].
    static void ResultList(uint8_t requestId, const clDataList* data, int32_t error, clDataList& list);
    // Writes every service message received (here, at the wait module and
    // the lobby server) to the trace log, not owned; null stops it.
    void SetTrace(clTraceLog* trace);
    // The server's own public key record (made on first use).
    const uint8_t* PublicKey() { return m_keys.PublicKey(); }

private:
    struct Connection;

    void Accept();
    void Serve(Connection& connection);
    void Handle(Connection& connection, const Frame& frame);
    void HandleKeyExchange(Connection& connection, const clDataList& body);
    // True when the router answered the request.
    bool HandleRouter(Connection& connection, uint8_t id, const clDataList& body);
    bool HandleService(Connection& connection, const clDataList& body);
    // True when the lobby service answered the message.
    bool HandleLobby(Connection& connection, uint8_t id, const clDataList& body);
    size_t ConnectionIndex(const Connection& connection) const;
    void ReadDatagrams();
    bool KnowsChatNick(const std::string& nick) const;
    Bytes Encode(Connection& connection, uint8_t id, uint8_t source, uint8_t destination, const clDataList& list,
                 bool encrypted);

    Behaviour m_behaviour;
    Winsock::Socket m_listener;
    Winsock::Socket m_udp;
    Winsock::Socket m_otherPort;
    Winsock::Socket m_otherAddress;
    uint16_t m_tcpPort = 0;
    uint16_t m_udpPort = 0;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::vector<Datagram> m_datagrams;
    size_t m_badFrames = 0;
    SimKeys m_keys;
    std::unique_ptr<Server> m_waitModule;
    std::unique_ptr<Server> m_lobbyServer;
    std::unique_ptr<ChatServer> m_chat;
    LobbyService m_lobby{m_behaviour.lobby};
    clTraceLog* m_trace = nullptr;
};

}  // namespace OnlineSim
