/*
 * Matches the service's replies to the requests sent and tells each request's completion function
 * the outcome. AddSent files a request under its message number, and Reply takes it out again,
 * decodes the answer and completes it. Fail empties both collections and completes whatever they
 * held.
 */
#include "online/RemoteAlgorithm.h"

#include "online/CurMessage.h"
#include "online/DataList.h"

#include <utility>

void CRemoteAlgorithm::LoginAnswer(int32_t kind) {
    if (kind == CurMessageIds::kSuccess)
        m_state = kReady;
    else
        Fail();
}

void CRemoteAlgorithm::Fail() {
    m_state = kNotReady;
    // Unlinked first, so that a completion may add requests of its own.
    ExtAlloc::list<clSharedHandle<Request>> waiting;
    waiting.swap(m_waiting);
    ExtAlloc::map<uint32_t, clSharedHandle<Request>> sent;
    sent.swap(m_sent);
    for (const clSharedHandle<Request>& request : waiting)
        if (request)
            request->Complete(kServiceGone, nullptr, 0);
    for (const auto& [number, request] : sent)
        if (request)
            request->Complete(kServiceGone, nullptr, 0);
}

// A number already in use is refused with false, and the completion given is not called.
bool CRemoteAlgorithm::AddSent(uint32_t number, Completion completion, void* context, uint32_t requestValue) {
    if (m_sent.count(number))
        return false;
    clSharedHandle<Request> request(new Request());
    if (!request)
        return false;
    request->completion = completion;
    request->context = context;
    request->value = requestValue;
    m_sent[number] = std::move(request);
    return true;
}

void CRemoteAlgorithm::Reply(const CCurMessage& reply) {
    const clDataList* list = reply.GetList();
    clDataList* inner = nullptr;
    int32_t number = 0;
    // The number is read first, since without it no request can be told the outcome. Later defects
    // in the reply complete the request with kMalformed.
    if (reply.GetId() != CurMessageIds::kService || !list || !list->GetListPtr(1, inner) ||
        !inner->GetLong(2, number))
        return;
    const auto found = m_sent.find(static_cast<uint32_t>(number));
    if (found == m_sent.end())
        return;
    // The request leaves the map before it completes, so a completion that calls Fail cannot
    // complete it twice; this handle keeps it alive meanwhile.
    const clSharedHandle<Request> held = found->second;
    m_sent.erase(found);
    if (!held)
        return;
    const Request& request = *held.Get();

    int32_t kind = 0;
    int32_t subId = 0;
    clDataList* data = nullptr;
    if (!list->GetLong(0, kind) || !inner->GetLong(0, subId) || subId != kReplyId || !inner->GetListPtr(1, data) ||
        (kind != CurMessageIds::kSuccess && kind != CurMessageIds::kFail)) {
        request.Complete(kMalformed, nullptr, 0);
        return;
    }
    if (kind == CurMessageIds::kFail) {
        int32_t error = 0;
        if (!data->GetLong(0, error)) {
            request.Complete(kMalformed, nullptr, 0);
            return;
        }
        // For example, error 5 gives status 0x82230005.
        request.Complete(kFailed | static_cast<uint32_t>(error), nullptr, 0);
        return;
    }
    int16_t version = 0;
    clDataList* outer = nullptr;
    clDataList* values = nullptr;
    // The data has the form [1, [[values]]].
    if (!data->GetShort(0, version) || version != 1 || !data->GetListPtr(1, outer) ||
        !outer->GetListPtr(0, values)) {
        request.Complete(kMalformed, nullptr, 0);
        return;
    }
    const uint32_t count = values->Count();
    ExtAlloc::vector<Pair> pairs;
    pairs.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        int32_t x = 0;
        // An unreadable value becomes 0, so the later ones keep their positions.
        if (!values->GetLong(i, x))
            x = 0;
        pairs.push_back({0, static_cast<uint32_t>(x)});
    }
    // The pairs last only for this call; values 7 and 9 arrive as {0, 7} and {0, 9}.
    request.Complete(kSuccess, pairs.data(), count);
}
