/*
 * Defines the calls through which the log-in module tells the game what the router answered.
 * CLoginModule holds a pointer to each interface, parses a queued reply and makes the matching
 * log-in call before its handler returns, so the code behind a callback runs on the thread that
 * called the handler. clLoginCB forwards to function pointers that can be filled in one at a time,
 * while clFriendsCB swallows its calls. They can serve as the module's owned defaults until the
 * game passes targets of its own.
 */
#pragma once

#include "online/ExtAlloc.h"

#include <cstdint>

// What the router's log-in replies report to the game. `result` is the
// reply's message id (38 success, 39 failure) and `error` the failure's code
// (0 with success). Texts live only during the call.
class clLoginCallbacks {
public:
    // The parameter order differs from the order in the reply: the element at position 0 of its
    // data arrives as text0, after text5. CLoginModule::HandlePlayerInfo passes seven empty
    // strings with a failure, and makes no call for a success in which one of the texts cannot be
    // read.
    virtual void OnPlayerInfo(int32_t result, const char* text1, const char* text2, const char* text3,
                              const char* text4, const char* text5, const char* text0, const char* text6,
                              int32_t error) = 0;
    // With a failure the address is empty and the port 0, so check result before using them. The
    // port is the full 32-bit word of the reply, while CLoginModule::Connect takes 16 bits.
    virtual void OnJoinWaitModule(int32_t result, const char* address, uint32_t port, int32_t error) = 0;
    // Also called for a success reply whose data cannot be read, since only the outcome is passed
    // on.
    virtual void OnLogin(int32_t result, int32_t error) = 0;
    virtual void OnLoginWaitModule(int32_t result, int32_t error) = 0;
    // The value is a signed 32-bit word carried by the page, not a result: a system page is a
    // message of its own rather than the answer to a request.
    virtual void OnSystemPage(int32_t value, const char* text) = 0;
    // Comes from CLoginModule::ConnectionLost and not from a queued reply, so there is no result
    // or code to pass.
    virtual void OnRouterDisconnected() = 0;
    virtual void OnNewUserRequest(int32_t result, int32_t error) = 0;
    virtual void OnModifyUser(int32_t result, int32_t error) = 0;
    // Both texts are empty strings with a failure, not null.
    virtual void OnMessageOfTheDay(int32_t result, const char* text0, const char* text1, int32_t error) = 0;
    // Virtual because CLoginModule deletes its default target through a pointer to this interface.
    virtual ~clLoginCallbacks() = default;
};

// The library's own log-in target: each operation calls its function pointer
// when one is set (all null after construction) and does nothing otherwise.
class clLoginCB : public clLoginCallbacks, public virtual clExtalloc_Override_Baseclass {
public:
    // These plain function pointers carry no context argument, so the receiver has to find its own
    // state. Each is tested at the time of the call, so it may be set or cleared between replies.
    void (*onPlayerInfo)(int32_t, const char*, const char*, const char*, const char*, const char*, const char*,
                         const char*, int32_t) = nullptr;
    void (*onJoinWaitModule)(int32_t, const char*, uint32_t, int32_t) = nullptr;
    void (*onLogin)(int32_t, int32_t) = nullptr;
    void (*onLoginWaitModule)(int32_t, int32_t) = nullptr;
    void (*onSystemPage)(int32_t, const char*) = nullptr;
    void (*onRouterDisconnected)() = nullptr;
    void (*onNewUserRequest)(int32_t, int32_t) = nullptr;
    void (*onModifyUser)(int32_t, int32_t) = nullptr;
    void (*onMessageOfTheDay)(int32_t, const char*, const char*, int32_t) = nullptr;

    void OnPlayerInfo(int32_t result, const char* text1, const char* text2, const char* text3, const char* text4,
                      const char* text5, const char* text0, const char* text6, int32_t error) override {
        // Keep the arguments in the pointer's order: seven of them are const char*, so a swap
        // would compile unnoticed.
        if (onPlayerInfo)
            onPlayerInfo(result, text1, text2, text3, text4, text5, text0, text6, error);
    }
    void OnJoinWaitModule(int32_t result, const char* address, uint32_t port, int32_t error) override {
        if (onJoinWaitModule)
            onJoinWaitModule(result, address, port, error);
    }
    void OnLogin(int32_t result, int32_t error) override {
        if (onLogin)
            onLogin(result, error);
    }
    void OnLoginWaitModule(int32_t result, int32_t error) override {
        if (onLoginWaitModule)
            onLoginWaitModule(result, error);
    }
    void OnSystemPage(int32_t value, const char* text) override {
        if (onSystemPage)
            onSystemPage(value, text);
    }
    void OnRouterDisconnected() override {
        if (onRouterDisconnected)
            onRouterDisconnected();
    }
    void OnNewUserRequest(int32_t result, int32_t error) override {
        if (onNewUserRequest)
            onNewUserRequest(result, error);
    }
    void OnModifyUser(int32_t result, int32_t error) override {
        if (onModifyUser)
            onModifyUser(result, error);
    }
    void OnMessageOfTheDay(int32_t result, const char* text0, const char* text1, int32_t error) override {
        if (onMessageOfTheDay)
            onMessageOfTheDay(result, text0, text1, error);
    }
};

// The friends operations: the library queues no friends replies for a pump,
// so none of them is ever called; they keep their place in the interface.
class clFriendsCallbacks {
public:
    // The operations are pure virtual, so a target for the friends module must define all sixteen,
    // even to ignore them.
    virtual void OnFriends0(uint32_t, uint32_t) = 0;
    virtual void OnFriends1(uint32_t, uint32_t, uint32_t) = 0;
    virtual void OnFriends2(uint32_t, uint32_t, uint32_t) = 0;
    virtual void OnFriends3(uint32_t, uint32_t) = 0;
    virtual void OnFriends4(uint32_t, uint32_t) = 0;
    virtual void OnFriends5(uint32_t) = 0;
    virtual void OnFriends6(uint32_t) = 0;
    virtual void OnFriends7(uint32_t, uint32_t, uint32_t) = 0;
    virtual void OnFriends8(uint32_t, uint32_t, uint32_t) = 0;
    virtual void OnFriends9(uint32_t, uint32_t, uint32_t) = 0;
    virtual void OnFriends10(uint32_t, uint32_t, uint32_t) = 0;
    virtual void OnFriends11(uint32_t, uint32_t) = 0;
    virtual void OnFriends12(uint32_t, uint32_t) = 0;
    virtual void OnFriends13(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) = 0;
    virtual void OnFriends14(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) = 0;
    virtual void OnFriends15(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) = 0;
    // The module's delete of a default friends target goes through this base type, so the
    // destructor must be virtual.
    virtual ~clFriendsCallbacks() = default;
};

// The library's own friends target: every operation does nothing.
class clFriendsCB : public clFriendsCallbacks, public virtual clExtalloc_Override_Baseclass {
public:
    // The empty bodies make the class concrete, so that an object of it can be created and handed
    // to CLoginModule's constructor.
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
};
