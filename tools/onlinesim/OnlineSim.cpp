/*
 * Runs a scripted game-service endpoint that moves forward only when Pump is called. Bytes from a
 * client gather in its connection's input buffer, are cut into frames, deciphered, recorded and
 * dispatched to the key exchange, router, lobby or echo code, which append reply frames to the
 * output buffer that Serve then writes. The connection list is shared by all of this, and its
 * indexes identify clients in the test-facing calls. Start must succeed before Pump, since it
 * opens the sockets and creates the wait module, lobby and chat servers that Pump also drives.
 */
#include "tools/onlinesim/OnlineSim.h"

#include "online/DataList.h"
#include "online/GSMessage.h"
#include "online/TraceLog.h"
#include "online/crypto/CryptoRandom.h"

#include <algorithm>

namespace OnlineSim {

namespace {

constexpr uint8_t kMsgUdpConnectId = 6;
constexpr uint8_t kMsgStillAlive = 58;
constexpr uint8_t kMsgKeyExchange = 219;
// Start needs two neighbouring free ports but can let the system choose only the first, so it
// tries this many pairs.
constexpr int kPortAttempts = 32;
constexpr size_t kReadPiece = 4096;
// Bounds one Pump, so a steady stream of datagrams cannot hold the caller; those left over are
// read by the next Pump.
constexpr int kMaxDatagramsPerPump = 256;
constexpr int32_t kLadderRequest = 1281;

uint32_t Loopback(uint8_t last) {
    return Winsock::InetAddr(last == 1 ? "127.0.0.1" : "127.0.0.2");
}

// Reads four bytes without a size check, so the caller must make sure that they are there, as
// ReadDatagrams does.
uint32_t ReadIdLe(const Bytes& payload) {
    return payload[0] | (uint32_t{payload[1]} << 8) | (uint32_t{payload[2]} << 16) | (uint32_t{payload[3]} << 24);
}

// Appends to whatever `out` already holds, low byte first: 0x5EC0DE01 becomes 01 DE C0 5E.
void PutIdLe(Bytes& out, uint32_t id) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(id >> (8 * i)));
}

}  // namespace

// State of one accepted client. `in` may end in a partial frame and `out` holds bytes not yet
// sent. `scramble` is ready from Accept on, while `session` becomes usable only through a key
// exchange. A closed connection stays in the list, so indexes do not shift and its messages can
// still be read.
struct Server::Connection {
    Winsock::Socket socket;
    Bytes in;
    Bytes out;
    SimCipher scramble;
    SimCipher session;
    uint32_t clientConnectId = 0;
    bool closed = false;
    std::vector<Received> messages;
};

// m_lobby is initialised from m_behaviour.lobby, so m_behaviour has to stay declared ahead of it
// in the class.
Server::Server(const Behaviour& behaviour) : m_behaviour(behaviour) {}

// Defined here because destroying the unique_ptr<Connection> elements needs the complete
// Connection type, which the header only declares.
Server::~Server() = default;

// Opens the listener on a port picked by the system, then tries the next number for UDP. A
// listener failure ends the attempt at once, while a taken UDP port only leads to another round.
// m_udpPort is set only when a pair is complete, so 0 after the loop means that none was found.
bool Server::Start() {
    const uint32_t loopback = Loopback(1);
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        // Releases the pair of the previous round before the sockets are created again.
        m_listener.Close();
        m_udp.Close();
        if (!m_listener.CreateTcp() || !m_listener.SetReuseAddress(1) || !m_listener.Bind(loopback, 0) ||
            !m_listener.Listen(16) || !m_listener.SetNonBlocking(1))
            return false;
        m_tcpPort = m_listener.LocalPort();
        // Port 65535 has no successor: adding 1 would wrap to 0 in 16 bits, which asks Bind for an
        // arbitrary port.
        if (m_tcpPort == 0xFFFF)
            continue;
        if (m_udp.CreateUdp() && m_udp.Bind(loopback, static_cast<uint16_t>(m_tcpPort + 1)) &&
            m_udp.SetNonBlocking(1)) {
            m_udpPort = static_cast<uint16_t>(m_tcpPort + 1);
            break;
        }
    }
    if (m_udpPort == 0)
        return false;
    // Extra sources for datagrams that must be refused.
    if (m_otherPort.CreateUdp())
        m_otherPort.Bind(loopback, 0);
    if (m_otherAddress.CreateUdp())
        m_otherAddress.Bind(Loopback(2), 0);
    if (m_behaviour.router.enabled && m_behaviour.router.waitModule) {
        // The wait module is a second router with the same tables. Clearing waitModule in the copy
        // ends the recursion, since the child's Start would otherwise create a child of its own;
        // lobby and chat are cleared so that only the outer server opens them.
        Behaviour wait = m_behaviour;
        wait.router.waitModule = false;
        wait.lobby.enabled = false;
        wait.chat = false;
        m_waitModule = std::make_unique<Server>(wait);
        if (!m_waitModule->Start())
            return false;
    }
    if (m_behaviour.router.enabled && m_behaviour.lobby.enabled) {
        // Starts from default behaviour, so the router is off and HandleLobby takes its lobby
        // server branch. Echo is off so that a message the lobby does not answer gets no reply.
        Behaviour lobby;
        lobby.echo = false;
        lobby.lobby = m_behaviour.lobby;
        m_lobbyServer = std::make_unique<Server>(lobby);
        if (!m_lobbyServer->Start())
            return false;
    }
    if (m_behaviour.router.enabled && m_behaviour.chat) {
        // The callback captures `this`, which holds because the chat server is owned by this
        // object and Server cannot be copied.
        m_chat = std::make_unique<ChatServer>([this](const std::string& nick) { return KnowsChatNick(nick); });
        if (!m_chat->Start())
            return false;
    }
    return true;
}

