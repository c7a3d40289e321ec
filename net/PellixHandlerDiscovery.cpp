// The handler's services beside the session: discovery of sessions on the
// local network, ping samples, and the traffic records with their statistics text.
#include "net/PellixHandler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ENetworkX::Pellix {

namespace {

constexpr const char* BroadcastName = "Q7Broadcast";
// A result of exactly 3000 ms still counts; OnPingResult drops only larger ones.
constexpr int32_t MaxPingMs = 3000;
constexpr int32_t ModeAnnouncing = 1;
constexpr int32_t ModeSearching = 2;

// The four address parts of a server record (words at bytes 36-51).
void RecordAddress(const uint8_t* record, uint32_t (&address)[4]) {
    // Copied rather than read through a cast pointer, because a byte pointer promises no alignment
    // for 32-bit words.
    std::memcpy(address, record + 36, sizeof(address));
}

// Packets and bytes of the records later than `now - window`.
struct TrafficWindow {
    int32_t packets = 0;
    int32_t bytes = 0;
};

std::string Format(const char* format, auto... values) {
    // Longer text is cut to 255 characters and still terminated. The values travel as C varargs,
    // so pass numbers and plain pointers, not std::string.
    char text[256];
    std::snprintf(text, sizeof(text), format, values...);
    return text;
}

}  // namespace

bool CPellixHandler::OpenBroadcast() {
    // Shared by announcing and searching. The library pointer is used unchecked here, so callers
    // test it first.
    return m_api->OpenBroadcast(BroadcastName, m_broadcastPort, m_broadcastTimeOutMs, 0) != 0;
}

bool CPellixHandler::StartAnnouncing(const std::string& description) {
    // The description and game port are handed over before the broadcast opens. If either call
    // fails, the mode stays as it was.
    if (!m_api || !m_api->SetBroadcastInfo(description.c_str(), m_gamePort) || !OpenBroadcast())
        return false;
    m_broadcastMode = ModeAnnouncing;
    return true;
}

bool CPellixHandler::UpdateAnnouncement(const std::string& description) {
    if (!m_api || m_broadcastMode != ModeAnnouncing)
        return false;
    return m_api->SetBroadcastInfo(description.c_str(), m_gamePort) != 0;
}

bool CPellixHandler::StartSearching() {
    if (!m_api)
        return false;
    // Emptied before the broadcast opens, so even a failed start leaves no servers of an earlier
    // search behind.
    m_servers.clear();
    if (!OpenBroadcast())
        return false;
    // The mode must be set before the request, because RefreshServerList refuses in any other mode
    // and OnServerFound ignores records then. If the request fails the mode stays 2, so a refresh
    // can be tried again.
    m_broadcastMode = ModeSearching;
    return RefreshServerList();
}

bool CPellixHandler::RefreshServerList() {
    if (!m_api || m_broadcastMode != ModeSearching)
        return false;
    return m_api->SearchServers() != 0;
}

bool CPellixHandler::StopBroadcasting() {
    // Reset whatever the library answers, so records that arrive later are ignored. The server
    // list itself stays until the next StartSearching.
    m_broadcastMode = 0;
    return m_api && m_api->CloseBroadcast() != 0;
}

int32_t CPellixHandler::GetNumberOfServers() const {
    return m_broadcastMode == ModeSearching ? int32_t(m_servers.size()) : 0;
}

bool CPellixHandler::GetServerInformation(int32_t index, uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d,
                                          std::string& description) const {
    // The count is 0 outside searching, so this one test covers the mode as well as the range.
    if (index < 0 || index >= GetNumberOfServers())
        return false;
    const Server& server = m_servers[size_t(index)];
    a = server.address[0], b = server.address[1], c = server.address[2], d = server.address[3];
    description = server.description;
    return true;
}

int32_t CPellixHandler::GetServerIndex(uint32_t a, uint32_t b, uint32_t c, uint32_t d) const {
    const uint32_t wanted[4] = {a, b, c, d};
    for (size_t i = 0; i < m_servers.size(); ++i)
        if (std::equal(wanted, wanted + 4, m_servers[i].address))
            return int32_t(i);
    return -1;
}

bool CPellixHandler::GetFirstServer(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d) const {
    // Tests the list and not the mode, so a server found earlier is still answered after searching
    // has stopped.
    if (m_servers.empty())
        return false;
    const Server& server = m_servers.front();
    a = server.address[0], b = server.address[1], c = server.address[2], d = server.address[3];
    return true;
}

// A server found again moves to the end with its new description.
void CPellixHandler::OnServerFound(const uint8_t* record) {
    if (m_broadcastMode != ModeSearching || !record)
        return;
    Server server;
    RecordAddress(record, server.address);
    // The description may fill its 35 bytes without a terminator, so the length is bounded instead
    // of trusting one to be there.
    server.description.assign(reinterpret_cast<const char*>(record), strnlen(reinterpret_cast<const char*>(record), 35));
    // The address identifies a server, so removing the old entry first keeps one entry per
    // address. With A, B, C in the list, finding A again gives B, C, A, and the indexes of B and C
    // drop by one.
    std::erase_if(m_servers, [&server](const Server& s) { return std::equal(s.address, s.address + 4, server.address); });
    m_servers.push_back(server);
}

