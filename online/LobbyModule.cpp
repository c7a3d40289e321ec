/*
 * Packs lobby requests into data lists for the lobby servers and turns queued replies and notices
 * into calls on m_target. A login goes to the router; the server messages that follow open and
 * confirm connections in m_servers, and requests then travel through that list. Dispatch picks a
 * handler by message id; the handler takes the message into m_current, checks its layout, copies
 * out texts and binaries and makes the callback. Prepare must come first, since without a queue or
 * server list the handlers and requests return false. Handlers still read m_current between
 * callbacks, so a target must not call Reset or Dispatch from inside one.
 */
#include "online/LobbyModule.h"

#include "online/Connection.h"
#include "online/CurMessage.h"
#include "online/DataList.h"
#include "online/LobbyCallbacks.h"
#include "online/LobbySrvConnectionList.h"
#include "online/MsgQueue.h"
#include "online/ScoreRecord.h"

#include <cstring>

namespace {

constexpr uint8_t kServerDestination = 2;
constexpr uint8_t kRouterDestination = 1;
// The two result kinds. ParseResult expects them in element 0 of a reply, HandleServerLogin as the
// message's own id and HandleScoreSubmission in a byte of the payload; they also reach the
// callbacks unchanged as the result argument.
constexpr int32_t kSuccess = 38;
constexpr int32_t kFail = 39;
constexpr uint32_t kHostChars = 131;
constexpr const char* kSeparators = "|;, \t\n";

using Text = char[CLobbyModule::kMaxText + 1];

bool ReadLong(const clDataList& list, uint32_t position, int32_t& value) {
    return list.GetLong(position, value);
}

// Widens with the sign kept, so a stored -1 stays -1. The value is left untouched on failure.
bool ReadShort(const clDataList& list, uint32_t position, int32_t& value) {
    int16_t number = 0;
    if (!list.GetShort(position, number))
        return false;
    value = number;
    return true;
}

// Widens through uint16_t, so stored bits 0xFFFF become 65535 and not -1. Ids are compared and
// ports are passed on in this form. On failure the caller's value stays as it was, which lets
// ReportMember preset a default.
bool ReadUShort(const clDataList& list, uint32_t position, int32_t& value) {
    int16_t number = 0;
    if (!list.GetShort(position, number))
        return false;
    value = static_cast<uint16_t>(number);
    return true;
}

// Binary data handed to a callback: a copy one byte longer, ending in zero.
class BinaryCopy {
public:
    bool Read(const clDataList& list, uint32_t position) {
        clDataBin* binary = nullptr;
        if (!list.GetBinaryPtr(position, binary) || !binary)
            return false;
        m_bytes.assign(binary->Bytes().begin(), binary->Bytes().end());
        // Taken before the zero is appended, so Length() does not count the terminator.
        m_length = static_cast<uint32_t>(m_bytes.size());
        m_bytes.push_back(0);
        return true;
    }
    // Empty data give a null pointer even though the vector then holds the lone zero byte. The
    // pointer lasts only as long as this object, so a callback that wants the bytes later has to
    // copy them.
    const uint8_t* Data() const { return m_length ? m_bytes.data() : nullptr; }
    uint32_t Length() const { return m_length; }

private:
    ExtAlloc::vector<uint8_t> m_bytes;
    uint32_t m_length = 0;
};

// Reads the group (element 0) of a notice whose further elements are entry
// lists and hands each entry to `read`, which answers false for a malformed
// one; the first element that is no list ends the entries. False without a
// notice, or when the group or an entry cannot be read.
template <class Read>
bool ForEachGroupEntry(const clDataList* notice, Read read) {
    int32_t group = 0;
    if (!notice || !ReadLong(*notice, 0, group))
        return false;
    for (uint32_t i = 1; i < notice->Count(); ++i) {
        clDataList* entry = nullptr;
        if (!notice->GetListPtr(i, entry) || !entry)
            break;
        // Callbacks already made for earlier entries stand; only the rest of the notice is given
        // up.
        if (!read(group, *entry))
            return false;
    }
    return true;
}

// Lets callers pass null for a text: the string functions and comparisons used here need a real
// pointer.
const char* OrEmpty(const char* text) {
    return text ? text : "";
}

}  // namespace

// A decoded reply. The data pointer is borrowed from the message in m_current, so it must not be
// used after DropReply or the next TakeReply. It can be null after a success, which is why
// handlers that need data test it.
struct CLobbyModule::Result {
    int32_t result = 0;
    int32_t error = 0;
    clDataList* data = nullptr;
    uint32_t base = 0;  // where the data begin: 1 after a failure's code
    int32_t origin = 0;
};

// Takes ownership of defaultTarget: it is deleted by SetCallbacks or by the destructor. With null
// the module starts without a target, and replies are refused until one is set.
CLobbyModule::CLobbyModule(clLobbyCallbacks* defaultTarget)
    : m_target(defaultTarget), m_targetIsDefault(defaultTarget != nullptr) {}

CLobbyModule::~CLobbyModule() {
    Reset();
    if (m_targetIsDefault)
        delete m_target;
}

// A target set here stays the caller's property and must outlive its use, because clearing
// m_targetIsDefault stops this class from deleting it. Null is accepted and makes ParseResult and
// NoticePayload fail.
void CLobbyModule::SetCallbacks(clLobbyCallbacks* target) {
    if (m_targetIsDefault)
        delete m_target;
    m_target = target;
    m_targetIsDefault = false;
}

bool CLobbyModule::Prepare(CConnection* router, CMsgQueue* queue, const char* user, const char* address,
                           const char* netmask) {
    if (!router || !user)
        return false;
    // A repeated call succeeds without changing anything, so a new user, address, router or queue
    // takes effect only after Reset.
    if (m_servers)
        return true;
    m_servers = new CLobbySrvConnectionList(router);
    if (!m_servers)
        return false;
    m_servers->SetClock(m_clock);
    m_servers->SetIdentity(user, address, netmask);
    // Router and queue are borrowed; Reset forgets them without deleting. A null queue is accepted
    // here, but then TakeReply cannot deliver anything.
    m_router = router;
    m_queue = queue;
    return true;
}

