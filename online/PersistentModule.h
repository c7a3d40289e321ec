#pragma once

#include "online/ExtAlloc.h"
#include "online/PointerMap.h"

#include <cstdint>

class CConnection;
class CLadderQuery;
class CCurMessage;
class CMsgQueue;
class CProxyHandler;
class CProxyManager;
class CRemoteAlgorithm;
class clDataList;
class clLadderQueryCallbacks;
class clPersistentCallbacks;
class clSecondsClock;

// The persistent-data and ladder module of the client core: it owns the
// proxy manager while attached to the router, reads the service replies the
// core files into the service queue and hands each to the part that asked:
// the persistent-data callbacks, the ladder query or the remote algorithm.
// A reply whose form does not match calls nothing.
class CPersistentModule : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr int32_t kServiceError = 55;
    static constexpr uint32_t kMaxDataLength = 3000000;

    CPersistentModule();
    CPersistentModule(const CPersistentModule&) = delete;
    CPersistentModule& operator=(const CPersistentModule&) = delete;
    virtual ~CPersistentModule();

    bool Attach(CConnection* router, CMsgQueue* serviceQueue, CProxyHandler* receiver, const char* user,
                const char* version);
    void Detach();
    void CloseAll();
    // The proxy manager's next notice; null when none or detached.
    CCurMessage* Receive();
    // Destroys the current reply and takes the first one of `id` from the queue.
    void TakeReply(uint16_t id);
    // The current reply as [38 or 39, [requestId, S, ...]]: kind, and the error (item 0 of S with 39).
    bool ParseResult(uint32_t requestId, int32_t& kind, int32_t& error) const;

    // The router's answers to service request 1 and admission 2, handled while routing.
    void HandleServiceAnswer();
    void HandleAdmissionAnswer();
    // One reply of the service queue by its peeked id; false after a 201
    // that left no proxy logged in (the core then detaches the module).
    bool Dispatch(uint16_t id);

    // The ladder query (see online/LadderQuery.h); false or 0 while detached
    // where the service is needed.
    bool LadderRequestCreate(const char* game, uint32_t value, uint32_t ladder);
    bool LadderRequestAddPlayers(const char* const* names, uint32_t count, uint32_t byName);
    uint32_t LadderRequestSend();
    // The ladder's pump step (first part of the persistent engine).
    bool LadderStep(int32_t budget);
    bool LadderResultSelectRow(uint32_t request, uint32_t row);
    bool LadderResultGetLong(uint32_t request, const char* field, int32_t& number) const;
    bool LadderResultGetString(uint32_t request, const char* field, char* buffer) const;
    void LadderResultRelease(uint32_t request);

    // Tests: the calendar clock of the ladder query and of new proxy connections.
    void SetClock(clSecondsClock* clock);

    void SetPersistentCallbacks(clPersistentCallbacks* target);
    void SetLadderQueryCallbacks(clLadderQueryCallbacks* target);

    CProxyManager* ProxyManager() const { return m_proxies; }
    CRemoteAlgorithm& RemoteAlgorithm() { return *m_remote; }
    CCurMessage* CurrentReply() const { return m_current; }
    CLadderQuery& LadderQuery() { return *m_ladderQuery; }
    uint32_t LadderState() const;
    // Ladder requests waiting to be sent, by request id.
    clPointerMap<uint32_t, clDataList*>& PendingLadderRequests();

private:
    void HandleLoginWaitModule();
    void HandleRefused();
    bool HandleClosed();
    void HandleDataReply();
    void HandlePersistentReply();
    void HandleLadderReply();
    // Item 1 of the current reply as [name, a, b]; false when not that form.
    bool ReadServiceName(char* name, uint32_t size) const;
    void ServiceUnusable(const char* name);

    CConnection* m_router = nullptr;
    CProxyManager* m_proxies = nullptr;
    CProxyHandler* m_receiver = nullptr;
    CMsgQueue* m_queue = nullptr;
    CCurMessage* m_current = nullptr;
    clPersistentCallbacks* m_persistent;
    bool m_ownPersistent = true;
    clLadderQueryCallbacks* m_ladder;
    bool m_ownLadder = true;
    CLadderQuery* m_ladderQuery;
    CRemoteAlgorithm* m_remote;
    clSecondsClock* m_clock = nullptr;
};