void CPellixHandler::OnServerLost(const uint8_t* record) {
    if (m_broadcastMode != ModeSearching || !record)
        return;
    uint32_t address[4];
    RecordAddress(record, address);
    const int32_t index = GetServerIndex(address[0], address[1], address[2], address[3]);
    if (index >= 0)
        m_servers.erase(m_servers.begin() + index);
}

void CPellixHandler::PingAll() {
    if (!m_api)
        return;
    // A host asks all its connections with one call, and only when it has some; a client asks just
    // its host. The answers come back through OnPingResult.
    if (m_host) {
        if (m_api->GetNumberOfConnections() != 0)
            m_api->Ping(PellixAllAddress);
    } else {
        m_api->Ping(PellixHostAddress);
    }
}

void CPellixHandler::OnPingResult(uint32_t address, int32_t milliseconds) {
    // Such a result changes nothing: after 80 ms, a result of 3500 ms leaves both the last ping
    // and the samples as they were.
    if (milliseconds > MaxPingMs)
        return;
    auto it = std::find_if(m_pings.begin(), m_pings.end(), [address](const PingRecord& p) { return p.address == address; });
    if (it == m_pings.end()) {
        m_pings.push_back(PingRecord{address});
        // Taken afresh because push_back may move the records and invalidate the old iterator.
        it = m_pings.end() - 1;
    }
    it->lastPing = milliseconds;
    // The samples form a ring and `next` is the slot to overwrite, always 0 to 9. The eleventh
    // result goes to slot 0 and replaces the oldest.
    it->samples[it->next] = milliseconds;
    it->next = (it->next + 1) % 10;
}

void CPellixHandler::ResetPings() {
    // The records stay in the list with only their address kept, so an address seen before is
    // still known.
    for (PingRecord& record : m_pings)
        record = PingRecord{record.address};
}

int32_t CPellixHandler::GetPing(uint32_t address, bool highest) const {
    for (const PingRecord& p : m_pings) {
        if (p.address != address)
            continue;
        if (!highest)
            return p.lastPing;
        // Slots not yet filled hold 0 and so never raise the maximum.
        return std::max(0, *std::max_element(p.samples, p.samples + 10));
    }
    return 0;
}

int32_t CPellixHandler::GetHighestPing() const {
    int32_t highest = 0;
    // A client counts every record. A host skips addresses that belong to no user, or to one that
    // is not pacing: with peaks of 80 for a relayed user and 400 for one not relayed, the answer
    // is 80.
    for (const PingRecord& p : m_pings)
        if (const User* user = Find(p.address); !m_host || (user && IsPacing(*user)))
            highest = std::max(highest, GetPing(p.address, true));
    return highest;
}

void CPellixHandler::AddTraffic(uint32_t from, uint32_t to, bool sent, uint32_t size) {
    // Stamped with the handler's own clock, the same one AppendTraffic compares against.
    m_traffic.push_back(TrafficRecord{from, to, sent, size, Now()});
}

uint64_t CPellixHandler::GetTrafficBytes(bool sent) const {
    uint64_t total = 0;
    // Sums the records still held, so the figure can fall when old ones are dropped; it is no
    // total of the whole session.
    for (const TrafficRecord& r : m_traffic)
        if (r.sent == sent)
            total += r.size;
    return total;
}

std::string CPellixHandler::GetStatisticsText() const {
    std::string text;
    // The result can be ignored, because without a library the text already holds the notice.
    GetStatisticsText(text);
    return text;
}

bool CPellixHandler::GetStatisticsText(std::string& text) const {
    if (!m_api) {
        text = "Network base statistics: no Pellix!";
        return false;
    }
    text.clear();
    // A client gets only the traffic line; the lines per user are the host's.
    if (m_host) {
        for (const User& user : m_users) {
            PellixStatistics s;
            if (m_api->GetConnectionStatistics(user.address, s))
                text += Format("Client %x: bytes r: %d s: %d; msg: r: %d s: %d; ping: %d\n", user.address,
                               s.bytesReceived, s.bytesSent, s.messagesReceived, s.messagesSent,
                               GetPing(user.address));
            else
                text += Format("Client %x: no statistics!\n", user.address);
        }
    }
    AppendTraffic(text);
    return true;
}

void CPellixHandler::AppendTraffic(std::string& text) const {
    // Read once, so both windows end at the same moment.
    const double now = Now();
    const auto window = [this, now](int32_t seconds) {
        TrafficWindow w;
        // The bound is exclusive: at time 100, a record of 99.5 counts in both windows, one of
        // 99.0 only in the minute.
        for (const TrafficRecord& r : m_traffic)
            if (r.time > now - seconds) {
                ++w.packets;
                w.bytes += int32_t(r.size);
            }
        return w;
    };
    const TrafficWindow second = window(1);
    const TrafficWindow minute = window(60);
    // An empty window gives 0 instead of a division by zero.
    const auto perPacket = [](const TrafficWindow& w) { return w.packets ? w.bytes / w.packets : 0; };
    // The rates are whole numbers, rounded down. Three packets totalling 310 bytes in the last
    // second print bps 310 and bpp 103; 6050 bytes in the last minute print bps 100.
    text += Format("Traffic - last second: packets: %d, bytes: %d, bps: %d, bpp: %d - last minute: packets: %d, "
                   "bytes: %d, bps: %d, bpp: %d",
                   second.packets, second.bytes, second.bytes, perPacket(second), minute.packets, minute.bytes,
                   minute.bytes / 60, perPacket(minute));
}

}  // namespace ENetworkX::Pellix
