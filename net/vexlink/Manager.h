#pragma once

#include <cstdint>
#include <string>

namespace ENetworkVexlink {

class CGameServiceClientClass;

// The online session: one manager, made and destroyed on the scripts'
// request, with a coarse state, the service client and "config.ini" open
// through the client library's configuration reader. States:
//   -1 error (any failed step, a lost connection, a failed log-in)
//    0 none (during construction only)
//    1 ready, 2 connected to a router, 3 logging in, 4 logged in, 5 lobby started.
// A step in the wrong state is an error; the scripts recover by destroying and
// making the manager. Updated once a frame; every callback of the session runs
// inside that update. While the manager is busy in its update or in
// OnConnectionLost, DestroyManager only marks it, and the next update destroys it.
class CManager {
public:
    static constexpr int32_t StateError = -1;
    static constexpr int32_t StateNone = 0;
    static constexpr int32_t StateReady = 1;
    static constexpr int32_t StateConnected = 2;
    static constexpr int32_t StateLoggingIn = 3;
    static constexpr int32_t StateLoggedIn = 4;
    static constexpr int32_t StateLobbyStarted = 5;
    // Budgets of each client-library pump, in milliseconds.
    static constexpr int32_t PumpReceiveBudget = 500;
    static constexpr int32_t PumpDispatchBudget = 800;

    CManager();
    ~CManager();
    CManager(const CManager&) = delete;
    CManager& operator=(const CManager&) = delete;

    // The frame's work: a marked manager is destroyed (and nothing else is
    // done); otherwise the client's pumps run, and while logging in the state
    // follows the client's log-in. True.
    bool Update();
    // Marks the manager for destruction by the next update.
    void DestroySoon() { m_destroySoon = true; }

    // Ready -> connected to a router; false and state -1 otherwise.
    bool LogInConnect();
    // Connected -> logging in; false and state -1 otherwise.
    bool LogInStart();
    // Logged in -> lobby started; false and state -1 otherwise.
    bool LobbyStart();
    void SetError() { m_state = StateError; }
    // The service connection ended: tells the menu's and the game's scripts
    // ("...ApplicationCallback_LostVexlinkConnection") and sets state -1.
    void OnConnectionLost();
    // Account creation and change: the checks run even without a client (their
    // code stays for GetLastInputCheckError); true when the request was sent.
    bool CreateAccount(const char* name, const char* password, const char* name1, const char* name2,
                       const char* email, const char* country);
    bool ModifyAccount(const char* password, const char* name1, const char* name2, const char* email,
                       const char* country);
    // Message of the day 0 or 1; empty without a client.
    const char* GetMessageOfTheDay(int32_t index) const;
    // Removes the account from the online game; false without a client.
    bool KickPlayer(const char* name, const char* reason);
    // The state text while the debug text is on, else empty.
    void GetStateText(std::string& text) const;
    void ToggleDebugText() { m_debugText = !m_debugText; }

    int32_t GetState() const { return m_state; }
    // The client, or null when it could not be made.
    CGameServiceClientClass* GetClient() const { return m_client; }
    bool IsBusy() const { return m_busy > 0; }

private:
    friend class CBusyScope;

    bool m_destroySoon = false;
    int32_t m_state = StateNone;
    bool m_configOpen = false;
    CGameServiceClientClass* m_client = nullptr;
    bool m_debugText = false;
    int m_busy = 0;
};

// Makes the manager when none exists.
void CreateManager();
// Destroys the manager; while it is busy, marks it for the next update instead.
void DestroyManager();
CManager* GetManager();
bool DoesManagerExist();

// Makes the manager's client; tests put a client of their own in its place
// (null restores the service client). A factory answers null when out of memory.
using ClientFactory = CGameServiceClientClass* (*)();
void SetClientFactory(ClientFactory factory);

// The message of a lost connection when the GUI has no texts.
extern const char* const LostConnectionFallbackText;

}  // namespace ENetworkVexlink