// Returns to the state before Prepare and may be called repeatedly. The target, the game filter
// and the options stored by Connect are kept for the next session. No OnLobbyDisconnected is sent
// from here.
void CLobbyModule::Reset() {
    DropReply();
    delete m_servers;
    m_servers = nullptr;
    m_router = nullptr;
    m_queue = nullptr;
    m_connected = false;
}

// Replaces the filter with the tokens found in the text. Only the first kFilterSize - 1 characters
// count, so a longer list is cut, possibly in the middle of a token. Null or empty text clears the
// filter.
void CLobbyModule::SetGameFilter(const char* games) {
    char buffer[kFilterSize];
    std::strncpy(buffer, OrEmpty(games), kFilterSize - 1);
    // strncpy writes no terminator when the source fills the space it was given.
    buffer[kFilterSize - 1] = '\0';
    m_filter.clear();
    const char* cursor = buffer;
    while (*cursor) {
        const size_t skip = std::strspn(cursor, kSeparators);
        cursor += skip;
        const size_t length = std::strcspn(cursor, kSeparators);
        // Trailing separators would otherwise add an empty token. For "ab, " the first pass stores
        // "ab"; the second skips two separators, finds length 0 at the terminator and ends the
        // loop.
        if (length)
            m_filter.emplace_back(cursor, length);
        cursor += length;
    }
}

// An empty filter lets every game through. Otherwise the whole name must equal a token, with case
// respected; there is no prefix match.
bool CLobbyModule::GamePasses(const char* game) const {
    if (m_filter.empty())
        return true;
    for (const auto& token : m_filter)
        if (token == OrEmpty(game))
            return true;
    return false;
}

// Filter and options are stored before the router is tested, so they persist even when this
// returns false. HandleServerJoin later passes the options on when it opens a server. Null or
// empty games leave an earlier filter in place, although an empty text is still sent.
bool CLobbyModule::Connect(const char* games, uint8_t option8, uint32_t option32) {
    if (games && *games)
        SetGameFilter(games);
    m_option8 = option8;
    m_option32 = option32;
    if (!m_router)
        return false;
    // The body has the shape [kLobbyLogin, [games]]. The games text goes out uncut, unlike the
    // copy SetGameFilter works on.
    clDataList list;
    list.AddString(OrEmpty(games));
    clDataList body;
    body.AddLong(kLobbyLogin);
    body.AddList(list);
    return m_router->Send(CLobbySrvConnectionList::kLobbyMessage, kRouterDestination, &body);
}

// True means only that a server list exists, not that the server was in it. HandleServerRemoved
// ends in the same call when the loss is announced by a message.
bool CLobbyModule::ServerDisconnect(int32_t server) {
    if (!m_servers)
        return false;
    m_servers->OnServerLost(server);
    return true;
}

// Leaves m_connected alone, so that a later CheckServers can still notice the end and report it
// through EndIfOver.
void CLobbyModule::RouterLost() {
    if (m_servers)
        m_servers->CloseAll();
}

// --- Requests ---

bool CLobbyModule::Send(int32_t group, int32_t server, int32_t lobbyId, const clDataList& list) {
    // Fails before Prepare and after Reset. All requests for a single server pass through here;
    // only Connect and SendBinaryData take other routes.
    return m_servers && m_servers->SendToServer(group, server, lobbyId, kServerDestination, list);
}

// The enum's numeric value is the lobby message id, so its values must stay equal to the ids on
// the wire. The payload is the group alone.
bool CLobbyModule::SendGroupRequest(EGroupRequest request, int32_t group, int32_t server) {
    clDataList list;
    list.AddLong(group);
    return Send(group, server, static_cast<int32_t>(request), list);
}

// Same scheme as the overload above, with the number as a second element.
bool CLobbyModule::SendGroupRequest(EGroupNumberRequest request, int32_t group, int32_t server, int32_t number) {
    clDataList list;
    list.AddLong(group);
    list.AddLong(number);
    return Send(group, server, static_cast<int32_t>(request), list);
}

bool CLobbyModule::Join(int32_t group, int32_t server, const char* text, int32_t value) {
    clDataList list;
    list.AddLong(group);
    list.AddString(OrEmpty(text));
    list.AddLong(value);
    // The id matches the case in Dispatch through which the answer reaches OnLobbyJoin.
    return Send(group, server, 23, list);
}

// The order on the wire differs from the parameters: group, text1, value, flag, text2.
bool CLobbyModule::RoomJoin(int32_t group, int32_t server, const char* text1, int32_t flag, const char* text2,
                            int32_t value) {
    clDataList list;
    list.AddLong(group);
    list.AddString(OrEmpty(text1));
    list.AddLong(value);
    // Any nonzero flag is sent as 1.
    list.AddLong(flag ? 1 : 0);
    list.AddString(OrEmpty(text2));
    return Send(group, server, 24, list);
}

// The wire order is group, name, text1, the three numbers, data1, text2 to text4 and then data2,
// so the second binary comes last and not beside the first. The answer is handled by
// HandleRoomCreate.
bool CLobbyModule::CreateRoom(int32_t group, int32_t server, const char* name, const char* text1, int32_t a,
                              int32_t b, int32_t c, const void* data1, int32_t length1, const void* data2,
                              int32_t length2, const char* text2, const char* text3, const char* text4) {
    clDataList list;
    list.AddLong(group);
    list.AddString(OrEmpty(name));
    list.AddString(OrEmpty(text1));
    // Cut to 16 bits before sending: 70000 goes out as 4464 and -1 as 65535.
    for (int32_t value : {a, b, c})
        list.AddLong(static_cast<uint16_t>(value));
    // Missing data still add an empty binary, because the elements after it are identified by
    // position.
    list.AddBinary(data1, data1 && length1 > 0 ? static_cast<uint32_t>(length1) : 0);
    list.AddString(OrEmpty(text2));
    list.AddString(OrEmpty(text3));
    list.AddString(OrEmpty(text4));
    list.AddBinary(data2, data2 && length2 > 0 ? static_cast<uint32_t>(length2) : 0);
    return Send(group, server, 12, list);
}

bool CLobbyModule::PlayerKick(int32_t group, int32_t server, const char* text1, const char* text2) {
    clDataList list;
    list.AddLong(group);
    list.AddString(OrEmpty(text1));
    list.AddString(OrEmpty(text2));
    return Send(group, server, 10, list);
}

