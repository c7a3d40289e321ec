#pragma once

#include "online/ExtAlloc.h"

#include <cstdint>

class CConnection;
class CCurMessage;
class CMsgQueue;
class clDataList;
class clFriendsCallbacks;
class clLoginCallbacks;

// Speaks to the service's router for the account and the log-in: sends the
// requests and turns the router's replies, taken from the log-in queue, into
// calls of the log-in callbacks. It keeps no log-in state; the caller drives
// the sequence through the callbacks. The friends module is an object of the
// same class that only holds the friends callbacks.
//
// Until the game sets a target, the module reports to the library's default
// object, which it owns; a target of the game is never destroyed here.
class CLoginModule : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr uint8_t kNewUserRequest = 1;
    static constexpr uint8_t kPlayerInfo = 19;
    static constexpr uint8_t kLoginWaitModule = 77;
    static constexpr uint8_t kJoinWaitModule = 93;
    static constexpr uint8_t kModifyUser = 98;
    static constexpr uint8_t kLogin = 102;
    static constexpr uint8_t kSystemPage = 181;
    static constexpr uint8_t kMessageOfTheDay = 222;
    static constexpr uint8_t kRouterDestination = 1;
    // Longest text a reply may carry (longer ones drop the reply), and the host.
    static constexpr uint32_t kMaxText = 512;
    static constexpr uint32_t kMaxHost = 131;

    // Takes the default targets over (either may be null).
    CLoginModule(clLoginCallbacks* defaultLogin, clFriendsCallbacks* defaultFriends);
    CLoginModule(const CLoginModule&) = delete;
    CLoginModule& operator=(const CLoginModule&) = delete;
    virtual ~CLoginModule();

    // Only when no connection is attached yet.
    bool Attach(CConnection* connection, CMsgQueue* queue);
    void Detach();
    CConnection* Connection() const { return m_connection; }

    // The game's targets; the default object is destroyed the first time.
    void SetLoginCallbacks(clLoginCallbacks* target);
    void SetFriendsCallbacks(clFriendsCallbacks* target);
    clLoginCallbacks* LoginCallbacks() const { return m_login; }

    // Connects the attached connection to host and port as the router, then
    // runs the key exchange.
    bool Connect(const char* host, uint16_t port);

    // Requests: false without a connection; an encrypted request also when
    // the connection refuses it (before the key exchange nothing is sent).
    bool CreateAccount(const char* version, const char* user, const char* password, const char* name1,
                       const char* name2, const char* email, const char* country);
    bool RequestPlayerInfo(const char* player);
    bool LoginWaitModule(const char* user);
    bool JoinWaitModule();
    bool ModifyAccount(const char* password, const char* name1, const char* name2, const char* email,
                       const char* country);
    bool LoginRouter(const char* user, const char* password, const char* version, int32_t flag);
    bool RequestMOTD(const char* language);

    // Reply handlers: each takes the first reply of its id from the queue,
    // and calls its callback when the reply parses; false otherwise.
    bool HandlePlayerInfo();
    bool HandleJoinWaitModule();
    bool HandleLogin();
    bool HandleLoginWaitModule();
    bool HandleSystemPage();
    bool HandleNewUserRequest();
    bool HandleModifyUser();
    bool HandleMessageOfTheDay();
    // Drops the current reply and reports the lost router connection.
    void ConnectionLost();

private:
    bool SendPlain(uint8_t id, const clDataList& list);
    bool SendEncrypted(uint8_t id, const clDataList& list);
    // Makes the first reply of `id` the current one; false when none.
    bool TakeReply(uint8_t id);
    // Checks the current reply as the result of request `id`; the data list
    // of a success (null with a failure).
    bool ParseResult(uint8_t id, int32_t& result, int32_t& error, clDataList*& data) const;
    bool HandleResult(uint8_t id, void (clLoginCallbacks::*callback)(int32_t, int32_t));

    CCurMessage* m_current = nullptr;
    CConnection* m_connection = nullptr;
    CMsgQueue* m_queue = nullptr;
    clLoginCallbacks* m_login;
    clFriendsCallbacks* m_friends;
    bool m_loginIsDefault;
    bool m_friendsIsDefault;
};
