/*
 * Runs the Pellix network library as host or client and keeps the list of connected users. Init
 * creates and starts the library and Shutdown takes it down again; the pair can be run through
 * repeatedly, which a reconnect uses to change the role. The library calls back with added and
 * removed connections and received data: m_reconnector sees these first, then m_users is updated
 * or the data goes to the manager by its message id. Update polls the library, hands the
 * reconnector's verdict to the manager and, on the host, greets new clients.
 */
#include "net/PellixHandler.h"

#include "core/Log.h"
#include "core/MemoryStream.h"
#include "net/EventBase.h"
#include "net/LocalUserName.h"
#include "net/LuaCallbackSink.h"
#include "net/NetTickExchange.h"
#include "net/NetworkEvents.h"
#include "net/NetworkManager.h"
#include "net/OnlineSessionAccess.h"
#include "net/StartUpData.h"

#include <algorithm>
#include <chrono>

namespace ENetworkX::Pellix {

namespace {

constexpr double TrafficWindowSeconds = 120.0;

bool IsEmpty(const uint8_t* data, uint32_t size) {
    return size == 0 || data == nullptr;
}

}  // namespace

CPellixHandler::CPellixHandler(uint16_t gamePort)
    : CPellixHandler([gamePort] {
          CNetworkConfigurationData configuration;
          configuration.pellixGamePort = gamePort;
          return configuration;
      }()) {}

// A negative time-out becomes 0 before the cast; -1 would otherwise turn into 4294967295 ms.
CPellixHandler::CPellixHandler(const CNetworkConfigurationData& configuration)
    : m_gamePort(uint16_t(configuration.pellixGamePort)),
      m_broadcastPort(uint16_t(configuration.pellixBroadcastPort)),
      m_broadcastTimeOutMs(uint32_t(std::max(configuration.pellixBroadcastTimeOutMS, 0))) {}

// The library holds this object as its callback, so it has to be stopped before the object goes.
CPellixHandler::~CPellixHandler() {
    Shutdown();
}

// Expects that no library is held, since m_api is overwritten: call Shutdown before a second Init.
// Each failure goes through Shutdown, so nothing half started stays behind.
bool CPellixHandler::Init(bool host) {
    m_api = Pellix_CreateAPI();
    if (!m_api) {
        Shutdown();
        return false;
    }
    m_api->Configure(0);
    if (const CStartUpData* startUp = GetStartUpData(); startUp && !startUp->GetNetworkLogFolder().empty())
        m_api->SetLogFolder(startUp->GetNetworkLogFolder().c_str());
    // The callback is registered before Start, so that no connection can come in unreported. 1
    // stands for host and 2 for client.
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
        own.accountName = GetOnlineSessionAccess().GetAccountName();
        own.userName = own.accountName.empty() ? GetLocalUserName() : own.accountName;
        if (m_manager)
            own.guid = m_manager->GetLocalUserGUID();
        own.connectionKind = 2;
        // Keeps WelcomeNewUsers from greeting the host itself.
        own.welcomed = true;
        m_users.push_back(own);
    }
    StartReconnector();
    return true;
}

// Without a reconnector a lost host ends a client's game.
bool CPellixHandler::StartReconnector() {
    StopReconnector();
    auto reconnector = std::make_unique<CPellixReconnector>();
    if (!reconnector->Init(m_api)) {
        QN::Log("The network library's reconnect module did not start: a lost host ends the game.\n");
        return false;
    }
    m_reconnector = std::move(reconnector);
    // Each reconnector's verdict is reported once; a later session of this handler has its own.
    m_reconnectReported = false;
    return true;
}

