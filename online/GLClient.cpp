/*
 * Passes login, account, lobby, match result and ladder requests on to one CClientCore, which the
 * object creates and deletes. Requests for the lobby module go through Lobby(), which fetches it
 * from the core; the others call the core directly. In the other direction, the core gets this
 * object as its callback receiver. A missing core or module is not an error state to clear: the
 * request just answers false, or 0 or null where it returns a number or pointer.
 */
#include "online/GLClient.h"

#include "online/ClientCore.h"
#include "online/LobbyModule.h"

// The core is given `this` for five groups of callbacks, so it must not outlive this object. A
// null core skips the registration and leaves an object whose requests can still be called.
clGLClient::clGLClient() : m_core(new CClientCore()) {
    if (!m_core)
        return;
    m_core->SetLoginCallbacks(this);
    m_core->SetFriendsCallbacks(this);
    m_core->SetLobbyCallbacks(this);
    m_core->SetPersistentCallbacks(this);
    m_core->SetLadderQueryCallbacks(this);
}

clGLClient::~clGLClient() {
    delete m_core;
}

// The null test stands first so that && never reaches through a missing core. A false answer can
// therefore mean either no core or a false from the core itself; the forwarding methods below
// share this.
bool clGLClient::LoginEngine(int32_t receiveBudget, int32_t dispatchBudget) {
    return m_core && m_core->LoginEngine(receiveBudget, dispatchBudget);
}

bool clGLClient::ConnectToRouter(const char* host, uint16_t port) {
    return m_core && m_core->ConnectToRouter(host, port);
}

// `version` comes third here but first in CreateAccount. The neighbouring arguments are texts as
// well, so the compiler accepts a swapped pair; check the order against the core when editing.
bool clGLClient::LoginRouter(const char* user, const char* password, const char* version, int32_t flag) {
    return m_core && m_core->LoginRouter(user, password, version, flag);
}

bool clGLClient::LoginWaitModule(const char* user) {
    return m_core && m_core->LoginWaitModule(user);
}

bool clGLClient::JoinWaitModule() {
    return m_core && m_core->JoinWaitModule();
}

bool clGLClient::RequestPlayerInfo(const char* player) {
    return m_core && m_core->RequestPlayerInfo(player);
}

// The details follow the same order as in CreateAccount, password, two names, email and country,
// but no user name is passed.
bool clGLClient::ModifyAccount(const char* password, const char* name1, const char* name2, const char* email,
                               const char* country) {
    return m_core && m_core->ModifyAccount(password, name1, name2, email, country);
}

bool clGLClient::CreateAccount(const char* version, const char* user, const char* password, const char* name1,
                               const char* name2, const char* email, const char* country) {
    return m_core && m_core->CreateAccount(version, user, password, name1, name2, email, country);
}

bool clGLClient::RequestMOTD(const char* language) {
    return m_core && m_core->RequestMOTD(language);
}

// Goes to the core and not through Lobby(), so it makes no demand here that the module already
// exists. LobbyConnect does the same.
bool clGLClient::LobbyEngine(int32_t receiveBudget, int32_t dispatchBudget) {
    return m_core && m_core->LobbyEngine(receiveBudget, dispatchBudget);
}

bool clGLClient::LobbyConnect(const char* games, int32_t flag, int32_t value) {
    return m_core && m_core->LobbyConnect(games, flag, value);
}

// Asked afresh for each request and not kept, so no old pointer lingers here if the core changes
// its module. Requests call it twice, once to test and once to use.
CLobbyModule* clGLClient::Lobby() const {
    return m_core ? m_core->LobbyModule() : nullptr;
}

// The command passed on is a disconnect from `server`; no other command can be chosen through this
// method.
bool clGLClient::LobbyConnectionCommand(int32_t server) {
    return Lobby() && Lobby()->ServerDisconnect(server);
}

// Arguments pass through unchanged and in the same order, each data pointer directly followed by
// its own length.
bool clGLClient::LobbyCreateRoom(int32_t group, int32_t server, const char* name, const char* text1, int32_t a,
                                 int32_t b, int32_t c, const void* data1, int32_t length1, const void* data2,
                                 int32_t length2, const char* text2, const char* text3, const char* text4) {
    return Lobby() &&
           Lobby()->CreateRoom(group, server, name, text1, a, b, c, data1, length1, data2, length2, text2, text3, text4);
}

bool clGLClient::LobbyJoin(int32_t group, int32_t server, const char* text, int32_t value) {
    return Lobby() && Lobby()->Join(group, server, text, value);
}

// A separate module call from the Join used by LobbyJoin, with a flag and a second text added.
bool clGLClient::LobbyRoomJoin(int32_t group, int32_t server, const char* text1, int32_t flag, const char* text2,
                               int32_t value) {
    return Lobby() && Lobby()->RoomJoin(group, server, text1, flag, text2, value);
}

// The enumerator's type goes with what is sent: EGroupRequest is passed with group and server
// alone, EGroupNumberRequest with one number more, as in LobbyGroupInfoGet and LobbyMatchStart.
bool clGLClient::LobbyGroupLeave(int32_t group, int32_t server) {
    return Lobby() && Lobby()->SendGroupRequest(CLobbyModule::EGroupRequest::GroupLeave, group, server);
}

bool clGLClient::LobbyGroupInfoGet(int32_t group, int32_t server, int32_t value) {
    return Lobby() && Lobby()->SendGroupRequest(CLobbyModule::EGroupNumberRequest::GroupInfoGet, group, server, value);
}

