#pragma once

#include "net/vexlink/Lobby.h"
#include "online/ExtAlloc.h"
#include "online/GLClient.h"

#include <cstdint>
#include <set>

namespace ENetworkVexlink {

// A group (lobby or room) of the service as the client lists it; a group is
// the pair (group id, lobby server id).
struct CGroupRecord {
    int32_t groupId = 0;  // the top bit marks a room
    int32_t lobbyServerId = 0;
    int32_t parentId = 0;  // 0 at the top of the tree
    ExtAlloc::string name;
    ExtAlloc::string address1;
    ExtAlloc::string address2;
    ExtAlloc::string master;
    bool closed = false;
    bool ladder = false;
    int32_t addOnNumber = -1;
    bool compatible = false;
    int32_t value = 0;  // kept, not used
};

// A user heard of in the lobby. Names compare without regard to case. The
// add-on number, compatibility and ranks are what the user's own data block
// says: for display and filtering only.
struct CUserRecord {
    ExtAlloc::string name;
    int32_t lobbyId = 0;
    int32_t roomId = 0;
    int32_t lobbyServerId = 0;
    int32_t rank1on1 = 0;
    int32_t rank2on2 = 0;
    int32_t addOnNumber = -1;
    bool compatible = false;

    // The room when the user is in one, else the lobby.
    int32_t CurrentGroup() const { return roomId != 0 ? roomId : lobbyId; }
};

// The online session's client of the service: the target of every callback
// of the client library and the keeper of the session's log-in, lobby, match
// and chat state. Made and destroyed by the manager only (its blocks come from
// the library's hooks; a failed allocation answers null). Callbacks run
// inside the pumps of the manager's update. The kick of an account answers
// false until the client does it; the manager reads that as a failure.
//
// Log-in states: -1 error (final), 0 none, 1 connected to a router, 2 logging
// in to the router, 3 joining the wait module, 4 connecting to the wait
// module, 5 logged in. ConnectRouter and LogIn move 0 -> 1 -> 2; the replies
// of the service move 2 -> 3 -> 4 -> 5, and any failure to -1.
class CGameServiceClientClass : public clGLClient, public virtual ExtAlloc::OverrideAllocOperators {
public:
    using TextSet = std::set<ExtAlloc::string, std::less<ExtAlloc::string>, ExtAlloc::Allocator<ExtAlloc::string>>;

    struct CMatchResult {
        int32_t values[4] = {};
    };

    struct CChannel {
        int32_t groupId = 0;
        int32_t lobbyServerId = 0;
    };

    CGameServiceClientClass() = default;
    // Ends the chat.
    ~CGameServiceClientClass() override;

    // Tries the routers of "config.ini" (section "Servers", "RouterIP<n>" with
    // "RouterPort<n>", port 40000 when missing, n 0 to 99, missing hosts
    // skipped) in order; the first that connects makes the log-in state 1.
    // None: state -1 and false, and no script is told.
    virtual bool ConnectRouter();
    // Sends the router log-in with the stored account name and password:
    // state 2 and true, or state -1 and false when it could not be sent.
    virtual bool LogIn();
    // Checks the new account's data in the order name, password, personal
    // names, e-mail address, country (the first failure stops, its code stays
    // for GetLastInputCheckError) and sends the request; true when sent.
    bool CreateAccount(const char* name, const char* password, const char* name1, const char* name2,
                       const char* email, const char* country);
    // Likewise for a change of the logged-in account (no name to check).
    bool ModifyAccount(const char* password, const char* name1, const char* name2, const char* email,
                       const char* country);
    // Message of the day 0 (the service's) or 1 (the game's), as numbered in
    // "MPMenu_ApplicationCallback_VexlinkMOTD"; empty until the service sent
    // it and for any other index.
    const char* GetMessageOfTheDay(int32_t index) const;
    // Lobby (in Lobby.cpp). Connects to the lobby service: needs log-in state
    // 5 and lobby state 0; true when sent (lobby state 1).
    virtual bool StartLobby();
    // Enters the group at `index` (lobby state 2): a lobby -> 3, a room -> 6.
    bool EnterGroup(int32_t index);
    // Leaves the current group (from 2, 7, 8 or 13; 12 passes 13) -> 4.
    bool LeaveCurrentGroup();
    // Ends the connection to the current group's lobby server -> 4.
    bool Disconnect();
    // Sends the own user data block; false (and the lobby error) when not sent.
    bool SendOwnData();
    // Asks the ladder query for the own ranks of ladders 1 and 2.
    void RequestLadderRanks();
    // The critical lobby error: the menu is told, lobby state -1, group (-1, 0).
    void LobbyFailed(const char* detail);

