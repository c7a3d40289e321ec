/*
 * Turns replies from the service queue into calls on the party that asked. The router's answers
 * about services and admissions come in through HandleServiceAnswer and HandleAdmissionAnswer and
 * update the proxy manager; other replies go through Dispatch. A handler first calls TakeReply,
 * which makes the reply m_current, then checks its form, mostly with ParseResult, and passes the
 * values on to the ladder query, the persistent callbacks or the remote algorithm. Attach has to
 * come first for whatever needs the proxy manager; Detach ends that, but leaves the callbacks, the
 * ladder query and m_current in place.
 */
#include "online/PersistentModule.h"

#include "online/Connection.h"
#include "online/CurMessage.h"
#include "online/DataList.h"
#include "online/LadderQuery.h"
#include "online/LobbyCallbacks.h"
#include "online/MsgQueue.h"
#include "online/ProxyManager.h"
#include "online/RemoteAlgorithm.h"

#include <cstring>

namespace {

constexpr uint8_t kRouterNibble = 1;
// Several of these ids serve twice: as the key under which TakeReply looks in the queue and as the
// request id ParseResult expects inside the reply. A reply taken under 77 must also carry 77 as
// item 0 of its inner list.
constexpr uint16_t kServiceRequest = 1;
constexpr uint16_t kAdmission = 2;
constexpr uint16_t kLogin = 102;
constexpr uint16_t kJoinWaitModule = 93;
constexpr uint16_t kLoginWaitModule = 77;
constexpr uint16_t kRefused = 200;
constexpr uint16_t kClosed = 201;
constexpr uint16_t kDataReply = 1025;
constexpr uint16_t kPersistentReply = 1026;
// Item 0 of the status that HandleLoginWaitModule reports to the router.
constexpr int32_t kLoggedInStatus = 3;
constexpr int32_t kLoginFailedStatus = 4;

// Compared byte for byte with the service name in a reply, so the spelling must stay as it is:
// with one letter changed, the outcome would reach nobody.
constexpr const char* kLadderService = CLadderQuery::kService;
constexpr const char* kPersistentService = "persistantdata";
constexpr const char* kRemoteService = "remotealgorithm";

// The inner list L of a [kind, L] reply.
clDataList* InnerList(const CCurMessage* reply) {
    // Accepts a null reply, which is what m_current is after a TakeReply that found nothing.
    // Callers borrow the result and never delete it; it must not be used past the next TakeReply,
    // which destroys the reply.
    clDataList* inner = nullptr;
    if (!reply || reply->GetId() != CurMessageIds::kService || !reply->GetList() ||
        !reply->GetList()->GetListPtr(1, inner))
        return nullptr;
    return inner;
}

}  // namespace

// The module starts with callback objects of its own, so the handlers can call through
// m_persistent without a null check before anyone has set a target.
CPersistentModule::CPersistentModule()
    : m_persistent(new clPersistentCB()),
      m_ladder(new clLadderQueryCB()),
      m_ladderQuery(new CLadderQuery()),
      m_remote(new CRemoteAlgorithm()) {
    if (m_ladderQuery)
        m_ladderQuery->SetCallbacks(m_ladder);
}

CPersistentModule::~CPersistentModule() {
    delete m_proxies;
    delete m_current;
    // While the flag holds, the pointer is still the object the constructor made, which is what
    // makes the downcast valid. A target set from outside is not deleted here.
    if (m_ownPersistent)
        delete static_cast<clPersistentCB*>(m_persistent);
    if (m_ownLadder)
        delete static_cast<clLadderQueryCB*>(m_ladder);
    delete m_ladderQuery;
    delete m_remote;
}

bool CPersistentModule::Attach(CConnection* router, CMsgQueue* serviceQueue, CProxyHandler* receiver,
                               const char* user, const char* version) {
    if (!router)
        return false;
    // A second call while attached changes nothing and answers true; the new router, queue and
    // user are ignored until Detach has run.
    if (m_proxies)
        return true;
    m_router = router;
    m_queue = serviceQueue;
    m_receiver = receiver;
    m_proxies = new CProxyManager(router, receiver, user, version);
    // A clock set before attaching reaches the new manager here.
    if (m_proxies && m_clock)
        m_proxies->SetClock(m_clock);
    return m_proxies != nullptr;
}

void CPersistentModule::Detach() {
    delete m_proxies;
    m_proxies = nullptr;
    m_router = nullptr;
    m_queue = nullptr;
    m_receiver = nullptr;
}

void CPersistentModule::CloseAll() {
    if (m_proxies)
        m_proxies->CloseAll();
}

CCurMessage* CPersistentModule::Receive() {
    return m_proxies ? m_proxies->NextNotice() : nullptr;
}