// Sends only the settings that are given: a negative number or a null pointer means "leave out".
// The mask in element 1 names the parts that follow, in the fixed order flags, num1, num2, text,
// data1, data2. With only b2 = 1 and num1 = 8 given, the mask is 0x2 | 0x8 = 0xA and the list is
// [group, 0xA, 0x10, 8].
bool CLobbyModule::UpdateGroupSettings(int32_t group, int32_t server, int8_t b1, int8_t b2, int8_t b3, int32_t num1,
                                       int32_t num2, const char* text, const void* data1, int32_t length1,
                                       const void* data2, int32_t length2) {
    // A non-null pointer with length 0 counts as given and sends an empty binary; a null pointer
    // or a negative length leaves the part out.
    const bool withData1 = data1 && length1 >= 0;
    const bool withData2 = data2 && length2 >= 0;
    int32_t mask = 0;
    mask |= b1 >= 0 ? 0x200 : 0;
    mask |= b2 >= 0 ? 0x2 : 0;
    mask |= b3 >= 0 ? 0x4 : 0;
    mask |= num1 >= 0 ? 0x8 : 0;
    mask |= num2 >= 0 ? 0x10 : 0;
    mask |= text ? 0x20 : 0;
    mask |= withData1 ? 0x40 : 0;
    mask |= withData2 ? 0x400 : 0;
    clDataList list;
    list.AddLong(group);
    list.AddLong(mask);
    // The three switches share one element, present if at least one is given. Mask bits say which
    // switches are meant, flag bits carry their values: b1 = 0 and b3 = 1 with b2 = -1 give mask
    // 0x204 and flags 0x800, so b1 is given as off and b2 is not mentioned.
    if (mask & (0x200 | 0x2 | 0x4)) {
        int32_t flags = 0;
        flags |= b1 > 0 ? 0x4000 : 0;
        flags |= b2 > 0 ? 0x10 : 0;
        flags |= b3 > 0 ? 0x800 : 0;
        list.AddLong(flags);
    }
    // A clear mask bit adds no element at all, so later parts move up. Changing the order of these
    // steps changes the message format.
    if (mask & 0x8)
        list.AddLong(num1);
    if (mask & 0x10)
        list.AddLong(num2);
    if (text)
        list.AddString(text);
    if (withData1)
        list.AddBinary(data1, static_cast<uint32_t>(length1));
    if (withData2)
        list.AddBinary(data2, static_cast<uint32_t>(length2));
    return Send(group, server, 31, list);
}

// The list is sent exactly as the caller built it; the group serves only for routing here and is
// not put in front.
bool CLobbyModule::MatchResults(int32_t group, int32_t server, const clDataList& results) {
    return Send(group, server, 30, results);
}

bool CLobbyModule::GameReady(int32_t group, int32_t server, const void* data, int32_t length, const char* address,
                             int32_t port) {
    clDataList list;
    list.AddLong(group);
    // Null data or a length of 0 or less becomes an empty binary, which keeps port and address at
    // elements 2 and 3.
    list.AddBinary(data, data && length > 0 ? static_cast<uint32_t>(length) : 0);
    list.AddLong(static_cast<uint16_t>(port));
    list.AddString(OrEmpty(address));
    return Send(group, server, 33, list);
}

bool CLobbyModule::SendBinaryData(const void* data, int32_t length) {
    if (!m_servers)
        return false;
    clDataList list;
    list.AddBinary(data, data && length > 0 ? static_cast<uint32_t>(length) : 0);
    // Goes to all servers in the list rather than to the one of a group, hence no group or server
    // parameter.
    return m_servers->SendToAllServers(42, kServerDestination, list);
}

// --- Replies ---

bool CLobbyModule::TakeReply(uint16_t id) {
    // The previous message is deleted first, so pointers obtained from it end here, even if no new
    // message is found.
    DropReply();
    if (!m_queue)
        return false;
    m_current = m_queue->Take(id);
    // A message without a list counts as a failure but stays in m_current until the next drop.
    return m_current && m_current->GetList();
}

// The module owns each message it takes. Clearing the pointer makes repeated calls harmless.
void CLobbyModule::DropReply() {
    delete m_current;
    m_current = nullptr;
}

// Decodes a reply of the shape [kind, [id, data]]. A success for id 8 is [38, [8, [value]]] and
// leaves base 0; a failure is [39, [8, [error, value]]] and sets base 1, so handlers read the
// value at r.base in both cases. A wrong message type, another id, an unknown kind or no target
// gives false, though the message has then already been taken.
bool CLobbyModule::ParseResult(uint16_t id, Result& out) {
    if (!TakeReply(id) || m_current->GetId() != CurMessageIds::kLobby || !m_target)
        return false;
    const clDataList& list = *m_current->GetList();
    int32_t kind = 0;
    clDataList* inner = nullptr;
    int32_t answered = 0;
    if (!ReadShort(list, 0, kind) || !list.GetListPtr(1, inner) || !ReadUShort(*inner, 0, answered) ||
        answered != id)
        return false;
    if (kind != kSuccess && kind != kFail)
        return false;
    out.result = kind;
    out.origin = static_cast<int32_t>(m_current->GetOrigin());
    // The outcome is ignored on purpose of the success case: some replies, such as those to
    // HandleLobbyLogin, need no data.
    inner->GetListPtr(1, out.data);
    if (kind == kFail) {
        // A failure without a readable error code is refused as malformed.
        if (!out.data || !ReadLong(*out.data, 0, out.error))
            return false;
        out.base = 1;
    }
    return true;
}

// Returns a borrowed pointer into m_current, valid until the message is dropped. Null covers a
// missing message as well as a malformed one.
const clDataList* CLobbyModule::TakeNotice(uint16_t id, bool checkId) {
    return TakeReply(id) ? NoticePayload(id, checkId) : nullptr;
}

