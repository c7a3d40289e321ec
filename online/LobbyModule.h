#pragma once

#include "online/ExtAlloc.h"

#include <cstdint>

class CConnection;
class CCurMessage;
class CLobbySrvConnectionList;
class CMsgQueue;
class clDataList;
class clLobbyCallbacks;
class clSecondsClock;

// Keeps the player in the service's lobbies: logs in to the lobby system
// through the router, reaches the lobby servers through its server list,
// sends the lobby requests and turns the queued lobby replies and notices
// into calls of the lobby callbacks. Every request and reply travels as
// message 209: [lobby message id, list].
//
// Until the game sets a target, the module reports to the library's default
// object, which it owns; a target of the game is never destroyed here.
class CLobbyModule : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr int32_t kServerJoin = 3;
    static constexpr int32_t kLobbyLogin = 21;
    static constexpr int32_t kServerRemoved = 19;
    static constexpr int32_t kLobbyEnded = 43;
    static constexpr uint8_t kServerLogin = 210;
    static constexpr uint32_t kFilterSize = 1024;
    // Longest text without a limit of its own (longer ones drop the message).
    static constexpr uint32_t kMaxText = 512;

    explicit CLobbyModule(clLobbyCallbacks* defaultTarget);
    CLobbyModule(const CLobbyModule&) = delete;
    CLobbyModule& operator=(const CLobbyModule&) = delete;
    virtual ~CLobbyModule();

    bool Prepare(CConnection* router, CMsgQueue* queue, const char* user, const char* address, const char* netmask);
    void Reset();
    bool Connect(const char* games, uint8_t option8, uint32_t option32);
    // Drops server S as lost; false without a server list.
    bool ServerDisconnect(int32_t server);
    void RouterLost();

    void SetCallbacks(clLobbyCallbacks* target);
    void SetClock(clSecondsClock* clock) { m_clock = clock; }
    CLobbySrvConnectionList* Servers() const { return m_servers; }
    bool Connected() const { return m_connected; }

    // The game-name filter: tokens of the text; empty accepts every name.
    void SetGameFilter(const char* games);
    bool GamePasses(const char* game) const;
    size_t FilterCount() const { return m_filter.size(); }

    // The requests that carry the group alone, by their message numbers.
    enum class EGroupRequest : int32_t {
        GroupLeave = 8,
        GameStart = 15,
        GameConnected = 34,
        GameFinished = 35,
        PlayerMatchStarted = 44,
        MatchFinish = 45,
        PlayerMatchFinished = 70,
    };
    // The requests that carry the group and one number.
    enum class EGroupNumberRequest : int32_t {
        GroupInfoGet = 9,
        MatchStart = 17,
    };

    // Requests: false without a server list or when the list refuses.
    bool SendGroupRequest(EGroupRequest request, int32_t group, int32_t server);
    bool SendGroupRequest(EGroupNumberRequest request, int32_t group, int32_t server, int32_t number);
    bool Join(int32_t group, int32_t server, const char* text, int32_t value);
    bool RoomJoin(int32_t group, int32_t server, const char* text1, int32_t flag, const char* text2, int32_t value);
    bool CreateRoom(int32_t group, int32_t server, const char* name, const char* text1, int32_t a, int32_t b,
                    int32_t c, const void* data1, int32_t length1, const void* data2, int32_t length2,
                    const char* text2, const char* text3, const char* text4);
    bool PlayerKick(int32_t group, int32_t server, const char* text1, const char* text2);
    bool UpdateGroupSettings(int32_t group, int32_t server, int8_t b1, int8_t b2, int8_t b3, int32_t num1,
                             int32_t num2, const char* text, const void* data1, int32_t length1, const void* data2,
                             int32_t length2);
    bool MatchResults(int32_t group, int32_t server, const clDataList& results);
    bool GameReady(int32_t group, int32_t server, const void* data, int32_t length, const char* address,
                   int32_t port);
    bool SendBinaryData(const void* data, int32_t length);

    // Run by the core as soon as these are queued.
    bool HandleServerJoin();
    bool HandleServerRemoved();
    bool HandleServerLogin();

    // Hands the first queued reply of `id` to its handler; false when none
    // takes it (the caller then drops it).
    bool Dispatch(uint16_t id);
    // The watchdog's part: when the server list reports the lobby over.
    void CheckServers();

private:
    bool Send(int32_t group, int32_t server, int32_t lobbyId, const clDataList& list);
    bool TakeReply(uint16_t id);
    void DropReply();
    // The lobby's end when no server and no local message remain.
    void EndIfOver();

    struct Result;
    bool ParseResult(uint16_t id, Result& result);
    bool HandleValueResult(uint16_t id, void (clLobbyCallbacks::*callback)(int32_t, int32_t, int32_t, int32_t));
    bool HandleTextValueResult(uint16_t id,
                               void (clLobbyCallbacks::*callback)(int32_t, int32_t, const char*, int32_t, int32_t));
    bool HandleValueTextResult(uint16_t id,
                               void (clLobbyCallbacks::*callback)(int32_t, int32_t, int32_t, int32_t, const char*));
    bool HandleJoin(uint16_t id, void (clLobbyCallbacks::*callback)(int32_t, int32_t, const char*, int32_t, int32_t));
    bool HandleValueTextNotice(uint16_t id, void (clLobbyCallbacks::*callback)(int32_t, int32_t, const char*));
    bool HandleGroupValueNotice(uint16_t id, void (clLobbyCallbacks::*callback)(int32_t, int32_t, int32_t));
    bool HandleLobbyLogin();
    bool HandleMessage18();
    bool HandleLobbyEnded();
    bool HandleRoomCreate();
    bool HandleGroupNew();
    bool HandleGroupInfo();
    bool HandleGroupInfoGet();
    bool HandleGroupRemove();
    bool HandleMemberGroupJoin();
    bool HandleMemberGroupLeave();
    bool HandleMasterChange();
    bool HandleParentGroupIdGet();
    bool HandleMessage46();
    bool HandleMatchResults();
    bool HandleUpdatePing();
    bool HandleGameStarted();
    bool HandleGmMembersList();
    bool HandlePlayerBannedList();
    bool HandleMatchReady();
    bool HandleWakeUp();
    bool HandleSendBinaryData();
    bool HandleBinaryData();
    bool HandlePlayerGroupGet();
    bool HandlePlayerUpdateStatus();
    bool HandleScoreSubmission();
    // The payload of the current notice (element 1); checks element 0 when asked.
    clDataList* NoticePayload(uint16_t id, bool checkId) const;
    // Takes the first queued notice of `id` and answers its payload; null when
    // none is queued or it has no payload.
    const clDataList* TakeNotice(uint16_t id, bool checkId);
    // A group record: registered with its server, then reported.
    bool ReportGroup(const clDataList& record, bool own, bool filtered);
    bool ReportMember(int32_t group, const clDataList& record);

    CCurMessage* m_current = nullptr;
    CConnection* m_router = nullptr;
    CMsgQueue* m_queue = nullptr;
    CLobbySrvConnectionList* m_servers = nullptr;
    clLobbyCallbacks* m_target;
    bool m_targetIsDefault;
    bool m_connected = false;
    uint8_t m_option8 = 1;
    uint32_t m_option32 = 0;
    ExtAlloc::vector<ExtAlloc::string> m_filter;
    clSecondsClock* m_clock = nullptr;
};