// Reaches only children that exist at the time of the call, so call it after Start. The log must
// outlive its use here, or be taken away with null.
void Server::SetTrace(clTraceLog* trace) {
    m_trace = trace;
    if (m_waitModule)
        m_waitModule->SetTrace(trace);
    if (m_lobbyServer)
        m_lobbyServer->SetTrace(trace);
}

// Order matters: a client accepted here is served in the same call, and connections are served
// before datagrams so that a connect id just received over TCP is known when a datagram is echoed.
void Server::Pump() {
    Accept();
    for (auto& connection : m_connections)
        if (!connection->closed)
            Serve(*connection);
    ReadDatagrams();
    if (m_waitModule)
        m_waitModule->Pump();
    if (m_lobbyServer)
        m_lobbyServer->Pump();
    if (m_chat)
        m_chat->Pump();
}

// A nick is known when it equals the first text of the default player information or of a listed
// player's. Empty lists are skipped before element 0 is read.
bool Server::KnowsChatNick(const std::string& nick) const {
    const RouterScenario& router = m_behaviour.router;
    bool known = !router.playerInfo.empty() && router.playerInfo[0] == nick;
    for (const auto& player : router.players)
        known = known || (!player.second.empty() && player.second[0] == nick);
    return known;
}

// Takes connections until the non-blocking listener has none left; the Connection made for the
// failing last try is simply discarded.
void Server::Accept() {
    for (;;) {
        auto connection = std::make_unique<Connection>();
        uint32_t address = 0;
        uint16_t port = 0;
        if (!m_listener.Accept(connection->socket, address, port))
            return;
        connection->socket.SetNonBlocking(1);
        connection->socket.SetNoDelay(1);
        connection->scramble.MakeXor();
        // The closed entry is still added below, so refused clients count in ConnectionCount and
        // take an index.
        if (m_behaviour.closeOnAccept) {
            connection->socket.Close();
            connection->closed = true;
        }
        m_connections.push_back(std::move(connection));
    }
}

