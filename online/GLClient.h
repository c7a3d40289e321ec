#pragma once

#include "online/LobbyCallbacks.h"
#include "online/LoginCallbacks.h"

#include <cstdint>

class CClientCore;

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
    bool PersistentEngine(int32_t receiveBudget, int32_t dispatchBudget);
    bool LadderRequestCreate(const char* game, int32_t start, int32_t kind);

    // The core behind the facade (null when it could not be allocated).
    CClientCore* Core() const { return m_core; }

private:
    CClientCore* m_core;
};