// Works on the message already held, shaped [id, payload], and takes nothing itself, so
// HandleServerRemoved can take its message first and look at the payload afterwards. With checkId
// false, element 0 is not examined.
clDataList* CLobbyModule::NoticePayload(uint16_t id, bool checkId) const {
    if (!m_current || !m_current->GetList() || m_current->GetId() != CurMessageIds::kLobby || !m_target)
        return nullptr;
    const clDataList& list = *m_current->GetList();
    int32_t notice = 0;
    if (checkId && (!ReadUShort(list, 0, notice) || notice != id))
        return nullptr;
    clDataList* payload = nullptr;
    list.GetListPtr(1, payload);
    return payload;
}

// Shared by the replies whose data are a single number; Dispatch supplies the callback. The value
// is required after a failure too, where it follows the error code.
bool CLobbyModule::HandleValueResult(uint16_t id,
                                     void (clLobbyCallbacks::*callback)(int32_t, int32_t, int32_t, int32_t)) {
    Result r;
    int32_t value = 0;
    if (!ParseResult(id, r) || !r.data || !ReadLong(*r.data, r.base, value))
        return false;
    (m_target->*callback)(r.result, r.error, value, r.origin);
    return true;
}

bool CLobbyModule::HandleTextValueResult(
    uint16_t id, void (clLobbyCallbacks::*callback)(int32_t, int32_t, const char*, int32_t, int32_t)) {
    // 27 carries (text, value), 10 (value, text); both reach (text, value).
    Result r;
    Text text;
    int32_t value = 0;
    // The value sits in the other of the two places. For a failed reply 10, base is 1, so the text
    // is read at 1 + 1 = 2 and the value at 1 + 1 - 1 = 1. For a successful 27 the text is at 0
    // and the value at 1.
    const uint32_t textAt = id == 27 ? 0 : 1;
    if (!ParseResult(id, r) || !r.data || !r.data->GetText(r.base + textAt, text, kMaxText) ||
        !ReadLong(*r.data, r.base + 1 - textAt, value))
        return false;
    (m_target->*callback)(r.result, r.error, text, value, r.origin);
    return true;
}

// Unlike HandleTextValueResult, the order is fixed here: the value at r.base, then the text, which
// the callback receives last.
bool CLobbyModule::HandleValueTextResult(
    uint16_t id, void (clLobbyCallbacks::*callback)(int32_t, int32_t, int32_t, int32_t, const char*)) {
    Result r;
    Text text;
    int32_t value = 0;
    if (!ParseResult(id, r) || !r.data || !ReadLong(*r.data, r.base, value) ||
        !r.data->GetText(r.base + 1, text, kMaxText))
        return false;
    (m_target->*callback)(r.result, r.error, value, r.origin, text);
    return true;
}

bool CLobbyModule::HandleJoin(uint16_t id,
                              void (clLobbyCallbacks::*callback)(int32_t, int32_t, const char*, int32_t, int32_t)) {
    Result r;
    int32_t group = 0;
    Text text = "";
    if (!ParseResult(id, r) || !r.data || !ReadLong(*r.data, r.base, group))
        return false;
    // The text is optional: if the element is absent the callback gets "", but one that is present
    // and unreadable makes the reply malformed.
    if (r.data->GetElement(r.base + 1) && !r.data->GetText(r.base + 1, text, kMaxText))
        return false;
    (m_target->*callback)(r.result, r.error, text, group, r.origin);
    return true;
}

// Reports only the router's answer. m_connected is not set here but in HandleServerLogin, once a
// server accepts the login.
bool CLobbyModule::HandleLobbyLogin() {
    Result r;
    if (!ParseResult(kLobbyLogin, r))
        return false;
    m_target->OnLobbyLogin(r.result, r.error);
    return true;
}

bool CLobbyModule::HandleSendBinaryData() {
    Result r;
    if (!ParseResult(42, r))
        return false;
    m_target->OnSendBinaryData(r.result, r.error);
    return true;
}

bool CLobbyModule::HandleMatchResults() {
    Result r;
    int32_t value = 0;
    if (!ParseResult(30, r) || !r.data || !ReadLong(*r.data, r.base, value))
        return false;
    m_target->OnMatchResults(r.result, r.error, value);
    return true;
}

bool CLobbyModule::HandleRoomCreate() {
    Result r;
    Text text;
    if (!ParseResult(12, r) || !r.data)
        return false;
    // After a failure the data are [error, text]; there is no group or server, so the callback
    // gets 0 for both.
    if (r.result == kFail) {
        if (!r.data->GetText(1, text, kMaxText))
            return false;
        m_target->OnRoomCreate(r.result, r.error, text, 0, 0);
        return true;
    }
    int32_t group = 0;
    int32_t server = 0;
    if (!ReadLong(*r.data, 0, group) || !r.data->GetText(1, text, kMaxText) || !ReadLong(*r.data, 2, server))
        return false;
    // Registered before the callback, so the group is already recorded with its server while the
    // target reacts.
    if (m_servers)
        m_servers->RegisterGroup(group, server);
    m_target->OnRoomCreate(r.result, r.error, text, group, server);
    return true;
}

// Parses by itself because ParseResult would put the data of a success at element 0, while here
// elements 0 and 1 are taken as error and group for either kind.
bool CLobbyModule::HandleGroupInfoGet() {
    if (!TakeReply(9) || m_current->GetId() != CurMessageIds::kLobby || !m_target)
        return false;
    // The data read as a failure's whatever the result says.
    const clDataList& list = *m_current->GetList();
    clDataList* inner = nullptr;
    clDataList* data = nullptr;
    int32_t kind = 0;
    int32_t answered = 0;
    int32_t error = 0;
    int32_t group = 0;
    if (!ReadShort(list, 0, kind) || !list.GetListPtr(1, inner) || !ReadUShort(*inner, 0, answered) ||
        answered != 9 || !inner->GetListPtr(1, data) || !ReadLong(*data, 0, error) || !ReadLong(*data, 1, group))
        return false;
    m_target->OnGroupInfoGet(kFail, error, group);
    return true;
}

bool CLobbyModule::HandleParentGroupIdGet() {
    Result r;
    int32_t a = 0;
    int32_t b = 0;
    if (!ParseResult(14, r) || !r.data || !ReadLong(*r.data, r.base, a))
        return false;
    // The second number exists only after a success, at element 1 behind the first; after a
    // failure it is reported as 0.
    if (r.result == kSuccess && !ReadLong(*r.data, 1, b))
        return false;
    m_target->OnParentGroupIdGet(r.result, r.error, a, r.origin, b);
    return true;
}

