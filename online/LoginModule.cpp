/*
 * Builds request lists for the router and turns its queued answers into callbacks. A request packs
 * its arguments as list elements in a fixed order and goes out plain or encrypted; the encrypted
 * ones need Connect to have completed the key exchange. A Handle method later pulls the matching
 * answer through TakeReply, checks it and calls the log-in target. The handlers share m_current,
 * the one reply owned at a time, and the caller must run them, since nothing here waits for an
 * answer.
 */
#include "online/LoginModule.h"

#include "online/ConnectElem.h"
#include "online/Connection.h"
#include "online/CurMessage.h"
#include "online/DataList.h"
#include "online/LoginCallbacks.h"
#include "online/MsgQueue.h"

namespace {

// A binary(4) element as a little-endian 32-bit value.
bool ReadWord(const clDataList& list, uint32_t position, uint32_t& value) {
    uint8_t bytes[4];
    if (!list.GetBinary(position, bytes, 4))
        return false;
    // The bytes 39 30 00 00 in hex give 0x3039, or 12345. They are widened to uint32_t before the
    // shift because a top byte of 0x80 or more would not fit a signed int.
    value = bytes[0] | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
    return true;
}

// Turns null into an empty string, so that the element is still added and those after it keep
// their positions.
const char* Text(const char* text) {
    return text ? text : "";
}

}  // namespace

CLoginModule::CLoginModule(clLoginCallbacks* defaultLogin, clFriendsCallbacks* defaultFriends)
    : m_login(defaultLogin),
      m_friends(defaultFriends),
      m_loginIsDefault(defaultLogin != nullptr),
      m_friendsIsDefault(defaultFriends != nullptr) {}

// These deletes need the complete types, which the header only declares forward. The connection
// and the queue are borrowed and stay untouched.
CLoginModule::~CLoginModule() {
    delete m_current;
    if (m_loginIsDefault)
        delete m_login;
    if (m_friendsIsDefault)
        delete m_friends;
}

bool CLoginModule::Attach(CConnection* connection, CMsgQueue* queue) {
    if (m_connection)
        return false;
    m_connection = connection;
    m_queue = queue;
    return true;
}

void CLoginModule::Detach() {
    m_connection = nullptr;
    m_queue = nullptr;
}

// Clearing the flag keeps a later call, or the destructor, from deleting the game's object. A null
// target is accepted: the handlers then still use up their reply but answer false.
void CLoginModule::SetLoginCallbacks(clLoginCallbacks* target) {
    if (m_loginIsDefault)
        delete m_login;
    m_login = target;
    m_loginIsDefault = false;
}

void CLoginModule::SetFriendsCallbacks(clFriendsCallbacks* target) {
    if (m_friendsIsDefault)
        delete m_friends;
    m_friends = target;
    m_friendsIsDefault = false;
}

bool CLoginModule::Connect(const char* host, uint16_t port) {
    if (!m_connection || !m_connection->Connect(host, port, 1, 30, 0, 0))
        return false;
    return m_connection->Element()->InitializeSecureTransmission();
}

// A plain request counts as sent once handed to the connection.
bool CLoginModule::SendPlain(uint8_t id, const clDataList& list) {
    if (!m_connection)
        return false;
    m_connection->Send(id, kRouterDestination, &list);
    return true;
}

bool CLoginModule::SendEncrypted(uint8_t id, const clDataList& list) {
    return m_connection && m_connection->SendEncrypted(id, kRouterDestination, &list);
}

bool CLoginModule::CreateAccount(const char* version, const char* user, const char* password, const char* name1,
                                 const char* name2, const char* email, const char* country) {
    if (!m_connection)
        return false;
    clDataList list;
    // The order here is the order of the elements sent, with version first; LoginRouter puts it
    // third.
    for (const char* text : {version, user, password, name1, name2, email, country})
        list.AddString(Text(text));
    return SendEncrypted(kNewUserRequest, list);
}

bool CLoginModule::RequestPlayerInfo(const char* player) {
    if (!m_connection)
        return false;
    clDataList list;
    list.AddString(Text(player));
    return SendPlain(kPlayerInfo, list);
}

bool CLoginModule::LoginWaitModule(const char* user) {
    if (!m_connection)
        return false;
    clDataList list;
    list.AddString(Text(user));
    return SendPlain(kLoginWaitModule, list);
}

bool CLoginModule::JoinWaitModule() {
    if (!m_connection)
        return false;
    clDataList list;
    return SendPlain(kJoinWaitModule, list);
}

bool CLoginModule::ModifyAccount(const char* password, const char* name1, const char* name2, const char* email,
                                 const char* country) {
    if (!m_connection)
        return false;
    clDataList list;
    // An extra string holds position 0, so the password is element 1; dropping it would shift the
    // other five.
    for (const char* text : {"", password, name1, name2, email, country})
        list.AddString(Text(text));
    return SendEncrypted(kModifyUser, list);
}

bool CLoginModule::LoginRouter(const char* user, const char* password, const char* version, int32_t flag) {
    if (!m_connection)
        return false;
    clDataList list;
    list.AddString(Text(user));
    list.AddString(Text(password));
    list.AddString(Text(version));
    // Any nonzero flag is sent as the byte 1, so 5 and -1 both become 1.
    const uint8_t byte = flag != 0 ? 1 : 0;
    list.AddBinary(&byte, 1);
    return SendEncrypted(kLogin, list);
}

bool CLoginModule::RequestMOTD(const char* language) {
    if (!m_connection)
        return false;
    clDataList list;
    list.AddString(Text(language));
    return SendPlain(kMessageOfTheDay, list);
}