// Leaves m_current null when there is no queue or it yields no such reply, so each handler must
// cope with that. Pointers into the previous reply are dead after this call.
void CPersistentModule::TakeReply(uint16_t id) {
    delete m_current;
    m_current = m_queue ? m_queue->Take(id) : nullptr;
}

// With requestId 1026, [39, [1026, [7], 5]] gives kind 39 and error 7, while an inner list
// starting with 1025 is refused. On success the error is 0 and item 1 is not looked at, so callers
// that need it must test for it themselves.
bool CPersistentModule::ParseResult(uint32_t requestId, int32_t& kind, int32_t& error) const {
    const clDataList* inner = InnerList(m_current);
    int32_t request = 0;
    if (!inner || !m_current->GetList()->GetLong(0, kind) ||
        (kind != CurMessageIds::kSuccess && kind != CurMessageIds::kFail) || !inner->GetLong(0, request) ||
        static_cast<uint32_t>(request) != requestId)
        return false;
    error = 0;
    if (kind == CurMessageIds::kSuccess)
        return true;
    clDataList* data = nullptr;
    // A failure without an error number counts as malformed.
    return inner->GetListPtr(1, data) && data->GetLong(0, error);
}

// A null target keeps the present one. The first real target replaces and destroys the module's
// own object; from then on the caller owns the target and must keep it alive while the module can
// call it.
void CPersistentModule::SetPersistentCallbacks(clPersistentCallbacks* target) {
    if (!target)
        return;
    if (m_ownPersistent)
        delete static_cast<clPersistentCB*>(m_persistent);
    m_persistent = target;
    m_ownPersistent = false;
}

void CPersistentModule::SetLadderQueryCallbacks(clLadderQueryCallbacks* target) {
    if (!target)
        return;
    if (m_ownLadder)
        delete static_cast<clLadderQueryCB*>(m_ladder);
    m_ladder = target;
    m_ownLadder = false;
    // The query was given the old pointer as well, so it must be redirected before it next calls
    // back.
    m_ladderQuery->SetCallbacks(target);
}

// A null clock is passed to the ladder query but not to an existing proxy manager, which keeps the
// one it has.
void CPersistentModule::SetClock(clSecondsClock* clock) {
    m_clock = clock;
    m_ladderQuery->SetClock(clock);
    if (m_proxies && clock)
        m_proxies->SetClock(clock);
}

uint32_t CPersistentModule::LadderState() const {
    return m_ladderQuery->GetState();
}

clPointerMap<uint32_t, clDataList*>& CPersistentModule::PendingLadderRequests() {
    return m_ladderQuery->Waiting();
}

bool CPersistentModule::LadderRequestCreate(const char* game, uint32_t value, uint32_t ladder) {
    return m_proxies && m_ladderQuery->Create(game, value, ladder);
}

bool CPersistentModule::LadderRequestAddPlayers(const char* const* names, uint32_t count, uint32_t byName) {
    return m_ladderQuery->AddPlayers(names, count, byName);
}

uint32_t CPersistentModule::LadderRequestSend() {
    return m_proxies ? m_ladderQuery->Send(m_proxies) : 0;
}

// Runs while detached too, with a null manager, and answers true whatever the step did.
bool CPersistentModule::LadderStep(int32_t budget) {
    m_ladderQuery->Step(m_proxies, budget);
    return true;
}

bool CPersistentModule::LadderResultSelectRow(uint32_t request, uint32_t row) {
    return m_ladderQuery->SelectRow(request, row);
}

bool CPersistentModule::LadderResultGetLong(uint32_t request, const char* field, int32_t& number) const {
    return m_ladderQuery->GetLong(request, field, number);
}

bool CPersistentModule::LadderResultGetString(uint32_t request, const char* field, char* buffer) const {
    return m_ladderQuery->GetString(request, field, buffer);
}

void CPersistentModule::LadderResultRelease(uint32_t request) {
    m_ladderQuery->Release(request);
}