    // -2 in lobby state -1 or 0 or when the current group is not listed, -1 at the top, else its index.
    int32_t GetIndexOfCurrentGroup() const;
    bool GetAccessibleSubGroups(ExtAlloc::vector<int32_t>& indices) const;
    bool GetCurrentUsers(ExtAlloc::vector<int32_t>& indices) const;
    int32_t GetGroupCount() const { return static_cast<int32_t>(m_groups.size()); }
    const char* GetGroupName(int32_t index) const;
    bool IsRoom(int32_t index) const;
    bool IsLadderGame(int32_t index) const;
    bool IsCompatibleGame(int32_t index) const;
    bool IsLocalUserGroupMaster(int32_t index) const;
    int32_t GetActiveGameCount() const;
    int32_t GetUserCount() const { return static_cast<int32_t>(m_users.size()); }
    const char* GetUserName(int32_t index) const;
    int32_t GetUserRank1on1(int32_t index) const;
    int32_t GetUserRank2on2(int32_t index) const;
    bool IsUserVersionCompatible(int32_t index) const;
    int32_t FindUser(const char* name) const;
    const ExtAlloc::vector<CGroupRecord>& GetGroups() const { return m_groups; }
    int32_t GetOwnRank(int32_t ladder) const { return ladder == 1 || ladder == 2 ? m_ownLadderRanks[ladder - 1] : 0; }
    // Removes the account from the current online game; true when the request went out.
    virtual bool KickPlayer(const char* name, const char* reason);

    // Rooms and games (in Room.cpp). A request that could not be sent ends in
    // the lobby error, except for FinishGame.
    // Creates a room in the current lobby (lobby state 2 -> 5).
    bool CreateRoom(bool ladder);
    // The master closes the current room (7 -> 8); false for anyone else.
    bool CloseRoom();
    // The room's address 1, or 2 for kind 2, as four numbers; false when the
    // index is no room (the numbers 0).
    bool GetRoomHostAddress(int32_t index, int32_t kind, int32_t (&address)[4]) const;
    // Starts the current room's game (7 -> 9).
    bool StartGame();
    // The started game is over (12 -> 13).
    bool FinishGame();
    bool IsInLobby() const { return m_lobbyState == LobbyStateInLobby; }
    bool IsInRoom() const { return m_lobbyState == LobbyStateInRoom; }
    bool IsCreatingRoom() const { return m_lobbyState == LobbyStateCreatingRoom; }
    bool IsJoiningRoom() const { return m_lobbyState == LobbyStateJoiningRoom; }
    bool IsGameStarted() const { return m_lobbyState == LobbyStateGameStarted; }
    const ExtAlloc::string& GetRoomName() const { return m_roomName; }

    // Matches (in Match.cpp): the match states 0 to 8 of Match.h.
    // Kind 0, 1 or 2 becomes the match state, in match state 0, 1 or 2 only.
    bool SetInitialMatchInfo(int32_t kind, int32_t value);
    bool StartMatch();
    // Sets a player's results; after the last match player's, sends them.
    bool SetSingleResult(const char* name, int32_t a, int32_t b);
    bool EndPlayerMatch(bool sendResults);
    bool ExitMatch();
    bool AbortMatch();
    bool FinishMatch();
    // Shows the submitted results in the menu, then forgets them.
    void OutputFinalResult();
    bool IsMatch() const { return m_matchState > 0; }
    int32_t GetMatchPlayerCount() const { return static_cast<int32_t>(m_matchPlayers.size()); }
    const ExtAlloc::map<ExtAlloc::string, CMatchResult>& GetMatchResults() const { return m_matchResults; }
    const ExtAlloc::string& GetMatchResultText() const { return m_matchResultText; }

