#pragma once

#include "online/ExtAlloc.h"
#include "online/PointerMap.h"

#include <cstdint>

class CLadderRequest;
class CLadderResults;
class CProxyManager;
class clDataList;
class clLadderQueryCallbacks;
class clSecondsClock;

// The ladder query of the persistent-data and ladder module: it opens the
// "ladderquery" service when it has something to ask, keeps requests until
// the service is open, sends them as service request 1281 and stores each
// answer by request id. Every request ends in one OnLadderQueryResult: its
// answer, or (39, 55) when the service is refused, fails or closes.
class CLadderQuery : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr const char* kService = "ladderquery";
    static constexpr uint16_t kRequestKind = 1281;
    static constexpr int32_t kServiceError = 55;
    static constexpr int32_t kUnreadable = 64;
    static constexpr int32_t kBadFormat = 63;
    static constexpr uint32_t kSendsPerStep = 24;
    static constexpr uint32_t kIdleSeconds = 120;
    static constexpr uint32_t kStringSize = 129;
    enum State : uint32_t { kNotAsked = 1, kAsked = 2, kOpen = 3 };

    CLadderQuery();
    CLadderQuery(const CLadderQuery&) = delete;
    CLadderQuery& operator=(const CLadderQuery&) = delete;
    virtual ~CLadderQuery();

    void SetCallbacks(clLadderQueryCallbacks* callbacks) { m_callbacks = callbacks; }
    void SetClock(clSecondsClock* clock);

    // A new pending request (or the old one cleared and reset): rows 0 to 9.
    bool Create(const char* game, uint32_t value, uint32_t ladder);
    bool AddPlayers(const char* const* names, uint32_t count, uint32_t byName);
    // The pending request sent, or kept until the service is open (asking
    // for it through `proxies`); its request id, 0 when none could be made.
    uint32_t Send(CProxyManager* proxies);
    // The pump step: waiting requests out, an idle service closed, the
    // service's proxy connection pumped within the budget.
    void Step(CProxyManager* proxies, int32_t budget);

    // The service's log-in answer (38 or 39).
    void LoginAnswer(int32_t kind);
    // The service refused (200) or closed (201): every request ends with (39, 55).
    void Fail();
    // Service reply 1281: result, error, the service's data and the proxy message number.
    void Answer(int32_t kind, int32_t error, const clDataList* data, uint32_t number);

    bool SelectRow(uint32_t request, uint32_t row);
    bool GetLong(uint32_t request, const char* field, int32_t& number) const;
    // Copies at most 128 characters and a NUL into `buffer` (kStringSize bytes).
    bool GetString(uint32_t request, const char* field, char* buffer) const;
    void Release(uint32_t request);

    uint32_t GetState() const { return m_state; }
    const CLadderRequest* Pending() const { return m_request; }
    clPointerMap<uint32_t, clDataList*>& Waiting() { return m_waiting; }
    const ExtAlloc::map<uint32_t, uint32_t>& Sent() const { return m_sent; }
    const CLadderResults* Results(uint32_t request) const;

private:
    // The request list [1, [id, game, value, ladder, [kind, data], [...]]].
    void BuildList(uint32_t requestId, clDataList& list) const;
    bool SendNow(CProxyManager* proxies, uint32_t requestId, const clDataList& list);
    void Report(int32_t result, int32_t error, uint32_t request);

    uint32_t m_state = kNotAsked;
    uint32_t m_counter = 0;
    uint32_t m_lastSend = 0;
    CLadderRequest* m_request = nullptr;
    clPointerMap<uint32_t, clDataList*> m_waiting;
    ExtAlloc::map<uint32_t, uint32_t> m_sent;  // proxy message number -> request id
    clPointerMap<uint32_t, CLadderResults*> m_results;
    clLadderQueryCallbacks* m_callbacks = nullptr;
    clSecondsClock* m_clock;
};