// Reads what is available, handles each complete frame in order, then writes. Replies queued by
// Handle can therefore leave in the same Pump.
void Server::Serve(Connection& connection) {
    if (m_behaviour.stall)
        return;
    uint8_t piece[kReadPiece];
    for (;;) {
        const int32_t got = connection.socket.Recv(piece, sizeof(piece));
        // Negative closes the connection, whereas zero only means nothing more to read for now and
        // goes on to parsing.
        if (got < 0) {
            connection.closed = true;
            connection.socket.Close();
            return;
        }
        if (got == 0)
            break;
        connection.in.insert(connection.in.end(), piece, piece + got);
    }
    for (;;) {
        Frame frame;
        size_t used = 0;
        const int read = ReadFrame(connection.in, frame, used);
        // ReadFrame gives a negative value for an unreadable header and 0 for an incomplete frame.
        // After a bad header the next frame's start is unknown, so the whole remaining buffer is
        // counted, in bytes rather than frames, and the connection ends.
        if (read < 0) {
            m_badFrames += connection.in.size();
            connection.in.clear();
            connection.closed = true;
            connection.socket.Close();
            return;
        }
        if (read == 0)
            break;
        // Removes exactly the frame just read, so the next round finds the following frame at the
        // front of the buffer.
        connection.in.erase(connection.in.begin(), connection.in.begin() + static_cast<long>(used));
        Handle(connection, frame);
    }
    // With dribble 3 and 10 bytes queued, successive Pumps write at most 3, 3, 3 and 1 bytes. With
    // dribble 0 the budget is the whole queue.
    size_t budget = m_behaviour.dribble ? std::min(m_behaviour.dribble, connection.out.size()) : connection.out.size();
    while (budget > 0) {
        const int32_t sent = connection.socket.Send(connection.out.data(), static_cast<uint32_t>(budget));
        // The socket takes no more for now; unsent bytes stay in `out` for the next Pump.
        if (sent <= 0)
            break;
        connection.out.erase(connection.out.begin(), connection.out.begin() + sent);
        budget -= static_cast<size_t>(sent);
    }
}

// Records the frame first, then acts on it. Game frames (class 1) are stored as they came and go
// no further; service bodies are deciphered with the session key for class 2 and with the
// connection's scramble otherwise.
void Server::Handle(Connection& connection, const Frame& frame) {
    Received received;
    received.messageClass = frame.messageClass;
    received.id = frame.id;
    received.source = frame.source;
    received.destination = frame.destination;
    received.sender = frame.sender;
    if (frame.messageClass == 1) {
        received.body = frame.body;
        received.deciphered = true;
    } else if (frame.body.empty()) {
        received.deciphered = true;
    } else {
        const SimCipher& cipher = frame.messageClass == 2 ? connection.session : connection.scramble;
        received.deciphered = cipher.Ready() && cipher.Decrypt(frame.body, received.body);
    }
    // Stored even when deciphering failed, so a test can see such a message with `deciphered`
    // false and no reply.
    connection.messages.push_back(received);
    if (frame.messageClass == 1 || !received.deciphered)
        return;
    clDataList list;
    ListFromBytes(received.body, list);
    if (m_trace) {
        const clGSMessage message(nullptr, frame.id, 0, frame.source, frame.destination, &list);
        m_trace->TraceMessage(5, "", "ONLINESIM", "RCV", message);
    }
    switch (frame.id) {
    case kMsgUdpConnectId: {
        int32_t id = 0;
        // A message without a number in front leaves the earlier id in place, but is still
        // answered.
        if (list.GetLong(0, id))
            connection.clientConnectId = static_cast<uint32_t>(id);
        if (m_behaviour.answerConnectId) {
            clDataList reply;
            reply.AddLong(static_cast<int32_t>(m_behaviour.serverConnectId));
            const Bytes bytes = Encode(connection, kMsgUdpConnectId, 8, 2, reply, false);
            connection.out.insert(connection.out.end(), bytes.begin(), bytes.end());
        }
        break;
    }
    case kMsgKeyExchange: HandleKeyExchange(connection, list); break;
    // Taken here so that a keep-alive is not echoed by the default branch.
    case kMsgStillAlive: break;
    default:
        // The first handler that answers wins: router, then lobby, then echo. A router that does
        // not know a request returns false and so lets it fall through to the others.
        if (m_behaviour.router.enabled && HandleRouter(connection, frame.id, list))
            break;
        if (m_behaviour.lobby.enabled && HandleLobby(connection, frame.id, list))
            break;
        if (m_behaviour.echo) {
            // Source and destination change places, and a message that came under the session key
            // goes back under it.
            const Bytes bytes = Encode(connection, frame.id, frame.destination, frame.source, list,
                                       frame.messageClass == 2);
            connection.out.insert(connection.out.end(), bytes.begin(), bytes.end());
        }
        break;
    }
}

