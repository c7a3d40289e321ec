#pragma once

#include "online/ExtAlloc.h"
#include "online/SharedHandle.h"

#include <cstdint>

class CCurMessage;

// The "remotealgorithm" service's side of the client: whether the service is
// logged in, and the requests waiting for it or for their answers, each with
// the completion function that learns the outcome.
class CRemoteAlgorithm : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr uint32_t kSuccess = 0x02230000;
    static constexpr uint32_t kMalformed = 0x8223FFFF;
    static constexpr uint32_t kFailed = 0x82230000;  // OR the service's error code
    static constexpr uint32_t kServiceGone = 0x82236214;
    static constexpr uint16_t kReplyId = 1537;
    enum State : uint32_t { kNotReady = 1, kReady = 3 };

    struct Pair {
        uint32_t first;
        uint32_t second;
    };
    using Completion = void (*)(void* context, uint32_t requestValue, uint32_t status, const Pair* pairs,
                                uint32_t count);

    CRemoteAlgorithm() = default;
    CRemoteAlgorithm(const CRemoteAlgorithm&) = delete;
    CRemoteAlgorithm& operator=(const CRemoteAlgorithm&) = delete;
    virtual ~CRemoteAlgorithm() = default;

    // The service's log-in answer (38 or 39); anything but 38 fails every request.
    void LoginAnswer(int32_t kind);
    // State 1; every waiting and sent request completes with kServiceGone.
    void Fail();
    // Reply 1537, [38 or 39, [1537, S, proxy message number]].
    void Reply(const CCurMessage& reply);
    // A request sent under the proxy message number, awaiting its reply.
    bool AddSent(uint32_t number, Completion completion, void* context, uint32_t requestValue);

    uint32_t GetState() const { return m_state; }
    size_t SentCount() const { return m_sent.size(); }

private:
    // Shared by the collections and a completion in progress, so that a
    // completion that clears the collections leaves its own request alive.
    struct Request : public clSharedObject {
        Completion completion = nullptr;
        void* context = nullptr;
        uint32_t value = 0;
        void Complete(uint32_t status, const Pair* pairs, uint32_t count) const {
            if (completion)
                completion(context, value, status, pairs, count);
        }
    };

    uint32_t m_state = kNotReady;
    ExtAlloc::list<clSharedHandle<Request>> m_waiting;
    ExtAlloc::map<uint32_t, clSharedHandle<Request>> m_sent;
};
