#pragma once

#include "platform/devices/pellix/PellixAPI.h"
#include "platform/devices/pellix/PellixWire.h"

#include <cstdint>
#include <map>
#include <string>

// Discovery of sessions on the local network over UDP broadcasts on one port.
// An announcing host broadcasts its description every quarter of the time-out
// (at least every second) and at once when a searcher asks; a searcher
// reports each server when first heard or when its description changes, and
// reports it lost when it was not heard for the time-out. A machine bound to
// a loopback address (QN_NET_BIND) broadcasts on 127.255.255.255 only.
// Several machines of one computer share the port (address reuse). The
// server's address is the datagram's source; a datagram of another name or a
// malformed one is dropped.
class CPellixBroadcast {
public:
    // bindHost: the machine's own IPv4 address in network order, 0 for any.
    explicit CPellixBroadcast(uint32_t bindHost) : m_bindHost(bindHost) {}
    ~CPellixBroadcast() { Close(); }
    CPellixBroadcast(const CPellixBroadcast&) = delete;
    CPellixBroadcast& operator=(const CPellixBroadcast&) = delete;

    // Opens the sockets for an announcer or a searcher; false when a socket fails.
    bool Open(bool announcer, const char* name, uint16_t port, uint32_t timeOutMs);
    void Close();
    bool IsOpen() const { return m_receiver >= 0; }
    // The announced description (cut to 35 bytes) and game port.
    void SetInfo(const char* text, uint16_t gamePort);
    // A searcher asks every announcer to answer now.
    bool Search();
    // Reads what arrived, announces when due and reports servers found and lost.
    void Update(IPellixCallback* callback);

private:
    struct Server {
        std::string text;
        uint32_t lastHeardMs = 0;
    };
    void Receive(IPellixCallback* callback, uint32_t now);
    bool Broadcast(const PellixWire::Discovery& discovery);
    void Announce(uint32_t now);

    uint32_t m_bindHost;
    int m_receiver = -1;
    int m_sender = -1;
    bool m_announcer = false;
    std::string m_name;
    uint16_t m_port = 0;
    uint32_t m_timeOutMs = 0;
    std::string m_text;
    uint16_t m_gamePort = 0;
    uint32_t m_lastAnnouncedMs = 0;
    bool m_announceNow = false;
    std::map<uint32_t, Server> m_servers;  // by IPv4 address in network order
};

// The record the server callbacks get: the text in bytes 0-35 with its NUL,
// the four parts of the IPv4 address (most significant first) as native
// 32-bit words at bytes 36, 40, 44 and 48.
inline constexpr uint32_t PellixServerRecordSize = 52;