bool clGLClient::LobbyMatchStart(int32_t group, int32_t server, int32_t value) {
    return Lobby() && Lobby()->SendGroupRequest(CLobbyModule::EGroupNumberRequest::MatchStart, group, server, value);
}

// MatchFinish, PlayerMatchFinished and GameFinished are three different requests with the same
// arguments, so a mixed-up enumerator would still compile.
bool clGLClient::LobbyMatchFinish(int32_t group, int32_t server) {
    return Lobby() && Lobby()->SendGroupRequest(CLobbyModule::EGroupRequest::MatchFinish, group, server);
}

// The match result calls go to the core, not to the lobby module. The match id is given here, and
// the setting, sending and deleting calls do not repeat it.
bool clGLClient::MatchResultsCreate(uint32_t matchId) {
    return m_core && m_core->MatchResultsCreate(matchId);
}

bool clGLClient::MatchResultsSetPlayer(const char* name, uint32_t key, uint32_t value) {
    return m_core && m_core->MatchResultsSetPlayer(name, key, value);
}

bool clGLClient::MatchResultsSend(int32_t group, int32_t server) {
    return m_core && m_core->MatchResultsSend(group, server);
}

bool clGLClient::MatchResultsDelete() {
    return m_core && m_core->MatchResultsDelete();
}

bool clGLClient::LobbyPlayerMatchStarted(int32_t group, int32_t server) {
    return Lobby() && Lobby()->SendGroupRequest(CLobbyModule::EGroupRequest::PlayerMatchStarted, group, server);
}

bool clGLClient::LobbyPlayerMatchFinished(int32_t group, int32_t server) {
    return Lobby() && Lobby()->SendGroupRequest(CLobbyModule::EGroupRequest::PlayerMatchFinished, group, server);
}

bool clGLClient::LobbyUpdateGroupSettings(int32_t group, int32_t server, int8_t b1, int8_t b2, int8_t b3,
                                          int32_t num1, int32_t num2, const char* text, const void* data1,
                                          int32_t length1, const void* data2, int32_t length2) {
    return Lobby() &&
           Lobby()->UpdateGroupSettings(group, server, b1, b2, b3, num1, num2, text, data1, length1, data2, length2);
}

bool clGLClient::LobbyPlayerKick(int32_t group, int32_t server, const char* text1, const char* text2) {
    return Lobby() && Lobby()->PlayerKick(group, server, text1, text2);
}

bool clGLClient::LobbyGameReady(int32_t group, int32_t server, const void* data, int32_t length, int32_t port,
                                const char* address) {
    // Address and port change places on the way to the module. Using m_core unchecked is sound
    // because Lobby() gives null without a core, and && evaluates GameAddress only after that
    // test.
    return Lobby() && Lobby()->GameReady(group, server, data, length, m_core->GameAddress(address), port);
}

bool clGLClient::LobbyGameFinished(int32_t group, int32_t server) {
    return Lobby() && Lobby()->SendGroupRequest(CLobbyModule::EGroupRequest::GameFinished, group, server);
}

bool clGLClient::LobbyGameConnected(int32_t group, int32_t server) {
    return Lobby() && Lobby()->SendGroupRequest(CLobbyModule::EGroupRequest::GameConnected, group, server);
}

bool clGLClient::LobbyGameStart(int32_t group, int32_t server) {
    return Lobby() && Lobby()->SendGroupRequest(CLobbyModule::EGroupRequest::GameStart, group, server);
}

// Names neither a group nor a server, unlike the group requests above.
bool clGLClient::LobbySendBinaryData(const void* data, int32_t length) {
    return Lobby() && Lobby()->SendBinaryData(data, length);
}

bool clGLClient::PersistentEngine(int32_t receiveBudget, int32_t dispatchBudget) {
    return m_core && m_core->PersistentEngine(receiveBudget, dispatchBudget);
}

// Answers a number, not a bool. A missing core gives 0, so callers must not take 0 as proof that a
// request went out.
uint32_t clGLClient::LadderRequestSend() {
    return m_core ? m_core->LadderRequestSend() : 0;
}

bool clGLClient::LadderRequestCreate(const char* game, int32_t value, int32_t ladder) {
    return m_core && m_core->LadderRequestCreate(game, value, ladder);
}

bool clGLClient::LadderRequestAddPlayers(const char* const* names, int32_t count) {
    // The last argument is fixed at 1, so callers of this class cannot choose it.
    return m_core && m_core->LadderRequestAddPlayers(names, count, 1);
}

bool clGLClient::LadderResultSelectRow(uint32_t request, uint32_t row) {
    return m_core && m_core->LadderResultSelectRow(request, row);
}

// Without a core `number` stays as it was, so read it only after a true answer. The same goes for
// the buffer of LadderResultGetString.
bool clGLClient::LadderResultGetLong(uint32_t request, const char* field, int32_t& number) {
    return m_core && m_core->LadderResultGetLong(request, field, number);
}

bool clGLClient::LadderResultGetString(uint32_t request, const char* field, char* buffer) {
    return m_core && m_core->LadderResultGetString(request, field, buffer);
}

// Takes the same `request` argument as the row and field readers, so call it after the last read
// for that request.
bool clGLClient::LadderResultRelease(uint32_t request) {
    return m_core && m_core->LadderResultRelease(request);
}
