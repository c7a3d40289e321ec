#include "net/PellixHandler.h"

#include "core/Log.h"
#include "core/MemoryStream.h"
#include "net/EventBase.h"
#include "net/LocalUserName.h"
#include "net/LuaCallbackSink.h"
#include "net/NetTickExchange.h"
#include "net/NetworkEvents.h"
#include "net/NetworkManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace ENetworkX::Pellix {

namespace {

constexpr int32_t MaxPingMs = 3000;
constexpr double TrafficWindowSeconds = 120.0;

bool IsEmpty(const uint8_t* data, uint32_t size) {
    return size == 0 || data == nullptr;
}

}  // namespace

CPellixHandler::CPellixHandler(uint16_t gamePort) : m_gamePort(gamePort) {}

CPellixHandler::~CPellixHandler() {
    Shutdown();
}

bool CPellixHandler::Init(bool host) {
    m_api = Pellix_CreateAPI();
    if (!m_api) {
        Shutdown();
        return false;
    }
    m_api->Configure(0);
    if (!m_api->Initialize(host ? 1 : 2, uint16_t(TickMessage::ApplicationId), m_gamePort) ||
        !m_api->RegisterCallback(this) || !m_api->Start(0)) {
        QN::Log("The network library did not start as %s on port %u.\n", host ? "host" : "client", m_gamePort);
        Shutdown();
        return false;
    }
    m_host = host;
    m_lostHost = false;
    if (host) {
        m_localAddress = PellixHostAddress;
        User own;
        own.address = PellixHostAddress;
        own.userName = GetLocalUserName();
        if (m_manager)
            own.guid = m_manager->GetLocalUserGUID();
        own.connectionKind = 2;
        own.welcomed = true;
        m_users.push_back(own);
    }
    return true;
}

bool CPellixHandler::Connect(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    if (!m_api || a > 255 || b > 255 || c > 255 || d > 255)
        return false;
    const uint32_t address = m_api->Connect(uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d), m_gamePort);
    if (address == PellixConnectFailed)
        return false;
    m_localAddress = address;
    return true;
}

void CPellixHandler::Shutdown() {
    m_users.clear();
    if (m_api) {
        m_api->Stop();
        m_api->Shutdown();
        m_api->Release();
        m_api = nullptr;
    }
    m_localAddress = PellixNoAddress;
}

bool CPellixHandler::Update() {
    if (m_api)
        m_api->Update();
    if (m_host)
        WelcomeNewUsers();
    const double now = Now();
    std::erase_if(m_traffic, [now](const TrafficRecord& r) { return now - r.time > TrafficWindowSeconds; });
    return true;
}

// Tells each newly connected client its own address.
void CPellixHandler::WelcomeNewUsers() {
    for (User& user : m_users) {
        if (user.welcomed || !m_manager)
            continue;
        user.welcomed = true;
        const CEvent3Integers welcome(EventId::Welcome, PellixHostAddress, 0, int32_t(user.address), 0, 0);
        m_manager->SendEventTo(welcome, user.address);
    }
}

void CPellixHandler::LockForGame() {
    if (!m_api)
        return;
    m_api->SetSessionOpen(0);
    m_api->SetGameRunning(1);
}

void CPellixHandler::Disconnect(uint32_t address) {
    if (m_api)
        m_api->Disconnect(address);
}

bool CPellixHandler::SendToAll(uint16_t message, const uint8_t* data, uint32_t size) {
    if (!m_api)
        return false;
    if ((m_host && m_api->GetNumberOfConnections() == 0) || IsEmpty(data, size))
        return true;
    if (!m_api->SendTo(PellixAllAddress, data, size, message))
        return false;
    AddTraffic(m_localAddress, PellixAllAddress, true, size);
    return true;
}

bool CPellixHandler::SendToHost(uint16_t message, const uint8_t* data, uint32_t size) {
    if (!m_api)
        return false;
    if (IsEmpty(data, size))
        return true;
    if (!m_api->SendToHost(data, size, message))
        return false;
    AddTraffic(m_localAddress, PellixHostAddress, true, size);
    return true;
}

bool CPellixHandler::SendTo(uint16_t message, const uint8_t* data, uint32_t size, uint32_t target) {
    if (!m_api)
        return false;
    if (IsEmpty(data, size))
        return true;
    if (!m_api->SendTo(target, data, size, message))
        return false;
    AddTraffic(m_localAddress, target, true, size);
    return true;
}

bool CPellixHandler::SendToAllExcept(uint16_t message, const uint8_t* data, uint32_t size, uint32_t except) {
    const std::vector<User> users = m_users;
    for (const User& user : users)
        if (user.address != except && user.address != PellixHostAddress && !SendTo(message, data, size, user.address))
            return false;
    return true;
}

const CPellixHandler::User* CPellixHandler::Find(uint32_t address) const {
    const auto it = std::find_if(m_users.begin(), m_users.end(), [address](const User& u) { return u.address == address; });
    return it == m_users.end() ? nullptr : &*it;
}

uint32_t CPellixHandler::GetUserAddressByIndex(int32_t index) const {
    return index >= 0 && size_t(index) < m_users.size() ? m_users[size_t(index)].address : 0;
}

std::string CPellixHandler::GetUserName(uint32_t address) const {
    if (const User* user = Find(address))
        return user->accountName.empty() ? user->userName : user->accountName;
    return "<UNKNOWN>";
}

