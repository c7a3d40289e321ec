/*
 * Declares how lobby, persistent-data and ladder-query events reach the game. Each of the three
 * abstract interfaces has a ready-made class that implements it with one function pointer per
 * operation. A call arrives at the virtual method, which tests the matching pointer and passes the
 * arguments on unchanged and in the same order, or does nothing when the pointer is null. The
 * methods return nothing, so the caller cannot tell whether a handler ran. The classes hold no
 * state but these pointers, which can be set in whatever order suits the game.
 */
#pragma once

#include <cstdint>

#include "online/ExtAlloc.h"

// One record of a score submission (its layout belongs to the lobby module).
struct clScoreRecord;

// The arguments shared by many operations: result is the reply id (38
// success, 39 failure), error the failure's code (0 with success), group and
// server a group id and a lobby server id, origin the lobby server the
// message came from. Texts and data live only during the call.

// What the lobby replies and notices report to the game.
class clLobbyCallbacks {
public:
    // The operations are pure virtual, so a class derived directly from this interface must
    // implement the whole set before it can be created. A class derived from clLobbyCB can
    // override just the ones it needs.
    virtual void OnLobbyLogin(int32_t result, int32_t error) = 0;
    // There is no result and error pair here, so a handler has no outcome to check, only the
    // origin.
    virtual void OnLobbyMessage18(int32_t origin) = 0;
    // Comes without arguments, so a handler that needs to know what was connected must have
    // remembered it from earlier calls.
    virtual void OnLobbyDisconnected() = 0;
    // The last number is the server, while OnLobbyJoin and OnRoomJoin end with the origin. The
    // three signatures have the same types, so the compiler does not notice when one is handled
    // like another.
    virtual void OnRoomCreate(int32_t result, int32_t error, const char* text, int32_t group, int32_t server) = 0;
    virtual void OnLobbyJoin(int32_t result, int32_t error, const char* text, int32_t group, int32_t origin) = 0;
    virtual void OnRoomJoin(int32_t result, int32_t error, const char* text, int32_t group, int32_t origin) = 0;
    // The numbers in the argument names do not follow the positions: text16 and text17 come before
    // data, and value11 comes last of the 21 arguments. Go by position when writing a handler.
    virtual void OnSubGroupInfo(int32_t form, const char* name, int32_t group, int32_t server, int32_t value4,
                                int32_t value5, int32_t value6, const char* text7, const char* text8, const char* game,
                                const char* text16, const char* text17, const uint8_t* data, uint32_t length,
                                int32_t value12, int32_t value13, int32_t value14, int32_t value15, const char* text18,
                                const char* text19, int32_t value11) = 0;
    // The list of OnSubGroupInfo without text16, text17, value14, value15, text18 and text19,
    // which leaves 15 arguments. value11 is still the last one.
    virtual void OnSubGroupBasicInfo(int32_t form, const char* name, int32_t group, int32_t server, int32_t value4,
                                     int32_t value5, int32_t value6, const char* text7, const char* text8,
                                     const char* game, const uint8_t* data, uint32_t length, int32_t value12,
                                     int32_t value13, int32_t value11) = 0;
    // Has the same argument types as OnSubGroupInfo, so only the operation that is called tells a
    // group from a subgroup at this level.
    virtual void OnGroupInfo(int32_t form, const char* name, int32_t group, int32_t server, int32_t value4,
                             int32_t value5, int32_t value6, const char* text7, const char* text8, const char* game,
                             const char* text16, const char* text17, const uint8_t* data, uint32_t length,
                             int32_t value12, int32_t value13, int32_t value14, int32_t value15, const char* text18,
                             const char* text19, int32_t value11) = 0;
    // Shortened against OnGroupInfo in the same way as the subgroup pair, so its types match those
    // of OnSubGroupBasicInfo.
    virtual void OnGroupBasicInfo(int32_t form, const char* name, int32_t group, int32_t server, int32_t value4,
                                  int32_t value5, int32_t value6, const char* text7, const char* text8,
                                  const char* game, const uint8_t* data, uint32_t length, int32_t value12,
                                  int32_t value13, int32_t value11) = 0;
    // Brings the outcome and the group id but no details of the group; those are arguments of
    // OnGroupInfo and OnGroupBasicInfo.
    virtual void OnGroupInfoGet(int32_t result, int32_t error, int32_t group) = 0;
    virtual void OnGroupRemove(int32_t group, int32_t origin) = 0;
    // Holds two counted arrays: groupCount belongs to groups and length to data. The first count
    // is signed and the second unsigned, which matters for loop counters and comparisons. A
    // handler that needs the ids later should copy them.
    virtual void OnMemberGroupJoin(const char* name, bool flag, const int32_t* groups, int32_t groupCount,
                                   int32_t origin, const char* text1, const char* text2, int32_t value6,
                                   const uint8_t* data, uint32_t length, int32_t joined, int32_t value7) = 0;
    virtual void OnMemberGroupLeave(const char* name, int32_t group, int32_t origin) = 0;
    // This is the form with an outcome. OnMatchStarted has a similar name but no result or error,
    // and it begins with the group.
    virtual void OnMatchStart(int32_t result, int32_t error, int32_t value, int32_t origin) = 0;
    // The text stands third, between error and value, as it does in OnPlayerKick.
    virtual void OnMasterNew(int32_t result, int32_t error, const char* text, int32_t value, int32_t origin) = 0;
    // Three texts of the same type follow each other, so their position is the only thing that
    // tells them apart.
    virtual void OnMasterChange(int32_t group, int32_t origin, const char* text1, const char* text2,
                                const char* text3) = 0;
    virtual void OnMatchFinish(int32_t result, int32_t error, int32_t value, int32_t origin) = 0;
    virtual void OnLobbyMessage61(int32_t value, int32_t origin, const char* text) = 0;
    virtual void OnPlayerKick(int32_t result, int32_t error, const char* text, int32_t value, int32_t origin) = 0;
    // The origin stands between a and b, so the two are not neighbours: the order is result,
    // error, a, origin, b.
    virtual void OnParentGroupIdGet(int32_t result, int32_t error, int32_t a, int32_t origin, int32_t b) = 0;
    // The data and its length come directly after the error, ahead of value and origin.
    virtual void OnLobbyMessage46(int32_t result, int32_t error, const uint8_t* data, uint32_t length, int32_t value,
                                  int32_t origin) = 0;
    virtual void OnGroupLeave(int32_t result, int32_t error, int32_t value, int32_t origin) = 0;
    virtual void OnGroupConfigUpdate(int32_t group, int32_t origin, int32_t value) = 0;
    virtual void OnMatchStarted(int32_t group, int32_t origin, int32_t value) = 0;
    virtual void OnUpdateGroupSettings(int32_t result, int32_t error, int32_t value, int32_t origin) = 0;
    // Ends after value: unlike OnMatchFinish, it does not say which lobby server the message came
    // from.
    virtual void OnMatchResults(int32_t result, int32_t error, int32_t value) = 0;
    // The name stands between the origin and the ping, so the ping is the fourth argument.
    virtual void OnUpdatePing(int32_t group, int32_t origin, const char* name, int32_t ping) = 0;
    virtual void OnGameStart(int32_t result, int32_t error, int32_t value, int32_t origin) = 0;
    virtual void OnGameReady(int32_t result, int32_t error, int32_t value, int32_t origin) = 0;
    // The port comes as a 32-bit number, so a handler that puts it in a socket address, where
    // ports have 16 bits, has to narrow it. The length belongs to data, not to the two texts after
    // it.
    virtual void OnGameStarted(int32_t group, int32_t origin, const uint8_t* data, uint32_t length, const char* text1,
                               const char* text2, int32_t port) = 0;
    // Brings a single name with no index, total or end mark, so a handler that wants a list has to
    // collect the names itself.
    virtual void OnGmMembersList(int32_t group, int32_t origin, const char* name, bool flag) = 0;
    virtual void OnGameUpdateInfo(int32_t result, int32_t error, int32_t value, int32_t origin) = 0;
    // Here the text comes last, whereas OnPlayerKick has it third. Code moved from one handler to
    // the other must reorder its arguments.
    virtual void OnPlayerBan(int32_t result, int32_t error, int32_t value, int32_t origin, const char* text) = 0;
    virtual void OnPlayerUnban(int32_t result, int32_t error, int32_t value, int32_t origin, const char* text) = 0;
    // One name per call and no count, as with OnGmMembersList.
    virtual void OnPlayerBannedList(int32_t group, int32_t origin, const char* name) = 0;
    virtual void OnLobbyMessage63(int32_t value, int32_t origin, const char* text) = 0;
    virtual void OnMatchReady(int32_t value, int32_t origin) = 0;
    virtual void OnWakeUp(int32_t origin) = 0;
    // Reports an outcome without any data, while OnBinaryData below brings data without an
    // outcome.
    virtual void OnSendBinaryData(int32_t result, int32_t error) = 0;
    virtual void OnBinaryData(const char* text, const uint8_t* data, uint32_t length) = 0;
    // b comes before a here, the reverse of their order in OnParentGroupIdGet. Both are int32_t,
    // so swapping them would still compile.
    virtual void OnPlayerGroupGet(const char* name, int32_t b, int32_t a) = 0;
    virtual void OnPlayerUpdateStatus(const char* name, int32_t status) = 0;
    // The result is the second argument here, because a comes first. records goes with count, and
    // the record type is only declared in this header, so a handler needs its full definition
    // before it can step through them.
    virtual void OnScoreSubmission(int32_t a, int32_t result, int32_t error, const clScoreRecord* records,
                                   int32_t count) = 0;
    // Being virtual, it lets an object be deleted through a pointer to this interface and still
    // run the derived destructor.
    virtual ~clLobbyCallbacks() = default;
};

