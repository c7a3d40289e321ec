/*
 * Runs one machine's part of a network session as a chain of states: StartNetwork, StartSession,
 * the start-game event and SetGameStarted each need the state before, and Stop returns to the
 * beginning from any of them. Update polls the handler, whose messages enter through the Receive
 * methods, pass through m_exchange and come out as events in HandleEventFrom, which acts on
 * session events and posts the others to the game. Turns are gated by CanRunNextGameTick and
 * reported to OnGameTick, which closes net ticks and lets m_sync compare the machines' checksums.
 * IsHanging and GetReasonForHanging explain a standstill from the same shared state.
 */
#include "net/NetworkManager.h"

#include "core/Event.h"
#include "core/Log.h"
#include "net/NetworkEvents.h"

#include <algorithm>

namespace ENetworkX {

namespace {

// These bounds hold for the configured default, the speed worked out from the pings and the speed
// received in an event alike.
constexpr int32_t MinGameTicksPerNetTick = 1;
constexpr int32_t MaxGameTicksPerNetTick = 10;
constexpr double HangingAfterSeconds = 2.0;
constexpr int32_t PingResetNetTicks = 11;
constexpr int32_t StartingNoteNetTicks = 5;

// The ping factor of the slowest connection kind.
double ConnectionFactor(int32_t kind) {
    // Kinds 0 and 1 get the widest margin and kind 4 the smallest: half a ping of 100 ms counts as
    // 170 for kind 0 but 80 for kind 4. An unlisted kind leaves the ping as it is.
    switch (kind) {
    case 0:
    case 1:
        return 1.7;
    case 2:
        return 1.4;
    case 3:
        return 1.1;
    case 4:
        return 0.8;
    default:
        return 1.0;
    }
}

// Events that travel only inside the host's net ticks: a machine's checksum,
// leaving and net speed change the game's lock step and must reach every
// machine at the same net tick.
bool IsNetTickOnly(uint32_t id) {
    return id == EventId::Checksum || id == EventId::Leaving || id == EventId::PlayerLeft || id == EventId::NetSpeed;
}

void AppendBlankUnlessEmpty(std::string& text) {
    if (!text.empty())
        text += ' ';
}

}  // namespace

// The handler must not be null, since it is called here and in the destructor without a test.
CNetworkManager::CNetworkManager(std::unique_ptr<INetworkHandler> handler, INetworkSessionEnvironment& environment,
                                 const CNetworkConfigurationData& configuration, const CNetworkStartUp& startUp,
                                 const CEventClassFilter& filter)
    : m_environment(environment), m_configuration(configuration), m_filter(filter), m_startUp(startUp),
      m_handler(std::move(handler)), m_exchange(*this, m_gameInformation, filter, m_faults) {
    // GetLocalPlayerID finds this machine's slot by this GUID, and its checksum events carry it,
    // so it stays the same for the manager's whole life.
    m_localUserGuid.Create();
    m_handler->SetManager(this);
}

// The stop comes first, while the handler can still report to a complete manager; only then is the
// link cut.
CNetworkManager::~CNetworkManager() {
    Stop(false);
    m_handler->SetManager(nullptr);
}

void CNetworkManager::TakeStartUp() {
    m_environment.GetStartUp(m_startUp);
}

// A failed Init leaves the state at none, so the start can be tried again. The role is settled
// here from the start-up data just taken.
bool CNetworkManager::StartNetwork() {
    if (m_state != StateNone)
        return false;
    TakeStartUp();
    if (!m_handler->Init(m_startUp.serverFlag))
        return false;
    m_mode = m_startUp.serverFlag ? ModeServer : ModeClient;
    m_state = StateNetworkStarted;
    return true;
}

// The start-up data is taken anew, so an address entered after StartNetwork counts, but the role
// stays the one chosen there. Only a client connects; if that fails, the state is kept and the
// call can be repeated.
bool CNetworkManager::StartSession() {
    if (m_state != StateNetworkStarted)
        return false;
    TakeStartUp();
    const uint32_t* ip = m_startUp.serverIp;
    if (m_mode == ModeClient && !m_handler->Connect(ip[0], ip[1], ip[2], ip[3]))
        return false;
    m_state = StateSessionStarted;
    m_gameInformation.Reset();
    return true;
}

bool CNetworkManager::SetGameStarted() {
    if (m_majorError || m_state != StateGameStarting)
        return false;
    // A configured default outside the range is pulled in before it reaches the exchange: 0
    // becomes 1 and 25 becomes 10.
    m_exchange.Start(
        std::clamp(m_configuration.defaultGameTicksPerNetTick, MinGameTicksPerNetTick, MaxGameTicksPerNetTick));
    m_expectedUsers = m_startUp.numberOfPlayers;
    m_sync.OnGameStarted();
    m_quitRequested = false;
    m_state = StateGameStarted;
    // Counting from now makes the first ping round wait a full in-game period.
    m_lastPingTime = m_environment.GetClock();
    m_handler->ResetPings();
    // Who left an earlier game of this manager counts again.
    m_sync.ClearLeftUsers();
    m_handler->ClearTraffic();
    m_expectedUsers = m_gameInformation.GetNumberOfHumans();
    // A reconnect may have begun while the game was still starting; its clock restarts here so
    // that the starting time is not counted.
    if (IsReconnecting())
        m_reconnectTime = m_environment.GetClock();
    return true;
}

// Ending a reconnect is accepted in any state, entering a step only while a game starts or runs.
// Each accepted step restarts the clock, even when the step is the same as before.
bool CNetworkManager::SetReconnectState(EReconnectState state) {
    if (state != ReconnectNone && m_state != StateGameStarting && m_state != StateGameStarted)
        return false;
    m_reconnectState = state;
    m_reconnectTime = state == ReconnectNone ? 0.0 : m_environment.GetClock();
    return true;
}

// May be called in any state and more than once, as the library is shut down only if a network was
// started. The error flag outlives the session: IsHanging reports it until a later Stop(false)
// clears it.
bool CNetworkManager::Stop(bool majorError) {
    m_handler->StopBroadcast();
    m_broadcastRunning = false;
    if (m_state != StateNone)
        m_handler->Shutdown();
    m_state = StateNone;
    m_mode = ModeNone;
    EndReconnect();
    m_majorError = majorError;
    ForgetConnections();
    m_faults.Flush();
    return true;
}

bool CNetworkManager::Update() {
    if (IsHost())
        WatchConnections();
    // Messages are delivered inside this call, so the state tested below can differ from the one
    // on entry.
    if (!m_handler->Update()) {
        Stop(true);
        return false;
    }
    // When AdvanceReconnect returns false, Update ends at once with whatever was left in this
    // variable.
    bool answer = true;
    if (m_state == StateGameStarted && IsReconnecting() && !AdvanceReconnect(answer))
        return answer;
    // The steps of a reconnect are the reconnection's own; the pings wait for its end.
    if (m_state != StateGameStarting && !IsReconnecting())
        RefreshPings(m_environment.GetClock());
    return true;
}

// The time must exceed the period, not just reach it: with a period of 5 and a last ping at 100, a
// clock of 105 still waits. Only the host goes on to adapt the speed, and only in a game.
void CNetworkManager::RefreshPings(double clock) {
    const double period = m_state == StateGameStarted ? m_configuration.pingUpdateFrequencyInGame
                                                      : m_configuration.pingUpdateFrequencyInMenu;
    if (clock - m_lastPingTime <= period)
        return;
    m_lastPingTime = clock;
    m_handler->PingAll();
    if (m_state == StateGameStarted && IsHost())
        AdaptNetSpeed();
}

// The turns per net tick follow the slowest ping; the change travels with
// the net tick's commands so that every machine makes it in the same turn.
void CNetworkManager::AdaptNetSpeed() {
    // With fewer than two users there is no other machine to keep in step, so the speed is set
    // directly, without an event.
    if (m_handler->GetNumberOfUsers() < 2) {
        m_exchange.SetGameTicksPerNetTick(1);
        return;
    }
    const int32_t ping = m_handler->GetHighestPing();
    // 0 means that no ping is known yet, which says nothing about the speed; the current one
    // stays.
    if (ping == 0)
        return;
    // Half the ping stands for one direction. A ping of 200 with kind 2 gives 100 * 1.4 = 140;
    // with a multiplier of 1 that becomes 1.4 + 0.99 = 2.39, cut to 2 turns. The 0.99 makes the
    // later conversion round up nearly every fraction, while an exact 2.0 stays 2.
    double value = ping / 2.0 * ConnectionFactor(m_handler->GetMinimumConnectionKind());
    value = value * m_configuration.netSpeedMultiplier / 100.0 + 0.99;
    // Held within the range before the conversion, which a huge value would overflow (NaN fails the first test).
    if (!(value >= MinGameTicksPerNetTick))
        value = MinGameTicksPerNetTick;
    else if (value > MaxGameTicksPerNetTick)
        value = MaxGameTicksPerNetTick;
    const auto ticks = static_cast<int32_t>(value);
    // Nothing is set here even on the host: HandleEventFrom sets the speed when the event arrives
    // in its net tick. An unchanged speed sends nothing.
    if (ticks != m_exchange.GetGameTicksPerNetTick())
        m_exchange.AddToOutgoing(
            CEvent3Integers(EventId::NetSpeed, GetLocalAddress(), GetLocalPlayerID(), ticks, 0, 0));
}

// Turns inside a net tick run freely; only the one that would end it has to wait for the exchange.
// During a reconnect that last turn is allowed only while old packages are executed, and the
// exchange is told so.
bool CNetworkManager::CanRunNextGameTick() const {
    if (m_state != StateGameStarted)
        return false;
    if (!m_exchange.NextTurnEndsNetTick())
        return true;
    if (IsReconnecting() && m_reconnectState != ReconnectExecuteOldPackages)
        return false;
    return m_exchange.CanEndNetTick(m_reconnectState == ReconnectExecuteOldPackages);
}

void CNetworkManager::OnGameTick(int32_t turn) {
    if (m_state != StateGameStarted || !CanRunNextGameTick())
        return;
    const double clock = m_environment.GetClock();
    // The rest is work per net tick, so a turn for which CountTurn answers false stops here.
    if (!m_exchange.CountTurn(turn, clock))
        return;
    // The first pings of a game do not count.
    if (m_exchange.GetNetTick() - m_exchange.GetStartNetTick() < PingResetNetTicks) {
        // For differences 0 to 10 the ping clock is pushed forward as well, so RefreshPings stays
        // quiet until a full period after them.
        m_lastPingTime = clock;
        m_handler->ResetPings();
    }
    // Added before EndNetTick, so that the notes are in the outgoing packet when the net tick
    // ends.
    AddUserLeftEvents();
    if (!m_exchange.EndNetTick(m_reconnectState == ReconnectExecuteOldPackages))
        m_environment.DoQuitGame();
    // Runs after the net tick has ended, when the checksums handled in it have already reached
    // m_sync.
    m_sync.AfterNetTick(
        m_exchange.GetNetTick(), m_exchange.GetStartNetTick(), m_expectedUsers,
        [this](const char* key) { return Text(key); },
        [this](const std::string& text, int32_t inSync) { m_environment.OnSyncChanged(text, inSync); });
}

// Every machine notes each net tick that a slot's human left, until the game script has handled it.
void CNetworkManager::AddUserLeftEvents() {
    // Slots count from 1. The same slot is noted by several machines and over several net ticks,
    // so whatever handles the event has to bear repeats.
    for (int32_t slot = 1; slot <= m_gameInformation.GetMaximumNumberOfHumanPlayers(); ++slot) {
        if (!m_gameInformation.HasHumanLeft(slot) || m_environment.GetPlayerLeftLogicFlag(slot))
            continue;
        CEventUserLeave left(EventId::PlayerLeft, 0, slot);
        left.SetUserGUID(m_gameInformation.GetPlayerEntry(slot)->userGuid);
        m_exchange.AddToOutgoing(left);
    }
}

// Commands are refused while the game hangs, which includes the time before its first counted turn
// and a whole reconnect. A paused game does not count as hanging and still takes them.
bool CNetworkManager::QueueCommandEvent(const QN::CEvent& event) {
    if (IsHanging())
        return false;
    return m_exchange.QueueCommand(event);
}

// True says only that the event was handed to the exchange, not that it arrived anywhere.
bool CNetworkManager::SendEventToAll(const QN::CEvent& event) {
    if (m_state == StateNone)
        return false;
    m_exchange.SendEventToAll(event);
    return true;
}

bool CNetworkManager::SendEventTo(const QN::CEvent& event, uint32_t address) {
    m_exchange.SendEventTo(event, address);
    return true;
}

// AfterMessage runs for a refused message too, as in the two methods below, so the exchange's
// answer is kept first and returned last.
bool CNetworkManager::ReceiveEventBatch(uint32_t sender, uint32_t size, const uint8_t* bytes) {
    const bool handled = m_exchange.ReceiveEventBatch(sender, size, bytes);
    AfterMessage(sender);
    return handled;
}

bool CNetworkManager::ReceiveClientCommands(uint32_t sender, uint32_t size, const uint8_t* bytes) {
    const bool taken = m_exchange.ReceiveClientCommands(sender, size, bytes);
    AfterMessage(sender);
    return taken;
}

bool CNetworkManager::ReceiveHostNetTick(uint32_t sender, uint32_t size, const uint8_t* bytes) {
    const bool taken = m_exchange.ReceiveHostNetTick(sender, size, bytes);
    AfterMessage(sender);
    return taken;
}

// The pointers are kept, not owned, so a sink must be replaced or set to null before it goes.
// Without a game sink, events for the game end unposted; without a logic sink, no checksums are
// sent.
void CNetworkManager::SetSinks(QN::IPostEvent* gameSink, QN::IPostEvent* logicQuerySink) {
    m_gameSink = gameSink;
    m_logicQuerySink = logicQuerySink;
}

void CNetworkManager::SendMessage(uint32_t address, uint32_t message, const uint8_t* bytes, uint32_t size) {
    // Message ids have to fit in 16 bits; 0x12345 would go out as 0x2345.
    const auto id = static_cast<uint16_t>(message);
    // The host's message to all reaches the players it has now (a joiner's user information just made one).
    if (address == NetworkAddress::All && IsHost())
        SyncRelayed();
    if (address == NetworkAddress::All)
        m_handler->SendToAll(id, bytes, size);
    else if (address == NetworkAddress::Host)
        m_handler->SendToHost(id, bytes, size);
    else
        m_handler->SendTo(id, bytes, size, address);
}

// The session's events are acted on here; every other event goes to the
// game, a player command only from its net tick.
bool CNetworkManager::HandleEventFrom(QN::CEvent& event, uint32_t connection, bool inNetTick) {
    // The session events' own handler gets the first look. True also covers events that are
    // dropped, so it does not tell that something was done.
    if (m_sessionEvents.Handle(event, connection))
        return true;
    const uint32_t id = event.GetEventType();
    if (IsNetTickOnly(id) && !inNetTick) {
        m_faults.Note(connection, "Session event 0x%X from 0x%08X dropped: it belongs in a net tick.\n", id,
                      connection);
        return true;
    }
    switch (event.GetEventType()) {
    case EventId::StartGame:
        return HandleStartGame(event);
    case EventId::NetSpeed:
        // The event id does not prove the class, so the class is checked before the cast; an event
        // of another class is ignored.
        if (event.GetClassIdentifier() == CEvent3Integers::ClassId) {
            const int32_t ticks = static_cast<const CEvent3Integers&>(event).GetInteger(0);
            // The number came over the network and is held to the same range as a local one: 0
            // becomes 1 and 25 becomes 10.
            m_exchange.SetGameTicksPerNetTick(std::clamp(ticks, MinGameTicksPerNetTick, MaxGameTicksPerNetTick));
        }
        return true;
    case EventId::Checksum:
        if (event.GetClassIdentifier() == CEventUserChecksum::ClassId)
            m_sync.HandleChecksum(static_cast<const CEventUserChecksum&>(event));
        return true;
    case EventId::Leaving:
        HandleLeaving(event);
        return true;
    case EventId::PlayerLeft:
        HandlePlayerLeft(event);
        return true;
    case EventId::ReJoin:
        HandleReJoin(event, connection);
        return true;
    case EventId::Restart:
        HandleRestart(event);
        return true;
    default:
        // Ids 0x40000 to 0x4FFFF belong to the session. One that nothing above handled ends here
        // and does not reach the game.
        if ((id & 0xFFFF0000u) == 0x40000u)
            return true;
        // Run at once on one machine and in its net tick on another, a command would split the games.
        if (!inNetTick && !m_filter.IsImmediate(id)) {
            m_faults.Note(connection, "Player command 0x%X from 0x%08X dropped: commands run only in their net tick.\n",
                          id, connection);
            return true;
        }
        if (m_gameSink)
            m_gameSink->PostEvent(event);
        return true;
    }
}

// The host's game information becomes this machine's; the menu script learns the map.
bool CNetworkManager::HandleStartGame(const QN::CEvent& event) {
    if (event.GetClassIdentifier() != CEventGameInformation::ClassId)
        return true;
    // Only a machine waiting in a session moves on to starting, the state SetGameStarted asks for.
    // In other states the information is still taken over, but the state stays.
    if (m_state == StateSessionStarted)
        m_state = StateGameStarting;
    const auto& information = static_cast<const CEventGameInformation&>(event);
    m_startUp.numberOfPlayers = information.GetMachinesInGame();
    m_gameInformation = information;
    m_gameInformation.Dump();
    m_environment.OnStartGame(m_gameInformation);
    return true;
}

// At every new net tick the outgoing packet starts with this machine's checksum of the game.
void CNetworkManager::OnOutgoingReset(CTickPacket& packet) {
    (void)packet;
    if (!m_logicQuerySink)
        return;
    int32_t checksum = 0;
    m_environment.QueryGameChecksum(*m_logicQuerySink, checksum);
    const uint32_t address = GetLocalNetworkAddress();
    const int32_t player = GetLocalPlayerID();
    // An address or slot of 0 means there is no connection or no place in a running game, so there
    // is no one to send the checksum for.
    if (address == 0 || player == 0)
        return;
    CEventUserChecksum event(EventId::Checksum, address, player);
    // The tick comes from the packet that carries the event, so that checksums of the same net
    // tick can be matched across machines.
    event.SetNetTick(m_exchange.GetOutgoingPacket().GetTick());
    event.SetGameChecksum(checksum);
    event.SetUserGUID(m_localUserGuid);
    m_exchange.AddToOutgoing(event);
}

// An error or a reconnect counts in any state; otherwise only a running game can hang. A last turn
// time of 0.0 means no turn has been counted yet. With a last turn at 10.0, a clock of 12.0 is
// still fine and 12.1 is hanging.
bool CNetworkManager::IsHanging() const {
    if (m_majorError || IsReconnecting())
        return true;
    if (m_state != StateGameStarted)
        return false;
    if (m_exchange.GetLastGameTickTime() == 0.0)
        return true;
    if (m_environment.IsGamePaused())
        return false;
    return m_environment.GetClock() - m_exchange.GetLastGameTickTime() > HangingAfterSeconds;
}

// Shown for net ticks 0 to 4 after the start. Both callers share the flag, so the note appears
// once in a text.
void CNetworkManager::AppendStartingNote(std::string& text, bool& noted) const {
    if (noted || m_exchange.GetNetTick() - m_exchange.GetStartNetTick() >= StartingNoteNetTicks)
        return;
    noted = true;
    AppendBlankUnlessEmpty(text);
    text += Text("NetworkBasics/MessageStartingGame") + "\n";
}

void CNetworkManager::AppendReconnectNote(std::string& text) const {
    // Indexed by the state's value, so the order must follow the enumeration; index 0, no
    // reconnect, has no key. The range test below keeps other values out, and they get the general
    // line alone.
    static const char* const steps[] = {
        nullptr,
        "NetworkBasics/MessageReconnectExecuteOldPackages",
        "NetworkBasics/MessageReconnectWaitingOnClients",
        "NetworkBasics/MessageReconnectWaitOnRestart",
        "NetworkBasics/MessageReconnectRestartAsLocalServer",
    };
    if (!text.empty())
        text += " - ";
    text += Text("NetworkBasics/MessageReconnectReconnecting");
    if (m_reconnectState >= ReconnectExecuteOldPackages && m_reconnectState <= ReconnectRestartAsLocalServer)
        text += " " + Text(steps[m_reconnectState]);
    text += "\n";
}

// Returns false with an empty text when nothing hangs. A reconnect hides the packet reasons, while
// a major error is put in front of whatever follows.
bool CNetworkManager::GetReasonForHanging(std::string& text) const {
    text.clear();
    if (!IsHanging())
        return false;
    if (m_majorError)
        text += Text("NetworkBasics/ErrorMajorErrorOccured") + "\n";
    if (IsReconnecting()) {
        AppendReconnectNote(text);
        return true;
    }
    if (m_state != StateGameStarted) {
        if (text.empty())
            text = Text("NetworkBasics/MessageHangingUnknownReason");
        return true;
    }
    bool noted = false;
    const int32_t netTick = m_exchange.GetNetTick();
    const int32_t start = m_exchange.GetStartNetTick();
    // The host's merged packet is missed only from the second net tick after the start: with a
    // start of 0, ticks 0 and 1 pass without this line.
    if (netTick >= start + 2 && !m_exchange.HasMergedPacket()) {
        AppendStartingNote(text, noted);
        AppendBlankUnlessEmpty(text);
        text += Text("NetworkBasics/MessageHangingWaitForServerPackage");
    }
    // The host looks one net tick earlier, at what the clients owe it. With a collected packet it
    // can name each missing user; without one it waits for all of them.
    if (IsHost() && netTick >= start + 1) {
        AppendStartingNote(text, noted);
        if (m_exchange.HasCollectedPacket()) {
            for (int slot : m_exchange.GetMissingContributors()) {
                AppendBlankUnlessEmpty(text);
                text += Text("NetworkBasics/MessageHangingHostWaitingForUser") + " " +
                        GetUserName(m_exchange.GetSlotAddress(slot)) + " !\n";
            }
        } else {
            AppendBlankUnlessEmpty(text);
            text += Text("NetworkBasics/MessageHangingServerWaitingOnAllClients");
        }
    }
    if (text.empty())
        text = Text("NetworkBasics/MessageHangingUnknownReason");
    return true;
}

// Turns the handler's "none" into 0, which OnOutgoingReset tests for.
uint32_t CNetworkManager::GetLocalNetworkAddress() const {
    const uint32_t address = m_handler->GetLocalAddress();
    return address == NetworkAddress::None ? 0 : address;
}

// The address decides, not m_mode, so the answer follows the handler if this machine's address
// changes.
bool CNetworkManager::IsHost() const {
    return m_handler->GetLocalAddress() == NetworkAddress::Host;
}

int32_t CNetworkManager::GetLocalPlayerID() const {
    if (m_state != StateGameStarted)
        return 0;
    const int32_t slot = m_gameInformation.GetPlayerIDOfGUID(m_localUserGuid, false);
    // Anything outside slots 1 to 8 becomes 0, the same answer as outside a running game, so
    // callers need a single test.
    return slot >= 1 && slot <= 8 ? slot : 0;
}

}  // namespace ENetworkX
