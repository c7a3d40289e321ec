#pragma once

#include "online/ExtAlloc.h"
#include "online/PointerMap.h"

#include <cstdint>

class CConnection;
class CCurMessage;
class CMsgQueue;
class CProxyHandler;
class CProxyManager;
class CRemoteAlgorithm;
class clDataList;
class clLadderQueryCallbacks;
class clPersistentCallbacks;

// The persistent-data and ladder module of the client core: it owns the
// proxy manager while attached to the router, reads the service replies the
// core files into the service queue and hands each to the part that asked:
// the persistent-data callbacks, the ladder query or the remote algorithm.
// A reply whose form does not match calls nothing.
class CPersistentModule : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr int32_t kServiceError = 55;
    static constexpr uint32_t kMaxDataLength = 3000000;
    enum ServiceState : uint32_t { kNotReady = 1, kReady = 3 };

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

    void SetPersistentCallbacks(clPersistentCallbacks* target);
    void SetLadderQueryCallbacks(clLadderQueryCallbacks* target);

    CProxyManager* ProxyManager() const { return m_proxies; }
    CRemoteAlgorithm& RemoteAlgorithm() { return *m_remote; }
    CCurMessage* CurrentReply() const { return m_current; }
    uint32_t LadderState() const { return m_ladderState; }
    // Ladder requests waiting to be sent, by request id.
    clPointerMap<uint32_t, clDataList*>& PendingLadderRequests() { return m_pendingLadder; }

private:
    void HandleLoginWaitModule();
    void HandleRefused();
    bool HandleClosed();
    void HandleDataReply();
    void HandlePersistentReply();
    void LadderFailed(bool alsoSent);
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
    clPointerMap<uint32_t, clDataList*> m_pendingLadder;
    uint32_t m_ladderState = kNotReady;
    CRemoteAlgorithm* m_remote;
};