// The library's own lobby target: each operation calls its function pointer
// when one is set (all null after construction).
class clLobbyCB : public clLobbyCallbacks, public virtual clExtalloc_Override_Baseclass {
public:
    // These are plain function pointers without a context argument: a static function or a lambda
    // without captures fits, and the handler must find its own state. The parameters have no names
    // here; the method of the same name gives their meaning, so this one takes result, then error.
    void (*onLobbyLogin)(int32_t, int32_t) = nullptr;
    void (*onLobbyMessage18)(int32_t) = nullptr;
    void (*onLobbyDisconnected)() = nullptr;
    // Shares its type with onLobbyJoin and onRoomJoin, so one function could serve all three, but
    // it could not tell which event it got.
    void (*onRoomCreate)(int32_t, int32_t, const char*, int32_t, int32_t) = nullptr;
    void (*onLobbyJoin)(int32_t, int32_t, const char*, int32_t, int32_t) = nullptr;
    void (*onRoomJoin)(int32_t, int32_t, const char*, int32_t, int32_t) = nullptr;
    // The compiler checks only the types in this long list. Two neighbouring int32_t arguments can
    // be swapped without an error, so compare a handler with OnSubGroupInfo position by position.
    void (*onSubGroupInfo)(int32_t, const char*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                           const char*, const char*, const char*, const uint8_t*, uint32_t, int32_t, int32_t, int32_t,
                           int32_t, const char*, const char*, int32_t) = nullptr;
    void (*onSubGroupBasicInfo)(int32_t, const char*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                                const char*, const char*, const uint8_t*, uint32_t, int32_t, int32_t,
                                int32_t) = nullptr;
    // Same type as onSubGroupInfo, so assigning a handler to the wrong one of the two also
    // compiles.
    void (*onGroupInfo)(int32_t, const char*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                        const char*, const char*, const char*, const uint8_t*, uint32_t, int32_t, int32_t, int32_t,
                        int32_t, const char*, const char*, int32_t) = nullptr;
    void (*onGroupBasicInfo)(int32_t, const char*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                             const char*, const char*, const uint8_t*, uint32_t, int32_t, int32_t, int32_t) = nullptr;
    void (*onGroupInfoGet)(int32_t, int32_t, int32_t) = nullptr;
    void (*onGroupRemove)(int32_t, int32_t) = nullptr;
    // The two numbers after the id pointer are groupCount and origin, and the last two are joined
    // and value7.
    void (*onMemberGroupJoin)(const char*, bool, const int32_t*, int32_t, int32_t, const char*, const char*, int32_t,
                              const uint8_t*, uint32_t, int32_t, int32_t) = nullptr;
    void (*onMemberGroupLeave)(const char*, int32_t, int32_t) = nullptr;
    // Takes result, error, value and origin. onMatchStarted has one number fewer, so a handler for
    // one does not fit the other.
    void (*onMatchStart)(int32_t, int32_t, int32_t, int32_t) = nullptr;
    void (*onMasterNew)(int32_t, int32_t, const char*, int32_t, int32_t) = nullptr;
    void (*onMasterChange)(int32_t, int32_t, const char*, const char*, const char*) = nullptr;
    void (*onMatchFinish)(int32_t, int32_t, int32_t, int32_t) = nullptr;
    void (*onLobbyMessage61)(int32_t, int32_t, const char*) = nullptr;
    void (*onPlayerKick)(int32_t, int32_t, const char*, int32_t, int32_t) = nullptr;
    // The five numbers are result, error, a, origin and b.
    void (*onParentGroupIdGet)(int32_t, int32_t, int32_t, int32_t, int32_t) = nullptr;
    void (*onLobbyMessage46)(int32_t, int32_t, const uint8_t*, uint32_t, int32_t, int32_t) = nullptr;
    void (*onGroupLeave)(int32_t, int32_t, int32_t, int32_t) = nullptr;
    void (*onGroupConfigUpdate)(int32_t, int32_t, int32_t) = nullptr;
    void (*onMatchStarted)(int32_t, int32_t, int32_t) = nullptr;
    void (*onUpdateGroupSettings)(int32_t, int32_t, int32_t, int32_t) = nullptr;
    void (*onMatchResults)(int32_t, int32_t, int32_t) = nullptr;
    void (*onUpdatePing)(int32_t, int32_t, const char*, int32_t) = nullptr;
    void (*onGameStart)(int32_t, int32_t, int32_t, int32_t) = nullptr;
    void (*onGameReady)(int32_t, int32_t, int32_t, int32_t) = nullptr;
    // The uint32_t is the length of the bytes before it, and the final number is the port.
    void (*onGameStarted)(int32_t, int32_t, const uint8_t*, uint32_t, const char*, const char*, int32_t) = nullptr;
    void (*onGmMembersList)(int32_t, int32_t, const char*, bool) = nullptr;
    void (*onGameUpdateInfo)(int32_t, int32_t, int32_t, int32_t) = nullptr;
    // Has the same type as onPlayerUnban, so a function set for both cannot tell a ban from an
    // unban.
    void (*onPlayerBan)(int32_t, int32_t, int32_t, int32_t, const char*) = nullptr;
    void (*onPlayerUnban)(int32_t, int32_t, int32_t, int32_t, const char*) = nullptr;
    void (*onPlayerBannedList)(int32_t, int32_t, const char*) = nullptr;
    void (*onLobbyMessage63)(int32_t, int32_t, const char*) = nullptr;
    void (*onMatchReady)(int32_t, int32_t) = nullptr;
    void (*onWakeUp)(int32_t) = nullptr;
    void (*onSendBinaryData)(int32_t, int32_t) = nullptr;
    void (*onBinaryData)(const char*, const uint8_t*, uint32_t) = nullptr;
    // After the name come b and then a, as in OnPlayerGroupGet.
    void (*onPlayerGroupGet)(const char*, int32_t, int32_t) = nullptr;
    void (*onPlayerUpdateStatus)(const char*, int32_t) = nullptr;
    // The three leading numbers are a, result and error, so the outcome is not at the front.
    void (*onScoreSubmission)(int32_t, int32_t, int32_t, const clScoreRecord*, int32_t) = nullptr;