// Passes the reconnector's verdict on: state 1 makes this machine the host, state 2 sends it to
// the new host's address. False means that the manager refused because no game is starting or
// running.
bool CPellixHandler::ReportReconnect() {
    if (!HasReconnectModule() || !m_manager)
        return true;
    const CPellixReconnector& r = *m_reconnector;
    // While the state stays 1, the flag keeps each further Update from beginning the reconnect
    // anew.
    if (r.GetState() == 1 && !m_reconnectReported) {
        if (!m_manager->BeginReconnectAsHost())
            return false;
        m_reconnectReported = true;
    } else if (r.GetState() == 2 && !m_manager->IsReconnecting()) {
        return m_manager->BeginReconnectAsClient(r.GetNewHostPart(0), r.GetNewHostPart(1), r.GetNewHostPart(2),
                                                 r.GetNewHostPart(3));
    }
    return true;
}

bool CPellixHandler::Connect(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Each part must fit a byte: 256 would become 0 in the cast and name another machine.
    if (!m_api || a > 255 || b > 255 || c > 255 || d > 255)
        return false;
    const uint32_t address = m_api->Connect(uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d), m_gamePort);
    if (address == PellixConnectFailed)
        return false;
    // The library's answer is this machine's own address; RemoveUser later takes its removal on a
    // client as the loss of the host.
    m_localAddress = address;
    return true;
}

// The reconnector works on m_api and so goes first. With m_users emptied before the library stops,
// a removal reported meanwhile does not reach the manager. A second call finds m_api null and
// skips the library.
void CPellixHandler::Shutdown() {
    StopReconnector();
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
    if (!ReportReconnect())
        return false;
    if (m_host)
        WelcomeNewUsers();
    const double now = Now();
    // At 500 s, records from before 380 s go, and one from exactly 380 s stays.
    std::erase_if(m_traffic, [now](const TrafficRecord& r) { return now - r.time > TrafficWindowSeconds; });
    return true;
}