std::string CPellixHandler::GetUserAccountName(uint32_t address) const {
    const User* user = Find(address);
    return user ? user->accountName : std::string();
}

int32_t CPellixHandler::GetUserConnectionKind(uint32_t address) const {
    const User* user = Find(address);
    return user ? user->connectionKind : 0;
}

int32_t CPellixHandler::GetMinimumConnectionKind() const {
    int32_t minimum = 0;
    for (const User& user : m_users)
        if (user.connectionKind != 0 && (minimum == 0 || user.connectionKind < minimum))
            minimum = user.connectionKind;
    return minimum;
}

bool CPellixHandler::SetUserInformation(uint32_t address, const std::string& userName, const std::string& accountName,
                                        const CGUID& guid, int32_t connectionKind) {
    const auto it = std::find_if(m_users.begin(), m_users.end(), [address](const User& u) { return u.address == address; });
    if (it == m_users.end())
        return false;
    it->userName = userName;
    it->accountName = accountName;
    it->guid = guid;
    it->connectionKind = connectionKind;
    return true;
}

void CPellixHandler::OnConnectionAdded(uint32_t address) {
    AddUser(address);
}

void CPellixHandler::AddUser(uint32_t address) {
    if (HasUser(address))
        RemoveUser(address);
    User user;
    user.address = address;
    m_users.push_back(user);
}

bool CPellixHandler::RemoveUser(uint32_t address) {
    if (!m_host && address == m_localAddress) {
        if (!m_lostHost)
            QN::Log("The connection to the host was lost.\n");
        m_lostHost = true;
        if (CLuaCallbackSink* sink = GetLuaCallbackSink())
            sink->CallFunction(CLuaCallbackSink::MenuState, "MPGame_ApplicationCallback_ClientLostHost");
        return true;
    }
    std::erase_if(m_pings, [address](const PingRecord& p) { return p.address == address; });
    const size_t before = m_users.size();
    std::erase_if(m_users, [address](const User& u) { return u.address == address; });
    if (m_users.size() == before)
        return false;
    if (address == m_localAddress)
        m_localAddress = PellixNoAddress;
    return true;
}

void CPellixHandler::OnDataReceived(uint32_t receiver, uint32_t sender, uint16_t applicationId, uint16_t messageId,
                                    const uint8_t* data, int32_t size) {
    if (size < 0 || (size > 0 && !data))
        return;
    if (applicationId == TickMessage::ApplicationId && m_manager) {
        const uint32_t bytes = uint32_t(size);
        if (messageId == TickMessage::EventBatch)
            m_manager->ReceiveEventBatch(sender, bytes, data);
        else if (messageId == TickMessage::ClientCommands)
            m_manager->ReceiveClientCommands(sender, bytes, data);
        else if (messageId == TickMessage::HostNetTick)
            m_manager->ReceiveHostNetTick(sender, bytes, data);
    }
    AddTraffic(sender, receiver, false, uint32_t(size));
}

void CPellixHandler::PingAll() {
    if (m_api)
        m_api->Ping(m_host ? PellixAllAddress : PellixHostAddress);
}

void CPellixHandler::OnPingResult(uint32_t address, int32_t milliseconds) {
    if (milliseconds < 0 || milliseconds > MaxPingMs)
        return;
    auto it = std::find_if(m_pings.begin(), m_pings.end(), [address](const PingRecord& p) { return p.address == address; });
    if (it == m_pings.end()) {
        m_pings.push_back(PingRecord{address});
        it = m_pings.end() - 1;
    }
    it->samples[it->next] = milliseconds;
    it->next = (it->next + 1) % 10;
    it->count = std::min(it->count + 1, 10);
}

int32_t CPellixHandler::GetPing(uint32_t address) const {
    for (const PingRecord& p : m_pings) {
        if (p.address != address || p.count == 0)
            continue;
        int32_t sum = 0;
        for (int32_t i = 0; i < p.count; ++i)
            sum += p.samples[i];
        return sum / p.count;
    }
    return 0;
}

int32_t CPellixHandler::GetHighestPing() const {
    int32_t highest = 0;
    for (const PingRecord& p : m_pings)
        highest = std::max(highest, GetPing(p.address));
    return highest;
}

void CPellixHandler::AddTraffic(uint32_t from, uint32_t to, bool sent, uint32_t size) {
    m_traffic.push_back(TrafficRecord{from, to, sent, size, Now()});
}

uint64_t CPellixHandler::GetTrafficBytes(bool sent) const {
    uint64_t total = 0;
    for (const TrafficRecord& r : m_traffic)
        if (r.sent == sent)
            total += r.size;
    return total;
}

std::string CPellixHandler::GetStatisticsText() const {
    if (!m_api)
        return "Network base statistics: no Pellix!";
    PellixStatistics s;
    if (!m_api->GetConnectionStatistics(m_localAddress, s))
        return "Network base statistics: none";
    char text[160];
    std::snprintf(text, sizeof(text), "Network base statistics: sent %u bytes, received %u bytes, %u packets sent",
                  s.bytesSent, s.bytesReceived, s.packetsSent);
    return text;
}

double CPellixHandler::Now() const {
    if (m_clock)
        return m_clock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace ENetworkX::Pellix
