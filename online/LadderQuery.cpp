/*
 * Numbers ladder requests, sends them through the proxy manager and matches the answers back to
 * them. Create and AddPlayers fill the pending request, and Send turns it into a list that goes
 * out at once or stays in m_waiting until LoginAnswer opens the service and Step sends it. A
 * request that went out is held in m_sent under its proxy message number, where Answer finds it,
 * stores readable results under the request id and reports to the callbacks. Fail empties both
 * maps and reports the requests they held.
 */
#include "online/LadderQuery.h"

#include "online/CurMessage.h"
#include "online/DataList.h"
#include "online/LadderRequest.h"
#include "online/LadderResults.h"
#include "online/LobbyCallbacks.h"
#include "online/ProxyManager.h"
#include "online/SecondsClock.h"

#include <cstring>

CLadderQuery::CLadderQuery() : m_clock(&clSecondsClock::System()) {}

CLadderQuery::~CLadderQuery() {
    delete m_request;
}

void CLadderQuery::SetClock(clSecondsClock* clock) {
    m_clock = clock ? clock : &clSecondsClock::System();
}

bool CLadderQuery::Create(const char* game, uint32_t value, uint32_t ladder) {
    // Send leaves m_request in place, so sending again without a new Create repeats the same
    // request under a new id.
    if (m_request) {
        m_request->Clear();
        m_request->Reset(game, value, ladder);
        return true;
    }
    m_request = new CLadderRequest(game, value, ladder);
    return m_request != nullptr;
}

bool CLadderQuery::AddPlayers(const char* const* names, uint32_t count, uint32_t byName) {
    return m_request && m_request->SetPlayers(names, count, byName);
}

void CLadderQuery::BuildList(uint32_t requestId, clDataList& list) const {
    const CLadderRequest& request = *m_request;
    char game[CLadderRequest::kGameNameSize + 1];
    request.GetGameName(game);
    clDataList selection;
    selection.AddLong(static_cast<int32_t>(request.Kind()));
    clDataList data;
    const char* const* players = request.Players();
    // The shape of data follows the kind: one name and a count, a run of names up to the null, or
    // a start and a count.
    switch (request.Kind()) {
    case 1:
        data.AddString(players && players[0] ? players[0] : "");
        data.AddLong(static_cast<int32_t>(request.Count()));
        break;
    case CLadderRequest::kPlayers:
    case CLadderRequest::kAccounts:
        for (uint32_t i = 0; players && players[i]; ++i)
            data.AddString(players[i]);
        break;
    default:
        data.AddLong(static_cast<int32_t>(request.Start()));
        data.AddLong(static_cast<int32_t>(request.Count()));
        break;
    }
    selection.AddList(data);

    clDataList texts;
    if (request.OptionalFlags() & CLadderRequest::kFlagTextList)
        for (uint32_t i = 0; i < request.TextListCount() && request.TextList()[i]; ++i)
            texts.AddString(request.TextList()[i]);
    clDataList text;
    if (request.OptionalFlags() & CLadderRequest::kFlagText) {
        char buffer[CLadderRequest::kTextSize + 1];
        request.GetText(buffer);
        text.AddString(buffer);
        text.AddLong(request.ByteValue());
    }
    clDataList blocks;
    if (request.OptionalFlags() & CLadderRequest::kFlagBlocks)
        for (uint32_t i = 0; i < request.BlockCount(); ++i)
            blocks.AddBinary(request.Blocks() + static_cast<size_t>(i) * CLadderRequest::kBlockSize,
                             CLadderRequest::kBlockSize);
    // All three lists go in, empty when their flag is not set, so each keeps its position.
    clDataList optional;
    optional.AddList(texts);
    optional.AddList(text);
    optional.AddList(blocks);

    clDataList query;
    query.AddLong(static_cast<int32_t>(requestId));
    query.AddString(game);
    query.AddLong(static_cast<int32_t>(request.Value()));
    query.AddLong(static_cast<int32_t>(request.Ladder()));
    query.AddList(selection);
    query.AddList(optional);
    list.AddLong(1);
    list.AddList(query);
}

bool CLadderQuery::SendNow(CProxyManager* proxies, uint32_t requestId, const clDataList& list) {
    // Zero stands for a failed send, also when there is no proxy manager; otherwise the number is
    // the key by which Answer finds the request again.
    const uint32_t number = proxies ? proxies->SendServiceRequest(kService, 0, 0, kRequestKind, &list) : 0;
    if (number == 0)
        return false;
    m_sent[number] = requestId;
    return true;
}