// Tells each newly connected client its own address.
void CPellixHandler::WelcomeNewUsers() {
    for (User& user : m_users) {
        if (user.welcomed || !m_manager)
            continue;
        // Set before sending, so each client is greeted once even if the send fails. Without a
        // manager the flag stays false and the greeting waits.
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

void CPellixHandler::SetRelayed(uint32_t address, bool relayed) {
    for (User& user : m_users)
        if (user.address == address)
            user.relayed = relayed;
    if (m_api)
        m_api->SetRelayed(address, relayed ? 1 : 0);
}

// The host sends one by one to its relayed users, a client in one call to the all-address. A host
// without connections has nothing to do and reports success.
bool CPellixHandler::SendToAll(uint16_t message, const uint8_t* data, uint32_t size) {
    if (!m_api)
        return false;
    if ((m_host && m_api->GetNumberOfConnections() == 0) || IsEmpty(data, size))
        return true;
    if (m_host)
        return SendToRelayed(message, data, size);
    if (!m_api->SendTo(PellixAllAddress, data, size, message))
        return false;
    AddTraffic(m_localAddress, PellixAllAddress, true, size);
    return true;
}

// A connection the session has not admitted gets none of the game's messages.
bool CPellixHandler::SendToRelayed(uint16_t message, const uint8_t* data, uint32_t size) {
    // One failed send does not keep the message from the rest; it only turns the answer false.
    // SendToAllExcept instead stops at the first failure.
    bool sent = true;
    for (const User& user : m_users)
        if (user.relayed && !SendTo(message, data, size, user.address))
            sent = false;
    return sent;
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
    // A copy, so the loop stays valid even if m_users changes during a send.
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

CGUID CPellixHandler::GetUserGUID(uint32_t address) const {
    const User* user = Find(address);
    return user ? user->guid : CGUID();
}

std::string CPellixHandler::GetUserName(uint32_t address) const {
    if (const User* user = Find(address))
        return user->accountName.empty() ? user->userName : user->accountName;
    static const char* const unknownKey = "NetworkBasics/NameUnknownUser";
    // A text that is empty or still equals its key counts as not found.
    const std::string text = m_manager ? m_manager->GetText(unknownKey) : std::string();
    return text.empty() || text == unknownKey ? "<UNKNOWN>" : text;
}

std::string CPellixHandler::GetUserAccountName(uint32_t address) const {
    const User* user = Find(address);
    return user ? user->accountName : std::string();
}

int32_t CPellixHandler::GetUserConnectionKind(uint32_t address) const {
    const User* user = Find(address);
    return user ? user->connectionKind : 0;
}

// Kind 0 counts as not known and is passed over: pacing users with kinds 0, 3 and 2 give 2, and 0
// comes back only if none has a kind.
int32_t CPellixHandler::GetMinimumConnectionKind() const {
    int32_t minimum = 0;
    for (const User& user : m_users)
        if (IsPacing(user) && user.connectionKind != 0 && (minimum == 0 || user.connectionKind < minimum))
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
    if (m_manager)
        m_manager->OnUserListChanged();
    return true;
}

bool CPellixHandler::SetUserAccountName(uint32_t address, const std::string& accountName) {
    const auto it = std::find_if(m_users.begin(), m_users.end(), [address](const User& u) { return u.address == address; });
    if (it == m_users.end())
        return false;
    it->accountName = accountName;
    if (m_manager)
        m_manager->OnUserListChanged();
    return true;
}

void CPellixHandler::OnConnectionAdded(uint32_t address) {
    if (HasReconnectModule())
        m_reconnector->HandleAddedConnection(address);
    AddUser(address);
}

void CPellixHandler::OnConnectionRemoved(uint32_t address) {
    // While the reconnector deals with the loss, the user stays listed and the manager hears of no
    // departure.
    if (HasReconnectModule() && m_reconnector->HandleRemovedConnection(address) != 0 &&
        m_reconnector->GetState() != 0)
        return;
    RemoveUser(address);
}

void CPellixHandler::AddUser(uint32_t address) {
    if (HasUser(address))
        RemoveUser(address);
    User user;
    user.address = address;
    m_users.push_back(user);
}

bool CPellixHandler::RemoveUser(uint32_t address) {
    // On a client the removal of its own address means that the host is lost. The user list stays
    // as it is, the log line is written once, and the script call is made each time.
    if (!m_host && address == m_localAddress) {
        if (!m_lostHost)
            QN::Log("The connection to the host was lost.\n");
        m_lostHost = true;
        if (CLuaCallbackSink* sink = GetLuaCallbackSink())
            sink->CallFunction(CLuaCallbackSink::MenuState, "MPGame_ApplicationCallback_ClientLostHost");
        return true;
    }
    std::erase_if(m_pings, [address](const PingRecord& p) { return p.address == address; });
    // The GUID is read before the entry goes, because UserLeft may need it to find the player's
    // slot.
    const CGUID guid = GetUserGUID(address);
    const size_t before = m_users.size();
    std::erase_if(m_users, [address](const User& u) { return u.address == address; });
    // An unknown address is not reported: a repeated removal, such as one from LeaveUser, ends
    // here.
    if (m_users.size() == before)
        return false;
    if (m_manager) {
        m_manager->OnUserListChanged();
        m_manager->UserLeft(guid, address, 0, false);
    }
    if (address == m_localAddress)
        m_localAddress = PellixNoAddress;
    return true;
}

void CPellixHandler::OnDataReceived(uint32_t receiver, uint32_t sender, uint16_t applicationId, uint16_t messageId,
                                    const uint8_t* data, int32_t size) {
    // A negative size would become a huge unsigned one in the casts below.
    if (size < 0 || (size > 0 && !data))
        return;
    if (HasReconnectModule() &&
        m_reconnector->HandleReceivedData(receiver, sender, applicationId, messageId, data, size) != 0)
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

// An installed clock takes precedence; otherwise the steady clock is used, which does not jump
// when the system time is changed.
double CPellixHandler::Now() const {
    if (m_clock)
        return m_clock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace ENetworkX::Pellix
