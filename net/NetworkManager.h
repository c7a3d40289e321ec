#pragma once

#include "net/AccessInterface.h"
#include "net/EventGameInformation.h"
#include "net/FaultLog.h"
#include "net/GUID.h"
#include "net/ManagerSessionTarget.h"
#include "net/NetTickExchange.h"
#include "net/NetworkConfigurationData.h"
#include "net/NetworkConstants.h"
#include "net/NetworkHandler.h"
#include "net/SessionEvents.h"
#include "net/SyncCheck.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace QN {
class CEvent;
class IPostEvent;
}  // namespace QN

namespace ENetworkX {

class CEventUserReJoinGame;
struct CNetworkStartUp;

// What the manager reads of the program around it.
class INetworkSessionEnvironment {
public:
    virtual ~INetworkSessionEnvironment() = default;
    // Seconds of the program's clock.
    virtual double GetClock() = 0;
    // The text of a text-table key in the current language.
    virtual std::string GetText(const char* key) = 0;
    // No game script runs, or its speed factor's integer part is 0.
    virtual bool IsGamePaused() = 0;
    // The game script has handled that the human of the slot left.
    virtual bool GetPlayerLeftLogicFlag(int32_t slot) = 0;
    // An executed event asked to quit: the menu script's quit callback.
    virtual void DoQuitGame() = 0;
    // The start-up values now, read when the network and the session start;
    // false keeps those the manager was made with.
    virtual bool GetStartUp(CNetworkStartUp& startUp) {
        (void)startUp;
        return false;
    }
    // The host started the game (0x40001 handled): its machines, map and type.
    virtual void OnStartGame(const CEventGameInformation& information) { (void)information; }
    // The game script's "MPGame_ApplicationCallback_SyncChanged" (text, 1 in sync / 0 not), when it runs.
    virtual void OnSyncChanged(const std::string& text, int32_t inSync) {
        (void)text;
        (void)inSync;
    }
    // The local machine's version id, rule-data checksum and connection kind.
    virtual int32_t GetApplicationVersionID() { return 0; }
    virtual int32_t GetStaticDataChecksum() { return 0; }
    virtual int32_t GetInternetConnection() { return 0; }
    // Menu "MPGame_ApplicationCallback_IsMPMapKnown": 0 missing, 1 another version, else known.
    virtual int32_t IsMapKnown(const std::string& name, const std::string& guid, int32_t type) {
        (void)name, (void)guid, (void)type;
        return 2;
    }
    // Game, then menu "MPGame_ApplicationCallback_ReceivedChatMessage".
    virtual void ReceivedChatMessage(const std::string& text, bool allied, int32_t player) {
        (void)text, (void)allied, (void)player;
    }
    // Game "MPGame_ApplicationCallback_ReceivedMarkerMessage".
    virtual void ReceivedMarker(int32_t player, int32_t x, int32_t y) { (void)player, (void)x, (void)y; }
    // Menu and game "..._ApplicationCallback_LocalUserKickSelf".
    virtual void KickSelf(const std::string& reason) { (void)reason; }
    // Game "MPGame_ApplicationCallback_PlayerLeftGame" (player, 0).
    virtual void OnPlayerLeftGame(int32_t player) { (void)player; }
    // Menu "MPGame_ApplicationCallback_QuitGame" (player, address); 1 asks the game to end.
    virtual int32_t AskQuitGame(int32_t player, uint32_t address) {
        (void)player, (void)address;
        return 0;
    }
    // Menu "MPGame_ApplicationCallback_ClientLeftGame" (address, 0).
    virtual void OnClientLeftGame(uint32_t address) { (void)address; }
    // Menu "MPMenu_ApplicationAccess_GetRealMPMapName" (map name, map type); empty when unknown.
    virtual std::string GetRealMapName(const std::string& name, int32_t type) {
        (void)name, (void)type;
        return {};
    }
    // Posts the synchronisation checksum query (0x1D002) to the game logic's
    // query sink; false when nothing answered.
    virtual bool QueryGameChecksum(QN::IPostEvent& logicQuerySink, int32_t& checksum) {
        (void)logicQuerySink;
        (void)checksum;
        return false;
    }
    // Holds the program until the clock has gone `seconds` on (a reconnect's
    // waits); by default it reads GetClock in a loop, sleeping a millisecond.
    virtual void WaitSeconds(double seconds);
};

// The start-up values a session begins with.
struct CNetworkStartUp {
    bool serverFlag = true;
    uint32_t serverIp[4] = {};
    int32_t numberOfPlayers = 2;
};

// Runs one multiplayer session in lock step: its states and modes, the
// net-tick exchange over the network handler, the lock-step gate, the
// adaptive net speed and the hanging test. Player commands reach the game
// only in their net tick; one that comes another way is dropped on every
// machine alike. What other machines send wrongly is logged once per sender
// and kind, then counted (CFaultLog). The host watches its connections
// (NetworkManagerConnections.cpp): one that has not ended the join handshake
// within ConnectionSeconds, or holds no player slot by then while a game
// starts or runs, is dropped, and so is one that sent MaxRefusedMessages
// messages its state does not allow; the library relays only the frames of
// the session's players, to the players, and the host's messages to all
// reach the players alone.
class CNetworkManager : private INetTickPeer {
public:
    static constexpr double ConnectionSeconds = 30.0;
    static constexpr uint32_t MaxRefusedMessages = 20;