    // The pointer is read once for the test and again for the call, with no lock. Change the
    // pointers on the thread that delivers the calls, or while no call can arrive. The handler
    // runs to its end before this method returns.
    void OnLobbyLogin(int32_t result, int32_t error) override {
        if (onLobbyLogin)
            onLobbyLogin(result, error);
    }
    // With no handler set, the message is dropped and not kept, so a handler set later does not
    // receive it.
    void OnLobbyMessage18(int32_t origin) override {
        if (onLobbyMessage18)
            onLobbyMessage18(origin);
    }
    // A handler may clear or replace its own pointer while it runs, because the pointer is not
    // read again after the call has begun.
    void OnLobbyDisconnected() override {
        if (onLobbyDisconnected)
            onLobbyDisconnected();
    }
    // The text is passed on as a pointer and not copied, so a handler that needs it after
    // returning must make its own copy.
    void OnRoomCreate(int32_t result, int32_t error, const char* text, int32_t group, int32_t server) override {
        if (onRoomCreate)
            onRoomCreate(result, error, text, group, server);
    }
    void OnLobbyJoin(int32_t result, int32_t error, const char* text, int32_t group, int32_t origin) override {
        if (onLobbyJoin)
            onLobbyJoin(result, error, text, group, origin);
    }
    void OnRoomJoin(int32_t result, int32_t error, const char* text, int32_t group, int32_t origin) override {
        if (onRoomJoin)
            onRoomJoin(result, error, text, group, origin);
    }
    // When an argument is added or moved, the interface, the pointer type, this signature and the
    // call below have to change together, since the arguments are matched by position alone.
    void OnSubGroupInfo(int32_t form, const char* name, int32_t group, int32_t server, int32_t value4, int32_t value5,
                        int32_t value6, const char* text7, const char* text8, const char* game, const char* text16,
                        const char* text17, const uint8_t* data, uint32_t length, int32_t value12, int32_t value13,
                        int32_t value14, int32_t value15, const char* text18, const char* text19,
                        int32_t value11) override {
        if (onSubGroupInfo)
            onSubGroupInfo(form, name, group, server, value4, value5, value6, text7, text8, game, text16, text17, data,
                           length, value12, value13, value14, value15, text18, text19, value11);
    }
    // Keeps value11 after value13 in both the signature and the call, in line with the interface.
    void OnSubGroupBasicInfo(int32_t form, const char* name, int32_t group, int32_t server, int32_t value4,
                             int32_t value5, int32_t value6, const char* text7, const char* text8, const char* game,
                             const uint8_t* data, uint32_t length, int32_t value12, int32_t value13,
                             int32_t value11) override {
        if (onSubGroupBasicInfo)
            onSubGroupBasicInfo(form, name, group, server, value4, value5, value6, text7, text8, game, data, length,
                                value12, value13, value11);
    }
    // Tests its own pointer and does not fall back to onGroupBasicInfo, so a game that sets only
    // the basic handler gets nothing from this call.
    void OnGroupInfo(int32_t form, const char* name, int32_t group, int32_t server, int32_t value4, int32_t value5,
                     int32_t value6, const char* text7, const char* text8, const char* game, const char* text16,
                     const char* text17, const uint8_t* data, uint32_t length, int32_t value12, int32_t value13,
                     int32_t value14, int32_t value15, const char* text18, const char* text19,
                     int32_t value11) override {
        if (onGroupInfo)
            onGroupInfo(form, name, group, server, value4, value5, value6, text7, text8, game, text16, text17, data,
                        length, value12, value13, value14, value15, text18, text19, value11);
    }
    void OnGroupBasicInfo(int32_t form, const char* name, int32_t group, int32_t server, int32_t value4, int32_t value5,
                          int32_t value6, const char* text7, const char* text8, const char* game, const uint8_t* data,
                          uint32_t length, int32_t value12, int32_t value13, int32_t value11) override {
        if (onGroupBasicInfo)
            onGroupBasicInfo(form, name, group, server, value4, value5, value6, text7, text8, game, data, length,
                             value12, value13, value11);
    }
    void OnGroupInfoGet(int32_t result, int32_t error, int32_t group) override {
        if (onGroupInfoGet)
            onGroupInfoGet(result, error, group);
    }
    void OnGroupRemove(int32_t group, int32_t origin) override {
        if (onGroupRemove)
            onGroupRemove(group, origin);
    }
    // Neither count is checked here, so a handler should look at groupCount and length before it
    // reads the arrays.
    void OnMemberGroupJoin(const char* name, bool flag, const int32_t* groups, int32_t groupCount, int32_t origin,
                           const char* text1, const char* text2, int32_t value6, const uint8_t* data, uint32_t length,
                           int32_t joined, int32_t value7) override {
        if (onMemberGroupJoin)
            onMemberGroupJoin(name, flag, groups, groupCount, origin, text1, text2, value6, data, length, joined,
                              value7);
    }
    void OnMemberGroupLeave(const char* name, int32_t group, int32_t origin) override {
        if (onMemberGroupLeave)
            onMemberGroupLeave(name, group, origin);
    }
    // Both outcomes go to the same handler: nothing here looks at result, so the handler has to
    // tell success from failure.
    void OnMatchStart(int32_t result, int32_t error, int32_t value, int32_t origin) override {
        if (onMatchStart)
            onMatchStart(result, error, value, origin);
    }
    void OnMasterNew(int32_t result, int32_t error, const char* text, int32_t value, int32_t origin) override {
        if (onMasterNew)
            onMasterNew(result, error, text, value, origin);
    }
    void OnMasterChange(int32_t group, int32_t origin, const char* text1, const char* text2,
                        const char* text3) override {
        if (onMasterChange)
            onMasterChange(group, origin, text1, text2, text3);
    }
    void OnMatchFinish(int32_t result, int32_t error, int32_t value, int32_t origin) override {
        if (onMatchFinish)
            onMatchFinish(result, error, value, origin);
    }
    void OnLobbyMessage61(int32_t value, int32_t origin, const char* text) override {
        if (onLobbyMessage61)
            onLobbyMessage61(value, origin, text);
    }
    void OnPlayerKick(int32_t result, int32_t error, const char* text, int32_t value, int32_t origin) override {
        if (onPlayerKick)
            onPlayerKick(result, error, text, value, origin);
    }
    // a and b go through on either side of the origin, just as they arrive.
    void OnParentGroupIdGet(int32_t result, int32_t error, int32_t a, int32_t origin, int32_t b) override {
        if (onParentGroupIdGet)
            onParentGroupIdGet(result, error, a, origin, b);
    }
    void OnLobbyMessage46(int32_t result, int32_t error, const uint8_t* data, uint32_t length, int32_t value,
                          int32_t origin) override {
        if (onLobbyMessage46)
            onLobbyMessage46(result, error, data, length, value, origin);
    }
    void OnGroupLeave(int32_t result, int32_t error, int32_t value, int32_t origin) override {
        if (onGroupLeave)
            onGroupLeave(result, error, value, origin);
    }
    void OnGroupConfigUpdate(int32_t group, int32_t origin, int32_t value) override {
        if (onGroupConfigUpdate)
            onGroupConfigUpdate(group, origin, value);
    }
    // Independent of OnMatchStart: nothing here links the two or enforces an order between them.
    void OnMatchStarted(int32_t group, int32_t origin, int32_t value) override {
        if (onMatchStarted)
            onMatchStarted(group, origin, value);
    }
    void OnUpdateGroupSettings(int32_t result, int32_t error, int32_t value, int32_t origin) override {
        if (onUpdateGroupSettings)
            onUpdateGroupSettings(result, error, value, origin);
    }
    void OnMatchResults(int32_t result, int32_t error, int32_t value) override {
        if (onMatchResults)
            onMatchResults(result, error, value);
    }
    void OnUpdatePing(int32_t group, int32_t origin, const char* name, int32_t ping) override {
        if (onUpdatePing)
            onUpdatePing(group, origin, name, ping);
    }
    void OnGameStart(int32_t result, int32_t error, int32_t value, int32_t origin) override {
        if (onGameStart)
            onGameStart(result, error, value, origin);
    }
    void OnGameReady(int32_t result, int32_t error, int32_t value, int32_t origin) override {
        if (onGameReady)
            onGameReady(result, error, value, origin);
    }
    // Both texts and the data are handed on as they came, including null pointers, so the handler
    // has to allow for these itself.
    void OnGameStarted(int32_t group, int32_t origin, const uint8_t* data, uint32_t length, const char* text1,
                       const char* text2, int32_t port) override {
        if (onGameStarted)
            onGameStarted(group, origin, data, length, text1, text2, port);
    }
    // Forwards each name at once and gathers nothing.
    void OnGmMembersList(int32_t group, int32_t origin, const char* name, bool flag) override {
        if (onGmMembersList)
            onGmMembersList(group, origin, name, flag);
    }
    void OnGameUpdateInfo(int32_t result, int32_t error, int32_t value, int32_t origin) override {
        if (onGameUpdateInfo)
            onGameUpdateInfo(result, error, value, origin);
    }
    // The text stays in last place, unlike in OnPlayerKick above.
    void OnPlayerBan(int32_t result, int32_t error, int32_t value, int32_t origin, const char* text) override {
        if (onPlayerBan)
            onPlayerBan(result, error, value, origin, text);
    }
    void OnPlayerUnban(int32_t result, int32_t error, int32_t value, int32_t origin, const char* text) override {
        if (onPlayerUnban)
            onPlayerUnban(result, error, value, origin, text);
    }
    void OnPlayerBannedList(int32_t group, int32_t origin, const char* name) override {
        if (onPlayerBannedList)
            onPlayerBannedList(group, origin, name);
    }
    void OnLobbyMessage63(int32_t value, int32_t origin, const char* text) override {
        if (onLobbyMessage63)
            onLobbyMessage63(value, origin, text);
    }
    void OnMatchReady(int32_t value, int32_t origin) override {
        if (onMatchReady)
            onMatchReady(value, origin);
    }
    void OnWakeUp(int32_t origin) override {
        if (onWakeUp)
            onWakeUp(origin);
    }
    void OnSendBinaryData(int32_t result, int32_t error) override {
        if (onSendBinaryData)
            onSendBinaryData(result, error);
    }
    void OnBinaryData(const char* text, const uint8_t* data, uint32_t length) override {
        if (onBinaryData)
            onBinaryData(text, data, length);
    }
    // Passes b before a, matching the pointer's order; sorting them by letter would silently swap
    // the values.
    void OnPlayerGroupGet(const char* name, int32_t b, int32_t a) override {
        if (onPlayerGroupGet)
            onPlayerGroupGet(name, b, a);
    }
    void OnPlayerUpdateStatus(const char* name, int32_t status) override {
        if (onPlayerUpdateStatus)
            onPlayerUpdateStatus(name, status);
    }
    // Hands on the record pointer and the count without looking at the records, which is why the
    // declaration of the type is enough here.
    void OnScoreSubmission(int32_t a, int32_t result, int32_t error, const clScoreRecord* records,
                           int32_t count) override {
        if (onScoreSubmission)
            onScoreSubmission(a, result, error, records, count);
    }
};