void CPersistentModule::HandleServiceAnswer() {
    TakeReply(kServiceRequest);
    int32_t kind = 0;
    int32_t error = 0;
    clDataList* data = nullptr;
    // ParseResult goes before InnerList in this chain: its success proves that the inner list
    // exists, so the result can be dereferenced unchecked.
    if (!m_proxies || !ParseResult(kServiceRequest, kind, error) || !InnerList(m_current)->GetListPtr(1, data))
        return;
    char name[CProxyManager::kNameSize] = {};
    int32_t a = 0;
    int32_t b = 0;
    // The error number sits at item 0 of a failure, so name, a and b move up one place: [error,
    // name, a, b] against [name, a, b, proxies] on success.
    if (kind == CurMessageIds::kFail) {
        if (data->GetString(1, name, sizeof name) && data->GetLong(2, a) && data->GetLong(3, b))
            m_proxies->ServiceFailed(name, static_cast<uint16_t>(a), static_cast<uint16_t>(b));
        return;
    }
    clDataList* proxies = nullptr;
    if (!data->GetString(0, name, sizeof name) || !data->GetLong(1, a) || !data->GetLong(2, b) ||
        !data->GetListPtr(3, proxies))
        return;
    const uint32_t count = proxies->Count();
    for (uint32_t i = 0; i < count; ++i) {
        clDataList* entry = nullptr;
        int32_t id = 0;
        char address[CProxyManager::kAddressSize] = {};
        int32_t port = 0;
        // A malformed entry is skipped without giving up the others.
        if (!proxies->GetListPtr(i, entry) || !entry->GetLong(0, id) ||
            !entry->GetString(1, address, sizeof address) || !entry->GetLong(2, port))
            continue;
        m_proxies->AddProxy(static_cast<uint16_t>(id), address, static_cast<uint16_t>(port));
        m_proxies->AddService(static_cast<uint16_t>(id), name, static_cast<uint16_t>(a), static_cast<uint16_t>(b));
    }
    // Runs once the whole list is registered, and also when the list was empty.
    m_proxies->OpenService(name, static_cast<uint16_t>(a), static_cast<uint16_t>(b));
}

void CPersistentModule::HandleAdmissionAnswer() {
    TakeReply(kAdmission);
    int32_t kind = 0;
    int32_t error = 0;
    clDataList* data = nullptr;
    int32_t proxyId = 0;
    // The proxy id is item 0 on success but item 1 on failure, behind the error: [12] admits proxy
    // 12, [7, 12] turns it down with error 7.
    if (!m_proxies || !ParseResult(kAdmission, kind, error) || !InnerList(m_current)->GetListPtr(1, data) ||
        !data->GetLong(kind == CurMessageIds::kSuccess ? 0 : 1, proxyId))
        return;
    if (kind == CurMessageIds::kSuccess)
        m_proxies->Admitted(static_cast<uint16_t>(proxyId));
    else
        m_proxies->NotAdmitted(static_cast<uint16_t>(proxyId), error);
}

// Each case takes the reply out of the queue, even for an unknown id. HandleClosed is the one case
// that can answer false.
bool CPersistentModule::Dispatch(uint16_t id) {
    switch (id) {
    // Kept as the current reply, with no further action.
    case kLogin:
    case kJoinWaitModule: TakeReply(id); return true;
    case kLoginWaitModule: HandleLoginWaitModule(); return true;
    case kRefused: HandleRefused(); return true;
    case kClosed: return HandleClosed();
    case kDataReply: HandleDataReply(); return true;
    case kPersistentReply: HandlePersistentReply(); return true;
    case CRemoteAlgorithm::kReplyId:
        TakeReply(id);
        if (m_current)
            m_remote->Reply(*m_current);
        return true;
    case CLadderQuery::kRequestKind: HandleLadderReply(); return true;
    default: TakeReply(id); return true;
    }
}

void CPersistentModule::HandleLoginWaitModule() {
    TakeReply(kLoginWaitModule);
    int32_t kind = 0;
    int32_t error = 0;
    clDataList* data = nullptr;
    int32_t proxyId = 0;
    if (!ParseResult(kLoginWaitModule, kind, error) || !InnerList(m_current)->GetListPtr(1, data) ||
        !data->GetLong(kind == CurMessageIds::kSuccess ? 0 : 1, proxyId))
        return;
    // The reply names the proxy by id alone; the service name looked up here decides who hears of
    // the outcome below.
    const uint16_t proxy = static_cast<uint16_t>(proxyId);
    char name[CProxyManager::kNameSize] = {};
    if (m_proxies)
        m_proxies->ServiceNameOfProxy(proxy, name);
    int32_t status = kLoginFailedStatus;
    if (kind == CurMessageIds::kSuccess) {
        // The manager learns of the login before the router and the requester do.
        if (m_proxies)
            m_proxies->LoggedIn(proxy);
        status = kLoggedInStatus;
    }
    // For proxy 12 the router gets [[3, 12]] after a login and [[4, 12]] after a failure.
    if (m_router) {
        clDataList inner;
        inner.AddLong(status);
        inner.AddLong(proxyId);
        clDataList list;
        list.AddList(inner);
        m_router->Send(CurMessageIds::kService, kRouterNibble, &list);
    }
    if (std::strcmp(name, kLadderService) == 0) {
        m_ladderQuery->LoginAnswer(kind);
    } else if (std::strcmp(name, kPersistentService) == 0) {
        m_persistent->OnPersistentConnect(kind, error);
    } else if (std::strcmp(name, kRemoteService) == 0) {
        m_remote->LoginAnswer(kind);
    }
}