// Expects [type, [text, length, key]] and ignores a body whose stated length differs from the
// key's real size. Type 1 brings the client's public key, type 2 a session key enciphered for this
// server.
void Server::HandleKeyExchange(Connection& connection, const clDataList& body) {
    int32_t type = 0;
    clDataList* inner = nullptr;
    int32_t length = 0;
    clDataBin* key = nullptr;
    if (!body.GetLong(0, type) || !body.GetListPtr(1, inner) || !inner->GetLong(1, length) ||
        !inner->GetBinaryPtr(2, key) || length < 0 || key->Bytes().size() != static_cast<size_t>(length))
        return;
    const Bytes keyBytes(key->Bytes().begin(), key->Bytes().end());
    if (type == 1 && keyBytes.size() == RsaRecords::kPublicKeySize) {
        if (m_behaviour.keyMode == KeyMode::Answer) {
            Bytes sessionKey(16);
            CryptoRandom::SystemBytes(sessionKey.data(), sessionKey.size());
            const Bytes enciphered = m_keys.EncryptFor(keyBytes.data(), sessionKey);
            // Nothing was enciphered for the client, so no session is set on this side either and
            // both ends stay without one.
            if (enciphered.empty())
                return;
            connection.session.MakeSession(sessionKey);
            clDataList reply;
            reply.AddLong(2);
            clDataList replyInner;
            replyInner.AddString("1");
            replyInner.AddLong(static_cast<int32_t>(enciphered.size()));
            replyInner.AddBinary(enciphered.data(), static_cast<uint32_t>(enciphered.size()));
            reply.AddList(replyInner);
            // Sent under the scramble, not the new session key, because the client can only learn
            // that key from this very message.
            const Bytes bytes = Encode(connection, kMsgKeyExchange, 8, 2, reply, false);
            // No session exists yet in this mode; it is made when the client answers with type 2.
            connection.out.insert(connection.out.end(), bytes.begin(), bytes.end());
        } else if (m_behaviour.keyMode == KeyMode::Pinned) {
            const uint8_t* own = m_keys.PublicKey();
            if (!own)
                return;
            clDataList reply;
            reply.AddLong(1);
            clDataList replyInner;
            replyInner.AddString("1");
            replyInner.AddLong(static_cast<int32_t>(RsaRecords::kPublicKeySize));
            replyInner.AddBinary(own, RsaRecords::kPublicKeySize);
            reply.AddList(replyInner);
            const Bytes bytes = Encode(connection, kMsgKeyExchange, 8, 2, reply, false);
            connection.out.insert(connection.out.end(), bytes.begin(), bytes.end());
        }
    } else if (type == 2 && m_behaviour.keyMode != KeyMode::Silent) {
        // Accepted in Answer mode too, so a test can call SendPublicKey there and have the
        // client's reply understood. A key that cannot be deciphered leaves the current session as
        // it was.
        const Bytes sessionKey = m_keys.Decrypt(keyBytes);
        if (!sessionKey.empty())
            connection.session.MakeSession(sessionKey);
    }
}

// Builds one service frame, class 2 when `encrypted` and class 0 otherwise. An empty list becomes
// an empty body and needs no cipher. If the cipher is not ready or fails, the result is empty, and
// callers that append it then queue nothing.
Bytes Server::Encode(Connection& connection, uint8_t id, uint8_t source, uint8_t destination, const clDataList& list,
                     bool encrypted) {
    const Bytes plain = ListBytes(list);
    Bytes body;
    if (!plain.empty()) {
        const SimCipher& cipher = encrypted ? connection.session : connection.scramble;
        if (!cipher.Ready() || !cipher.Encrypt(plain, body))
            return {};
    }
    return WriteServiceFrame(encrypted ? 2 : 0, id, source, destination, body);
}

void Server::ReadDatagrams() {
    for (int i = 0; i < kMaxDatagramsPerPump; ++i) {
        uint32_t size = 2048;
        // Allocated with new[] to match `grow`, which frees the old block with delete[] and hands
        // back a larger one without keeping its contents.
        uint8_t* buffer = new uint8_t[size];
        auto grow = [](uint8_t* old, uint32_t bigger) -> uint8_t* {
            delete[] old;
            return new uint8_t[bigger];
        };
        Datagram datagram;
        const int32_t got = m_udp.RecvFromAddress(buffer, size, grow, datagram.address, datagram.port);
        if (got > 0)
            datagram.bytes.assign(buffer, buffer + got);
        delete[] buffer;
        if (got <= 0)
            return;
        // Kept before the checks below, so Datagrams also shows those that get no echo.
        m_datagrams.push_back(datagram);
        Frame frame;
        size_t used = 0;
        // Only a game frame that starts with this server's own connect id is echoed. The size test
        // comes before ReadIdLe, which reads four bytes unconditionally.
        if (!m_behaviour.echoDatagrams || ReadFrame(datagram.bytes, frame, used) != 1 || frame.messageClass != 1 ||
            frame.body.size() < 4 || ReadIdLe(frame.body) != m_behaviour.serverConnectId)
            continue;
        // The client's connect id: from the connection that sent message 6.
        uint32_t clientId = 0;
        // The last connection with an id wins: ids 5, 0 and 9 give 9. If none has sent one, the
        // echo carries 0.
        for (const auto& connection : m_connections)
            if (connection->clientConnectId)
                clientId = connection->clientConnectId;
        Bytes payload;
        PutIdLe(payload, clientId);
        // Replaces the leading four id bytes with the client's id and keeps the rest, so the
        // payload has the same size as the received body.
        payload.insert(payload.end(), frame.body.begin() + 4, frame.body.end());
        // The length counts a 7-byte game header plus the payload and has to agree with what
        // WriteGameFrame produces. The temporary frame lives until the call returns, so its data
        // pointer stays valid.
        m_udp.SendToAddress(WriteGameFrame(frame.id, frame.sender, frame.flag, payload).data(),
                            static_cast<uint32_t>(7 + payload.size()), datagram.address, datagram.port);
    }
}