    // Chat (in Chat.cpp). Connects the chat to the first reachable chat server
    // of "config.ini" and asks for the own chat identity: chat state 1; false
    // (and the chat error) when none can be reached.
    bool ConnectChat();
    // Quits the chat and ends the chat object: chat state 0.
    void DisconnectChat();
    // The frame's chat work: the library's engine, the registration once the
    // own identity is known, queued private messages whose recipient's
    // identity came, and the one channel that follows the current lobby.
    void UpdateChat();
    // Sends the text to the joined channel and shows it (nothing without a
    // channel). A text holding CR or LF is not sent: the refusal is shown instead.
    void SendToChannel(const char* text);
    // Queues a private message and asks for the recipient's chat identity; a
    // text holding CR or LF is refused as by SendToChannel.
    void QueuePrivateMessage(const char* text, const char* name);
    // A channel is joined and no join, part or connection failed (a
    // connection the library dropped counts until the next ConnectChat).
    bool CanSend() const;
    bool IsJoinedChannel(int32_t groupId, int32_t lobbyServerId) const;
    // Hands the chat line to the menu's and the game's scripts.
    void ShowChatLine(const char* sender, const char* text, bool isPrivate);
    int32_t GetChatState() const { return m_chatState; }

    // -1 error, 0 none, 1 connected to a router ... 5 logged in.
    int32_t GetLogInState() const { return m_logInState; }
    void SetLogInState(int32_t state) { m_logInState = state; }
    // -1 error, 0 none, 1 starting ... 12 game started, 13 game finished.
    int32_t GetLobbyState() const { return m_lobbyState; }
    int32_t GetMatchState() const { return m_matchState; }
    int32_t GetCurrentGroupId() const { return m_currentGroupId; }
    int32_t GetCurrentLobbyServerId() const { return m_currentLobbyServerId; }
    const ExtAlloc::vector<CUserRecord>& GetUsers() const { return m_users; }

    // clLoginCallbacks
    void OnPlayerInfo(int32_t result, const char* name, const char* text2, const char* text3, const char* text4,
                      const char* text5, const char* text0, const char* text6, int32_t error) override;
    void OnJoinWaitModule(int32_t result, const char* address, uint32_t port, int32_t error) override;
    void OnLogin(int32_t result, int32_t error) override;
    void OnLoginWaitModule(int32_t result, int32_t error) override;
    void OnSystemPage(int32_t, const char*) override {}
    void OnRouterDisconnected() override {}
    void OnNewUserRequest(int32_t result, int32_t error) override;
    void OnModifyUser(int32_t result, int32_t error) override;
    void OnMessageOfTheDay(int32_t result, const char* text0, const char* text1, int32_t error) override;