bool CPersistentModule::ReadServiceName(char* name, uint32_t size) const {
    clDataList* inner = InnerList(m_current);
    int32_t a = 0;
    int32_t b = 0;
    // The two numbers are read just to check the form; their values are dropped.
    return inner && inner->GetString(0, name, size) && inner->GetLong(1, a) && inner->GetLong(2, b);
}

// A refusal reaches the requester as a failed login. It carries no error number, so the persistent
// callbacks get kServiceError.
void CPersistentModule::ServiceUnusable(const char* name) {
    if (std::strcmp(name, kLadderService) == 0)
        m_ladderQuery->Fail();
    else if (std::strcmp(name, kPersistentService) == 0)
        m_persistent->OnPersistentConnect(CurMessageIds::kFail, kServiceError);
    else if (std::strcmp(name, kRemoteService) == 0)
        m_remote->LoginAnswer(CurMessageIds::kFail);
}

void CPersistentModule::HandleRefused() {
    TakeReply(kRefused);
    char name[CProxyManager::kNameSize] = {};
    if (ReadServiceName(name, sizeof name))
        ServiceUnusable(name);
}

bool CPersistentModule::HandleClosed() {
    TakeReply(kClosed);
    char name[CProxyManager::kNameSize] = {};
    int32_t kind = 0;
    // Item 0 is 201 itself here, not a success or failure kind, so ParseResult would refuse this
    // reply.
    if (m_current && m_current->GetList() && m_current->GetList()->GetLong(0, kind) && kind == kClosed &&
        ReadServiceName(name, sizeof name)) {
        if (std::strcmp(name, kLadderService) == 0)
            m_ladderQuery->Fail();
        else if (std::strcmp(name, kPersistentService) == 0)
            m_persistent->OnPersistentDisconnect();
        else if (std::strcmp(name, kRemoteService) == 0)
            m_remote->Fail();
    }
    // Does not depend on the reply's form: even a malformed 201 answers false when no proxy is
    // logged in.
    return m_proxies && m_proxies->AnyProxyLoggedIn();
}

void CPersistentModule::HandleDataReply() {
    TakeReply(kDataReply);
    const clDataList* inner = InnerList(m_current);
    clDataList* data = nullptr;
    int32_t length = 0;
    // A missing length counts as 0, as may happen with a failure that holds just its error.
    if (inner && inner->GetListPtr(1, data) && !data->GetLong(1, length))
        length = 0;
    // The length comes from the wire: one out of range drops the reply.
    if (length < 0 || static_cast<uint32_t>(length) > kMaxDataLength)
        return;
    int32_t kind = 0;
    int32_t error = 0;
    int32_t number = 0;
    if (!ParseResult(kDataReply, kind, error))
        return;
    // The inner list is known to exist after ParseResult. Unlike in HandleLadderReply, a missing
    // number does not stop the reply.
    inner->GetLong(2, number);
    // One zero byte more than the data, so text in it ends with a NUL: length 5 allocates 6 bytes
    // and still reports 5. Length 0 allocates nothing and the callback gets a null pointer.
    ExtAlloc::vector<uint8_t> buffer(length ? static_cast<size_t>(length) + 1 : 0, 0);
    if (kind == CurMessageIds::kSuccess && length != 0) {
        clDataBin* binary = nullptr;
        // The stated length must equal the real size of the binary, since the copy below relies on
        // it for both sides.
        if (!data || !data->GetBinaryPtr(0, binary) || binary->Bytes().size() != static_cast<size_t>(length))
            return;
        std::memcpy(buffer.data(), binary->Bytes().data(), static_cast<size_t>(length));
    }
    // The buffer is gone when this method returns, so the callback must copy what it wants to
    // keep.
    m_persistent->OnPersistentDataReply(kind, error, number, length ? buffer.data() : nullptr,
                                        static_cast<uint32_t>(length));
}

void CPersistentModule::HandlePersistentReply() {
    TakeReply(kPersistentReply);
    int32_t kind = 0;
    int32_t error = 0;
    int32_t number = 0;
    if (!ParseResult(kPersistentReply, kind, error))
        return;
    InnerList(m_current)->GetLong(2, number);
    m_persistent->OnPersistentReply(kind, error, number);
}

void CPersistentModule::HandleLadderReply() {
    TakeReply(CLadderQuery::kRequestKind);
    int32_t kind = 0;
    int32_t error = 0;
    int32_t number = 0;
    // A reply without its number at item 2 is dropped before it reaches the query.
    if (!ParseResult(CLadderQuery::kRequestKind, kind, error) || !InnerList(m_current)->GetLong(2, number))
        return;
    clDataList* data = nullptr;
    // Stays null when a success has no list at item 1; the query is then called with null data.
    InnerList(m_current)->GetListPtr(1, data);
    m_ladderQuery->Answer(kind, error, data, static_cast<uint32_t>(number));
}