// Non-null `data` takes precedence and `error` is then ignored.
void Server::ResultList(uint8_t requestId, const clDataList* data, int32_t error, clDataList& list) {
    list.AddBinary(&requestId, 1);
    if (data) {
        list.AddList(*data);
        return;
    }
    clDataList failure;
    uint8_t code[4];
    for (int i = 0; i < 4; ++i)
        code[i] = static_cast<uint8_t>(static_cast<uint32_t>(error) >> (8 * i));
    failure.AddBinary(code, 4);
    list.AddList(failure);
}

// Values go out as strings even under a column whose attribute is "int", and a row's length is not
// compared with the number of columns, so the table itself must keep them in step.
void LadderAnswer(const RouterScenario::LadderTable& table, clDataList& answer) {
    clDataList columns;
    for (const auto& [name, attribute] : table.columns) {
        clDataList column;
        column.AddString(name.c_str());
        column.AddString(attribute.c_str());
        columns.AddList(column);
    }
    clDataList rows;
    for (const std::vector<std::string>& values : table.rows) {
        clDataList row;
        for (const std::string& value : values)
            row.AddString(value.c_str());
        rows.AddList(row);
    }
    clDataList body;
    body.AddLong(static_cast<int32_t>(table.first));
    body.AddLong(static_cast<int32_t>(table.second));
    body.AddList(columns);
    body.AddList(rows);
    answer.AddLong(1);
    answer.AddList(body);
}

// Answers a 204 request in one of two reply shapes. Scripted and ladder kinds give [kind, request
// id, [38 or 39, data]]; proxy lookup (1) and admission (2) give [38 or 39, [kind, data]]. Returns
// false without queuing anything when the body does not fit.
bool Server::HandleService(Connection& connection, const clDataList& body) {
    const RouterScenario& router = m_behaviour.router;
    int32_t kind = 0;
    int32_t requestId = 0;
    clDataList* inner = nullptr;
    if (!body.GetLong(0, kind))
        return false;
    clDataList reply;
    // The scripted table is looked up first, so an entry there overrides the built-in ladder
    // answer and also kinds 1 and 2.
    const auto answer = router.serviceAnswers.find(kind);
    const bool ladder = kind == kLadderRequest && answer == router.serviceAnswers.end();
    if (answer != router.serviceAnswers.end() || ladder) {
        if (!body.GetLong(1, requestId))
            return false;
        clDataList data;
        bool fail = false;
        if (!ladder) {
            ListFromBytes(answer->second.data, data);
            fail = answer->second.fail;
        } else if (router.ladder.ladderError) {
            // A ladderError of 7 makes the reply [1281, request id, [39, [7]]].
            data.AddLong(router.ladder.ladderError);
            fail = true;
        } else {
            LadderAnswer(router.ladder, data);
        }
        clDataList result;
        result.AddLong(fail ? 39 : 38);
        result.AddList(data);
        reply.AddLong(kind);
        reply.AddLong(requestId);
        reply.AddList(result);
    } else if ((kind == 1 || kind == 2) && body.GetListPtr(1, inner)) {
        char name[64] = {};
        int32_t a = 0;
        int32_t b = 0;
        clDataList data;
        // An admission always succeeds, while a lookup must find a service first.
        bool found = kind == 2;
        if (kind == 1) {
            if (!inner->GetString(0, name, sizeof name) || !inner->GetLong(1, a) || !inner->GetLong(2, b))
                return false;
            clDataList proxies;
            // No stop at the first match: services sharing a name each add a [proxy id, address,
            // port] entry.
            for (const RouterScenario::ServiceProxy& service : router.services) {
                if (service.name != name)
                    continue;
                clDataList entry;
                entry.AddLong(service.proxyId);
                entry.AddString("127.0.0.1");
                entry.AddLong(service.port);
                proxies.AddList(entry);
                found = true;
            }
            // The error code goes in front of the echoed name and numbers, so those sit one
            // position later in a failure than in a success.
            if (!found)
                data.AddLong(55);
            data.AddString(name);
            data.AddLong(a);
            data.AddLong(b);
            if (found)
                data.AddList(proxies);
        } else {
            int32_t proxyId = 0;
            // Without a number in the request the id stays 0 and the admission is still granted.
            inner->GetLong(0, proxyId);
            data.AddLong(proxyId);
        }
        clDataList result;
        result.AddLong(kind);
        result.AddList(data);
        reply.AddLong(found ? 38 : 39);
        reply.AddList(result);
    } else {
        return false;
    }
    const Bytes bytes = Encode(connection, 204, 8, 2, reply, false);
    connection.out.insert(connection.out.end(), bytes.begin(), bytes.end());
    return true;
}