uint32_t CLadderQuery::Send(CProxyManager* proxies) {
    if (!m_request)
        return 0;
    const uint32_t requestId = ++m_counter;
    m_lastSend = m_clock->Now();
    if (m_waiting.count(requestId))
        return 0;
    clDataList list;
    BuildList(requestId, list);
    // A send that fails while the service is open falls through, and the request is kept for a
    // later Step.
    if (m_state == kOpen && SendNow(proxies, requestId, list))
        return requestId;
    auto* kept = new clDataList(list);
    if (!kept)
        return 0;
    m_waiting[requestId] = kept;
    // Only the first kept request asks for the service; later ones find kAsked and just wait. Fail
    // goes back to kNotAsked, so the next kept request asks again.
    if (m_state == kNotAsked) {
        m_state = kAsked;
        if (proxies && !proxies->IsServiceOpen(kService, 0, 0))
            proxies->RequestService(kService, 0, 0);
    }
    return requestId;
}

void CLadderQuery::Step(CProxyManager* proxies, int32_t budget) {
    if (!proxies)
        return;
    if (m_state == kOpen && !m_waiting.empty()) {
        uint32_t sent = 0;
        // With 30 requests waiting, one step sends 24 and the next 6. A failed send ends the loop
        // and leaves that request and the rest in place.
        for (auto it = m_waiting.begin(); it != m_waiting.end() && sent < kSendsPerStep; ++sent) {
            if (!SendNow(proxies, it->first, *it->second))
                break;
            it = m_waiting.Erase(it);
        }
        // Requests that waited for the service count as sent now, so that
        // the idle close below does not meet them unanswered at once.
        if (sent)
            m_lastSend = m_clock->Now();
    } else if (m_state == kOpen && m_clock->Now() - m_lastSend > kIdleSeconds && proxies->AnyProxyLoggedIn()) {
        // Reached only with nothing waiting: after a last send at 1000 the service stays open at
        // 1120 and may be closed at 1121.
        proxies->CloseService(kService, 0, 0);
        // The closed connection answers nothing more.
        Fail();
    }
    proxies->Poll(kService, 0, 0, budget);
}

void CLadderQuery::LoginAnswer(int32_t kind) {
    if (kind == CurMessageIds::kSuccess)
        m_state = kOpen;
    else
        Fail();
}

void CLadderQuery::Fail() {
    // Set before the reports, so a Send from a callback finds kNotAsked and asks for the service
    // again.
    m_state = kNotAsked;
    // Unlinked first: a callback may send new requests.
    clPointerMap<uint32_t, clDataList*> waiting;
    waiting.swap(m_waiting);
    ExtAlloc::map<uint32_t, uint32_t> sent;
    sent.swap(m_sent);
    for (const auto& [request, list] : waiting)
        Report(CurMessageIds::kFail, kServiceError, request);
    for (const auto& [number, request] : sent)
        Report(CurMessageIds::kFail, kServiceError, request);
}

void CLadderQuery::Answer(int32_t kind, int32_t error, const clDataList* data, uint32_t number) {
    const auto found = m_sent.find(number);
    // An unknown number is dropped without a report, as when Fail has already reported that
    // request.
    if (found == m_sent.end())
        return;
    const uint32_t request = found->second;
    // Removed before the report, so a second answer with the same number finds nothing.
    m_sent.erase(found);
    if (kind == CurMessageIds::kSuccess) {
        CLadderResults* results = nullptr;
        const int32_t code = data ? ReadLadderResults(*data, results) : CLadderResults::kMissing;
        if (code == CLadderResults::kDone) {
            m_results.EraseKey(request);
            m_results[request] = results;
            error = 0;
        } else {
            // Data that cannot be used turns a success into a failure: missing parts or no data at
            // all give 64, a wrong format gives 63 and other codes give 0.
            kind = CurMessageIds::kFail;
            error = code == CLadderResults::kMissing ? kUnreadable : code == CLadderResults::kFormat ? kBadFormat : 0;
        }
    }
    Report(kind, error, request);
}

void CLadderQuery::Report(int32_t result, int32_t error, uint32_t request) {
    if (m_callbacks)
        m_callbacks->OnLadderQueryResult(result, error, static_cast<int32_t>(request));
}

const CLadderResults* CLadderQuery::Results(uint32_t request) const {
    // The lookup gives null until Answer has stored results for the id, and again after Release.
    const auto found = m_results.find(request);
    return found == m_results.end() ? nullptr : found->second;
}

bool CLadderQuery::SelectRow(uint32_t request, uint32_t row) {
    const auto found = m_results.find(request);
    return found != m_results.end() && found->second->SelectRow(row) == CLadderResults::kDone;
}

bool CLadderQuery::GetLong(uint32_t request, const char* field, int32_t& number) const {
    const CLadderResults* results = Results(request);
    return results && results->GetLong(field, number) == CLadderResults::kDone;
}

bool CLadderQuery::GetString(uint32_t request, const char* field, char* buffer) const {
    const CLadderResults* results = Results(request);
    const char* text = nullptr;
    if (!results || results->GetString(field, text) != CLadderResults::kDone)
        return false;
    // A null buffer only asks whether the field has a text. A text of 200 characters is cut to 128
    // plus the NUL.
    if (buffer) {
        const size_t length = strnlen(text, kStringSize - 1);
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
    }
    return true;
}

void CLadderQuery::Release(uint32_t request) {
    m_results.EraseKey(request);
}