// What the persistent-data service reports to the game.
class clPersistentCallbacks {
public:
    // Uses the result and error pair as the lobby operations do, but takes no origin.
    virtual void OnPersistentConnect(int32_t result, int32_t error) = 0;
    virtual void OnPersistentDisconnect() = 0;
    // Starts with the same three arguments as OnPersistentReply and adds the data with its length.
    // A handler can therefore look up the request in the same way for both.
    virtual void OnPersistentDataReply(int32_t result, int32_t error, int32_t request, const uint8_t* data,
                                       uint32_t length) = 0;
    // The reply without data, so a handler learns just the outcome for the given request.
    virtual void OnPersistentReply(int32_t result, int32_t error, int32_t request) = 0;
    // Lets an implementation be destroyed correctly through a pointer to this interface.
    virtual ~clPersistentCallbacks() = default;
};

// The library's own persistent-data target (function pointers, all null).
class clPersistentCB : public clPersistentCallbacks, public virtual clExtalloc_Override_Baseclass {
public:
    // Has the same type as onLobbyLogin in clLobbyCB, so one function could be set for both but
    // could not tell them apart.
    void (*onPersistentConnect)(int32_t, int32_t) = nullptr;
    void (*onPersistentDisconnect)() = nullptr;
    // The three numbers are result, error and request; the uint32_t is the length of the bytes.
    void (*onPersistentDataReply)(int32_t, int32_t, int32_t, const uint8_t*, uint32_t) = nullptr;
    void (*onPersistentReply)(int32_t, int32_t, int32_t) = nullptr;

