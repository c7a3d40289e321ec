#pragma once

#include "online/LobbyCallbacks.h"
#include "online/LoginCallbacks.h"

#include <cstdint>

class CClientCore;
class CLobbyModule;

// The client library's face towards the game. The game derives one class
// from it, implements the callbacks, calls the operations to send requests
// and the three pumps once a frame (budgets 500 and 800 ms); every answer of
// the service comes back as a callback from inside a pump. All work is the
// client core's; this object is the target of every callback.
class clGLClient : public clLoginCallbacks,
                   public clFriendsCallbacks,
                   public clLobbyCallbacks,
                   public clPersistentCallbacks,
                   public clLadderQueryCallbacks {
public:
    clGLClient();
    clGLClient(const clGLClient&) = delete;
    clGLClient& operator=(const clGLClient&) = delete;
    ~clGLClient() override;

    bool LoginEngine(int32_t receiveBudget, int32_t dispatchBudget);
    bool ConnectToRouter(const char* host, uint16_t port);
    bool LoginRouter(const char* user, const char* password, const char* version, int32_t flag);
    bool LoginWaitModule(const char* user);
    bool JoinWaitModule();
    bool RequestPlayerInfo(const char* player);
    bool ModifyAccount(const char* password, const char* name1, const char* name2, const char* email,
                       const char* country);
    bool CreateAccount(const char* version, const char* user, const char* password, const char* name1,
                       const char* name2, const char* email, const char* country);
    bool RequestMOTD(const char* language);
    bool LobbyEngine(int32_t receiveBudget, int32_t dispatchBudget);
    bool LobbyConnect(const char* games, int32_t flag, int32_t value);
    bool LobbyConnectionCommand(int32_t server);
    bool LobbyCreateRoom(int32_t group, int32_t server, const char* name, const char* text1, int32_t a, int32_t b,
                         int32_t c, const void* data1, int32_t length1, const void* data2, int32_t length2,
                         const char* text2, const char* text3, const char* text4);
    bool LobbyJoin(int32_t group, int32_t server, const char* text, int32_t value);
    bool LobbyRoomJoin(int32_t group, int32_t server, const char* text1, int32_t flag, const char* text2,
                       int32_t value);
    bool LobbyGroupLeave(int32_t group, int32_t server);
    bool LobbyGroupInfoGet(int32_t group, int32_t server, int32_t value);
    bool LobbyMatchStart(int32_t group, int32_t server, int32_t value);
    bool LobbyMatchFinish(int32_t group, int32_t server);
    bool MatchResultsCreate(uint32_t matchId);
    bool MatchResultsSetPlayer(const char* name, uint32_t key, uint32_t value);
    bool MatchResultsSend(int32_t group, int32_t server);
    bool MatchResultsDelete();
    bool LobbyPlayerMatchStarted(int32_t group, int32_t server);
    bool LobbyPlayerMatchFinished(int32_t group, int32_t server);
    bool LobbyUpdateGroupSettings(int32_t group, int32_t server, int8_t b1, int8_t b2, int8_t b3, int32_t num1,
                                  int32_t num2, const char* text, const void* data1, int32_t length1,
                                  const void* data2, int32_t length2);
    bool LobbyPlayerKick(int32_t group, int32_t server, const char* text1, const char* text2);
    // A null address sends the local one.
    bool LobbyGameReady(int32_t group, int32_t server, const void* data, int32_t length, int32_t port,
                        const char* address);
    bool LobbyGameFinished(int32_t group, int32_t server);
    bool LobbyGameConnected(int32_t group, int32_t server);
    bool LobbyGameStart(int32_t group, int32_t server);
    bool LobbySendBinaryData(const void* data, int32_t length);
    bool PersistentEngine(int32_t receiveBudget, int32_t dispatchBudget);
    // Ladder requests: one pending request, filled and sent; the results of
    // each answered request are read by its id until released.
    uint32_t LadderRequestSend();
    bool LadderRequestCreate(const char* game, int32_t value, int32_t ladder);
    bool LadderRequestAddPlayers(const char* const* names, int32_t count);
    bool LadderResultSelectRow(uint32_t request, uint32_t row);
    bool LadderResultGetLong(uint32_t request, const char* field, int32_t& number);
    // `buffer` holds 129 bytes.
    bool LadderResultGetString(uint32_t request, const char* field, char* buffer);
    bool LadderResultRelease(uint32_t request);

    // The core behind the facade (null when it could not be allocated).
    CClientCore* Core() const { return m_core; }

private:
    CLobbyModule* Lobby() const;

    CClientCore* m_core;
};