bool CLobbyModule::HandleMessage46() {
    Result r;
    int32_t value = 0;
    BinaryCopy data;
    if (!ParseResult(46, r) || !r.data || !ReadLong(*r.data, r.base, value))
        return false;
    // After a failure no binary is read, and the callback gets a null pointer with length 0.
    if (r.result == kSuccess && !data.Read(*r.data, 1))
        return false;
    m_target->OnLobbyMessage46(r.result, r.error, data.Data(), data.Length(), value, r.origin);
    return true;
}

// --- Notices ---

bool CLobbyModule::HandleMessage18() {
    if (!TakeReply(18) || !m_target)
        return false;
    // The message is consumed and counted as handled even when not connected; only the callback is
    // withheld.
    if (m_connected)
        m_target->OnLobbyMessage18(static_cast<int32_t>(m_current->GetOrigin()));
    return true;
}

// The lobby is over when no local messages are waiting and no server is left. Callers drop their
// message first, and the callback is the last step, so no message is held while the target handles
// the disconnect.
void CLobbyModule::EndIfOver() {
    if (!m_servers || m_servers->HasLocalMessages() || m_servers->ServerCount() != 0)
        return;
    // Cleared before the callback, which keeps CheckServers from reporting the same end again.
    m_connected = false;
    if (m_target)
        m_target->OnLobbyDisconnected();
}

bool CLobbyModule::HandleLobbyEnded() {
    // Taken in every case: one left at the head would hold back the queue.
    if (!TakeReply(kLobbyEnded))
        return false;
    DropReply();
    EndIfOver();
    return true;
}

// The order of the tests matters: with m_connected first, short-circuit evaluation would skip
// Check while nobody is logged in.
void CLobbyModule::CheckServers() {
    // Check also pumps the connections, logged in or not.
    if (!m_servers || m_servers->Check() || !m_connected)
        return;
    DropReply();
    EndIfOver();
}

// Decodes one group record and reports it as the group itself (own) or as a subgroup. Element 0
// selects the form: 0 ends at element 13 and goes to the basic callbacks, anything else adds
// elements 14 to 19. False means malformed; a record held back by the filter still gives true. The
// caller must have made sure of m_target, as NoticePayload does.
bool CLobbyModule::ReportGroup(const clDataList& record, bool own, bool filtered) {
    int32_t form = 0;
    // Indexed by element position, so v[12] is element 12; the slots of text and binary elements
    // stay unused.
    int32_t v[16] = {};
    // Each buffer is one byte larger than the limit given to GetText, leaving room for the
    // terminator.
    char name[33];
    char text7[16];
    char text8[132];
    char game[99];
    if (!ReadShort(record, 0, form) || !record.GetText(1, name, 32) || !ReadLong(record, 2, v[2]) ||
        !ReadLong(record, 3, v[3]) || !ReadLong(record, 4, v[4]) || !ReadLong(record, 5, v[5]) ||
        !ReadShort(record, 6, v[6]) || !record.GetText(7, text7, 15) || !record.GetText(8, text8, 131) ||
        !record.GetText(9, game, 98))
        return false;
    BinaryCopy data;
    clDataBin* binary = nullptr;
    // The only optional element: if it is absent or empty, the record stays valid and the callback
    // gets null and length 0.
    if (record.GetBinaryPtr(10, binary) && binary && !binary->Bytes().empty())
        data.Read(record, 10);
    for (uint32_t i = 11; i <= 13; ++i)
        if (!ReadLong(record, i, v[i]))
            return false;
    Text t16, t17, t18, t19;
    const bool longForm = form != 0;
    if (longForm && (!ReadLong(record, 14, v[14]) || !ReadLong(record, 15, v[15]) ||
                     !record.GetText(16, t16, kMaxText) || !record.GetText(17, t17, kMaxText) ||
                     !record.GetText(18, t18, kMaxText) || !record.GetText(19, t19, kMaxText)))
        return false;
    // Done before the filter is applied, so a group the target never hears of is still recorded
    // with its server.
    if (m_servers)
        m_servers->RegisterGroup(v[2], v[3]);
    if (!longForm) {
        auto call = own ? &clLobbyCallbacks::OnGroupBasicInfo : &clLobbyCallbacks::OnSubGroupBasicInfo;
        (m_target->*call)(form, name, v[2], v[3], v[4], v[5], v[6], text7, text8, game, data.Data(), data.Length(),
                          v[12], v[13], v[11]);
        return true;
    }
    // Only long records are filtered; short ones have been reported by now whatever their game.
    if (filtered && !GamePasses(game))
        return true;
    auto call = own ? &clLobbyCallbacks::OnGroupInfo : &clLobbyCallbacks::OnSubGroupInfo;
    (m_target->*call)(form, name, v[2], v[3], v[4], v[5], v[6], text7, text8, game, t16, t17, data.Data(),
                      data.Length(), v[12], v[13], v[14], v[15], t18, t19, v[11]);
    return true;
}

bool CLobbyModule::HandleGroupNew() {
    const clDataList* record = TakeNotice(54, true);
    // Notices of new groups respect the game filter, whereas the records in HandleGroupInfo are
    // reported unfiltered.
    return record && ReportGroup(*record, false, true);
}

// Reports one member of a group listing. Element 5 lists further groups of the member; these are
// appended to the given group, so group 7 with [8, 9] is reported as {7, 8, 9} with count 3.
bool CLobbyModule::ReportMember(int32_t group, const clDataList& record) {
    Text name, text2, text3;
    uint8_t flag = 0;
    BinaryCopy data;
    clDataList* more = nullptr;
    int32_t value6 = 65535;
    int32_t value7 = 0;
    if (!record.GetText(0, name, kMaxText) || !record.GetByte(1, flag) || !record.GetText(2, text2, kMaxText) ||
        !record.GetText(3, text3, kMaxText) || !data.Read(record, 4) || !record.GetListPtr(5, more) || !more ||
        !ReadUShort(record, 7, value7))
        return false;
    // Optional: if it cannot be read, the preset 65535 stays, the same value HandleMemberGroupJoin
    // passes in that place.
    ReadUShort(record, 6, value6);
    ExtAlloc::vector<int32_t> groups{group};
    for (uint32_t i = 0; i < more->Count(); ++i) {
        int32_t id = 0;
        more->GetLong(i, id);
        groups.push_back(id);
    }
    // The 0 before value7 tells a member from a listing apart from one announced by
    // HandleMemberGroupJoin, which passes 1 to the same callback. The groups array lives only
    // during the call.
    m_target->OnMemberGroupJoin(name, flag != 0, groups.data(), static_cast<int32_t>(groups.size()),
                                static_cast<int32_t>(m_current->GetOrigin()), text2, text3, value6, data.Data(),
                                data.Length(), 0, value7);
    return true;
}