    // As in clLobbyCB, a null pointer means that the event is dropped without a trace.
    void OnPersistentConnect(int32_t result, int32_t error) override {
        if (onPersistentConnect)
            onPersistentConnect(result, error);
    }
    void OnPersistentDisconnect() override {
        if (onPersistentDisconnect)
            onPersistentDisconnect();
    }
    // Does not fall back to onPersistentReply when its own pointer is null, so a game interested
    // in both kinds of reply has to set both.
    void OnPersistentDataReply(int32_t result, int32_t error, int32_t request, const uint8_t* data,
                               uint32_t length) override {
        if (onPersistentDataReply)
            onPersistentDataReply(result, error, request, data, length);
    }
    // The request is passed on without being checked against earlier ones; keeping track of open
    // requests is up to the handler.
    void OnPersistentReply(int32_t result, int32_t error, int32_t request) override {
        if (onPersistentReply)
            onPersistentReply(result, error, request);
    }
};

// The results of ladder requests.
class clLadderQueryCallbacks {
public:
    // Brings the outcome and the request number but no rows or row count. The rows of an answer
    // that has been read are held by a CLadderResults.
    virtual void OnLadderQueryResult(int32_t result, int32_t error, int32_t request) = 0;
    // Virtual for the same reason as in the two interfaces above: deletion through the base
    // pointer.
    virtual ~clLadderQueryCallbacks() = default;
};

// The library's own ladder-query target (a function pointer, null).
class clLadderQueryCB : public clLadderQueryCallbacks, public virtual clExtalloc_Override_Baseclass {
public:
    // Takes result, error and request, the same three numbers as onPersistentReply, so a handler
    // used for both cannot tell which service a request number belongs to.
    void (*onLadderQueryResult)(int32_t, int32_t, int32_t) = nullptr;

    // Failures are forwarded just like successes, so the handler should check result before it
    // uses the answer.
    void OnLadderQueryResult(int32_t result, int32_t error, int32_t request) override {
        if (onLadderQueryResult)
            onLadderQueryResult(result, error, request);
    }
};