    CNetworkManager(std::unique_ptr<INetworkHandler> handler, INetworkSessionEnvironment& environment,
                    const CNetworkConfigurationData& configuration, const CNetworkStartUp& startUp,
                    const CEventClassFilter& filter);
    ~CNetworkManager() override;
    CNetworkManager(const CNetworkManager&) = delete;
    CNetworkManager& operator=(const CNetworkManager&) = delete;

    bool StartNetwork();
    bool StartSession();
    bool SetGameStarted();
    bool Stop(bool majorError);

    bool Update();
    bool CanRunNextGameTick() const;
    void OnGameTick(int32_t turn);

    bool QueueCommandEvent(const QN::CEvent& event);
    bool SendEventToAll(const QN::CEvent& event);
    bool SendEventTo(const QN::CEvent& event, uint32_t address);

    // The handler's messages.
    bool ReceiveEventBatch(uint32_t sender, uint32_t size, const uint8_t* bytes);
    bool ReceiveClientCommands(uint32_t sender, uint32_t size, const uint8_t* bytes);
    bool ReceiveHostNetTick(uint32_t sender, uint32_t size, const uint8_t* bytes);

    // The game mode's event sink (executed game events) and the game logic's query sink.
    void SetSinks(QN::IPostEvent* gameSink, QN::IPostEvent* logicQuerySink);
    // The session was stopped by an error; the game mode no longer updates it.
    bool IsClosed() const { return m_majorError; }

    bool IsHanging() const;
    bool GetReasonForHanging(std::string& text) const;

