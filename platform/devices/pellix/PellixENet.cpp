/*
 * Carries the game's messages over ENet as a star, with one class playing either host or client. A
 * frame is written by PellixWire, packed by the CFrameStream of its connection and sent reliably;
 * on arrival it is unpacked, parsed and handed to the handler of the role. The host numbers its
 * clients, tells them of each other and passes on their data, while a client talks only to its
 * host. Initialize must succeed first; a client then calls Connect, and both roles must keep
 * calling Update, which services ENet and runs the callbacks.
 */
#include "platform/devices/pellix/PellixAPI.h"
#include "platform/devices/pellix/PellixBroadcast.h"
#include "platform/devices/pellix/FrameStream.h"
#include "platform/devices/pellix/PellixWire.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using PellixWire::CFrameStream;
using PellixWire::Frame;
using PellixWire::Kind;

constexpr int RoleHost = 1;
constexpr int RoleClient = 2;
constexpr size_t MaxClients = 16;
constexpr uint32_t ConnectTimeOutMs = 5000;
// A connection silent this long is lost (ENet's minimum and maximum time-outs);
// a busy machine may stall a peer for a second or two.
constexpr uint32_t LostAfterMs = 5000;
// The largest packet: a frame, with room to spare for how it is packed.
constexpr uint32_t MaxPacket = PellixWire::MaxFrame + 16 * 1024;
// Packets a connection may have waiting, partly received or not yet taken.
constexpr uint32_t WaitingPackets = 4;

// The lost-after time of QN_NET_TIMEOUT_MS for tests, else LostAfterMs.
uint32_t LostAfter() {
    // Text that is no number reads as 0 and falls back to the default, as do values out of range:
    // "800" gives 800, while "300" and "abc" give 5000.
    const char* text = std::getenv("QN_NET_TIMEOUT_MS");
    const long ms = text ? std::strtol(text, nullptr, 10) : 0;
    return ms >= 500 && ms <= 60000 ? uint32_t(ms) : LostAfterMs;
}