// Each case fills `data`, and the common end wraps it as a success or replaces it with the
// scripted failure. Requests 1, 77, 98 and 102 succeed with an empty list.
bool Server::HandleRouter(Connection& connection, uint8_t id, const clDataList& body) {
    const RouterScenario& router = m_behaviour.router;
    clDataList data;
    switch (id) {
    // Returns directly, so the failures table has no effect on service requests.
    case 204: return HandleService(connection, body);
    case 1:
    case 77:
    case 98:
    case 102: break;
    case 19: {
        const char* name = nullptr;
        // The pointer is tested before find, which would otherwise build a std::string from null.
        // An absent or unlisted name gets the default player information.
        const auto player = body.GetStringPtr(0, name) && name ? router.players.find(name) : router.players.end();
        for (const std::string& text : player != router.players.end() ? player->second : router.playerInfo)
            data.AddString(text.c_str());
        break;
    }
    case 93: {
        // A scripted port wins, then the port of the wait module if one runs, then 0.
        const uint32_t port = router.waitPort ? router.waitPort : m_waitModule ? m_waitModule->TcpPort() : 0;
        if (!router.ticket.empty()) {
            data.AddString(router.ticket.c_str());
            data.AddString(router.waitHost.c_str());
            data.AddLong(static_cast<int32_t>(port));
            break;
        }
        data.AddString(router.waitHost.c_str());
        uint8_t bytes[4];
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<uint8_t>(port >> (8 * i));
        // Sends the low bytes only, at most the four that exist. Port 6112 (0x17E0) with portBytes
        // 2 is sent as E0 17.
        data.AddBinary(bytes, std::min<uint32_t>(router.portBytes, 4));
        break;
    }
    case 222:
        data.AddString(router.motd0.c_str());
        data.AddString(router.motd1.c_str());
        break;
    default: return false;
    }
    // Looked up only for requests the switch accepted; listing another id here does not make the
    // router answer it.
    const auto failure = router.failures.find(id);
    const bool fails = failure != router.failures.end();
    clDataList reply;
    ResultList(id, fails ? nullptr : &data, fails ? failure->second : 0, reply);
    const Bytes bytes = Encode(connection, fails ? 39 : 38, 8, 2, reply, false);
    connection.out.insert(connection.out.end(), bytes.begin(), bytes.end());
    return true;
}

// A router passes on only message 209, together with the lobby server's port. A lobby server
// passes on all ids with the caller's index, and its answers may go to several clients.
bool Server::HandleLobby(Connection& connection, uint8_t id, const clDataList& body) {
    const std::vector<LobbyOut> answers =
        m_behaviour.router.enabled
            ? (id == 209 ? m_lobby.Router(body, m_lobbyServer ? m_lobbyServer->TcpPort() : 0) : std::vector<LobbyOut>{})
            : m_lobby.Server(ConnectionIndex(connection), id, body);
    for (const LobbyOut& answer : answers) {
        // The router answers its caller; the lobby server whom the notice concerns.
        Connection& to = m_behaviour.router.enabled || answer.connection >= m_connections.size()
                             ? connection
                             : *m_connections[answer.connection];
        if (to.closed)
            continue;
        const Bytes bytes = Encode(to, answer.id, 8, 2, answer.body, false);
        to.out.insert(to.out.end(), bytes.begin(), bytes.end());
    }
    // Counts as answered even if the receivers had closed, which keeps the message from being
    // echoed.
    return !answers.empty();
}