    EReconnectState GetReconnectState() const { return m_reconnectState; }
    bool IsReconnecting() const { return m_reconnectState != ReconnectNone; }
    // Enters a step of replacing a lost host (only in a game); stamps the reconnect time.
    bool SetReconnectState(EReconnectState state);
    // Replacing a lost host (NetworkManagerReconnect.cpp). The reconnector
    // made this machine the new host, or names the new host's IPv4 parts:
    // the held net ticks run first (state 1); only while the game starts or
    // runs, else false.
    bool BeginReconnectAsHost();
    bool BeginReconnectAsClient(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    // Starts the library again as host and waits for the others (state 2).
    bool RestartAsHost();
    // Starts the library again as client, connects with the configured waits
    // and tries (they hold the program), sends the rejoin (state 3).
    bool ReconnectToNewHost(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    // Goes on alone: the others are reported as left, the online session
    // learns the connection is lost; state 4. False outside a game.
    bool RestartAsServerSinglePlayer();
    // The restart's game information was handled: the reconnect is over.
    void EndReconnect();
    // Part 0-3 of the new host's address; all 0 when this machine is it.
    uint32_t GetNewHostPart(int index) const { return index >= 0 && index < 4 ? m_newHostAddress[index] : 0; }

    ENetworkMode GetMode() const { return m_mode; }
    ENetworkState GetState() const { return m_state; }
    uint32_t GetLocalNetworkAddress() const;
    bool IsHost() const override;
    uint32_t GetHostNetworkAddress() const { return NetworkAddress::Host; }
    int32_t GetLocalPlayerID() const;
    int32_t GetNumberOfUsers() const { return m_handler->GetNumberOfUsers(); }
    std::string GetUserName(uint32_t address) const { return m_handler->GetUserName(address); }
    std::string GetVexlinkAccountName(uint32_t address) const { return m_handler->GetUserAccountName(address); }
    int32_t GetNetTick() const { return m_exchange.GetNetTick(); }
    int32_t GetGameTicksPerNetTick() const { return m_exchange.GetGameTicksPerNetTick(); }
    bool IsInSync() const { return m_sync.IsInSync(); }
    CSyncCheck& GetSyncCheck() { return m_sync; }
    int32_t GetExpectedUsers() const { return m_expectedUsers; }

    CEventGameInformation& GetGameInformation() { return m_gameInformation; }
    const CGUID& GetLocalUserGUID() const { return m_localUserGuid; }
    INetworkHandler& GetHandler() { return *m_handler; }
    CNetTickExchange& GetExchange() { return m_exchange; }
    // The text of a text-table key in the current language (the key itself without a text table).
    std::string GetText(const char* key) const { return m_environment.GetText(key); }
    // The GUI's view of this session, alive as long as the manager.
    CAccessInterface& GetAccessInterface() { return m_access; }

    // A user left: its slot is cleared, it is noted as gone for the rest of
    // the game, the menu script is told, and the host tells all and
    // publishes the game information. removeUser also drops its record.
    bool UserLeft(const CGUID& guid, uint32_t address, int32_t player, bool removeUser);
    // The host removes a user: with the kick event the user leaves by itself,
    // else it is disconnected at once. False on a client, in another state
    // or for the host's own address.
    bool KickUser(uint32_t address, const std::string& reason, bool sendKickEvent);
    // Tells the game script once that a player 1-8 left; false outside 1-8.
    bool ReportPlayerLeftGame(int32_t player);
    // Clears every slot of the address, then the host publishes the game information.
    bool RemovePlayersOfAddress(uint32_t address);
    // The handler's users changed: the list of names goes to every machine.
    void OnUserListChanged();
    const std::string& GetUserListText() const { return m_userListText; }
    void SetUserListText(const std::string& text) { m_userListText = text; }
    // The host's slots take their users' names and GUIDs; free slots move out of the humans' colours.
    void RefreshPlayerSlots();
    // The host sends the refreshed game information to all (0x40011 with restart, else 0x40002).
    bool SendGameInformation(bool restart);

    // The lobby's edits of the game information (CSessionLobby); each that
    // changed it ends with the host publishing it.
    bool SetMap(const char* name, int32_t maximumHumans, uint32_t optionFlags, const char* mapGuid, int32_t mapType);
    bool SetMinimumNumberOfTeams(int32_t teams);
    bool SetPlayerNetworkAddress(int32_t slot, uint32_t address);
    bool SetPlayerColor(int32_t slot, int32_t color);
    bool TogglePlayerTeam(int32_t slot);
    bool SetStaticNumberOfTeams(int32_t teams);
    int32_t GetPlayerTeam(int32_t slot) const;
    // Only where the map offers free game modes.
    bool SetFreeGameMode(int32_t mode);
    // Only where the map allows a peace time; 0 clears it.
    bool SetPeaceTime(int32_t peaceTime);
    // Only where the map allows a fast game.
    bool ToggleFastGameFlag();
    // Only on the host in the lobby or the game, over the refreshed slots.
    bool CanStartGame(bool strict);
    // The host closes the session, disconnects users without a slot and starts the game on every machine.
    bool HostStartGame();
    // A host alone leaves at once; otherwise the leave travels in the net tick.
    bool LocalPlayerWantsToLeaveGame();
    bool SendChatMessageToAll(const std::string& text);
    bool SendChatMessageToAllied(const std::string& text);
    bool SendMarker(int32_t markerType, float worldX, float worldY);

    // Discovery on the local network while a session lives: the host
    // announces MakeAnnouncement's text, a client searches.
    bool StartBroadcast();
    bool UpdateBroadcast();
    bool StopBroadcast();
    bool RefreshServerList();
    bool IsBroadcastRunning() const { return m_broadcastRunning; }
    // Client queries while searching; 0, false with empty outputs, -1 otherwise.
    int32_t GetNumberOfServers() const;
    bool GetServerInformation(int32_t index, uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d,
                              std::string& description) const;
    int32_t GetServerIndex(uint32_t a, uint32_t b, uint32_t c, uint32_t d) const;
    bool GetFoundServer(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d) const;
    // The host's description: "'user'" and " - " with the map's shown name; empty elsewhere.
    void MakeAnnouncement(std::string& text);

private:
    uint32_t GetLocalAddress() const override { return m_handler->GetLocalAddress(); }
    void SendMessage(uint32_t address, uint32_t message, const uint8_t* bytes, uint32_t size) override;
    bool HandleEvent(QN::CEvent& event) override { return HandleEventFrom(event, NetworkAddress::Host, true); }
    bool HandleEventFrom(QN::CEvent& event, uint32_t connection, bool inNetTick) override;
    bool LeaveUser(const CGUID& guid, uint32_t address, int32_t player, bool removeUser);
    void TakeSlotOfDeparture(uint32_t address, CGUID& guid, int32_t& player) const;
    void HandleLeaving(const QN::CEvent& event);
    void HandlePlayerLeft(const QN::CEvent& event);
    void HandleReJoin(const QN::CEvent& event, uint32_t connection);
    void HandleRestart(const QN::CEvent& event);
    // The game is starting or running: slots of users who left keep their GUIDs.
    bool InGame() const { return m_state == StateGameStarting || m_state == StateGameStarted; }
    bool IsHostInLobbyOrGame() const {
        return IsHost() && (m_state == StateSessionStarted || m_state == StateGameStarted);
    }
    bool IsQuitRequested() const override { return m_quitRequested; }
    void OnOutgoingReset(CTickPacket& packet) override;

    // Update's step of a reconnect; false ends Update with `answer`.
    bool AdvanceReconnect(bool& answer);
    // The rejoined and missing slots of the new host.
    bool IsSlotMissing(int32_t slot) const;
    void FinishWaitingOnClients();
    // The exchange starts again at the current net tick.
    void RestartExchange();
    // Why a rejoin is refused; null when its slot takes it.
    const char* RejoinRefusal(const CEventUserReJoinGame& rejoin, uint32_t address, int32_t& slot) const;

    // The host's watch over its connections (NetworkManagerConnections.cpp).
    // A client that ended the join handshake, and while a game starts or
    // runs holds a player slot.
    bool IsSessionPlayer(uint32_t address) const;
    // Once an update: new connections' arrival, those overdue dropped, the relay.
    void WatchConnections();
    // After a message of `sender`: dropped when it sent too much its state does not allow.
    void AfterMessage(uint32_t sender);
    // The library relays the frames of the session's players and of no one else.
    void SyncRelayed();
    void DropConnection(uint32_t address, const char* why);
    // Disconnects a user at once, from the online game too.
    void DisconnectUser(uint32_t address, const std::string& reason);
    // The user went: its watch, relay and faults are forgotten.
    void ForgetConnection(uint32_t address);
    void ForgetConnections();

    void RefreshPings(double clock);
    void AdaptNetSpeed();
    void AddUserLeftEvents();
    void AppendStartingNote(std::string& text, bool& noted) const;
    void AppendReconnectNote(std::string& text) const;
    void TakeStartUp();
    bool HandleStartGame(const QN::CEvent& event);
    std::string Text(const char* key) const { return m_environment.GetText(key); }

    INetworkSessionEnvironment& m_environment;
    const CNetworkConfigurationData& m_configuration;
    const CEventClassFilter m_filter;
    CNetworkStartUp m_startUp;
    EReconnectState m_reconnectState = ReconnectNone;
    double m_reconnectTime = 0.0;
    uint32_t m_newHostAddress[4] = {};
    uint32_t m_rejoinedSlots = 0;  // bit per slot taken back by a rejoin while the new host waits
    ENetworkMode m_mode = ModeNone;
    ENetworkState m_state = StateNone;
    bool m_majorError = false;
    double m_lastPingTime = 0.0;
    int32_t m_expectedUsers = 0;
    CSyncCheck m_sync;
    bool m_quitRequested = false;
    QN::IPostEvent* m_gameSink = nullptr;
    QN::IPostEvent* m_logicQuerySink = nullptr;
    CEventGameInformation m_gameInformation;
    CGUID m_localUserGuid;
    std::unique_ptr<INetworkHandler> m_handler;
    CFaultLog m_faults;
    std::map<uint32_t, double> m_arrivals;  // the host's connections and the clock when each came
    std::set<uint32_t> m_relayed;           // the connections the library relays
    std::set<uint32_t> m_dropped;           // disconnected, until the handler reports them gone
    CNetTickExchange m_exchange;
    CAccessInterfaceHandler m_access{this};
    std::string m_userListText;
    bool m_broadcastRunning = false;
    std::optional<uint32_t> m_removingUser;
    CManagerSessionTarget m_sessionTarget{*this, m_environment};
    CSessionEvents m_sessionEvents{m_sessionTarget, m_faults};
};

}  // namespace ENetworkX