    // clFriendsCallbacks: the game uses no friends list.
    void OnFriends0(uint32_t, uint32_t) override {}
    void OnFriends1(uint32_t, uint32_t, uint32_t) override {}
    void OnFriends2(uint32_t, uint32_t, uint32_t) override {}
    void OnFriends3(uint32_t, uint32_t) override {}
    void OnFriends4(uint32_t, uint32_t) override {}
    void OnFriends5(uint32_t) override {}
    void OnFriends6(uint32_t) override {}
    void OnFriends7(uint32_t, uint32_t, uint32_t) override {}
    void OnFriends8(uint32_t, uint32_t, uint32_t) override {}
    void OnFriends9(uint32_t, uint32_t, uint32_t) override {}
    void OnFriends10(uint32_t, uint32_t, uint32_t) override {}
    void OnFriends11(uint32_t, uint32_t) override {}
    void OnFriends12(uint32_t, uint32_t) override {}
    void OnFriends13(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void OnFriends14(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void OnFriends15(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {}

    // clLobbyCallbacks
    void OnLobbyLogin(int32_t result, int32_t error) override;
    void OnLobbyMessage18(int32_t origin) override;
    void OnLobbyDisconnected() override;
    void OnRoomCreate(int32_t result, int32_t error, const char* text, int32_t group, int32_t server) override;
    void OnLobbyJoin(int32_t result, int32_t error, const char* text, int32_t group, int32_t origin) override;
    void OnRoomJoin(int32_t result, int32_t error, const char* text, int32_t group, int32_t origin) override;
    void OnSubGroupInfo(int32_t form, const char* name, int32_t group, int32_t server, int32_t parent, int32_t flags,
                        int32_t value6, const char* master, const char* text8, const char* game, const char* text16,
                        const char* text17, const uint8_t* data, uint32_t length, int32_t value12, int32_t value13,
                        int32_t value14, int32_t value15, const char* address1, const char* address2,
                        int32_t value11) override;
    void OnSubGroupBasicInfo(int32_t form, const char* name, int32_t group, int32_t server, int32_t parent,
                             int32_t flags, int32_t value6, const char* master, const char* text8, const char* game,
                             const uint8_t* data, uint32_t length, int32_t value12, int32_t value13,
                             int32_t value11) override;
    void OnGroupInfo(int32_t form, const char* name, int32_t group, int32_t server, int32_t parent, int32_t flags,
                     int32_t value6, const char* master, const char* text8, const char* game, const char* text16,
                     const char* text17, const uint8_t* data, uint32_t length, int32_t value12, int32_t value13,
                     int32_t value14, int32_t value15, const char* address1, const char* address2,
                     int32_t value11) override;
    void OnGroupBasicInfo(int32_t form, const char* name, int32_t group, int32_t server, int32_t parent,
                          int32_t flags, int32_t value6, const char* master, const char* text8, const char* game,
                          const uint8_t* data, uint32_t length, int32_t value12, int32_t value13,
                          int32_t value11) override;
    void OnGroupInfoGet(int32_t, int32_t, int32_t) override {}
    void OnGroupRemove(int32_t group, int32_t origin) override;
    void OnMemberGroupJoin(const char* name, bool flag, const int32_t* groups, int32_t groupCount, int32_t origin,
                           const char* text1, const char* text2, int32_t value6, const uint8_t* data, uint32_t length,
                           int32_t joined, int32_t value7) override;
    void OnMemberGroupLeave(const char* name, int32_t group, int32_t origin) override;
    void OnMatchStart(int32_t, int32_t, int32_t, int32_t) override {}
    void OnMasterNew(int32_t, int32_t, const char*, int32_t, int32_t) override {}
    void OnMasterChange(int32_t group, int32_t origin, const char* master, const char* address1,
                        const char* address2) override;
    void OnMatchFinish(int32_t, int32_t, int32_t, int32_t) override {}
    void OnLobbyMessage61(int32_t, int32_t, const char*) override {}
    void OnPlayerKick(int32_t, int32_t, const char*, int32_t, int32_t) override {}
    void OnParentGroupIdGet(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void OnLobbyMessage46(int32_t, int32_t, const uint8_t*, uint32_t, int32_t, int32_t) override {}
    void OnGroupLeave(int32_t result, int32_t error, int32_t value, int32_t origin) override;
    void OnGroupConfigUpdate(int32_t group, int32_t origin, int32_t value) override;
    void OnMatchStarted(int32_t group, int32_t origin, int32_t matchId) override;
    void OnUpdateGroupSettings(int32_t, int32_t, int32_t, int32_t) override {}
    void OnMatchResults(int32_t, int32_t, int32_t) override {}
    void OnUpdatePing(int32_t, int32_t, const char*, int32_t) override {}
    void OnGameStart(int32_t result, int32_t error, int32_t value, int32_t origin) override;
    void OnGameReady(int32_t result, int32_t error, int32_t value, int32_t origin) override;
    void OnGameStarted(int32_t group, int32_t origin, const uint8_t* data, uint32_t length, const char* text1,
                       const char* text2, int32_t port) override;
    void OnGmMembersList(int32_t, int32_t, const char*, bool) override {}
    void OnGameUpdateInfo(int32_t, int32_t, int32_t, int32_t) override {}
    void OnPlayerBan(int32_t, int32_t, int32_t, int32_t, const char*) override {}
    void OnPlayerUnban(int32_t, int32_t, int32_t, int32_t, const char*) override {}
    void OnPlayerBannedList(int32_t, int32_t, const char*) override {}
    void OnLobbyMessage63(int32_t, int32_t, const char*) override {}
    void OnMatchReady(int32_t, int32_t) override {}
    void OnWakeUp(int32_t origin) override;
    void OnSendBinaryData(int32_t, int32_t) override {}
    void OnBinaryData(const char* name, const uint8_t* data, uint32_t length) override;
    void OnPlayerGroupGet(const char*, int32_t, int32_t) override {}
    void OnPlayerUpdateStatus(const char* name, int32_t status) override;
    void OnScoreSubmission(int32_t a, int32_t result, int32_t error, const clScoreRecord* records,
                           int32_t count) override;

    // clPersistentCallbacks: the game keeps no persistent data.
    void OnPersistentConnect(int32_t, int32_t) override {}
    void OnPersistentDisconnect() override {}
    void OnPersistentDataReply(int32_t, int32_t, int32_t, const uint8_t*, uint32_t) override {}
    void OnPersistentReply(int32_t, int32_t, int32_t) override {}

    // clLadderQueryCallbacks
    void OnLadderQueryResult(int32_t result, int32_t error, int32_t request) override;

    // Group list (a null text is not given; see Lobby.cpp).
    void AddOrUpdateGroup(int32_t id, int32_t server, int32_t parent, const char* name, const char* address1,
                          const char* address2, const char* master, bool closed, bool ladder, int32_t addOnNumber,
                          bool compatible, int32_t value);
    bool UpdateGroup(int32_t id, int32_t server, const char* name, const char* address1, const char* address2,
                     const char* master, int32_t value);
    void SetGroupClosed(int32_t id, int32_t server, bool closed);
    void RemoveGroup(int32_t id, int32_t server);
    void RemoveGroupsOfServer(int32_t server);
    void RemoveRooms();
    void ClearGroups() { m_groups.clear(); }
    bool FindRoomParent(int32_t id, int32_t server, int32_t& parent) const;
    // User list.
    void AddOrUpdateUser(const char* name, int32_t lobbyId, int32_t roomId, int32_t server, int32_t addOnNumber,
                         bool compatible, int32_t rank1, int32_t rank2);
    void RemoveUser(const char* name);
    void ClearUsers() { m_users.clear(); }

protected:
    // One attempt at a router (or the wait module); tests put routers of their own here.
    virtual bool TryRouter(const char* host, uint16_t port) { return ConnectToRouter(host, port); }
    // The match part of a new master: this client takes over the starter's part.
    void OnMatchMasterChange(const char* master);

    int32_t m_logInState = 0;
    int32_t m_lobbyState = 0;
    int32_t m_matchState = 0;
    int32_t m_matchValue = 0;
    TextSet m_matchPlayers;
    TextSet m_playersWithResult;  // lower case
    ExtAlloc::map<ExtAlloc::string, CMatchResult> m_matchResults;
    ExtAlloc::string m_matchResultText;
    int32_t m_currentGroupId = -1;
    int32_t m_currentLobbyServerId = 0;
    ExtAlloc::vector<CGroupRecord> m_groups;  // sorted by name, byte order, stable
    ExtAlloc::vector<CUserRecord> m_users;    // in arrival order
    ExtAlloc::string m_roomName;
    ExtAlloc::map<ExtAlloc::string, ExtAlloc::string> m_chatIdentities;
    ExtAlloc::list<std::pair<ExtAlloc::string, ExtAlloc::string>> m_queuedPrivateMessages;
    int32_t m_chatState = 0;
    bool m_ownChatIdentityKnown = false;
    ExtAlloc::string m_ownChatNick;
    CChannel m_joinedChannel;
    bool m_chatError = false;
    ExtAlloc::string m_messageOfTheDay[2];
    int32_t m_pendingLadderRequests[2] = {};  // 0 when none
    void SendQueuedPrivateMessages();
    void FollowCurrentGroup();
    // The library's engine; a connection it drops is logged with the reason and sets the chat error.
    void PollChat();
    // Shows the refusal of a text holding a line break to its sender.
    void RefuseLineBreak();
    // The local static-data checksum, computed once when first needed.
    int32_t LocalChecksum();
    bool m_checksumKnown = false;
    int32_t m_localChecksum = 0;
    int32_t m_ownLadderRanks[2] = {};
};

}  // namespace ENetworkVexlink
