/*
 * Finds sessions with two UDP sockets: a receiver on the shared discovery port and a sender on a
 * port of its own, bound to the machine's address. Open picks the role, and repeated Update calls
 * do the work: they read datagrams first, then either announce or drop servers that fell silent. A
 * query reaching an announcer only raises m_announceNow, which Announce turns into a datagram. A
 * searcher keeps one m_servers entry per source address and reports changes through the callback.
 */
#include "platform/devices/pellix/PellixBroadcast.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t LoopbackBroadcast = 0xFFFFFF7F;  // 127.255.255.255 in network order
constexpr uint32_t MaxDatagram = 256;

// The count wraps after about 49.7 days, so times are compared only by unsigned subtraction: 5 -
// 0xFFFFFFFB is still 10 ms.
uint32_t NowMs() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool IsLoopback(uint32_t host) {
    return (host & 0xFF) == 127;
}

ENetSocket OpenSocket(uint32_t host, uint16_t port, bool reuse) {
    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (socket == ENET_SOCKET_NULL)
        return ENET_SOCKET_NULL;
    const ENetAddress address{host, port};
    // Address reuse has to be set before the bind to let a second socket take the same port.
    if ((reuse && enet_socket_set_option(socket, ENET_SOCKOPT_REUSEADDR, 1) != 0) ||
        enet_socket_set_option(socket, ENET_SOCKOPT_BROADCAST, 1) != 0 ||
        enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1) != 0 || enet_socket_bind(socket, &address) != 0) {
        enet_socket_destroy(socket);
        return ENET_SOCKET_NULL;
    }
    return socket;
}

void Record(uint32_t host, const std::string& text, uint8_t (&record)[PellixServerRecordSize]) {
    std::memset(record, 0, sizeof(record));
    std::memcpy(record, text.data(), std::min<size_t>(text.size(), PellixWire::MaxDiscoveryText));
    for (int part = 0; part < 4; ++part) {
        const uint32_t value = (host >> (8 * part)) & 0xFF;  // network order: the first part in the low byte
        std::memcpy(record + 36 + 4 * part, &value, 4);
    }
}

}  // namespace

bool CPellixBroadcast::Open(bool announcer, const char* name, uint16_t port, uint32_t timeOutMs) {
    Close();
    if (!name || !*name || std::strlen(name) > PellixWire::MaxDiscoveryName || port == 0)
        return false;
    // Broadcasts reach only a socket bound to the port on every address or on the broadcast address.
    const uint32_t listen = IsLoopback(m_bindHost) ? LoopbackBroadcast : ENET_HOST_ANY;
    m_receiver = OpenSocket(listen, port, true);
    // Port 0 lets the system choose the port. Binding to m_bindHost matters because searchers take
    // the datagram's source as the server's address.
    m_sender = m_receiver < 0 ? -1 : OpenSocket(m_bindHost, 0, false);
    if (m_sender < 0) {
        Close();
        return false;
    }
    m_announcer = announcer;
    m_name = name;
    m_port = port;
    // With the floor of 100 ms the announcing period is 50 ms, so one lost datagram need not lose
    // the server.
    m_timeOutMs = std::max<uint32_t>(timeOutMs, 100);
    m_announceNow = announcer;
    return true;
}

void CPellixBroadcast::Close() {
    if (m_receiver >= 0)
        enet_socket_destroy(m_receiver);
    if (m_sender >= 0)
        enet_socket_destroy(m_sender);
    m_receiver = m_sender = -1;
    // Forgotten without OnServerLost calls; a later Open reports the servers as new.
    m_servers.clear();
}

void CPellixBroadcast::SetInfo(const char* text, uint16_t gamePort) {
    m_text = std::string(text ? text : "").substr(0, PellixWire::MaxDiscoveryText);
    m_gamePort = gamePort;
    m_announceNow = m_announcer;
}

bool CPellixBroadcast::Search() {
    if (!IsOpen() || m_announcer)
        return false;
    PellixWire::Discovery query;
    query.name = m_name;
    return Broadcast(query);
}

bool CPellixBroadcast::Broadcast(const PellixWire::Discovery& discovery) {
    const std::vector<uint8_t> bytes = PellixWire::WriteDiscovery(discovery);
    const ENetAddress target{IsLoopback(m_bindHost) ? LoopbackBroadcast : ENET_HOST_BROADCAST, m_port};
    ENetBuffer buffer;
    buffer.data = const_cast<uint8_t*>(bytes.data());
    buffer.dataLength = bytes.size();
    // The socket does not block, so a full send buffer gives 0 here and thus false.
    return enet_socket_send(m_sender, &target, &buffer, 1) == int(bytes.size());
}

void CPellixBroadcast::Announce(uint32_t now) {
    // A time-out of 3000 ms gives a period of 750, 10000 is held to 1000 and 100 is raised to 50.
    const uint32_t period = std::clamp<uint32_t>(m_timeOutMs / 4, 50, 1000);
    if (!m_announceNow && now - m_lastAnnouncedMs < period)
        return;
    m_announceNow = false;
    m_lastAnnouncedMs = now;
    Broadcast(PellixWire::Discovery{PellixWire::DiscoveryKind::Announcement, m_name, m_gamePort, m_text});
}

void CPellixBroadcast::Update(IPellixCallback* callback) {
    if (!IsOpen())
        return;
    const uint32_t now = NowMs();
    // Reading comes first so that a query is answered in the same update and a server just heard
    // is not counted as lost.
    Receive(callback, now);
    if (m_announcer) {
        Announce(now);
        return;
    }
    for (auto it = m_servers.begin(); it != m_servers.end();) {
        if (now - it->second.lastHeardMs <= m_timeOutMs) {
            ++it;
            continue;
        }
        uint8_t record[PellixServerRecordSize];
        // Built before the erase, because the text lives in the entry.
        Record(it->first, it->second.text, record);
        it = m_servers.erase(it);
        if (callback)
            callback->OnServerLost(record);
    }
}

void CPellixBroadcast::Receive(IPellixCallback* callback, uint32_t now) {
    uint8_t bytes[MaxDatagram];
    // Bounded: a flood of datagrams waits for the next update.
    for (int datagrams = 0; datagrams < 64 && IsOpen(); ++datagrams) {
        ENetAddress source{};
        ENetBuffer buffer{bytes, sizeof(bytes)};
        const int size = enet_socket_receive(m_receiver, &source, &buffer, 1);
        if (size == 0)
            return;
        PellixWire::Discovery discovery;
        if (size < 0 || !PellixWire::ParseDiscovery(bytes, uint32_t(size), discovery) || discovery.name != m_name)
            continue;
        if (m_announcer) {
            // Several queries in one update merge into a single announcement, and other kinds
            // leave a pending one standing.
            m_announceNow |= discovery.kind == PellixWire::DiscoveryKind::Query;
            continue;
        }
        if (discovery.kind != PellixWire::DiscoveryKind::Announcement || source.host == 0)
            continue;
        auto [it, added] = m_servers.try_emplace(source.host);
        // Refreshed before the text is compared, so an unchanged announcement keeps the server
        // alive without a callback.
        it->second.lastHeardMs = now;
        if (!added && it->second.text == discovery.text)
            continue;
        it->second.text = discovery.text;
        uint8_t record[PellixServerRecordSize];
        Record(source.host, discovery.text, record);
        if (callback)
            callback->OnServerFound(record);
    }
}