// Compares addresses, not contents. The list size stands for "not found", and HandleLobby treats
// an answer with such an index as meant for the caller.
size_t Server::ConnectionIndex(const Connection& connection) const {
    for (size_t i = 0; i < m_connections.size(); ++i)
        if (m_connections[i].get() == &connection)
            return i;
    return m_connections.size();
}

// An unknown index yields a shared empty list, so the returned reference is valid either way.
// Connections live on the heap, so a reference to a real list survives later accepts, though Pump
// may add to it.
const std::vector<Received>& Server::Messages(size_t index) const {
    static const std::vector<Received> none;
    return index < m_connections.size() ? m_connections[index]->messages : none;
}

// Looks at the id alone, so undeciphered messages count, and so do game frames whose target kind
// has that value.
size_t Server::CountMessages(size_t index, uint8_t id) const {
    const auto& messages = Messages(index);
    return static_cast<size_t>(
        std::count_if(messages.begin(), messages.end(), [id](const Received& r) { return r.id == id; }));
}

uint32_t Server::ClientConnectId(size_t index) const {
    return index < m_connections.size() ? m_connections[index]->clientConnectId : 0;
}

// Tells only this side's state: in Answer mode it turns true when the key reply is queued, before
// the client has read it.
bool Server::SessionAgreed(size_t index) const {
    return index < m_connections.size() && m_connections[index]->session.Ready();
}

// Only queues; the bytes leave with a later Pump, and not at all once the connection is closed.
void Server::SendRaw(size_t index, const Bytes& bytes) {
    if (index < m_connections.size())
        m_connections[index]->out.insert(m_connections[index]->out.end(), bytes.begin(), bytes.end());
}

// With `encrypted` set and no session agreed, a non-empty list queues nothing.
void Server::SendService(size_t index, uint8_t id, const clDataList& list, bool encrypted) {
    if (index < m_connections.size())
        SendRaw(index, Encode(*m_connections[index], id, 8, 2, list, encrypted));
}

// The stated length comes from `key` itself, and neither type nor size is checked, so a test can
// send keys of unusual sizes.
void Server::SendKeyExchange(size_t index, int32_t type, const Bytes& key) {
    clDataList body;
    body.AddLong(type);
    clDataList inner;
    inner.AddString("1");
    inner.AddLong(static_cast<int32_t>(key.size()));
    inner.AddBinary(key.data(), static_cast<uint32_t>(key.size()));
    body.AddList(inner);
    SendService(index, kMsgKeyExchange, body);
}

void Server::SendPublicKey(size_t index) {
    if (const uint8_t* own = m_keys.PublicKey())
        SendKeyExchange(index, 1, Bytes(own, own + RsaRecords::kPublicKeySize));
}

// Goes out at once rather than through Pump. True only if the socket reports the full length as
// sent.
bool Server::SendDatagram(const Bytes& bytes, uint16_t port, DatagramSource source) {
    Winsock::Socket& socket = source == DatagramSource::Main        ? m_udp
                              : source == DatagramSource::OtherPort ? m_otherPort
                                                                    : m_otherAddress;
    return socket.SendToAddress(bytes.data(), static_cast<uint32_t>(bytes.size()), Loopback(1), port) ==
           static_cast<int32_t>(bytes.size());
}

bool Server::SendGameDatagram(uint32_t connectId, uint8_t targetKind, uint16_t sender, const Bytes& payload,
                              uint16_t port, DatagramSource source) {
    Bytes body;
    PutIdLe(body, connectId);
    body.insert(body.end(), payload.begin(), payload.end());
    return SendDatagram(WriteGameFrame(targetKind, sender, 0x20, body), port, source);
}

// Closes immediately, so bytes still queued are lost. The entry remains, which keeps other indexes
// unchanged.
void Server::Drop(size_t index) {
    if (index < m_connections.size()) {
        m_connections[index]->socket.Close();
        m_connections[index]->closed = true;
    }
}

}  // namespace OnlineSim