// The payload is [group, mask, own record, subgroup list, member list]. The mask says which parts
// to read, but their positions are fixed: mask 0x100 alone still finds the subgroups at element 3.
// Once group and mask are read the result is true, even if a part is malformed.
bool CLobbyModule::HandleGroupInfo() {
    const clDataList* payload = TakeNotice(53, true);
    int32_t group = 0;
    int32_t mask = 0;
    if (!payload || !ReadLong(*payload, 0, group) || !ReadLong(*payload, 1, mask))
        return false;
    // Unsigned, because the member bit 0x80000000 is the sign bit of the number read.
    const uint32_t bits = static_cast<uint32_t>(mask);
    clDataList* list = nullptr;
    if ((bits & 0x40) && payload->GetListPtr(2, list) && list)
        ReportGroup(*list, true, false);
    if ((bits & 0x100) && payload->GetListPtr(3, list) && list) {
        for (uint32_t i = 0; i < list->Count(); ++i) {
            clDataList* record = nullptr;
            // A malformed subgroup is passed over and the next one is still tried.
            if (list->GetListPtr(i, record) && record)
                ReportGroup(*record, false, false);
        }
    }
    if ((bits & 0x80000000u) && payload->GetListPtr(4, list) && list) {
        for (uint32_t i = 0; i < list->Count(); ++i) {
            clDataList* record = nullptr;
            // Here, in contrast to the subgroups, the first malformed member ends the list.
            if (!list->GetListPtr(i, record) || !record || !ReportMember(group, *record))
                break;
        }
    }
    return true;
}

bool CLobbyModule::HandleGroupRemove() {
    const clDataList* payload = TakeNotice(55, false);
    int32_t group = 0;
    if (!payload || !ReadLong(*payload, 0, group))
        return false;
    // The message's origin serves as the server number, since the payload names only the group.
    const int32_t origin = static_cast<int32_t>(m_current->GetOrigin());
    // Unregistered before the callback, so the target reacts when the entry has already been
    // removed.
    if (m_servers)
        m_servers->UnregisterGroup(group, origin);
    m_target->OnGroupRemove(group, origin);
    return true;
}

bool CLobbyModule::HandleMemberGroupJoin() {
    const clDataList* p = TakeNotice(50, true);
    Text name, text1, text2;
    uint8_t flag = 0;
    int32_t group = 0;
    int32_t value = 0;
    BinaryCopy data;
    if (!p || !p->GetText(0, name, kMaxText) || !p->GetByte(1, flag) || !ReadLong(*p, 2, group) ||
        !p->GetText(3, text1, kMaxText) || !p->GetText(4, text2, kMaxText) || !data.Read(*p, 5))
        return false;
    // Optional; without it the value stays 0.
    ReadUShort(*p, 6, value);
    // A single group is passed as an array of length 1, so the target can treat it like the longer
    // lists from ReportMember. The pointer refers to a local and ends with the call.
    m_target->OnMemberGroupJoin(name, flag != 0, &group, 1, static_cast<int32_t>(m_current->GetOrigin()), text1,
                                text2, 65535, data.Data(), data.Length(), 1, value);
    return true;
}

bool CLobbyModule::HandleMemberGroupLeave() {
    const clDataList* p = TakeNotice(51, false);
    char name[33];
    if (!p || !p->GetText(0, name, 32))
        return false;
    int32_t group = 0;
    // The group ids follow the name until one cannot be read: [name, 7, 8] gives two callbacks. A
    // notice with no ids is handled without any callback.
    for (uint32_t i = 1; ReadLong(*p, i, group); ++i)
        m_target->OnMemberGroupLeave(name, group, static_cast<int32_t>(m_current->GetOrigin()));
    return true;
}

bool CLobbyModule::HandleMasterChange() {
    const clDataList* p = TakeNotice(59, false);
    int32_t group = 0;
    Text text1, text2 = "", text3 = "";
    if (!p || !ReadLong(*p, 0, group) || !p->GetText(1, text1, kMaxText))
        return false;
    // The last two texts may be absent and are then "", but an element that is present must be
    // readable.
    if ((p->GetElement(2) && !p->GetText(2, text2, kMaxText)) ||
        (p->GetElement(3) && !p->GetText(3, text3, kMaxText)))
        return false;
    m_target->OnMasterChange(group, static_cast<int32_t>(m_current->GetOrigin()), text1, text2, text3);
    return true;
}

bool CLobbyModule::HandleValueTextNotice(uint16_t id,
                                         void (clLobbyCallbacks::*callback)(int32_t, int32_t, const char*)) {
    const clDataList* p = TakeNotice(id, false);
    int32_t value = 0;
    char text[129];
    if (!p || !ReadLong(*p, 0, value) || !p->GetText(1, text, 128))
        return false;
    (m_target->*callback)(value, static_cast<int32_t>(m_current->GetOrigin()), text);
    return true;
}

// Shared by the notices that carry a group and one number; the origin is inserted between them for
// the callback.
bool CLobbyModule::HandleGroupValueNotice(uint16_t id, void (clLobbyCallbacks::*callback)(int32_t, int32_t, int32_t)) {
    const clDataList* p = TakeNotice(id, false);
    int32_t group = 0;
    int32_t value = 0;
    if (!p || !ReadLong(*p, 0, group) || !ReadLong(*p, 1, value))
        return false;
    (m_target->*callback)(group, static_cast<int32_t>(m_current->GetOrigin()), value);
    return true;
}