uint32_t NowMs() {
    using namespace std::chrono;
    // Wraps after about 49.7 days; the users subtract two readings as unsigned or signed 32-bit
    // values, which stays right across the wrap.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// An address the host may give a client.
bool IsClientAddress(uint32_t address) {
    // The excluded values have meanings of their own as destinations or answers, so Connect does
    // not accept a welcome that carries one of them.
    return address != 0 && address != PellixHostAddress && address != PellixAllAddress &&
           address != PellixNoAddress && address != PellixConnectFailed;
}

uint32_t PeerAddress(const ENetPeer* peer) {
    // AcceptClient stores the number itself in the data pointer, so nothing has to be freed. A
    // peer that was never accepted has null data and gives 0, which is no client address.
    return uint32_t(reinterpret_cast<uintptr_t>(peer->data));
}

// The host uses m_clients and m_relayed, a client m_server and m_peers. ENet owns the peers and
// reuses their slots, so a map entry that refers to a peer must go when its connection ends, or a
// later connection in the same slot would inherit it.
class CPellixENet final : public IPellixAPI {
public:
    void Release() override {
        Shutdown();
        // The object must come from new, as it does in Pellix_CreateAPI, and must not be touched
        // after this call.
        delete this;
    }

    int Initialize(int role, uint16_t applicationId, uint16_t gamePort) override {
        // Refuses a second call while a host exists. enet_initialize is tested last, so it runs
        // only for a valid role, and each failure after it is paired with enet_deinitialize.
        if (m_host || (role != RoleHost && role != RoleClient) || enet_initialize() != 0)
            return 0;
        m_role = role;
        m_applicationId = applicationId;
        ENetAddress bind{};
        bind.host = ENET_HOST_ANY;
        // An address that cannot be read fails the whole call instead of binding every address.
        if (const char* ip = std::getenv("QN_NET_BIND"); ip && *ip && enet_address_set_host_ip(&bind, ip) != 0) {
            enet_deinitialize();
            return 0;
        }
        m_bindHost = bind.host;
        // A client takes whatever port the system gives, so several can run on one computer beside
        // a host.
        bind.port = role == RoleHost ? gamePort : 0;
        // A client needs a single peer slot, for its host. There is one channel, which keeps all
        // frames of a connection in one order, and the two zeros set no bandwidth limit.
        m_host = enet_host_create(&bind, role == RoleHost ? MaxClients : 1, 1, 0, 0);
        // The frames come packed (FrameStream.h); the range coder shrinks ENet's own commands.
        if (!m_host || enet_host_compress_with_range_coder(m_host) != 0) {
            if (m_host)
                enet_host_destroy(m_host);
            m_host = nullptr;
            enet_deinitialize();
            return 0;
        }
        // The transport takes no packet larger than a frame: a longer claim is
        // refused by its header, before any memory is given to it.
        m_host->maximumPacketSize = MaxPacket;
        m_host->maximumWaitingData = WaitingPackets * MaxPacket;
        // A client has no address until the host's welcome brings one.
        m_localAddress = role == RoleHost ? PellixHostAddress : PellixNoAddress;
        m_lostAfterMs = LostAfter();
        return 1;
    }

    void Shutdown() override {
        if (!m_host)
            return;
        // Must precede the destruction, as it sends the disconnect notices through the host's
        // peers. The maps are cleared afterwards because destroying the host frees the peers they
        // point to.
        Stop();
        enet_host_destroy(m_host);
        m_host = nullptr;
        m_server = nullptr;
        m_clients.clear();
        m_peers.clear();
        m_streams.clear();
        m_deferred.clear();
        m_counters.clear();
        m_broadcast.reset();
        m_localAddress = PellixNoAddress;
        enet_deinitialize();
    }

    int RegisterCallback(IPellixCallback* callback) override {
        // The callback is borrowed, not owned; null unregisters it and is answered with 0.
        m_callback = callback;
        return callback ? 1 : 0;
    }

    void Update() override {
        if (!m_host)
            return;
        // The host is announced before the deferred frames, so the game knows the connection
        // before it gets anything that came through it.
        if (m_hostConnectionPending) {
            m_hostConnectionPending = false;
            Notify([](IPellixCallback& c) { c.OnConnectionAdded(PellixHostAddress); });
        }
        std::vector<std::vector<uint8_t>> deferred;
        // Taken into a local list first, so a callback that leads to new deferred frames does not
        // change the list being walked. m_server is tested for each frame because a callback may
        // call Stop.
        deferred.swap(m_deferred);
        for (const std::vector<uint8_t>& bytes : deferred)
            if (m_server)
                OnFrame(m_server, bytes.data(), uint32_t(bytes.size()));
        ENetEvent event;
        // The zero time-out means no waiting; the service call also sends what Send has queued.
        // m_host is tested each time because a callback may have called Shutdown.
        while (m_host && enet_host_service(m_host, &event, 0) > 0)
            OnEvent(event);
        if (m_broadcast)
            m_broadcast->Update(m_callback);
    }

    int Start(int) override { return m_host ? 1 : 0; }

    void Stop() override {
        if (!m_host)
            return;
        // enet_peer_disconnect_now sends its notice at once and raises no local event, so
        // OnDisconnect does not run: no callback reports these connections, and the maps must be
        // cleared here.
        for (size_t i = 0; i < m_host->peerCount; ++i)
            if (m_host->peers[i].state != ENET_PEER_STATE_DISCONNECTED)
                enet_peer_disconnect_now(&m_host->peers[i], 0);
        m_clients.clear();
        m_relayed.clear();
        m_streams.clear();
        m_server = nullptr;
    }

    // These calls of the interface have no effect here.
    void Configure(int) override {}
    void SetLogFolder(const char*) override {}
    void SetGameRunning(int) override {}
    void SetSessionOpen(int) override {}

    // Blocks for up to ConnectTimeOutMs and services ENet itself. Success is the host's welcome
    // frame, not ENet's connect event, because only the welcome carries this client's address.
    uint32_t Connect(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t gamePort) override {
        if (!m_host || m_role != RoleClient || m_server)
            return PellixConnectFailed;
        ENetAddress address{};
        address.host = uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24;
        address.port = gamePort;
        ENetPeer* peer = enet_host_connect(m_host, &address, 1, 0);
        if (!peer)
            return PellixConnectFailed;
        // Made before any packet can arrive: both ends must begin their packing history with the
        // first frame.
        m_streams[peer] = std::make_unique<CFrameStream>();
        const uint32_t start = NowMs();
        ENetEvent event;
        while (NowMs() - start < ConnectTimeOutMs) {
            // Waits at most 20 ms for an event, so the time limit is checked about that often; no
            // event and an error are both simply tried again.
            if (enet_host_service(m_host, &event, 20) <= 0)
                continue;
            if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                break;
            if (event.type != ENET_EVENT_TYPE_RECEIVE)
                continue;
            std::vector<uint8_t> bytes;
            const bool unpacked = event.peer == peer && Unpack(peer, *event.packet, bytes);
            enet_packet_destroy(event.packet);
            // A packet that fails to unpack breaks the stream for good, so waiting longer for a
            // welcome would be useless.
            if (!unpacked)
                break;
            Frame frame;
            const bool welcome = PellixWire::Parse(bytes.data(), uint32_t(bytes.size()), frame) &&
                                 frame.kind == Kind::Welcome && IsClientAddress(frame.word1);
            // Any other frame is kept in its order of arrival and handled by Update, since
            // callbacks may not run here.
            if (!welcome)
                m_deferred.push_back(std::move(bytes));
            if (welcome) {
                // With the default of 5000 ms ENet gives up on a silent host after 5 to 10
                // seconds. The 32 is ENet's usual limit for the growth of its resend time-out.
                enet_peer_timeout(peer, 32, m_lostAfterMs, 2 * m_lostAfterMs);
                m_server = peer;
                m_localAddress = frame.word1;
                m_hostConnectionPending = true;
                return m_localAddress;
            }
        }
        // The reset tells the other side nothing and raises no event, but it frees the only peer
        // slot for another attempt. The stream goes too, as that attempt may get the same peer
        // pointer.
        enet_peer_reset(peer);
        m_streams.erase(peer);
        m_deferred.clear();
        return PellixConnectFailed;
    }

    // ENet hands nothing more of a connection that disconnects.
    void Disconnect(uint32_t address) override {
        // Only starts the disconnect and drops what is still queued for the peer. The maps keep
        // the connection until ENet's disconnect event reaches OnDisconnect.
        if (ENetPeer* peer = FindPeer(address))
            enet_peer_disconnect(peer, 0);
    }

    void SetRelayed(uint32_t address, int relayed) override {
        // Marks for unknown addresses are ignored, and OnDisconnect removes the mark with the
        // client, so m_relayed holds only addresses in m_clients.
        if (m_role != RoleHost || !m_clients.count(address))
            return;
        if (relayed)
            m_relayed.insert(address);
        else
            m_relayed.erase(address);
    }

    int SendToHost(const uint8_t* data, uint32_t size, uint16_t messageId) override {
        return SendTo(PellixHostAddress, data, size, messageId);
    }

    int SendTo(uint32_t address, const uint8_t* data, uint32_t size, uint16_t messageId) override {
        if (!m_host || size > PellixWire::MaxPayload)
            return 0;
        Frame frame{Kind::Data, m_localAddress, address, m_applicationId, messageId, data, size};
        // A client has one connection, so each frame goes to the host, which reads the destination
        // from the frame. Sending to its own address is refused.
        if (m_role == RoleClient)
            return m_server && address != m_localAddress ? Send(m_server, frame) : 0;
        // Each client gets its own packed copy, because each stream has its own history. The
        // answer is 1 even when there are no clients.
        if (address == PellixAllAddress) {
            for (const auto& [client, peer] : m_clients)
                Send(peer, frame);
            return 1;
        }
        ENetPeer* peer = FindPeer(address);
        return peer ? Send(peer, frame) : 0;
    }

    void Ping(uint32_t address) override {
        // The ping carries this machine's clock and the pong brings it back unchanged, so no list
        // of open pings is needed. A client pings its host whatever address is given.
        const Frame ping{Kind::Ping, NowMs()};
        if (m_role == RoleClient) {
            if (m_server)
                Send(m_server, ping);
            return;
        }
        for (const auto& [client, peer] : m_clients)
            if (address == PellixAllAddress || address == client)
                Send(peer, ping);
    }

    int GetNumberOfConnections() override {
        return m_role == RoleClient ? (m_server ? 1 : 0) : int(m_clients.size());
    }

    int OpenBroadcast(const char* name, uint16_t port, uint32_t timeOutMs, int) override {
        if (!m_host)
            return 0;
        // Replacing the old object closes its sockets before the new ones are opened.
        m_broadcast = std::make_unique<CPellixBroadcast>(m_bindHost);
        if (!m_broadcast->Open(m_role == RoleHost, name, port, timeOutMs)) {
            m_broadcast.reset();
            return 0;
        }
        // Hands over a description that was set before the broadcast was opened, so the two calls
        // may come in either order.
        m_broadcast->SetInfo(m_broadcastText.c_str(), m_broadcastGamePort);
        return 1;
    }

    int CloseBroadcast() override {
        const bool open = m_broadcast != nullptr;
        m_broadcast.reset();
        return open ? 1 : 0;
    }

    int SearchServers() override { return m_broadcast && m_broadcast->Search() ? 1 : 0; }

    int SetBroadcastInfo(const char* text, uint16_t gamePort) override {
        if (!m_host || !text)
            return 0;
        // Kept here as well, so the description survives CloseBroadcast and a later OpenBroadcast.
        m_broadcastText = text;
        m_broadcastGamePort = gamePort;
        if (m_broadcast)
            m_broadcast->SetInfo(text, gamePort);
        return 1;
    }

    int GetConnectionStatistics(uint32_t address, PellixStatistics& statistics) override {
        if (!m_host)
            return 0;
        if (address == m_localAddress || address == PellixAllAddress) {
            statistics = {int32_t(m_host->totalSentData), int32_t(m_host->totalSentPackets),
                          int32_t(m_host->totalReceivedData), int32_t(m_host->totalReceivedPackets)};
            return 1;
        }
        // Only direct connections have counters: a client can ask about its host but not about
        // other clients. A connection that has carried no data frame yet answers zeros.
        if (!FindPeer(address))
            return 0;
        const auto it = m_counters.find(address);
        statistics = it == m_counters.end() ? PellixStatistics{} : it->second;
        return 1;
    }

    uint32_t GetLocalAddress() override { return m_host ? m_localAddress : PellixNoAddress; }

    int GetConnectionIPv4(uint32_t address, uint8_t parts[4]) override {
        uint32_t ip = 0;
        if (m_role == RoleHost) {
            const auto it = m_clients.find(address);
            if (!m_host || it == m_clients.end())
                return 0;
            ip = it->second->address.host;
        } else {
            // Filled from the host's PeerAdded frames, which include this client itself. The
            // host's own address is in neither map, so asking for it answers 0.
            const auto it = m_peers.find(address);
            if (!m_host || it == m_peers.end())
                return 0;
            ip = it->second;
        }
        // ENet keeps the address in network order: its first byte is the most significant part.
        for (int i = 0; i < 4; ++i)
            parts[i] = uint8_t(ip >> (8 * i));
        return 1;
    }

private:
    template <typename F>
    void Notify(F call) {
        if (m_callback)
            call(*m_callback);
    }

    int Send(ENetPeer* peer, const Frame& frame) {
        const std::vector<uint8_t> bytes = PellixWire::Write(frame);
        const auto stream = m_streams.find(peer);
        std::vector<uint8_t> packed;
        // Packing moves the stream's history forward, so frames must leave in the order in which
        // they are packed.
        if (stream == m_streams.end() || !stream->second->Pack(bytes.data(), uint32_t(bytes.size()), packed))
            return 0;
        ENetPacket* packet = enet_packet_create(packed.data(), packed.size(), ENET_PACKET_FLAG_RELIABLE);
        if (!packet)
            return 0;
        if (enet_peer_send(peer, 0, packet) != 0) {
            // enet_peer_send takes the packet over only when it succeeds; on failure it is still
            // ours to free.
            enet_packet_destroy(packet);
            return 0;
        }
        // Counts the frame's size before packing, and only data frames, so pings and membership
        // frames do not show in the game's figures.
        if (frame.kind == Kind::Data) {
            PellixStatistics& counters = m_counters[AddressOf(peer)];
            counters.bytesSent += int32_t(bytes.size());
            ++counters.messagesSent;
        }
        return 1;
    }

    // The address a connection stands for: a client's on the host, the host's on a client.
    uint32_t AddressOf(const ENetPeer* peer) const {
        return m_role == RoleHost ? PeerAddress(peer) : PellixHostAddress;
    }

    ENetPeer* FindPeer(uint32_t address) const {
        // A client has no peer for another client, since the host stands between them; such
        // addresses give null.
        if (m_role == RoleClient)
            return address == PellixHostAddress ? m_server : nullptr;
        const auto it = m_clients.find(address);
        return it == m_clients.end() ? nullptr : it->second;
    }

    void OnEvent(const ENetEvent& event) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            if (m_role == RoleHost)
                AcceptClient(event.peer);
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            OnPacket(event.peer, *event.packet);
            // A received packet belongs to the receiver, and OnPacket has copied what it needs
            // into its own buffer by now.
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            OnDisconnect(event.peer);
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }

    // A packet of a connection we keep, unpacked in the order it came. A packet
    // that does not unpack ends the connection: its stream cannot go on.
    void OnPacket(ENetPeer* peer, const ENetPacket& packet) {
        // Without a stream the packet could not be unpacked, so it is dropped.
        if (!m_streams.count(peer))
            return;
        std::vector<uint8_t> bytes;
        if (!Unpack(peer, packet, bytes)) {
            enet_peer_disconnect(peer, 0);
            return;
        }
        OnFrame(peer, bytes.data(), uint32_t(bytes.size()));
    }

    bool Unpack(ENetPeer* peer, const ENetPacket& packet, std::vector<uint8_t>& bytes) {
        const auto stream = m_streams.find(peer);
        return stream != m_streams.end() &&
               stream->second->Unpack(packet.data, uint32_t(packet.dataLength), PellixWire::MaxFrame, bytes);
    }

    void AcceptClient(ENetPeer* peer) {
        // The stream must exist before the first Send. The welcome goes first because Connect
        // waits for it.
        m_streams[peer] = std::make_unique<CFrameStream>();
        // Numbers count upwards and are not handed out again when a client leaves, so a late
        // message for an old client does not reach a new one.
        const uint32_t address = m_nextAddress++;
        peer->data = reinterpret_cast<void*>(uintptr_t(address));
        enet_peer_timeout(peer, 32, m_lostAfterMs, 2 * m_lostAfterMs);
        Send(peer, Frame{Kind::Welcome, address});
        for (const auto& [client, other] : m_clients)
            Send(peer, Frame{Kind::PeerAdded, client, other->address.host});
        // Added between the two loops, so the newcomer is told of itself too. When 3 joins 1 and
        // 2, it gets Welcome 3 and then PeerAdded 1, 2 and 3, while 1 and 2 each get PeerAdded 3.
        m_clients[address] = peer;
        for (const auto& [client, other] : m_clients)
            Send(other, Frame{Kind::PeerAdded, address, peer->address.host});
        Notify([address](IPellixCallback& c) { c.OnConnectionAdded(address); });
    }

    void OnDisconnect(ENetPeer* peer) {
        // Done for any peer, known or not, because ENet may use the same slot for the next
        // connection, which needs a fresh stream.
        m_streams.erase(peer);
        if (m_role == RoleClient) {
            if (peer != m_server)
                return;
            m_server = nullptr;
            // A client reports the loss under its own address, not the host's.
            const uint32_t local = m_localAddress;
            Notify([local](IPellixCallback& c) { c.OnConnectionLost(local); });
            return;
        }
        const uint32_t address = PeerAddress(peer);
        const auto it = m_clients.find(address);
        if (it == m_clients.end() || it->second != peer)
            return;
        // Removed before the others are told, so nothing is sent to the peer that is gone, and the
        // callback already sees the reduced list.
        m_clients.erase(it);
        m_relayed.erase(address);
        m_counters.erase(address);
        for (const auto& [client, other] : m_clients)
            Send(other, Frame{Kind::PeerRemoved, address});
        Notify([address](IPellixCallback& c) { c.OnConnectionLost(address); });
    }

    void OnFrame(ENetPeer* peer, const uint8_t* bytes, uint32_t size) {
        Frame frame;
        if (!PellixWire::Parse(bytes, size, frame))
            return;
        // Counted before the frame is handled, so a callback that asks for statistics sees this
        // message included. Data from a peer that is not a current connection is not counted.
        if (frame.kind == Kind::Data && (m_role == RoleHost ? m_clients.count(PeerAddress(peer)) > 0 : peer == m_server)) {
            PellixStatistics& counters = m_counters[AddressOf(peer)];
            counters.bytesReceived += int32_t(size);
            ++counters.messagesReceived;
        }
        if (m_role == RoleHost)
            OnHostFrame(peer, frame);
        else if (peer == m_server)
            OnClientFrame(frame);
    }

    // A client's frame: the sender is the connection's address, never the
    // frame's. The host takes it first; the other clients get it only from a
    // relayed client, and only those relayed themselves.
    void OnHostFrame(ENetPeer* peer, Frame frame) {
        const uint32_t sender = PeerAddress(peer);
        const auto it = m_clients.find(sender);
        // Frames are taken only from the peer that currently holds the address.
        if (it == m_clients.end() || it->second != peer)
            return;
        switch (frame.kind) {
        case Kind::Data:
            // Overwritten before both delivery and relaying, so no receiver sees a sender that the
            // client made up. The frame is a copy, which is why it may be changed.
            frame.word1 = sender;
            if (frame.word2 == PellixHostAddress || frame.word2 == PellixAllAddress)
                Deliver(PellixHostAddress, frame);
            // Tested after the delivery, so a callback that marks the sender lets this same frame
            // through. With 1 and 2 marked and 3 not, a frame from 1 to all reaches the host and
            // 2.
            if (!m_relayed.count(sender))
                break;
            for (const auto& [client, other] : m_clients)
                if (client != sender && m_relayed.count(client) &&
                    (frame.word2 == PellixAllAddress || frame.word2 == client))
                    Send(other, frame);
            break;
        case Kind::Ping:
            Send(peer, Frame{Kind::Pong, frame.word1});
            break;
        case Kind::Pong:
            ReportPing(sender, frame.word1);
            break;
        // Welcome and membership frames come only from a host, so a client that sends them is
        // ignored.
        default:
            break;
        }
    }

    void OnClientFrame(const Frame& frame) {
        switch (frame.kind) {
        case Kind::PeerAdded:
            // emplace refuses an address that is already known, so a repeated PeerAdded changes
            // nothing and causes no second callback.
            if (IsClientAddress(frame.word1) && m_peers.emplace(frame.word1, frame.word2).second) {
                const uint32_t address = frame.word1;
                Notify([address](IPellixCallback& c) { c.OnConnectionAdded(address); });
            }
            break;
        case Kind::PeerRemoved:
            // Only a peer that was added before is reported as closed, so the two callbacks stay
            // paired.
            if (m_peers.erase(frame.word1) > 0) {
                const uint32_t address = frame.word1;
                Notify([address](IPellixCallback& c) { c.OnConnectionClosed(address); });
            }
            break;
        case Kind::Data:
            // The sender must be the host or an announced peer, so the game gets no data from an
            // address it has not been told of.
            if ((frame.word1 == PellixHostAddress || m_peers.count(frame.word1) > 0) &&
                (frame.word2 == PellixAllAddress || frame.word2 == m_localAddress))
                Deliver(m_localAddress, frame);
            break;
        case Kind::Ping:
            Send(m_server, Frame{Kind::Pong, frame.word1});
            break;
        case Kind::Pong:
            ReportPing(PellixHostAddress, frame.word1);
            break;
        // The address is taken only in Connect; a later welcome does not change it.
        case Kind::Welcome:
            break;
        }
    }

    // No copy of the payload is made here, so the receiver must take what it needs during the
    // call.
    void Deliver(uint32_t receiver, const Frame& frame) {
        Notify([&](IPellixCallback& c) {
            c.OnDataReceived(receiver, frame.word1, frame.applicationId, frame.messageId, frame.payload,
                             int32_t(frame.payloadSize));
        });
    }

    void ReportPing(uint32_t address, uint32_t stamp) {
        // The stamp is this machine's own clock, so the clocks need not agree. At 5000 a stamp of
        // 4960 gives 40 ms, while 5010 gives -10 and is dropped.
        const int32_t ms = int32_t(NowMs() - stamp);
        if (ms >= 0)
            Notify([address, ms](IPellixCallback& c) { c.OnPingResult(address, ms); });
    }

    int m_role = 0;
    uint16_t m_applicationId = 0;
    ENetHost* m_host = nullptr;
    ENetPeer* m_server = nullptr;  // the client's connection to the host
    IPellixCallback* m_callback = nullptr;
    uint32_t m_localAddress = PellixNoAddress;
    // Starts at 1 because 0 is no client address and equals the null data of a peer not yet
    // accepted.
    uint32_t m_nextAddress = 1;
    uint32_t m_lostAfterMs = LostAfterMs;
    // Set by Connect and cleared by the next Update, which makes the callback that Connect itself
    // may not make.
    bool m_hostConnectionPending = false;
    std::map<uint32_t, ENetPeer*> m_clients;   // the host's clients by address
    std::set<uint32_t> m_relayed;              // the host's clients whose frames reach the others
    std::map<uint32_t, uint32_t> m_peers;      // a client's view: address to IPv4 address
    std::map<const ENetPeer*, std::unique_ptr<CFrameStream>> m_streams;  // each connection's packing
    std::vector<std::vector<uint8_t>> m_deferred;  // frames that came during Connect
    // Keyed as AddressOf answers: by client address on the host, by PellixHostAddress alone on a
    // client.
    std::map<uint32_t, PellixStatistics> m_counters;  // Data frames by connection
    uint32_t m_bindHost = ENET_HOST_ANY;
    std::unique_ptr<CPellixBroadcast> m_broadcast;
    std::string m_broadcastText;
    uint16_t m_broadcastGamePort = 0;
};

}  // namespace

IPellixAPI* Pellix_CreateAPI() {
    // Holds no ENet resources until Initialize succeeds.
    return new CPellixENet();
}