bool CLoginModule::TakeReply(uint8_t id) {
    if (!m_queue)
        return false;
    CCurMessage* next = m_queue->Take(id);
    if (!next)
        return false;
    // The old reply is destroyed only once a new one is in hand, so an empty queue leaves
    // m_current as it was.
    delete m_current;
    m_current = next;
    return true;
}

// A reply 39 with the list [102, [05 00 00 00]] read for kLogin gives result 39 and error 5. The
// same list under 38 gives result 38, error 0 and data set to the inner list.
bool CLoginModule::ParseResult(uint8_t id, int32_t& result, int32_t& error, clDataList*& data) const {
    data = nullptr;
    error = 0;
    if (!m_current || !m_current->GetList())
        return false;
    const uint8_t kind = m_current->GetId();
    if (kind != CurMessageIds::kSuccess && kind != CurMessageIds::kFail)
        return false;
    result = kind;
    const clDataList& list = *m_current->GetList();
    // Replies to different requests share the ids 38 and 39, so the first element tells which
    // request is answered.
    uint8_t answered = 0;
    if (!list.GetBinary(0, &answered, 1) || answered != id)
        return false;
    // A failure without an inner list is rejected for want of its code. A success passes with data
    // still null, which HandleResult accepts and the handlers that need data refuse.
    clDataList* inner = nullptr;
    if (!list.GetListPtr(1, inner))
        return kind == CurMessageIds::kSuccess;  // a success whose data are not read
    if (kind == CurMessageIds::kFail) {
        uint32_t code = 0;
        if (!ReadWord(*inner, 0, code))
            return false;
        error = static_cast<int32_t>(code);
        return true;
    }
    data = inner;
    return true;
}

bool CLoginModule::HandleResult(uint8_t id, void (clLoginCallbacks::*callback)(int32_t, int32_t)) {
    int32_t result = 0;
    int32_t error = 0;
    clDataList* data = nullptr;
    // TakeReply runs first, so a reply is used up even if it does not parse or no target is set.
    if (!TakeReply(id) || !ParseResult(id, result, error, data) || !m_login)
        return false;
    (m_login->*callback)(result, error);
    return true;
}

bool CLoginModule::HandleLogin() {
    return HandleResult(kLogin, &clLoginCallbacks::OnLogin);
}

bool CLoginModule::HandleLoginWaitModule() {
    return HandleResult(kLoginWaitModule, &clLoginCallbacks::OnLoginWaitModule);
}

bool CLoginModule::HandleNewUserRequest() {
    return HandleResult(kNewUserRequest, &clLoginCallbacks::OnNewUserRequest);
}

bool CLoginModule::HandleModifyUser() {
    return HandleResult(kModifyUser, &clLoginCallbacks::OnModifyUser);
}

bool CLoginModule::HandlePlayerInfo() {
    int32_t result = 0;
    int32_t error = 0;
    clDataList* data = nullptr;
    if (!TakeReply(kPlayerInfo) || !ParseResult(kPlayerInfo, result, error, data) || !m_login)
        return false;
    // Zeroed so that a failure reports empty texts; the extra byte leaves room beyond kMaxText for
    // a terminator.
    char texts[7][kMaxText + 1] = {};
    if (result == CurMessageIds::kSuccess) {
        if (!data)
            return false;
        for (uint32_t i = 0; i < 7; ++i)
            if (!data->GetText(i, texts[i], kMaxText))
                return false;
    }
    m_login->OnPlayerInfo(result, texts[1], texts[2], texts[3], texts[4], texts[5], texts[0], texts[6], error);
    return true;
}

bool CLoginModule::HandleJoinWaitModule() {
    int32_t result = 0;
    int32_t error = 0;
    clDataList* data = nullptr;
    if (!TakeReply(kJoinWaitModule) || !ParseResult(kJoinWaitModule, result, error, data) || !m_login)
        return false;
    char host[kMaxHost + 1] = {};
    uint32_t port = 0;
    // A failure skips this test and keeps the host empty and the port 0. The null check must stay
    // first because the two reads use data.
    if (result == CurMessageIds::kSuccess &&
        (!data || !data->GetText(0, host, kMaxHost) || !ReadWord(*data, 1, port)))
        return false;
    m_login->OnJoinWaitModule(result, host, port, error);
    return true;
}

bool CLoginModule::HandleMessageOfTheDay() {
    int32_t result = 0;
    int32_t error = 0;
    clDataList* data = nullptr;
    if (!TakeReply(kMessageOfTheDay) || !ParseResult(kMessageOfTheDay, result, error, data) || !m_login)
        return false;
    char text0[kMaxText + 1] = {};
    char text1[kMaxText + 1] = {};
    if (result == CurMessageIds::kSuccess &&
        (!data || !data->GetText(0, text0, kMaxText) || !data->GetText(1, text1, kMaxText)))
        return false;
    m_login->OnMessageOfTheDay(result, text0, text1, error);
    return true;
}

bool CLoginModule::HandleSystemPage() {
    // ParseResult does not apply, as it accepts only 38 and 39: the page's word and text lie
    // directly in the outer list. m_current is set once TakeReply succeeds, so it can be read in
    // the later tests.
    if (!TakeReply(kSystemPage) || !m_login || m_current->GetId() != kSystemPage || !m_current->GetList())
        return false;
    uint32_t value = 0;
    char text[kMaxText + 1] = {};
    if (!ReadWord(*m_current->GetList(), 0, value) || !m_current->GetList()->GetText(1, text, kMaxText))
        return false;
    m_login->OnSystemPage(static_cast<int32_t>(value), text);
    return true;
}

void CLoginModule::ConnectionLost() {
    delete m_current;
    // TakeReply and the destructor delete this pointer again, so it must not keep the old address.
    // The connection stays attached until Detach.
    m_current = nullptr;
    if (m_login)
        m_login->OnRouterDisconnected();
}