bool CLobbyModule::HandleUpdatePing() {
    // TakeNotice runs before the first entry is handled, so m_current is already this notice when
    // the lambda asks for its origin.
    return ForEachGroupEntry(TakeNotice(32, false), [&](int32_t group, const clDataList& entry) {
        Text name;
        int32_t ping = 0;
        if (!entry.GetText(0, name, kMaxText) || !ReadUShort(entry, 1, ping))
            return false;
        m_target->OnUpdatePing(group, static_cast<int32_t>(m_current->GetOrigin()), name, ping);
        return true;
    });
}

bool CLobbyModule::HandleGameStarted() {
    const clDataList* p = TakeNotice(56, false);
    int32_t group = 0;
    int32_t port = 0;
    BinaryCopy data;
    Text text1, text2;
    if (!p || !ReadLong(*p, 0, group) || !data.Read(*p, 1) || !ReadUShort(*p, 2, port) ||
        !p->GetText(3, text1, kMaxText) || !p->GetText(4, text2, kMaxText))
        return false;
    // The port comes third in the payload but last in the callback.
    m_target->OnGameStarted(group, static_cast<int32_t>(m_current->GetOrigin()), data.Data(), data.Length(), text1,
                            text2, port);
    return true;
}

bool CLobbyModule::HandleGmMembersList() {
    // Entries are [name, flag] lists, and any nonzero flag byte counts as true.
    return ForEachGroupEntry(TakeNotice(151, true), [&](int32_t group, const clDataList& entry) {
        Text name;
        uint8_t flag = 0;
        if (!entry.GetText(0, name, kMaxText) || !entry.GetByte(1, flag))
            return false;
        m_target->OnGmMembersList(group, static_cast<int32_t>(m_current->GetOrigin()), name, flag != 0);
        return true;
    });
}

bool CLobbyModule::HandlePlayerBannedList() {
    const clDataList* p = TakeNotice(64, true);
    int32_t group = 0;
    if (!p || !ReadLong(*p, 0, group))
        return false;
    Text name;
    // The names stand directly in the payload, not in entry lists, so the first element that is no
    // readable text ends them.
    for (uint32_t i = 1; p->GetText(i, name, kMaxText); ++i)
        m_target->OnPlayerBannedList(group, static_cast<int32_t>(m_current->GetOrigin()), name);
    return true;
}

bool CLobbyModule::HandleMatchReady() {
    const clDataList* p = TakeNotice(65, false);
    int32_t value = 0;
    if (!p || !ReadLong(*p, 0, value))
        return false;
    m_target->OnMatchReady(value, static_cast<int32_t>(m_current->GetOrigin()));
    return true;
}

bool CLobbyModule::HandleWakeUp() {
    // Only the origin is used, so no payload is asked for and a notice without one is accepted.
    if (!TakeReply(6) || !m_target)
        return false;
    m_target->OnWakeUp(static_cast<int32_t>(m_current->GetOrigin()));
    return true;
}

bool CLobbyModule::HandleBinaryData() {
    const clDataList* p = TakeNotice(66, false);
    Text text;
    BinaryCopy data;
    if (!p || !p->GetText(0, text, kMaxText) || !data.Read(*p, 1))
        return false;
    m_target->OnBinaryData(text, data.Data(), data.Length());
    return true;
}

// Reports each entry and then one closing call with zeros. Entries hold (a, b) but are passed as
// (b, a): [name, [1, 7], [1, 8]] gives (name, 7, 1), (name, 8, 1) and (name, 0, 0). A malformed
// entry returns early, and then the closing call is not made.
bool CLobbyModule::HandlePlayerGroupGet() {
    const clDataList* p = TakeNotice(106, false);
    Text name;
    if (!p || !p->GetText(0, name, kMaxText))
        return false;
    for (uint32_t i = 1; i < p->Count(); ++i) {
        clDataList* entry = nullptr;
        int32_t a = 0;
        int32_t b = 0;
        if (!p->GetListPtr(i, entry) || !entry)
            break;
        if (!ReadLong(*entry, 0, a) || !ReadLong(*entry, 1, b))
            return false;
        m_target->OnPlayerGroupGet(name, b, a);
    }
    // Marks the end of the list; it comes even when there are no entries.
    m_target->OnPlayerGroupGet(name, 0, 0);
    return true;
}

bool CLobbyModule::HandlePlayerUpdateStatus() {
    const clDataList* p = TakeNotice(69, false);
    char name[16];
    int32_t status = 0;
    if (!p || !p->GetText(0, name, 15) || !ReadUShort(*p, 1, status))
        return false;
    m_target->OnPlayerUpdateStatus(name, status);
    return true;
}

// The payload is [a, result byte, records]. After a success each record is [name, [numbers]];
// otherwise the third list begins with an error code. Once these three elements are read, the
// target gets exactly one callback, also when the records turn out malformed.
bool CLobbyModule::HandleScoreSubmission() {
    const clDataList* p = TakeNotice(71, false);
    int32_t a = 0;
    uint8_t result = 0;
    clDataList* records = nullptr;
    if (!p || !ReadLong(*p, 0, a) || !p->GetByte(1, result) || !p->GetListPtr(2, records) || !records)
        return false;
    if (result != kSuccess) {
        int32_t error = 0;
        // The outcome is not checked, so a missing code does not suppress the failure report.
        records->GetLong(0, error);
        m_target->OnScoreSubmission(a, result, error, nullptr, 0);
        return true;
    }
    ExtAlloc::vector<clScoreRecord> parsed;
    // Holds the numbers that the records in parsed point to, so it must live until the callback
    // has returned.
    ExtAlloc::vector<ExtAlloc::vector<int32_t>> values;
    bool complete = true;
    for (uint32_t i = 0; i < records->Count() && complete; ++i) {
        clDataList* record = nullptr;
        clDataList* numbers = nullptr;
        clScoreRecord entry{};
        complete = records->GetListPtr(i, record) && record && record->GetText(0, entry.name, 32) &&
                   record->GetListPtr(1, numbers) && numbers;
        if (!complete)
            break;
        // The length is cut to 16 bits to agree with entry.count: 65537 numbers would give a row
        // of 1.
        ExtAlloc::vector<int32_t> row(static_cast<uint16_t>(numbers->Count()), 0);
        for (uint32_t k = 0; k < row.size(); ++k)
            numbers->GetLong(k, row[k]);
        entry.count = static_cast<uint16_t>(row.size());
        values.push_back(std::move(row));
        parsed.push_back(entry);
    }
    // One malformed record rejects the whole batch: the target gets a failure with code 65 and no
    // records. The message still counts as handled.
    if (!complete) {
        m_target->OnScoreSubmission(a, kFail, 65, nullptr, 0);
        return true;
    }
    // The pointers are set only when all rows are in place, so no growth of the outer vector can
    // leave one outdated.
    for (size_t i = 0; i < parsed.size(); ++i)
        parsed[i].values = values[i].data();
    // Records and rows are locals, so the target must copy what it wants to keep. A success with
    // no records passes null and count 0.
    m_target->OnScoreSubmission(a, kSuccess, 0, parsed.empty() ? nullptr : parsed.data(),
                                static_cast<int32_t>(parsed.size()));
    return true;
}

