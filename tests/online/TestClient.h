/*
 * Gives tests a complete game client that needs no reaction of its own to what the library
 * reports. The callbacks fall into two groups: those for lobby, rooms, matches, persistent data
 * and friends have empty bodies, while the router and log-in ones pass their arguments unchanged
 * to one RecordingLogin member, which turns them into text lines. A test drives the client, then
 * compares the collected lines with the ones it expects, in the order the callbacks came. Nothing
 * is answered or sent back from inside a callback.
 */
#pragma once

#include "ReplyItems.h"
#include "online/GLClient.h"

namespace OnlineTest {

// A game client for the tests: log-in callbacks are written down as lines
// (RecordingLogin), every other callback does nothing.
class TestClient : public clGLClient {
public:
    // This is the lobby's log-in and leaves no trace; the one that is written down is OnLogin
    // further below. The parameters stay unnamed because the bodies do not use them, and override
    // makes the compiler reject a signature that no longer matches the base class.
    void OnLobbyLogin(int32_t, int32_t) override {}
    void OnLobbyMessage18(int32_t) override {}
    // Losing the lobby is silent here, unlike OnRouterDisconnected, which is recorded. A test that
    // waits for this event has to override the method in a class of its own.
    void OnLobbyDisconnected() override {}
    void OnRoomCreate(int32_t, int32_t, const char*, int32_t, int32_t) override {}
    void OnLobbyJoin(int32_t, int32_t, const char*, int32_t, int32_t) override {}
    void OnRoomJoin(int32_t, int32_t, const char*, int32_t, int32_t) override {}
    // The long parameter lists of the group callbacks must match the base class type by type. Many
    // neighbours are plain int32_t, so two swapped ones would still compile; keep the base
    // declaration at hand when giving them names.
    void OnSubGroupInfo(int32_t, const char*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                        const char*, const char*, const char*, const uint8_t*, uint32_t, int32_t, int32_t, int32_t,
                        int32_t, const char*, const char*, int32_t) override {}
    void OnSubGroupBasicInfo(int32_t, const char*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                             const char*, const char*, const uint8_t*, uint32_t, int32_t, int32_t, int32_t) override {}
    void OnGroupInfo(int32_t, const char*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                     const char*, const char*, const char*, const uint8_t*, uint32_t, int32_t, int32_t, int32_t,
                     int32_t, const char*, const char*, int32_t) override {}
    void OnGroupBasicInfo(int32_t, const char*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                          const char*, const uint8_t*, uint32_t, int32_t, int32_t, int32_t) override {}
    void OnGroupInfoGet(int32_t, int32_t, int32_t) override {}
    void OnGroupRemove(int32_t, int32_t) override {}
    void OnMemberGroupJoin(const char*, bool, const int32_t*, int32_t, int32_t, const char*, const char*, int32_t,
                           const uint8_t*, uint32_t, int32_t, int32_t) override {}
    void OnMemberGroupLeave(const char*, int32_t, int32_t) override {}
    void OnMatchStart(int32_t, int32_t, int32_t, int32_t) override {}
    void OnMasterNew(int32_t, int32_t, const char*, int32_t, int32_t) override {}
    void OnMasterChange(int32_t, int32_t, const char*, const char*, const char*) override {}
    void OnMatchFinish(int32_t, int32_t, int32_t, int32_t) override {}
    void OnLobbyMessage61(int32_t, int32_t, const char*) override {}
    void OnPlayerKick(int32_t, int32_t, const char*, int32_t, int32_t) override {}
    void OnParentGroupIdGet(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void OnLobbyMessage46(int32_t, int32_t, const uint8_t*, uint32_t, int32_t, int32_t) override {}
    void OnGroupLeave(int32_t, int32_t, int32_t, int32_t) override {}
    void OnGroupConfigUpdate(int32_t, int32_t, int32_t) override {}
    void OnMatchStarted(int32_t, int32_t, int32_t) override {}
    void OnUpdateGroupSettings(int32_t, int32_t, int32_t, int32_t) override {}
    void OnMatchResults(int32_t, int32_t, int32_t) override {}
    void OnUpdatePing(int32_t, int32_t, const char*, int32_t) override {}
    void OnGameStart(int32_t, int32_t, int32_t, int32_t) override {}
    void OnGameReady(int32_t, int32_t, int32_t, int32_t) override {}
    void OnGameStarted(int32_t, int32_t, const uint8_t*, uint32_t, const char*, const char*, int32_t) override {}
    void OnGmMembersList(int32_t, int32_t, const char*, bool) override {}
    void OnGameUpdateInfo(int32_t, int32_t, int32_t, int32_t) override {}
    void OnPlayerBan(int32_t, int32_t, int32_t, int32_t, const char*) override {}
    void OnPlayerUnban(int32_t, int32_t, int32_t, int32_t, const char*) override {}
    void OnPlayerBannedList(int32_t, int32_t, const char*) override {}
    void OnLobbyMessage63(int32_t, int32_t, const char*) override {}
    void OnMatchReady(int32_t, int32_t) override {}
    void OnWakeUp(int32_t) override {}
    void OnSendBinaryData(int32_t, int32_t) override {}
    // Bytes delivered here are dropped. A test that wants to check them must override this and
    // copy what it needs during the call.
    void OnBinaryData(const char*, const uint8_t*, uint32_t) override {}
    void OnPlayerGroupGet(const char*, int32_t, int32_t) override {}
    void OnPlayerUpdateStatus(const char*, int32_t) override {}
    void OnScoreSubmission(int32_t, int32_t, int32_t, const clScoreRecord*, int32_t) override {}
    void OnPersistentConnect(int32_t, int32_t) override {}
    void OnPersistentDisconnect() override {}
    // The reply's data is ignored as well, so a finished persistent data request cannot be seen
    // through the recorded lines.
    void OnPersistentDataReply(int32_t, int32_t, int32_t, const uint8_t*, uint32_t) override {}
    void OnPersistentReply(int32_t, int32_t, int32_t) override {}
    void OnLadderQueryResult(int32_t, int32_t, int32_t) override {}
    // The sixteen friends callbacks take one to six 32-bit values. Several share a signature, such
    // as 1, 2 and 7 with three values each, so only the number in the name tells them apart and
    // the compiler cannot notice a mix-up.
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
    // From here on the callbacks are forwarded, with the arguments in the order they came. The
    // lines therefore equal those of a RecordingLogin that is registered directly as the log-in
    // callbacks.
    void OnPlayerInfo(int32_t a, const char* b, const char* c, const char* d, const char* e, const char* f,
                      const char* g, const char* h, int32_t i) override {
        calls.OnPlayerInfo(a, b, c, d, e, f, g, h, i);
    }
    void OnJoinWaitModule(int32_t a, const char* b, uint32_t c, int32_t d) override {
        calls.OnJoinWaitModule(a, b, c, d);
    }
    void OnLogin(int32_t a, int32_t b) override { calls.OnLogin(a, b); }
    void OnLoginWaitModule(int32_t a, int32_t b) override { calls.OnLoginWaitModule(a, b); }
    void OnSystemPage(int32_t a, const char* b) override { calls.OnSystemPage(a, b); }
    // Recorded although it has no arguments, so a test can see where the disconnect fell among the
    // other log-in events.
    void OnRouterDisconnected() override { calls.OnRouterDisconnected(); }
    void OnNewUserRequest(int32_t a, int32_t b) override { calls.OnNewUserRequest(a, b); }
    void OnModifyUser(int32_t a, int32_t b) override { calls.OnModifyUser(a, b); }
    void OnMessageOfTheDay(int32_t a, const char* b, const char* c, int32_t d) override {
        calls.OnMessageOfTheDay(a, b, c, d);
    }

    // Public so that a test can read the lines as calls.calls. This class never clears them, so
    // they add up over the client's whole life, across repeated log-ins too.
    RecordingLogin calls;
};

}  // namespace OnlineTest