// --- Messages the core hands over at once ---

bool CLobbyModule::HandleServerJoin() {
    Result r;
    if (!ParseResult(kServerJoin, r) || !r.data || !m_servers)
        return false;
    int32_t server = 0;
    // A failure carries [error, server], a success [server, host, port], so the server number has
    // to be read at different places.
    if (r.result == kFail) {
        if (!ReadLong(*r.data, 1, server))
            return false;
        m_servers->FailPending(server, r.error);
        return true;
    }
    char host[kHostChars + 1];
    int32_t port = 0;
    if (!ReadLong(*r.data, 0, server) || !r.data->GetText(1, host, kHostChars) || !ReadLong(*r.data, 2, port))
        return false;
    // Uses the options stored by the last Connect, which therefore has to come before this
    // message.
    m_servers->OpenServer(server, host, static_cast<uint16_t>(port), m_option8, m_option32);
    return true;
}

bool CLobbyModule::HandleServerRemoved() {
    if (!TakeReply(kServerRemoved) || !m_servers)
        return false;
    // The message was taken above; calling TakeNotice here would drop it and look for another.
    const clDataList* p = NoticePayload(kServerRemoved, false);
    int32_t server = 0;
    if (!p || !ReadLong(*p, 0, server))
        return false;
    m_servers->OnServerLost(server);
    return true;
}

// This answer has its own layout, which ParseResult cannot read: success or failure is the id of
// the message itself, and element 0 is a binary whose single byte names the answered request. The
// data are [server] after a success and [error, server] after a failure.
bool CLobbyModule::HandleServerLogin() {
    if (!TakeReply(kServerLogin) || !m_servers)
        return false;
    const uint8_t kind = m_current->GetId();
    const clDataList& list = *m_current->GetList();
    uint8_t answered = 0;
    clDataList* data = nullptr;
    if ((kind != kSuccess && kind != kFail) || !list.GetBinary(0, &answered, 1) || answered != kServerLogin ||
        !list.GetListPtr(1, data) || !data)
        return false;
    int32_t server = 0;
    if (kind == kFail) {
        int32_t error = 0;
        if (!ReadLong(*data, 0, error) || !ReadLong(*data, 1, server))
            return false;
        m_servers->FailPending(server, error);
        return true;
    }
    if (!ReadLong(*data, 0, server))
        return false;
    // m_connected is set only when the server list confirms the login. From then on CheckServers
    // watches for the end of the lobby.
    if (m_servers->OnServerLoggedIn(server))
        m_connected = true;
    return true;
}

// Passes the handler's answer on, so false can mean a malformed message as well as an unknown id.
// Shared handlers receive the id again because they use it to take the message, and replies are
// also checked against it; both numbers in a line must agree. The three server messages have no
// case here.
bool CLobbyModule::Dispatch(uint16_t id) {
    using C = clLobbyCallbacks;
    switch (id) {
    case 6: return HandleWakeUp();
    case 8: return HandleValueResult(8, &C::OnGroupLeave);
    case 9: return HandleGroupInfoGet();
    case 10: return HandleTextValueResult(10, &C::OnPlayerKick);
    case 12: return HandleRoomCreate();
    case 14: return HandleParentGroupIdGet();
    case 15: return HandleValueResult(15, &C::OnGameStart);
    case 17: return HandleValueResult(17, &C::OnMatchStart);
    case 18: return HandleMessage18();
    case 21: return HandleLobbyLogin();
    case 23: return HandleJoin(23, &C::OnLobbyJoin);
    case 24: return HandleJoin(24, &C::OnRoomJoin);
    case 27: return HandleTextValueResult(27, &C::OnMasterNew);
    case 30: return HandleMatchResults();
    case 31: return HandleValueResult(31, &C::OnUpdateGroupSettings);
    case 32: return HandleUpdatePing();
    case 33: return HandleValueResult(33, &C::OnGameReady);
    case 36: return HandleValueTextResult(36, &C::OnPlayerBan);
    case 40: return HandleValueTextResult(40, &C::OnPlayerUnban);
    case 41: return HandleValueResult(41, &C::OnGameUpdateInfo);
    case 42: return HandleSendBinaryData();
    case 43: return HandleLobbyEnded();
    case 45: return HandleValueResult(45, &C::OnMatchFinish);
    case 46: return HandleMessage46();
    case 50: return HandleMemberGroupJoin();
    case 51: return HandleMemberGroupLeave();
    case 53: return HandleGroupInfo();
    case 54: return HandleGroupNew();
    case 55: return HandleGroupRemove();
    case 56: return HandleGameStarted();
    case 57: return HandleGroupValueNotice(57, &C::OnGroupConfigUpdate);
    case 59: return HandleMasterChange();
    case 61: return HandleValueTextNotice(61, &C::OnLobbyMessage61);
    case 62: return HandleGroupValueNotice(62, &C::OnMatchStarted);
    case 63: return HandleValueTextNotice(63, &C::OnLobbyMessage63);
    case 64: return HandlePlayerBannedList();
    case 65: return HandleMatchReady();
    case 66: return HandleBinaryData();
    case 69: return HandlePlayerUpdateStatus();
    case 71: return HandleScoreSubmission();
    case 106: return HandlePlayerGroupGet();
    case 151: return HandleGmMembersList();
    // An unknown id is refused without touching the queue or the message currently held.
    default: return false;
    }
}
